// The window side of the surface dialogs (graphics/surfacedlg.h): runs the
// modal templates "CONNOLLY" and "DOTSURF".
#include "graphics/surface_dlg.h"

#include <windows.h>

#include "graphics/surfacedlg.h"
#include "ui/mainwin_win.h"

namespace {

// connolly_command returns true once the dialog is finished, and only then is it ended. The result
// is 1 for OK and 0 for anything else, which run_connolly_surface tests.
INT_PTR CALLBACK connolly_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        connolly_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (connolly_command(dlg, id))
            EndDialog(dlg, id == IDOK ? 1 : 0);
        return TRUE;
    }
    case WM_CLOSE:
        // Closing by the title bar takes the Cancel path, so the view is redrawn here too.
        connolly_command(dlg, IDCANCEL);
        EndDialog(dlg, 0);
        return TRUE;
    default: return FALSE;
    }
}

// Keeps the same contract as connolly_dlgproc: a true from dotsurf_command ends the dialog, with 1
// for OK only.
INT_PTR CALLBACK dotsurf_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        dotsurf_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (dotsurf_command(dlg, id))
            EndDialog(dlg, id == IDOK ? 1 : 0);
        return TRUE;
    }
    case WM_CLOSE:
        dotsurf_command(dlg, IDCANCEL);
        EndDialog(dlg, 0);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

int run_connolly_surface()
{
    // DialogBoxA gives 0 or -1 when the dialog cannot be made, so comparing with 1 treats that
    // like a cancel.
    if (DialogBoxA(hinst, "CONNOLLY", hwnd_main, connolly_dlgproc) != 1)
        return 0;
    connolly_report();
    return 1;
}

void run_dot_surface_area()
{
    if (DialogBoxA(hinst, "DOTSURF", hwnd_main, dotsurf_dlgproc) != 1)
        return;
    dotsurf_report();
}
