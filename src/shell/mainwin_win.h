// Process-wide window state of the main window, its status bar, OpenGL
// context and the other top-level windows, with the start-up routines.
#pragma once

#include <windows.h>

#include "graphics/clientsize.h"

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

int register_classes();                               // 0, or -1 when a registration fails
int create_main_window(HINSTANCE instance, int show); // 1, or 0 on failure
int set_pixel_format(HDC dc);                         // 1, or 0 on failure
void init_gl_state(HWND window);
void resize_viewport();
void open_output_window(const char* caption);
void open_plot_window(const char* caption);
void release_main_gl_context();
// Runs the message loop until the quit message; returns its wParam.
int run_message_loop(HACCEL accel);

LRESULT CALLBACK main_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK output_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK plot_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK compare_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
