// Window procedure of the angle-plot window (class "Plt1Ang"). The energy
// plots draw into it; without a plot it is an empty white window.
#include <windows.h>

#include "ui/mainwin_win.h"
#include "graphics/plot_win.h"

LRESULT CALLBACK plot_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY && window == hwnd_plot)
        hwnd_plot = nullptr;
    return DefWindowProcA(window, message, wparam, lparam);
}
