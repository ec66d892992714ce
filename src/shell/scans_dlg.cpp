// The procedures of the dialogs DDRIVE and ROT_E; what their buttons do is
// in scancmds.cpp.
#include "shell/scans_dlg.h"

#include <windows.h>

#include "graphics/view.h"
#include "shell/scancmds.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

INT_PTR CALLBACK ddrive_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (ddrive_init(dlg) == 0)
            EndDialog(dlg, 0);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int result = ddrive_command(dlg, LOWORD(wparam));
        if (result != SCAN_DLG_STAY)
            EndDialog(dlg, result);
        return TRUE;
    }
    case WM_CLOSE:
        // The close box is Cancel: the driven torsions are kept.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK rot_e_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        rot_e_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int result = rot_e_command(dlg, LOWORD(wparam));
        if (result != SCAN_DLG_STAY)
            EndDialog(dlg, result);
        return TRUE;
    }
    case WM_CLOSE:
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void dihedral_driver_command(int)
{
    const INT_PTR r = DialogBoxA(hinst, "DDRIVE", hwnd_main, ddrive_dlgproc);
    if (r != 1)
        return;
    run_dihedral_driver();
    update_status_bar();
    dirty |= REDRAW_ALL;
}

void rot_e_command_run(int)
{
    if (rot_e_precheck() != 1)
        return;
    if (DialogBoxA(hinst, "ROT_E", hwnd_main, rot_e_dlgproc) != 1)
        return;
    run_rot_e();
    update_status_bar();
    dirty |= REDRAW_ALL;
}

void dihed_map_command(int)
{
    show_dihedral_map();
    update_status_bar();
    dirty |= REDRAW_ALL;
}
