// Tool modes of the drawing-tool palette over the tool state, the selection,
// the query list and the marked bonds; the window code only forwards its
// button ids here.
#include "edit/palette.h"

#include "files/newstructure.h"

#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/piatoms.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/toolstate.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"

namespace {

// Carries out a palette button's mode: set_tool_mode drops the rubber line, sets toolmode and the
// pick state, does the mode's immediate work and redraws if dirty is set. Work on hydrogens goes
// through build_structure and toggle_hydrogens, which share toolstate.hydrogens as the record of
// whether the structure has them. Both raise toolstate.rescale ahead of fit_view, so the flag must
// be set before that call. After the atoms change, the calling case drops old results and rebuilds
// the bond list before the redraw.
constexpr int QFX_HYDROGEN = 5;

// Atom numbers run from 1, so the 0 of an empty selection slot fails here, as does a number beyond
// natom.
bool in_table(int i) { return i >= 1 && i <= natom && i < MAXATOM; }

// The sphere marks follow the new atoms when space-filling spheres are shown.
void refresh_cpk_marks()
{
    if (!dispset.vdw)
        return;
    switch (vdwset.ivdw) {
    case 1:
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags |= DF_CPK;
        break;
    // Everything but three types is marked; 5 is the hydrogen code. The flag is cleared explicitly
    // because an atom may still carry it from another setting.
    case 2:
        for (int i = 1; i <= natom; ++i) {
            const int t = atoms[i].type_qfx;
            if (t == 5 || t == 36 || t == 20)
                atoms[i].flags &= ~DF_CPK;
            else
                atoms[i].flags |= DF_CPK;
        }
        break;
    // All marks go first, then the selected atoms get theirs back, so an atom no longer selected
    // loses its sphere.
    case 3:
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags &= ~DF_CPK;
        for (int k = 1; k <= natom; ++k)
            if (in_table(selected[k]))
                atoms[selected[k]].flags |= DF_CPK;
        break;
    default: break;
    }
}

} // namespace

namespace {

// The donor hydrogens follow every change of the hydrogens while the
// H-Bonds option is on.
void mark_donors_if_asked()
{
    if (hbondopt == 1)
        mark_hbond_donors();
}

} // namespace

int build_structure()
{
    if (natom == 0) {
        Status why;
        const int a = makeatom(1, 0.0, 0.0, 0.0, "C", why);
        // The second carbon is tried only when the first exists; otherwise -1 fails the test below
        // and why still holds the first failure.
        const int b = a >= 1 ? makeatom(1, 1.523, 0.0, 0.0, "C", why) : -1;
        if (a < 1 || b < 1) {
            show_status(why);
            show_error("Error making new atom", "Error");
            return 0;
        }
        set_atom_types(a, 1, 1, 1, 0, 0);
        set_atom_types(b, 1, 1, 1, 0, 0);
        atoms[a].substr = 1u;
        atoms[b].substr = 1u;
        substr.used[0] = 1;
        // The bond must precede the hydrogens: it leaves each carbon three free valences, which
        // gives the six hydrogens of ethane.
        make_bond(a, b, 1);
        show_status(add_hydrogens());
        mark_donors_if_asked();
        toolstate.rescale = 1;
        toolstate.hydrogens = 1;
        return 1;
    }
    // The flag is worked out afresh from the atoms. A single hydrogen is enough to count as having
    // them, and then nothing is added.
    toolstate.hydrogens = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type == QFX_HYDROGEN)
            toolstate.hydrogens = 1;
    if (toolstate.hydrogens == 0) {
        toolstate.rescale = 1;
        fit_view();   // the drawn coordinates to Angstrom before hydrogens are placed
        show_status(add_hydrogens());
        mark_donors_if_asked();
        // Raised again for the fit_view that set_tool_mode calls after a successful build.
        toolstate.rescale = 1;
        toolstate.hydrogens = 1;
    }
    return 1;
}

