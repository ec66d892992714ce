// The Dynamics dialog procedure; what its buttons do is in dynsettings.cpp.
#include "shell/dynam_dlg.h"

#include <windows.h>

#include "graphics/view.h"
#include "shell/dynsettings.h"
#include "shell/mainwin_win.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

// Forwards the dynamics dialog's clicks to dynam_command and ends the dialog with any code other
// than DYN_DLG_STAY; dynam_menu_command hands the result to dynamics_after_dialog and then
// refreshes the windows, even when nothing ran.
INT_PTR CALLBACK dynam_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        dynam_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;   // the edit fields' notifications
        const int result = dynam_command(dlg, LOWORD(wparam));
        if (result != DYN_DLG_STAY)
            EndDialog(dlg, result);
        return TRUE;
    }
    case WM_CLOSE:
        redraw_view();
        // The posted message has 0, that is BN_CLICKED, in its high word, so it passes the filter
        // above and dynam_command answers it with 0.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int open_dynam_dialog()
{
    // A dialog that cannot be created gives -1 or 0, which counts as Cancel.
    return static_cast<int>(DialogBoxA(hinst, "DYNAM", hwnd_main, dynam_dlgproc)) == 1 ? 1 : 0;
}

void dynam_menu_command(int)
{
    const int result = open_dynam_dialog();
    dynamics_after_dialog(result, open_output_window);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
}
