// Window procedure of the Compare text window (class "Compare"). The window
// shows the results of a structure comparison; until a comparison has run it
// is an empty black window.
#include <windows.h>

#include "ui/mainwin_win.h"
#include "analysis/compare_win.h"

LRESULT CALLBACK compare_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY && window == hwnd_compare)
        hwnd_compare = nullptr;
    return DefWindowProcA(window, message, wparam, lparam);
}
