// The copy of the structure that a failed replacing read restores. It holds
// what new_structure resets: the atom table and its lists, restraints,
// results and run notes, the atoms a field's set-up took out, run flags, the
// view and the bonds the user picked.
#include "files/keepstructure.h"
#include "files/newstructure.h"
#include "model/atomclear.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "analysis/dotsurface.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "calc/fieldatoms.h"
#include "model/residues.h"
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

// The atom records, selection slots and bond-list entries are kept up to the
// last one in use (every record above is empty, every entry 0), so a copy
// costs the structure's size, not the table's.
struct KeptStructure::Data {
    std::vector<Atom> atoms;    // records 0..the extent in use
    int natom;
    std::vector<int> bond_ia, bond_ib, bond_bo;   // entries 0..bondlist.used-1
    int nbond;
    std::vector<int> selected;  // slots 0..the extent in use
    Substructures substr;
    ResidueList reslist;
    std::vector<PdbLabel> pdblabels;
    FixDist fixdist;
    FixAng fixang;
    FixTor fixtor;
    Centroids centroids;
    MolProps molprops;
    Energies energies;
    RunNotes notes;
    std::shared_ptr<const FieldAtomsCopy> field_atoms;   // atoms a field's set-up took out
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
    const auto top = static_cast<std::size_t>(atom_records_extent()) + 1;
    d.atoms.assign(::atoms.begin(), ::atoms.begin() + static_cast<std::ptrdiff_t>(top));
    d.natom = ::natom;
    const auto used = static_cast<std::ptrdiff_t>(::bondlist.used);
    d.bond_ia.assign(::bondlist.ia.begin(), ::bondlist.ia.begin() + used);
    d.bond_ib.assign(::bondlist.ib.begin(), ::bondlist.ib.begin() + used);
    d.bond_bo.assign(::bondlist.bo.begin(), ::bondlist.bo.begin() + used);
    d.nbond = ::nbond;
    d.selected.assign(::selected.begin(), ::selected.begin() + static_cast<std::ptrdiff_t>(top));
    d.substr = ::substr;
    d.reslist = ::reslist;
    d.pdblabels = copy_pdb_labels();
    d.fixdist = ::fixdist;
    d.fixang = ::fixang;
    d.fixtor = ::fixtor;
    d.centroids = ::centroids;
    d.molprops = ::molprops;
    d.energies = ::energies;
    d.notes = run_notes();
    d.field_atoms = copy_field_atoms();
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
    // Records written since the copy and above its extent go back to empty.
    const int kept_top = static_cast<int>(d.atoms.size()) - 1;
    const int now_top = atom_records_extent();
    std::copy(d.atoms.begin(), d.atoms.end(), ::atoms.begin());
    std::copy(d.selected.begin(), d.selected.end(), ::selected.begin());
    for (int i = kept_top + 1; i <= now_top; ++i) {
        clear_atom_record(i);
        ::selected[static_cast<std::size_t>(i)] = 0;
    }
    restore_pdb_labels(d.pdblabels);
    note_atom_records_used_to(std::max(kept_top, now_top));
    ::natom = d.natom;
    const int kept_used = static_cast<int>(d.bond_ia.size());
    const int now_used = ::bondlist.used;
    std::copy(d.bond_ia.begin(), d.bond_ia.end(), ::bondlist.ia.begin());
    std::copy(d.bond_ib.begin(), d.bond_ib.end(), ::bondlist.ib.begin());
    std::copy(d.bond_bo.begin(), d.bond_bo.end(), ::bondlist.bo.begin());
    for (int k = kept_used; k < now_used; ++k)
        ::bondlist.ia[static_cast<std::size_t>(k)] = ::bondlist.ib[static_cast<std::size_t>(k)] =
            ::bondlist.bo[static_cast<std::size_t>(k)] = 0;
    ::bondlist.used = kept_used;
    ::nbond = d.nbond;
    ::substr = d.substr;
    ::reslist = d.reslist;
    ::fixdist = d.fixdist;
    ::fixang = d.fixang;
    ::fixtor = d.fixtor;
    ::centroids = d.centroids;
    ::molprops = d.molprops;
    ::energies = d.energies;
    restore_run_notes(d.notes);
    put_back_field_atoms(d.field_atoms);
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
