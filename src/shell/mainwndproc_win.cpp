// The main window procedure: size, paint, close and the menu commands that
// exist so far.
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "../resources/resource.h"
#include "shell/mainwin_win.h"
#include "shell/outwin.h"
#include "shell/program.h"

namespace {

// Ends the process after the main window was closed or File > Exit chosen.
[[noreturn]] void close_program()
{
    release_main_gl_context();
    if (hwnd_main != nullptr)
        DestroyWindow(hwnd_main);
    if (outfile != nullptr) {
        std::fclose(outfile);
        outfile = nullptr;
    }
    std::exit(0);
}

void paint_view()
{
    // The empty view: the background colour over the whole client area.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    HDC dc = wglGetCurrentDC();
    if (dc != nullptr)
        SwapBuffers(dc);
}

} // namespace

LRESULT CALLBACK main_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        break;
    case WM_DESTROY:
        release_main_gl_context();
        PostQuitMessage(0);
        break;
    case WM_MOVE:
        break;
    case WM_SIZE: {
        if (wparam == SIZE_MINIMIZED)
            break;
        RECT r;
        GetClientRect(window, &r);
        client_h = r.bottom;
        client_w = (r.right + 3) & ~3;
        derive_client_sizes();
        if (hwnd_status != nullptr)
            SendMessageA(hwnd_status, WM_SIZE, 0, 0);
        if (hglrc_main != nullptr)
            resize_viewport();
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        if (hglrc_main != nullptr)
            paint_view();
        EndPaint(window, &ps);
        return 0;
    }
    case WM_CLOSE:
        close_program();
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CMD_EXIT:
            std::exit(0);
        default:
            return DefWindowProcA(window, message, wparam, lparam);
        }
        break;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
    return 0;
}
