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

// The procedure of both dialogs: init and command are the portable halves.
template <int (*init)(DlgHandle), int (*command)(DlgHandle, int)>
INT_PTR CALLBACK scan_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (init(dlg) == 0)
            EndDialog(dlg, 0);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;   // the edit fields' notifications
        const int result = command(dlg, LOWORD(wparam));
        if (result != SCAN_DLG_STAY)
            EndDialog(dlg, result);
        return TRUE;
    }
    case WM_CLOSE:
        // The close box is Cancel: the driven torsions and settings are kept.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

constexpr DLGPROC ddrive_dlgproc = scan_dlgproc<ddrive_init, ddrive_command>;
constexpr DLGPROC rot_e_dlgproc = scan_dlgproc<rot_e_init, rot_e_command>;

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
