// The Compare text window (class "Compare"): the pair list of the last
// comparison, white on black, with a vertical scroll bar.
#pragma once

#include <windows.h>

LRESULT CALLBACK compare_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Opens the window over the main window (or brings it forward) and shows
// the current results.
void open_compare_window();
// Repaints it with the current results when it is open.
void refresh_compare_window();
// The pair list with the average and RMS deviation as text on a printer's
// device context (logical units, y upwards), from (x, y) down by step.
void print_compare_results(HDC dc, int x, int y, int step);
