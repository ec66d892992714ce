// View-menu commands: display styles with their check marks, and the stereo,
// top-view and dipole switches.
#include "graphics/commands.h"

#include <initializer_list>

#include "../resources/resource.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "ui/menu.h"

void check_style_menu(int id)
{
    if (id == CMD_DOTS) {
        check_menu_item(CMD_DOTS, dispset.dots == 1 ? 1 : 0);
        return;
    }
    // CPK Surface draws its spheres with tubes; the check goes to the style
    // chosen, CPK Surface, not to Tubular Bonds, and leaves it with the next.
    for (int item : {CMD_STICK, CMD_BALL_STICK, CMD_PLUTO, CMD_TUBES, CMD_BACKBONE, CMD_CPK})
        check_menu_item(item, 0);
    const struct {
        int on;
        int item;
    } order[] = {{dispset.stick, CMD_STICK},   {dispset.ball_stick, CMD_BALL_STICK}, {dispset.pluto, CMD_PLUTO},
                 {dispset.vdw, CMD_CPK},       {dispset.tubes, CMD_TUBES},           {dispset.backbone, CMD_BACKBONE}};
    for (const auto& o : order)
        if (o.on) {
            check_menu_item(o.item, 1);
            break;
        }
}

namespace {

void toggle_stereo_switch(int& sw, int id)
{
    sw = sw ? 0 : 1;
    check_menu_item(id, sw);
    dirty |= REDRAW_SCENE;
}

int style_of_command(int id)
{
    switch (id) {
    case CMD_BALL_STICK: return STYLE_BALL_STICK;
    case CMD_PLUTO: return STYLE_PLUTO;
    case CMD_TUBES: return STYLE_TUBES;
    case CMD_CPK: return STYLE_CPK;
    case CMD_DOTS: return STYLE_DOTS;
    case CMD_BACKBONE: return STYLE_BACKBONE;
    default: return STYLE_STICK;
    }
}

void mono_stereo_command(int)
{
    stereoset.stereo = stereoset.stereo ? 0 : 1;
    dirty |= REDRAW_SCENE;
}

void style_command(int id)
{
    set_display_style(style_of_command(id));
    check_style_menu(id);
    dirty |= REDRAW_SCENE;
}

void redgreen_command(int)
{
    toggle_stereo_switch(stereoset.redgreen, CMD_REDGREEN);
    set_display_style(STYLE_STICK);
    check_style_menu(CMD_STICK);
}

void top_view_command(int) { toggle_stereo_switch(stereoset.topview, CMD_TOP_VIEW); }

void dipole_vector_command(int) { toggle_stereo_switch(stereoset.dipole, CMD_DIPOLE_VECTOR); }

// Items that do nothing in this design; the common tail still runs.
void no_action(int) {}

constexpr CommandEntry VIEW_COMMANDS[] = {
    {CMD_MONO_STEREO, mono_stereo_command},
    {CMD_STICK, style_command},
    {CMD_BALL_STICK, style_command},
    {CMD_PLUTO, style_command},
    {CMD_TUBES, style_command},
    {CMD_CPK, style_command},
    {CMD_DOTS, style_command},
    {CMD_BACKBONE, style_command},
    {CMD_REDGREEN, redgreen_command},
    {CMD_TOP_VIEW, top_view_command},
    {CMD_DIPOLE_VECTOR, dipole_vector_command},
    {CMD_AXES, no_action},
};

} // namespace

CommandTable view_commands() { return VIEW_COMMANDS; }
