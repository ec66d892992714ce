// The Solvation dialog. The portable session (build/solvent.h) holds the
// library, the chosen solvent and the request; the dialog shows and reads
// its fields.
#include "edit/solvation_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../resources/resource.h"
#include "build/solvent.h"
#include "files/newstructure.h"
#include "graphics/display.h"
#include "graphics/mouse.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

// Carries a solvation request from the menu command to the filled box. open_solvation_dialog()
// prepares the shared session, runs the modal dialog and, after OK, hands the same session to
// solvation_apply(). While the dialog is up, typing goes through read_request() and a new solvent
// through choose(); both write the session and refresh the edge fields once a positive count is
// known. The session must be begun before the dialog opens, because init() fills the controls from
// it.
constexpr int ID_DIM[3] = {100, 101, 102};
constexpr int ID_NMOL = 103, ID_DENSITY = 104;
constexpr int ID_EDGE[3] = {106, 107, 108};
constexpr int ID_SOLVENTS = 116;

SolvationSession session;
bool filling_fields = false;   // the dialog's own SetDlgItemText, not the user

void set_real(HWND dlg, int id, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    // SetDlgItemTextA sends EN_CHANGE before it returns, so the flag has to be up around the call.
    // Without it, writing density 0.9982 as "0.998200" would re-enter read_request(), which reads
    // back only "0.998".
    filling_fields = true;
    SetDlgItemTextA(dlg, id, text);
    filling_fields = false;
}

void show_edges(HWND dlg)
{
    // The box is a cube: one edge is computed, kept in the session and written to all three
    // fields. Both callers make sure first that nmol is positive.
    session.edge = solvation_edge(session);
    for (int id : ID_EDGE)
        set_real(dlg, id, session.edge);
}

// The first five characters of an edit field, as the dialog reads them.
std::string field(HWND dlg, int id)
{
    char text[6] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

void read_request(HWND dlg)
{
    // atoi() gives 0 for empty or non-numeric text, and the session then keeps its last positive
    // count. The density differs: "abc" becomes 0.0, and only an empty field keeps the old value.
    const int n = std::atoi(field(dlg, ID_NMOL).c_str());
    if (n > 0)
        session.nmol = n;
    // The density is kept as typed, so that OK can refuse one that is not
    // physical instead of going on with the previous value.
    const std::string typed = field(dlg, ID_DENSITY);
    if (!typed.empty())
        session.density = std::atof(typed.c_str());
    if (session.nmol > 0 && density_allowed(session.density))
        show_edges(dlg);
}

void choose(HWND dlg, int index)
{
    std::string err;
    if (solvation_choose(&session, index, &err) == 0) {
        show_error(err.c_str(), "Solv Setup");
        return;
    }
    set_real(dlg, ID_DENSITY, session.density);
    if (session.nmol > 0)
        show_edges(dlg);
}

BOOL init(HWND dlg)
{
    SendDlgItemMessageA(dlg, ID_SOLVENTS, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : session.names)
        SendDlgItemMessageA(dlg, ID_SOLVENTS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // CB_SETCURSEL raises no CBN_SELCHANGE, so this sets what the list shows without running
    // choose().
    SendDlgItemMessageA(dlg, ID_SOLVENTS, CB_SETCURSEL, 0, 0);
    for (int k = 0; k < 3; ++k)
        set_real(dlg, ID_DIM[k], session.solute_atoms > 0 ? 2.0 * session.extent[k] : 0.0);
    set_real(dlg, ID_DENSITY, session.density);
    SetFocus(GetDlgItem(dlg, ID_NMOL));
    // FALSE tells Windows that the focus was set here; TRUE would move it to the default control.
    return FALSE;
}

} // namespace

INT_PTR CALLBACK solvation_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return init(dlg);
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        if (id == ID_SOLVENTS && code == CBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageA(dlg, ID_SOLVENTS, CB_GETCURSEL, 0, 0);
            choose(dlg, static_cast<int>(sel));
            return TRUE;
        }
        if ((id == ID_NMOL || id == ID_DENSITY) && code == EN_CHANGE && !filling_fields) {
            read_request(dlg);
            return TRUE;
        }
        if (id == IDOK) {
            // The fields are read once more, then checked in turn. The first failed check shows
            // its message and returns without EndDialog(), so the dialog stays open for a
            // correction.
            read_request(dlg);
            if (session.solvent < 0) {
                show_error("No Solvent Chosen", "Solv Setup");
                return TRUE;
            }
            if (session.nmol <= 0) {
                show_error("Number of Molecules Not Set", "Solv Setup");
                return TRUE;
            }
            if (!density_allowed(session.density)) {
                show_error(DENSITY_RANGE_MESSAGE, "Solv Setup");
                return TRUE;
            }
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

void open_solvation_dialog()
{
    std::string err;
    if (solvation_begin(&session, solvent_library_path(), &err) == 0) {
        show_error(err.c_str(), "Solv Setup");
        return;
    }
    // Cancel and a dialog that could not be created (-1) both end here, before any atom is
    // touched.
    if (DialogBoxA(hinst, "SOLVATION", hwnd_main, solvation_dlgproc) != IDOK)
        return;
    show_wait_cursor();
    SolvResult res;
    const int ok = solvation_apply(&session, &res, &err);
    restore_cursor();
    if (res.solvent_added != 0)
        forget_results();
    clear_substructure_choice();
    clear_selection();
    rebuild_bond_list();
    color_atoms();
    fit_view();
    dirty |= REDRAW_ALL;
    redraw_view();
    update_status_bar();
    // An error is shown alone only when nothing was added. If some solvent went in before a
    // failure, the report below is shown instead.
    if (ok == 0 && res.solvent_added == 0) {
        show_error(err.c_str(), "Solv Setup");
        return;
    }
    MessageBoxA(hwnd_main, solvation_report(res).c_str(), "Solvation", MB_OK | MB_ICONINFORMATION);
}

namespace {

void solvate_command(int) { open_solvation_dialog(); }

constexpr CommandEntry SOLVATION_COMMANDS[] = {
    {CMD_SOLVATE, solvate_command},
};

} // namespace

CommandTable solvation_dialog_commands() { return SOLVATION_COMMANDS; }
