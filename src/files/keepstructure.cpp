// The copy of the structure that a failed replacing read restores. It holds
// what new_structure resets: the atom table and its lists, restraints,
// results, run flags, the view and the bonds the user picked.
#include "files/keepstructure.h"
#include "files/newstructure.h"

#include <array>
#include <cstring>

#include "analysis/dotsurface.h"
#include "calc/calc.h"
#include "model/restraints.h"
#include "formats/qfxcard.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "graphics/primitives.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "graphics/display.h"
#include "base/log.h"
#include "model/toolstate.h"

struct KeptStructure::Data {
    std::array<Atom, MAXATOM> atoms;
    int natom;
    BondList bondlist;
    int nbond;
    std::array<int, MAXATOM> selected;
    Substructures substr;
    ResidueList reslist;
    FixDist fixdist;
    FixAng fixang;
    FixTor fixtor;
    Centroids centroids;
    MolProps molprops;
    PiOptions pistuf;
    DynSettings dynset;
    PBCBox pbcbox;
    FFTerms ffterms;
    ToolState toolstate;
    float tsbonds[15];
    int fftyped;
    int tsflag;
    int printlevel;
    int labelmode;
    char title[sizeof ::title];
    ViewState viewstate;
    float viewquat[4];
    float zoom;
    Hilite hilite;
    BondMarks bond_marks;
    int cur_colour;
    DotSurface dotsurf;
};

KeptStructure::KeptStructure() : d_(std::make_unique<Data>())
{
    Data& d = *d_;
    d.atoms = ::atoms;
    d.natom = ::natom;
    d.bondlist = ::bondlist;
    d.nbond = ::nbond;
    d.selected = ::selected;
    d.substr = ::substr;
    d.reslist = ::reslist;
    d.fixdist = ::fixdist;
    d.fixang = ::fixang;
    d.fixtor = ::fixtor;
    d.centroids = ::centroids;
    d.molprops = ::molprops;
    d.pistuf = ::pistuf;
    d.dynset = ::dynset;
    d.pbcbox = ::pbcbox;
    d.ffterms = ::ffterms;
    d.toolstate = ::toolstate;
    std::memcpy(d.tsbonds, ::tsbonds, sizeof d.tsbonds);
    d.fftyped = ::ffchoice.fftyped;
    d.tsflag = ::tsflag;
    d.printlevel = ::printlevel;
    d.labelmode = ::labelmode;
    std::memcpy(d.title, ::title, sizeof d.title);
    d.viewstate = ::viewstate;
    std::memcpy(d.viewquat, ::viewquat, sizeof d.viewquat);
    d.zoom = ::zoom;
    d.hilite = ::hilite;
    d.bond_marks = ::bond_marks;
    d.cur_colour = ::cur_colour;
    d.dotsurf = ::dotsurf;
}

KeptStructure::~KeptStructure() = default;

void KeptStructure::restore() const
{
    const Data& d = *d_;
    ::atoms = d.atoms;
    note_atom_records_used();
    ::natom = d.natom;
    ::bondlist = d.bondlist;
    ::nbond = d.nbond;
    ::selected = d.selected;
    ::substr = d.substr;
    ::reslist = d.reslist;
    ::fixdist = d.fixdist;
    ::fixang = d.fixang;
    ::fixtor = d.fixtor;
    ::centroids = d.centroids;
    ::molprops = d.molprops;
    ::pistuf = d.pistuf;
    ::dynset = d.dynset;
    ::pbcbox = d.pbcbox;
    ::ffterms = d.ffterms;
    ::toolstate = d.toolstate;
    std::memcpy(::tsbonds, d.tsbonds, sizeof d.tsbonds);
    ::ffchoice.fftyped = d.fftyped;
    ::tsflag = d.tsflag;
    ::printlevel = d.printlevel;
    ::labelmode = d.labelmode;
    std::memcpy(::title, d.title, sizeof d.title);
    ::viewstate = d.viewstate;
    std::memcpy(::viewquat, d.viewquat, sizeof d.viewquat);
    ::zoom = d.zoom;
    ::hilite = d.hilite;
    ::bond_marks = d.bond_marks;
    ::cur_colour = d.cur_colour;
    ::dotsurf = d.dotsurf;
}
