// The angle-plot window.
#pragma once

#include <windows.h>

LRESULT CALLBACK plot_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
