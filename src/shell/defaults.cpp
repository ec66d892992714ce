// Start-up values of the program state and the reset routines of New, Erase
// and the readers.
#include "shell/defaults.h"

#include "forcefield/typing/piatoms.h"

#include "graphics/queries.h"

#include <cstdio>
#include <cstring>

#include "analysis/dotsurface.h"
#include "calc/calc.h"
#include "model/restraints.h"
#include "base/filestate.h"
#include "files/qfxcard.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/qm/qmset.h"
#include "graphics/pluto.h"
#include "graphics/povray.h"
#include "graphics/primitives.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/searchset.h"
#include "graphics/display.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "graphics/mouse.h"
#include "shell/outwin.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "model/toolstate.h"
#include "base/log.h"

namespace {

void reset_title()
{
    std::memset(title, ' ', sizeof title - 1);
    title[sizeof title - 1] = '\0';
    std::snprintf(title, sizeof title, "%s", "Untitled");
}

void clear_centroids()
{
    centroids.count = 0;
    for (int k = 0; k < 10; ++k) {
        centroids.x[k] = centroids.y[k] = centroids.z[k] = 0.0;
        centroids.nmember[k] = 0;
    }
}

void clear_molprops()
{
    molprops.dipole = molprops.molweight = molprops.heatform = 0.0;
    molprops.ix = molprops.iy = molprops.iz = 0.0;
}

} // namespace

void reset_run_flags()
{
    toolstate.hydrogens = 0;
    printlevel = 0;
    tsflag = 0;
    pistuf.scf = 1;
    pistuf.huckel = 0;
    pistuf.planar = 1;
}

void reset_display()
{
    zoom = 1.0f;
    stereoset.stereo = 0;
    hilite.atom = 0;
    hilite.is_bond = 0;
    hilite.query_atom = -1;
    stereoset.stereo_inout = 0;
    labelmode = LBL_BONDSONLY;
    viewstate.margin = 0.3f;
    substr.cur = -1;
    dispset.stick = 1;
    dispset.vdw = dispset.dots = dispset.ribbon = dispset.pluto = 0;
    dispset.tubes = dispset.backbone = dispset.ball_stick = 0;
    cur_colour = 0;
    dotset.kind = 1;
    dotset.probe = 1;
    dotset.atoms = 0;
    dotset.spacing = 0.25f;
}

void reset_view()
{
    zoom = 1.0f;
    hilite.atom = 0;
    hilite.is_bond = 0;
    hilite.query_atom = -1;
    viewstate.margin = 0.3f;
    substr.cur = -1;
    cur_colour = 0;
    for (int k = 0; k < 3; ++k)
        viewstate.dial_angles[k] = 0;
    for (float& q : viewquat)
        q = 0.0f;
    // A zero quaternion would collapse every point it turns; the view
    // rotation at rest is the identity.
    viewquat[0] = 1.0f;
}

void clear_display_marks()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~DF_MARK;
}

void clear_hbond_marks()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~AF_HBH;
}

void reset_substructures()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].substr = 1;
    for (int& u : substr.used)
        u = 0;
    substr.cur = -1;
    if (natom > 0)
        substr.used[0] = 1;
}

void clear_dihedral_drivers()
{
    fixtor = FixTor{};
}

void clear_coord_bonds()
{
    for (int i = 1; i <= natom; ++i) {
        atoms[i].flags &= ~0xf8u;   // coordination and metal bits
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].bo[s] == 9) {
                atoms[i].iat[s] = 0;
                atoms[i].bo[s] = 0;
            }
    }
    rebuild_bond_list();
}

void clear_fixed_distances()
{
    fixdist = FixDist{};
}

void clear_fixed_angles()
{
    fixang = FixAng{};
}

void clear_atoms()
{
    // Every type column is cleared, the AMBER and OPLS ones included: a reader
    // that fills one column must not find the old structure's types in another.
    for (int i = 0; i < MAXATOM; ++i) {
        clear_atom_record(i);
        selected[i] = 0;
    }
    for (int& u : substr.used)
        u = 0;
    substr.cur = -1;
    for (int k = 0; k < MAXBONDMARKS; ++k)
        bond_marks.a[k] = bond_marks.b[k] = 0;
}

