// Process-wide window state of the main window, its status bar, OpenGL
// context and the other top-level windows, with the start-up routines.
#pragma once

#include <windows.h>

#include "analysis/compare_win.h"
#include "graphics/glcontext_win.h"
#include "graphics/plot_win.h"
#include "ui/mainwin_win.h"

#include "graphics/clientsize.h"


int register_classes();                               // 0, or -1 when a registration fails
int create_main_window(HINSTANCE instance, int show); // 1, or 0 on failure
void open_output_window(const char* caption);
void open_plot_window(const char* caption);
// The status bar's strip below the client area: its height (0 before the
// status bar exists), and its repaint from the status bar control's texts.
int status_strip_height();
void paint_status_strip();
// Keeps the status bar control below the client area, as wide as it.
void place_status_bar();
// Runs the message loop until the quit message; returns its wParam.
int run_message_loop(HACCEL accel);

LRESULT CALLBACK main_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK output_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
