// The procedures of Query Setup (opened from the KQFX set-up) and of the
// four list editors; what their buttons do is in querydlgs.cpp.
#include "shell/querydlgs_dlg.h"

#include <windows.h>

#include <string>

#include "shell/querydlgs.h"
#include "ui/mainwin_win.h"

namespace {

// What one open editor works on: its list kind and the selected line. open_query_editor keeps it
// on its stack and passes its address through WM_INITDIALOG into DWLP_USER, where editor_dlgproc
// finds it for each later message.
struct EditorCtx {
    QueryKind kind;
    QueryEditorState state;
};

void fill_list(HWND dlg, QueryKind k)
{
    // Emptying the box first avoids doubled lines; it also drops the selection.
    SendDlgItemMessageA(dlg, QE_LIST, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : query_editor_lines(k))
        SendDlgItemMessageA(dlg, QE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

INT_PTR CALLBACK editor_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_INITDIALOG has stored the pointer, and some messages arrive before that one.
    auto* ctx = reinterpret_cast<EditorCtx*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        fill_list(dlg, reinterpret_cast<EditorCtx*>(lparam)->kind);
        return TRUE;
    case WM_COMMAND: {
        if (ctx == nullptr)
            return FALSE;
        const int id = LOWORD(wparam);
        if (id == QE_LIST && HIWORD(wparam) == LBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageA(dlg, QE_LIST, LB_GETCURSEL, 0, 0);
            ctx->state.pending = sel == LB_ERR ? -1 : static_cast<int>(sel);
            // LB_GETTEXT is given no buffer size, so this must hold the longest line: four numbers
            // of up to 11 characters with three blanks make 47.
            char buf[64] = "";
            if (sel != LB_ERR)
                SendDlgItemMessageA(dlg, QE_LIST, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
            ctx->state.text = buf;
            return TRUE;
        }
        // Edit fields send their notifications through WM_COMMAND as well; only clicks go on to
        // the buttons.
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
            return TRUE;
        }
        if (query_editor_command(ctx->kind, ctx->state, dlg, id) == 1)
            fill_list(dlg, ctx->kind);
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK setup_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        query_setup_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        if (id >= QS_EDIT_FIRST && id < QS_EDIT_FIRST + 4) {
            // Buttons 100 to 103 follow the order of QueryKind, so 102 opens the dihedral editor.
            const auto kind = static_cast<QueryKind>(id - QS_EDIT_FIRST);
            open_query_editor(dlg, kind);
            // The editor is modal, so the call above returns only once it has closed and the count
            // read here is final.
            query_setup_show_count(dlg, kind, false);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL)
            EndDialog(dlg, id);
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void open_query_setup(HWND owner) { DialogBoxA(hinst, "QUERY_SETUP", owner, setup_dlgproc); }

INT_PTR open_query_editor(HWND owner, int kind)
{
    EditorCtx ctx{static_cast<QueryKind>(kind), {}};
    // Returns only after the box has ended, so ctx outlives every use of its address.
    return DialogBoxParamA(hinst, query_editor_template(ctx.kind), owner, editor_dlgproc, reinterpret_cast<LPARAM>(&ctx));
}