void new_structure()
{
    reset_title();
    update_title();
    reset_view();
    clear_fixed_distances();
    clear_fixed_angles();
    clear_coord_bonds();
    clear_dihedral_drivers();
    clear_hbond_marks();
    clear_pi_marks();
    clear_centroids();
    toolstate.drawtype = 1;
    toolstate.anchor = 0;
    natom = 0;
    nbond = -1;
    reset_run_flags();
    reslist.count = 0;
    // The old structure's dots would otherwise be drawn over the next one.
    if (dotsurf.ndots > 0)
        free_dot_surface();
    reset_dials();
    ffterms.use_pbc = ffterms.use_minimage = ffterms.use_lattice = ffterms.use_tordamp = 0;
    pbcbox = PBCBox{};
    clear_molprops();
    clear_atoms();
    dynset.running = 0;
    for (float& t : tsbonds)
        t = 0.0f;
    // The type column the old structure was typed in goes with it; a new
    // structure is typed afresh.
    ffchoice.fftyped = FF_QFX;
    if (labelmode == LBL_COLSTRAIN)
        labelmode = LBL_BONDSONLY;
}

void set_program_defaults()
{
    ffchoice.dielc_user = 0;
    ffchoice.dielectric = 1.0;
    clear_molprops();
    extcharges = 0;
    gasteiger = 0;
    natom = 0;
    nbond = -1;
    hideh = 0;

    clear_parameters();
    load_parameter_file("qfxconst.prm");
    set_ffterms();
    copy_qfx_types();
    lptype = (ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM2TEST || ffchoice.ffparm == FF_MM3) ? 20 : 0;

    infmt = FMT_VRX;
    outfmt = FMT_VRX;
    ffchoice.filetypes = FF_QFX;
    ffchoice.fftyped = FF_QFX;
    std::snprintf(indir, sizeof indir, "%.255s", workdir);
    std::snprintf(outdir, sizeof outdir, "%.255s", workdir);
    hbondopt = 1;
    ffterms.use_hbond = 1;
    ffchoice.elecmode = ELEC_QQ;
    ffchoice.ffsel = FF_QFX;
    minmethod = 3;
    addconst = 0;
    ffterms.use_pbc = ffterms.use_minimage = ffterms.use_lattice = ffterms.use_tordamp = 0;
    gbsa.method = GB_NONE;
    gbsa.solvent_dielectric = 78.3;
    gbsa.internal_dielectric = 1.0;
    pbcbox.nmol = 0;
    dynset.running = 0;

    set_view_defaults();
    reset_run_flags();
    reset_pluto();
    rotescan = RotEScan{10, 400};
    std::memset(&exepaths, 0, sizeof exepaths);
    reset_qm_settings();
    reset_recent_files();
}

void set_view_defaults()
{
    toolstate.drawtype = 1;
    stereoset.redgreen = 0;
    stereoset.topview = 0;
    stereoset.dipole = 0;
    vdwset = VdwSet{1, 1.0f, 0};
    viewstate.dial_unit = 150;
    viewstate.margin = 0.3f;
    viewstate.pick_len = 0.15f;
    clear_centroids();
    reset_display();
    clear_queries();
    reset_dials();
    set_povray_defaults();
}

void apply_settings_fixups()
{
    DisplaySet& d = dispset;
    // No dot surface exists at start-up: a stored "dots on" would show the
    // menu check without dots and make the first Dot Surface command turn
    // them off instead of on.
    d.dots = 0;
    if (!d.stick && !d.vdw && !d.dots && !d.ribbon && !d.pluto && !d.tubes && !d.ball_stick)
        d.stick = 1;
    if (d.vdw) {
        d.ball_stick = d.tubes = d.vdw = 0;
        d.stick = 1;
    }
    d.backbone = 0;
    ddrunflags = DDRunFlags{0, 0};
    if (labelmode == LBL_COLSTRAIN)
        labelmode = LBL_BONDSONLY;
}
