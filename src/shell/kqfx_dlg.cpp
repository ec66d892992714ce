// Compute > KQFX Search: the modeless set-up dialog "Interface to KQFX" with
// its modal ring, bond, comparison and options dialogs, and the search it
// starts. What the controls do is in shell/kqfxsetup.cpp.
#include "shell/kqfx_dlg.h"
#include "shell/querydlgs_dlg.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "forcefield/setup/rings.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "search/kqfx.h"
#include "shell/kqfxcmd.h"
#include "shell/kqfxsetup.h"
#include "shell/mainwin_win.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

// Runs the set-up window of the conformer search, its modal sub-dialogs and the search started
// from it. The dialog procedures pass clicks and edits to the kqfx_* routines and act on the code
// that comes back. When kqfx_setup_command returns an action, setup_dlgproc keeps the molecule's
// name, destroys the window and runs the search, and show_search_outcome then puts the name back
// and redraws around the end message. This handle is non-null while the set-up window is open; its
// WM_DESTROY clears it.
HWND g_setup = nullptr;

// The list is emptied first, so a refill does not append to the old rows. A sel of -1 leaves no
// row highlighted.
void fill_list(HWND dlg, int id, const std::vector<std::string>& rows, int sel)
{
    HWND list = GetDlgItem(dlg, id);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& r : rows)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

// Row index counted from 0, or -1 (LB_ERR) when nothing is selected.
int list_selection(HWND dlg, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dlg, id, LB_GETCURSEL, 0, 0));
}

INT_PTR CALLBACK rings_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        kqfx_rings_init(dlg);
        fill_list(dlg, 100, kqfx_ringwork.found, -1);
        return TRUE;
    case WM_COMMAND:
        // The list is recognised by its id before the button test, because notification codes have
        // a meaning only together with the kind of control that sent them.
        if (LOWORD(wparam) == 100) {
            if (HIWORD(wparam) == LBN_SELCHANGE)
                kqfx_rings_select(list_selection(dlg, 100));
            return TRUE;
        }
        if (HIWORD(wparam) == BN_CLICKED) {
            const int r = kqfx_rings_command(dlg, LOWORD(wparam));
            // Negative codes keep the dialog open; 0 and above end it.
            if (r >= 0)
                EndDialog(dlg, r);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // Closing goes through kqfx_rings_command like a Cancel click, rather than ending the
        // dialog here.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK bonds_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    // Rebuilds both lists, selections included, from kqfx_bondlists, so the screen follows that
    // data.
    auto sync = [dlg] {
        fill_list(dlg, 100, kqfx_bondlists.found, kqfx_bondlists.selfound);
        fill_list(dlg, 101, kqfx_bondlists.search, kqfx_bondlists.selsearch);
    };
    switch (msg) {
    case WM_INITDIALOG:
        kqfx_bonds_init(dlg);
        sync();
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == 100 || id == 101) {
            if (HIWORD(wparam) == LBN_SELCHANGE)
                kqfx_bonds_select(id, list_selection(dlg, id));
            return TRUE;
        }
        if (HIWORD(wparam) == BN_CLICKED) {
            const int r = kqfx_bonds_command(dlg, id);
            // A click that leaves the dialog open may have changed the lists, so both are filled
            // again.
            if (r >= 0)
                EndDialog(dlg, r);
            else
                sync();
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE:
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default: return FALSE;
    }
}

// The options and comparison dialogs: clicks go to their routine.
template <void (*Init)(DlgHandle), int (*Command)(DlgHandle, int)>
INT_PTR CALLBACK simple_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: Init(dlg); return TRUE;
    case WM_COMMAND:
        if (HIWORD(wparam) == BN_CLICKED) {
            const int r = Command(dlg, LOWORD(wparam));
            if (r >= 0)
                EndDialog(dlg, r);
            return TRUE;
        }
        return FALSE;
    // Ends with 0 directly, without calling Command, unlike the ring and bond dialogs, which post
    // a Cancel.
    case WM_CLOSE: EndDialog(dlg, 0); return TRUE;
    default: return FALSE;
    }
}

