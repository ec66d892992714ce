// The menu command dispatch of the main window.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "shell/commands.h"   // ffmenu_id

// Runs the routine of a menu or accelerator command; 0 when the id is not handled.
int run_command(HWND window, int id);
// Check mark of a main-menu item: flag 1 checks, anything else unchecks.
void check_menu(HWND window, int id, int flag);
// Style check marks of the View menu from dispset (on the main window's menu).
void check_style_menu(HWND window, int id);
