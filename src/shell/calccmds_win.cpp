// Compute > Single Point E, Minimize and Normal Vibrational Modes: the
// Output window first, then the calculation; Compute > Dynam, Auto Dock
// and Dynamic Dock; the Mark menu's restraint dialogs.
#include "shell/calccmds_win.h"

#include "../resources/resource.h"
#include "calc/report.h"
#include "edit/fixtables_dlg.h"
#include "files/dispatch.h"
#include "graphics/dispopts.h"
#include "graphics/view.h"
#include "model/centroids.h"
#include "shell/calcrun.h"
#include "shell/dock_dlg.h"
#include "shell/docksettings.h"
#include "shell/dynam_dlg.h"
#include "shell/kqfx_dlg.h"
#include "shell/mainwin_win.h"
#include "shell/scans_dlg.h"
#include "shell/searchdlgs_dlg.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/status.h"

namespace {

void single_point_command(int)
{
    open_output_window("Output");
    run_calculation(JOB_SINGLE_POINT);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
}

// Color By Strain in the Labels dialog runs the same single point.
int strain_single_point_run()
{
    open_output_window("Output");
    const int ran = run_calculation(JOB_SINGLE_POINT);
    refresh_output_window();
    update_status_bar();
    return ran;
}
const bool strain_hook_set = (strain_single_point = strain_single_point_run, true);

void minimize_command(int)
{
    open_output_window("Output");
    run_calculation(JOB_MINIMIZE);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
}

// Normal Vibrational Modes: the vibration file is chosen (and an existing
// one may be kept, replaced or renamed) before anything runs.
void vib_modes_command(int)
{
    if (choose_vib_file() != 1 || check_file_exists() != 1)
        return;
    open_output_window("Output");
    run_calculation(JOB_VIBRATIONS);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
    SetFocus(hwnd_main);
}

// The searches first ask for their result file (native, QFX cards or SDF):
// its name, up to the first '.', names the job and its files, which go to
// its folder.
void search_command(int id)
{
    if (choose_batch_output() == 0)
        return;
    if (id == CMD_KQFX_SEARCH)
        open_kqfx_dialog();
    else if (id == CMD_DG_SEARCH)
        run_distgeom_command();
    else
        run_fastscan_command();
}

constexpr CommandEntry CALC_WINDOW_COMMANDS[] = {
    {CMD_SINGLE_POINT, single_point_command},
    {CMD_MINIMIZE, minimize_command},
    {CMD_VIB_MODES, vib_modes_command},
    {CMD_DYNAM, dynam_menu_command},
    {CMD_AUTO_DOCK, [](int) { run_dock_command(DOCK_AUTO); }},
    {CMD_DYNAMIC_DOCK, [](int) { run_dock_command(DOCK_DYNAMIC); }},
    {CMD_KQFX_SEARCH, search_command},
    {CMD_DG_SEARCH, search_command},
    {CMD_DETERMINISTIC_SEARCH, search_command},
    {CMD_FIX_DISTANCE, [](int) { open_fix_distance_dialog(); }},
    {CMD_FIX_ANGLE, [](int) { open_fix_angle_dialog(); }},
    {CMD_FIX_TORSIONS, [](int) { open_fix_torsion_dialog(); }},
    {CMD_CENTROID, [](int) { mark_centroid(); }},
    {CMD_DIHED_DRIVER, dihedral_driver_command},
    {CMD_ROT_E, rot_e_command_run},
    {CMD_DIHED_MAP, dihed_map_command},
};

} // namespace

CommandTable calc_window_commands() { return CALC_WINDOW_COMMANDS; }
