// The OpenGL context of the main window.
#pragma once

#include <windows.h>

int set_pixel_format(HDC dc);   // 1, or 0 on failure
void init_gl_state(HWND window);
void resize_viewport();
void release_main_gl_context();
// The model point under a window pixel, at mid depth of the current GL view.
void unproject(int x, int y, double out[3]);
