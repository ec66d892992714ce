// Shell commands: opening files and the recent ones, leaving the program,
// erasing the structure, choosing the force field and its Gasteiger-charges
// option; and the portable part
// of the dispatch, which finds a command in the subsystems' tables.
#include "shell/commands.h"

#include <cstdio>
#include <cstdlib>

#include "../resources/resource.h"
#include "analysis/volume.h"
#include "base/filestate.h"
#include "edit/commands.h"
#include "files/commands.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/setup/commands.h"
#include "graphics/commands.h"
#include "graphics/display.h"
#include "graphics/queries.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "files/newstructure.h"
#include "files/recentfiles.h"
#include "ui/dlgitems.h"
#include "shell/ffchoice.h"
#include "shell/settings.h"
#include "ui/menu.h"
#include "ui/msgbox.h"
#include "ui/status.h"

int ffmenu_id = CMD_FF_QFX;

void sync_force_field_mark()
{
    int id = 0;
    for (int c : {CMD_FF_QFX, CMD_FF_MM3, CMD_FF_MMFF94, CMD_FF_OPLSUA, CMD_FF_OPLSAA})
        if (force_field_of_command(c) == ffchoice.ffsel)
            id = c;
    if (id == ffmenu_id)
        return;
    if (ffmenu_id != 0)
        check_menu_item(ffmenu_id, 0);
    ffmenu_id = id;
    if (id != 0)
        check_menu_item(id, 1);
}

namespace {

void open_command(int)
{
    open_structure_file();
    build_recent_menu();
    dirty |= REDRAW_ALL;
}

void recent_command(int id)
{
    const int e = id - CMD_RECENT1 + 1;
    if (mrufiles[e].format == 0)
        return;
    std::snprintf(indir, sizeof indir, "%s", mrufiles[e].dir);
    std::snprintf(inname, sizeof inname, "%s", mrufiles[e].name);
    infmt = mrufiles[e].format;
    read_structure_file(0);
    dirty |= REDRAW_ALL;
}

void exit_command(int)
{
    if (!ask_leave_changed_structure())
        return;
    save_settings();
    std::exit(0);
}

void erase_all_command(int)
{
    if (natom >= 1 && ask_erase("This will erase all current structures.\n Are you sure you want to do this?\n") &&
        offer_to_save_changes()) {
        new_structure();
        clear_queries();
        fit_view();
        dirty |= REDRAW_ALL;
        // The summary's energies, weight and XLogP were the erased structure's.
        repaint_output_window();
    }
}

void force_field_command(int id)
{
    const int before = natom;
    choose_force_field(force_field_of_command(id));
    // QFX refills hydrogens and lone pairs: show them.
    if (natom != before)
        dirty |= REDRAW_SCENE;
    if (ffmenu_id != 0)
        check_menu_item(ffmenu_id, 0);
    ffmenu_id = id;
    check_menu_item(id, 1);
    // The Output window's force-field line and the status bar follow the
    // choice, whether or not the atoms changed.
    repaint_output_window();
    update_status_bar();
}

// "Use Gasteiger Charges": switched on, the structure in memory takes
// Gasteiger charges at once (and its charge colours follow), and every
// calculation set-up makes them in place of the force field's own; switched
// off, the charges stay as they are.
void gasteiger_command(int)
{
    gasteiger = gasteiger ? 0 : 1;
    check_menu_item(CMD_GASTEIGER, gasteiger);
    if (gasteiger != 0 && natom > 0) {
        gasteiger_charges();
        color_by_charge();
        dirty |= REDRAW_SCENE;
    }
}

// Mark > H-Bonds: switched on, the donor hydrogens are marked (and the
// hydrogen-bond term kept on when the structure can use it); switched off,
// the marks go. Every later set-up follows the switch for QFX.
void hbonds_command(int)
{
    hbondopt = hbondopt == 1 ? 0 : 1;
    if (hbondopt == 1)
        mark_hbond_donors();
    else
        clear_hbond_marks();
    check_menu_item(CMD_HBONDS, hbondopt);
    dirty |= REDRAW_SCENE;
}

constexpr CommandEntry SHELL_COMMANDS[] = {
    {CMD_OPEN, open_command},
    {CMD_RECENT1, recent_command},
    {CMD_RECENT2, recent_command},
    {CMD_RECENT3, recent_command},
    {CMD_RECENT4, recent_command},
    {CMD_EXIT, exit_command},
    {CMD_ERASE_ALL, erase_all_command},
    {CMD_FF_QFX, force_field_command},
    {CMD_FF_MM3, force_field_command},
    {CMD_FF_MMFF94, force_field_command},
    {CMD_FF_OPLSUA, force_field_command},
    {CMD_FF_OPLSAA, force_field_command},
    {CMD_GASTEIGER, gasteiger_command},
    {CMD_HBONDS, hbonds_command},
};

} // namespace

CommandTable shell_commands() { return SHELL_COMMANDS; }

std::array<CommandTable, 6> portable_command_tables()
{
    return {shell_commands(), file_commands(), edit_commands(), view_commands(), forcefield_commands(),
            analysis_commands()};
}

int run_portable_command(int id)
{
    for (CommandTable table : portable_command_tables())
        if (const CommandEntry* e = find_command(table, id)) {
            e->run(id);
            return 1;
        }
    return 0;
}
