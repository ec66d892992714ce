// The three restraint dialogs: one procedure over the list box; what the
// buttons do to the tables is in fixtables.cpp.
#include "edit/fixtables_dlg.h"

#include <windows.h>

#include <string>
#include <vector>

#include "edit/fixtables.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"

namespace {

constexpr int FIX_HEADER = 101;

// Lives on the stack of open_fix_dialog, which is enough because DialogBoxParamA returns only
// after the dialog has ended.
struct FixDialog {
    FixKind kind;
    FixDialogState state;
};

// The list box must keep the insertion order, since its row number is used as the table index. A
// negative select leaves no row highlighted, as the reset clears the selection.
void fill_list(HWND dlg, FixKind kind, int select)
{
    HWND list = GetDlgItem(dlg, FIX_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& row : fix_rows(kind))
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    if (select >= 0)
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

INT_PTR CALLBACK fix_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_INITDIALOG has stored the pointer, so code for messages that can come earlier
    // must not use it.
    auto* self = reinterpret_cast<FixDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        self = reinterpret_cast<FixDialog*>(lparam);
        SetDlgItemTextA(dlg, FIX_HEADER, fix_header(self->kind));
        fill_list(dlg, self->kind, -1);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == FIX_LIST) {
            const LRESULT sel = SendMessageA(GetDlgItem(dlg, FIX_LIST), LB_GETCURSEL, 0, 0);
            self->state.pending = sel == LB_ERR ? -1 : static_cast<int>(sel);
            return TRUE;
        }
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;   // the edit fields' notifications
        // IDCANCEL leaves the tables as they are, the torsion table included; only WM_CLOSE
        // empties that one.
        if (id == IDOK || id == IDCANCEL) {
            if (id == IDOK)
                redraw_view();
            EndDialog(dlg, id == IDOK ? 1 : 0);
            return TRUE;
        }
        const int edited = self->state.edited;
        // After Change the edited row is highlighted again; after Delete none is, matching the
        // cleared state.
        if (fix_command(self->kind, self->state, dlg, id) != 0)
            fill_list(dlg, self->kind, id == FIX_CHANGE ? edited : -1);
        return TRUE;
    }
    case WM_CLOSE:
        if (self->kind == FIX_TORSION)
            fix_torsion_close();
        EndDialog(dlg, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void open_fix_dialog(FixKind kind, const char* name)
{
    // The selected restraint enters the table here, before the window exists, so the first
    // fill_list already shows it.
    if (fix_dialog_open(kind) == 0)
        return;
    FixDialog state{kind, {}};
    DialogBoxParamA(hinst, name, hwnd_main, fix_dlgproc, reinterpret_cast<LPARAM>(&state));
}

} // namespace

void open_fix_distance_dialog() { open_fix_dialog(FIX_DISTANCE, "FIX_DIST"); }
void open_fix_angle_dialog() { open_fix_dialog(FIX_ANGLE, "FIX_ANG"); }
void open_fix_torsion_dialog() { open_fix_dialog(FIX_TORSION, "FIX_TOR"); }
