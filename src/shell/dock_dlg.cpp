// The DOCK dialog procedure and the docking menu commands; what the
// dialog's buttons do is in docksettings.cpp.
#include "shell/dock_dlg.h"

#include <windows.h>

#include "graphics/view.h"
#include "shell/docksettings.h"
#include "shell/mainwin_win.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

// Forwards the docking dialog's clicks to dock_command, whose code either keeps the dialog open or
// ends it; run_dock_command then passes that code to dock_after_dialog and refreshes the windows,
// run or no run.
INT_PTR CALLBACK dock_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        dock_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;   // the edit fields' notifications
        const int result = dock_command(dlg, LOWORD(wparam));
        if (result != DOCK_DLG_STAY)
            EndDialog(dlg, result);
        return TRUE;
    }
    case WM_CLOSE:
        redraw_view();
        // IDCANCEL leaves the high word 0, which is BN_CLICKED, so closing takes the Cancel
        // button's path.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int open_dock_dialog()
{
    // DialogBoxA gives 0 or -1 when it fails, so everything but 1 counts as Cancel.
    return static_cast<int>(DialogBoxA(hinst, "DOCK", hwnd_main, dock_dlgproc)) == 1 ? 1 : 0;
}

void run_dock_command(int kind)
{
    const int result = open_dock_dialog();
    dock_after_dialog(kind, result, open_output_window);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
}
