// The Compare text window.
#pragma once

#include <windows.h>

LRESULT CALLBACK compare_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