// The molecule's name when the search was started.
std::string searched_name;

void finish(const KqfxOutcome& out) { show_search_outcome(out, searched_name); }

INT_PTR CALLBACK setup_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        kqfx_setup_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // Edit notifications must be caught here, before the next test drops everything but
        // clicks.
        if (HIWORD(wparam) == EN_CHANGE) {
            kqfx_setup_edit(dlg, id);
            return TRUE;
        }
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        switch (id) {
        case 106:
            // Rings are perceived before the dialog opens, so that it starts from the current
            // structure; the counts are shown again once it closes.
            show_status(perceive_rings());
            DialogBoxA(hinst, "KQFX_RINGS", dlg, rings_dlgproc);
            kqfx_setup_show_counts(dlg);
            return TRUE;
        case 109:
            show_status(find_bond_setup());
            DialogBoxA(hinst, "KQFX_BONDS", dlg, bonds_dlgproc);
            kqfx_setup_show_counts(dlg);
            return TRUE;
        case 115:
            // The extra parentheses are needed: DialogBoxA is a macro, and the comma between the
            // template arguments would otherwise split them into two macro arguments.
            DialogBoxA(hinst, "KQFX_COMP", dlg, (simple_dlgproc<kqfx_compare_init, kqfx_compare_command>));
            return TRUE;
        case 116:
            open_query_setup(dlg);
            return TRUE;
        case 117:
            DialogBoxA(hinst, "KQFX_OPTIONS", dlg, (simple_dlgproc<kqfx_options_init, kqfx_options_command>));
            return TRUE;
        default: break;
        }
        const int action = kqfx_setup_command(dlg, id);
        if (action == KQA_STAY)
            return TRUE;
        // Copied before the search starts, because title is a shared buffer; show_search_outcome
        // writes the copy back.
        searched_name = title;
        // WM_DESTROY is handled inside this call and clears g_setup, so dlg must not be used
        // below. An action that matches none of the branches just closes the window.
        DestroyWindow(dlg);
        if (action == KQA_RUN) {
            finish(run_kqfx_search());
        } else if (action == KQA_RESTART) {
            const KqfxOutcome out = run_kqfx_search();
            // Restart mode goes off before the outcome is shown, so it is already off when
            // finish_kqfx_command runs.
            set_restart_mode(0);
            finish(out);
        } else if (action == KQA_SECOND) {
            // The input file is chosen first and the second cycle set up only after that; if
            // either does not return 1, nothing runs and the set-up window stays closed.
            if (choose_batch_input() == 1 && setup_second_cycle() == 1)
                finish(run_second_cycle());
        }
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(dlg);
        return TRUE;
    case WM_DESTROY:
        // A window that is not the one on record leaves the handle alone.
        if (g_setup == dlg)
            g_setup = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

void show_search_outcome(const KqfxOutcome& out, const std::string& name)
{
    // A name too long for title is cut to fit and still terminated.
    std::snprintf(title, sizeof title, "%s", name.c_str());
    update_title();
    open_output_window("Output");
    // The end message comes before the lowest conformer is minimized again:
    // behind it the Output window, the status bar and the view already show
    // the structure the search left (its figures not yet computed), not
    // those of the structure the search started from.
    repaint_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
    redraw_view();
    finish_kqfx_command(out);
    // Everything is refreshed a second time, because what was drawn before the end message is out
    // of date once finish_kqfx_command returns.
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
    redraw_view();
}

void open_kqfx_dialog()
{
    // A second opening starts again from the defaults.
    if (g_setup != nullptr)
        DestroyWindow(g_setup);
    // WM_INITDIALOG arrives during this call, before g_setup is set. If creation fails the handle
    // is null, and the next opening simply tries again.
    g_setup = CreateDialogA(hinst, "KQFX_SETUP", hwnd_main, setup_dlgproc);
    if (g_setup != nullptr)
        ShowWindow(g_setup, SW_SHOW);
}
