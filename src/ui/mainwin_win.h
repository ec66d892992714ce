// Handles of the program's top-level windows, for the window code of every
// folder (dialog owners, the GL context, the status bar). Set by the shell's
// start-up.
#pragma once

#include <windows.h>

extern HINSTANCE hinst;          // the program instance
extern HWND hwnd_main;           // the main window
extern HWND hwnd_status;         // status bar, child of the main window, id 2
extern HWND hwnd_output;         // the Output window; 0 after the user closed it
extern HWND hwnd_plot;           // the angle-plot window
extern HWND hwnd_compare;        // the Compare window
extern HWND hwnd_modeless;       // modeless dialog receiving dialog navigation; 0 = none
extern HGLRC hglrc_main;         // rendering context of the main window
extern int ncolors;              // colours of the current drawing device
extern HCURSOR wait_cursor;      // the hourglass
extern int fontlists;            // display-list base of the label font
extern RECT plot_rect;           // client rectangle of the plot window when opened
