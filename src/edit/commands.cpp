// Edit-menu commands (and the Substr items that do nothing in this design):
// what each does to the atom table, the selection and the pending redraw.
// A command that changes the atoms forgets the figures computed on them.
#include "edit/commands.h"

#include "../resources/resource.h"
#include "build/epimer.h"
#include "build/substructure.h"
#include "edit/clipboard.h"
#include "files/newstructure.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/typing.h"
#include "graphics/display.h"
#include "graphics/mouse.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/renumber.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "ui/menu.h"

namespace {

void copy_command(int) { copy_selection(); }

void paste_command(int)
{
    const int before = natom;
    paste_selection();
    if (natom != before)
        forget_results();
    fit_view();
    dirty |= REDRAW_SCENE;
}

void select_all_command(int)
{
    for (int i = 1; i <= natom; ++i)
        selected[i] = i;
    dirty |= REDRAW_SCENE;
}

// Deletes every atom the selection names (with the hydrogens and lone pairs
// that go with it), then closes the gaps and forgets the selection. The slots
// are walked up to the atom count as it was before the first deletion. The
// redraw is left to the window's common tail, which also rewrites the status
// bar: a direct redraw would leave the old atom count showing there.
void delete_selected_command(int)
{
    const int count = natom;
    for (int i = 1; i <= count && i < MAXATOM; ++i)
        if (selected[i] != 0)
            delete_atom(selected[i]);
    compact_atoms();
    rebuild_bond_list();
    clear_selection();
    if (natom != count)
        forget_results();
    dirty |= REDRAW_SCENE;
}

// Hydrogens (QFX type 5) and lone pairs (20) hidden from the view or shown again.
void hide_hydrogens_command(int)
{
    const bool was_on = hideh != 0;
    hideh = was_on ? 0 : 1;
    check_menu_item(CMD_HIDE_H, hideh);
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type_qfx == 5 || atoms[i].type_qfx == LONE_PAIR) {
            if (was_on)
                atoms[i].flags &= ~DF_HIDDEN;
            else
                atoms[i].flags |= DF_HIDDEN;
        }
    dirty |= REDRAW_SCENE;
}

void remove_lone_pairs_command(int)
{
    const int before = natom;
    remove_lone_pairs(1);
    rebuild_bond_list();
    if (natom != before)
        forget_results();
    dirty |= REDRAW_SCENE;
}

void retype_command(int)
{
    show_status(type_atoms());
    dirty |= REDRAW_SCENE;
}

void epimer_command(int)
{
    if (make_epimer()) {
        forget_results();
        fit_view();
        dirty |= REDRAW_SCENE;
    }
}

void substr_erase_command(int)
{
    if (!erase_substructure())
        return;
    forget_results();
    compact_atoms();
    fit_view();
    rebuild_bond_list();
    dirty |= REDRAW_SCENE;
}

void substr_hide_command(int)
{
    if (toggle_substructure_hidden())
        dirty |= REDRAW_SCENE;
}

void substr_no_minimize_command(int) { toggle_substructure_fixed(); }

void substr_fuse_command(int)
{
    if (!fuse_rings())
        return;
    forget_results();
    rebuild_bond_list();
    color_atoms();
    fit_view();
    dirty |= REDRAW_SCENE;
}

// Items that do nothing in this design; the common tail still runs.
void no_action(int) {}

constexpr CommandEntry EDIT_COMMANDS[] = {
    {CMD_COPY, copy_command},
    {CMD_PASTE, paste_command},
    {CMD_DELETE_SELECTED, delete_selected_command},
    {CMD_SELECT_ALL, select_all_command},
    {CMD_HIDE_H, hide_hydrogens_command},
    {CMD_REMOVE_LP, remove_lone_pairs_command},
    {CMD_RETYPE, retype_command},
    {CMD_ORIENT_XY, no_action},
    {CMD_ORIENT_XZ, no_action},
    {CMD_ORIENT_YZ, no_action},
    {CMD_SUBSTR_READ, no_action},
    {CMD_SUBSTR_MOVE, no_action},
    // Substructures, epimer.
    {CMD_EPIMER, epimer_command},
    {CMD_SUBSTR_ERASE, substr_erase_command},
    {CMD_SUBSTR_SHOW_DUMMY, substr_hide_command},
    {CMD_SUBSTR_NO_MINIMIZE, substr_no_minimize_command},
    {CMD_SUBSTR_FUSE, substr_fuse_command},
};

} // namespace

CommandTable edit_commands() { return EDIT_COMMANDS; }
