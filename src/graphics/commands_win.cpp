// The View and Options dialogs and Save Graphic: commands that only open a
// window, so they live with the window build.
#include "graphics/commands.h"

#include "../resources/resource.h"
#include "graphics/dials_dlg.h"
#include "graphics/dispopts_dlg.h"
#include "graphics/draw.h"
#include "graphics/movie_win.h"
#include "graphics/print_win.h"
#include "graphics/povray_dlg.h"
#include "graphics/surface_dlg.h"
#include "model/atoms.h"

namespace {

// Connects menu commands to the functions that open their dialogs or start printing, saving and
// surface runs. Each handler ignores the command id, and view_dialog_commands hands out the table
// that pairs ids with handlers. Only the CPK and dot options also refresh check marks, after their
// dialog call returns.
void save_graphic_command(int) { save_graphic(0); }
void save_movie_command(int) { save_movie(); }
void pluto_options_command(int) { open_plutoopt_dialog(); }
void print_command(int) { print_view(); }
void labels_command(int) { open_labels_dialog(); }
void stereo_options_command(int) { open_stereopt_dialog(); }

void cpk_options_command(int)
{
    open_cpk_dialog();
    // Any id except CMD_DOTS refreshes the whole style group, so the mark goes to the first style
    // switched on in dispset, not necessarily to the stick style.
    check_style_menu(CMD_STICK);
}

void dot_options_command(int)
{
    open_dotinfo_dialog();
    // Updates the dot mark alone and leaves the other style marks as they are.
    check_style_menu(CMD_DOTS);
}

void ribbon_command(int) { open_ribinfo_dialog(); }
void background_command(int) { choose_background_colour(); }
void atom_colors_command(int) { open_changecolor_dialog(); }
void control_panel_command(int) { open_dials_dialog(); }

// Both surface commands need more than one atom.
void connolly_command(int)
{
    if (natom > 1)
        run_connolly_surface();
}

void surface_area_command(int)
{
    if (natom > 1)
        run_dot_surface_area();
}

// A new dialog command needs an entry here as well as a handler.
constexpr CommandEntry VIEW_DIALOG_COMMANDS[] = {
    {CMD_SAVE_GRAPHIC, save_graphic_command},
    {CMD_SAVE_MOVIE, save_movie_command},
    {CMD_PLUTO_OPTIONS, pluto_options_command},
    {CMD_PRINT, print_command},
    {CMD_LABELS, labels_command},
    {CMD_STEREO_OPTIONS, stereo_options_command},
    {CMD_CPK_OPTIONS, cpk_options_command},
    {CMD_DOT_OPTIONS, dot_options_command},
    {CMD_RIBBON, ribbon_command},
    {CMD_BACKGROUND, background_command},
    {CMD_ATOM_COLORS, atom_colors_command},
    {CMD_CONTROL_PANEL, control_panel_command},
    {CMD_CONNOLLY, connolly_command},
    {CMD_SURFACE_AREA, surface_area_command},
};

} // namespace

CommandTable view_dialog_commands() { return VIEW_DIALOG_COMMANDS; }