// Goes by the flag alone and, unlike build_structure, does not scan the atoms. Sphere marks are
// refreshed only on adding, since only then are there new atoms to mark.
void toggle_hydrogens()
{
    if (toolstate.hydrogens == 0) {
        // Scale the drawn coordinates before the hydrogens are placed at
        // their own lengths; scaled afterwards they would grow with the rest.
        toolstate.rescale = 1;
        fit_view();
        show_status(add_hydrogens());
        mark_donors_if_asked();
        toolstate.hydrogens = 1;
        refresh_cpk_marks();
    } else {
        remove_lone_pairs(0);
        mark_donors_if_asked();
        toolstate.hydrogens = 0;
    }
}

// Only the line and the mode change; the selection stays, whereas choosing TOOL_SELATOM through
// set_tool_mode empties it.
void leave_drawing_tool()
{
    set_rubber_line(0);
    toolmode = TOOL_SELATOM;
}

void set_tool_mode(int code)
{
    set_rubber_line(0);
    switch (code) {
    case TOOL_SELATOM:
        toolstate.pickkind = 0;
        toolmode = code;
        substr.cur = -1;
        for (int k = 0; k <= natom && k < MAXATOM; ++k)
            selected[k] = 0;
        dirty |= REDRAW_SCENE;
        break;
    case TOOL_DRAW:
        toolstate.pickkind = 0;
        toolstate.anchor = 0;
        toolmode = code;
        // Stereo display is switched off only when drawing starts on an empty structure; with
        // atoms present it stays as it was.
        if (natom == 0 && stereoset.stereo != 0) {
            stereoset.stereo = 0;
            set_drawing_area(0);
        }
        break;
    case TOOL_BUILD:
        toolstate.pickkind = 0;
        toolmode = code;
        // On failure the mode stays set but the refresh steps are skipped; the redraw test at the
        // end still runs.
        if (build_structure() == 0)
            break;
        forget_results();
        rebuild_bond_list();
        color_atoms();
        fit_view();
        dirty |= REDRAW_SCENE;
        break;
    case TOOL_UPDATE:
        toolmode = code;
        clear_queries();
        // Cleared so that this fit_view does not rescale the coordinates, unlike the fits made
        // before hydrogens are added.
        toolstate.rescale = 0;
        fit_view();
        dirty |= REDRAW_SCENE;
        break;
    case TOOL_MOVE:
        toolstate.pickkind = 2;
        toolmode = code;
        toolstate.pickcount = 0;
        break;
    case TOOL_IN:
    case TOOL_OUT:
        toolstate.pickkind = 0;
        toolmode = code;
        break;
    case TOOL_DELETE:
        toolstate.pickkind = 2;
        toolmode = code;
        break;
    case TOOL_HYDROGENS:
        toolmode = code;
        toggle_hydrogens();
        forget_results();
        rebuild_bond_list();
        fit_view();
        dirty |= REDRAW_SCENE;
        break;
    case TOOL_ROTBOND:
        toolmode = code;
        break;
    case TOOL_ADDBOND: {
        toolstate.pickkind = 1;
        toolmode = code;
        const int a = selected[1], b = selected[2];
        if (in_table(a) && in_table(b) && a != b) {
            // The lower atom number goes first: a selection of 7 then 3 becomes make_bond(3, 7,
            // 1).
            make_bond(a < b ? a : b, a < b ? b : a, 1);
            // Hydrogens are taken off and added again because the new bond uses up a valence on
            // both atoms.
            remove_lone_pairs(0);
            show_status(add_hydrogens());
            rebuild_bond_list();
            forget_results();
            dirty |= REDRAW_SCENE;
        }
        break;
    }
    case TOOL_QUERY:
        toolstate.pickkind = 0;
        toolmode = code;
        toolstate.pickcount = 0;
        // A count of -1 becomes an empty list; a list that already holds queries is kept and
        // shown.
        if (viewqueries.count == -1)
            viewqueries.count = 0;
        viewqueries.show = 1;
        break;
    case TOOL_SELBOND:
        toolstate.pickkind = 1;
        toolmode = code;
        clear_bond_marks();
        dirty |= REDRAW_SCENE;
        break;
    default: break;
    }
    // The test is on the shared dirty flag, so a redraw left pending by earlier work is done here
    // too, whatever the code.
    if (dirty != 0)
        redraw_view();
}
