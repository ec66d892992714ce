// The periodic box dialogs. The portable sessions (edit/pbox.h) hold what
// the buttons do; the dialogs show and read their fields.
#include "shell/pbox_dlg.h"

#include <cstdio>
#include <string>

#include "../resources/resource.h"
#include "calc/report.h"
#include "edit/pbox.h"
#include "files/newstructure.h"
#include "graphics/display.h"
#include "graphics/mouse.h"
#include "graphics/view.h"
#include "model/edit.h"
#include "shell/calcrun.h"
#include "shell/mainwin_win.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

// Connects two dialogs to the portable periodic box code: a modeless one that builds, relaxes and
// resets a box, and a modal one that switches periodic boundary conditions. The modeless dialog
// works on one shared session, begun at WM_INITDIALOG, passed to the portable functions by its
// buttons and ended in close_dialog by pbox_ok or pbox_cancel. Work that alters the structure ends
// in show_structure, which brings the view up to date. The modal dialog gathers its state in
// control and applies it on OK.
HWND hwnd_solutebox = nullptr;

namespace {

constexpr int ID_DIM[3] = {100, 101, 102};
constexpr int ID_NMOL = 103, ID_DENSITY = 104;
constexpr int ID_EDGE[3] = {106, 107, 108};
constexpr int ID_RELAX = 111, ID_RESET = 116, ID_BUILD = 117, ID_CALC = 118;
// These ids belong to the modal dialog; 103 is the molecule count in the other one, so an id has a
// meaning only together with its dialog.
constexpr int ID_MASS = 103, ID_USE_PBC = 110;

// One session is enough because open_solutebox_dialog focuses a dialog that is already open
// instead of creating a second.
PBoxSession session;

void set_real(HWND dlg, int id, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    SetDlgItemTextA(dlg, id, text);
}

std::string field(HWND dlg, int id)
{
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

bool read_request(HWND dlg) { return pbox_read_request(&session, field(dlg, ID_NMOL), field(dlg, ID_DENSITY)) != 0; }

// The selection is dropped and the bond list rebuilt before the redraw, since the atoms may be a
// different set after a build or a reset.
void show_structure()
{
    clear_selection();
    rebuild_bond_list();
    color_atoms();
    fit_view();
    dirty |= REDRAW_ALL;
    redraw_view();
    update_status_bar();
}

void build_cell(HWND dlg)
{
    read_request(dlg);
    SolvResult res;
    std::string err;
    show_wait_cursor();
    const int ok = pbox_build(&session, &res, &err);
    restore_cursor();
    // The changed flag, not the error text, decides whether old results are dropped, so a build
    // that reports an error on an altered structure still refreshes the view.
    if (session.changed)
        forget_results();
    if (!err.empty()) {
        if (session.changed)
            show_structure();
        show_error(err.c_str(), "Solvation");
        return;
    }
    show_structure();
    // A full build stays silent. A partial one, say 180 placed of 216 requested, shows the report
    // even when ok is nonzero.
    if (ok == 0 || res.placed < res.requested)
        show_error(pbox_report(res).c_str(), "Solvation");
}

void relax_cell()
{
    // Opened before the run because print_progress draws nothing while hwnd_output is null.
    open_output_window("Output");
    show_wait_cursor();
    pbox_relax(&session, [] { return run_calculation(JOB_MINIMIZE); });
    restore_cursor();
    refresh_output_window();
    show_structure();
}

void reset_cell()
{
    std::string err;
    if (pbox_reset(&session, &err) == 0) {
        show_error(err.c_str(), "Solvation");
        return;
    }
    forget_results();
    show_structure();
}

void close_dialog(HWND dlg, bool ok)
{
    // Read before the session ends, because pbox_ok and pbox_cancel receive the session by pointer
    // and may alter it.
    const bool changed = session.changed;
    if (ok)
        pbox_ok(&session);
    else
        pbox_cancel(&session);
    // Cleared only when it names this dialog, so that another modeless dialog keeps its entry.
    if (hwnd_modeless == dlg)
        hwnd_modeless = nullptr;
    hwnd_solutebox = nullptr;
    DestroyWindow(dlg);
    if (changed && !ok)
        show_structure();
}

BOOL init(HWND dlg)
{
    pbox_begin(&session);
    for (int k = 0; k < 3; ++k)
        set_real(dlg, ID_DIM[k], session.shown[k]);
    set_real(dlg, ID_DENSITY, session.density);
    SetFocus(GetDlgItem(dlg, ID_NMOL));
    // FALSE tells Windows to keep the focus set above; TRUE would move it to the default control.
    return FALSE;
}

} // namespace

INT_PTR CALLBACK solutebox_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return init(dlg);
    case WM_ACTIVATE:
        // Deactivation leaves the handle alone, so it still names this dialog after the user
        // clicks elsewhere.
        if (LOWORD(wparam) != WA_INACTIVE)
            hwnd_modeless = dlg;
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_CALC:
            // A refused request leaves the edge fields as they were; an accepted one puts the same
            // length in all three.
            if (read_request(dlg))
                for (int id : ID_EDGE)
                    set_real(dlg, id, session.edge);
            return TRUE;
        case ID_BUILD:
            build_cell(dlg);
            return TRUE;
        case ID_RELAX:
            relax_cell();
            return TRUE;
        case ID_RESET:
            reset_cell();
            return TRUE;
        case IDOK:
            close_dialog(dlg, true);
            return TRUE;
        case IDCANCEL:
            close_dialog(dlg, false);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        close_dialog(dlg, false);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

void open_solutebox_dialog()
{
    // IsWindow covers a handle that has outlived its window; without it a stale value would block
    // reopening.
    if (hwnd_solutebox != nullptr && IsWindow(hwnd_solutebox)) {
        SetFocus(hwnd_solutebox);
        return;
    }
    hwnd_solutebox = CreateDialogA(hinst, "SOLUTEBOX", hwnd_main, solutebox_dlgproc);
    if (hwnd_solutebox != nullptr)
        ShowWindow(hwnd_solutebox, SW_SHOW);
}

// ---------------------------------------------------------------------------

namespace {

PbcControl control;

} // namespace

INT_PTR CALLBACK pbc_control_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        pbc_control_begin(&control);
        for (int k = 0; k < 3; ++k) {
            set_real(dlg, ID_DIM[k], control.edge[k]);
            set_real(dlg, ID_EDGE[k], control.edge[k]);
        }
        set_real(dlg, ID_MASS, control.mass);
        CheckDlgButton(dlg, ID_USE_PBC, control.use ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_USE_PBC:
            pbc_control_toggle(&control);
            CheckDlgButton(dlg, ID_USE_PBC, control.use ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        case IDOK:
            // Cancel skips this call, so a toggled check box then stays in control and the next
            // opening begins afresh.
            pbc_control_apply(control);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

void open_pbc_control_dialog()
{
    if (DialogBoxA(hinst, "PBC_CONTROL", hwnd_main, pbc_control_dlgproc) == IDOK) {
        dirty |= REDRAW_ALL;
        redraw_view();
        update_status_bar();
    }
}

namespace {

void periodic_box_command(int) { open_solutebox_dialog(); }

constexpr CommandEntry PBOX_COMMANDS[] = {
    {CMD_PERIODIC_BOX, periodic_box_command},
};

} // namespace

CommandTable pbox_dialog_commands() { return PBOX_COMMANDS; }
