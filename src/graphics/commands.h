// The View-menu commands that switch display styles and stereo options, the
// style check marks they keep, and (window build only) the view dialogs.
#pragma once

#include "base/cmdtable.h"

// Mono/stereo, the display styles, the red-green, top-view and dipole switches.
CommandTable view_commands();
// The dialogs of the View and Options menus and Save Graphic; defined by the
// window build only (graphics/commands_win.cpp).
CommandTable view_dialog_commands();

// Style check marks of the View menu from dispset: for CMD_DOTS the dot-surface
// mark alone, otherwise the mark of the first style that is on.
void check_style_menu(int id);
