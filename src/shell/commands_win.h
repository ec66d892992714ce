// The menu command dispatch of the main window.
#pragma once

#include <windows.h>
#include <shellapi.h>

extern int ffmenu_id;   // Force Field menu item that carries the check mark

// Runs the routine of a menu or accelerator command; 0 when the id is not handled.
int run_command(HWND window, int id);
// Check mark of a main-menu item: flag 1 checks, anything else unchecks.
void check_menu(HWND window, int id, int flag);
// Style check marks of the View menu from dispset.
void check_style_menu(HWND window, int id);
