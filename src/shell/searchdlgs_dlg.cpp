// Compute > Distance Geometry Search and Compute > Deterministic Search: the
// modal set-up dialogs "DistGeom Setup" and "Fastscan Setup" (with "Setup
// Bonds"), and the searches they start. What the controls do is in
// shell/searchdlgs.cpp.
#include "shell/searchdlgs_dlg.h"

#include <windows.h>

#include <string>

#include "model/atoms.h"
#include "search/distgeom.h"
#include "search/fastscan.h"
#include "search/kqfx.h"
#include "shell/kqfx_dlg.h"
#include "shell/mainwin_win.h"
#include "shell/searchdlgs.h"
#include "ui/mainwin_win.h"

namespace {

// Runs the modal set-up dialogs and starts a search when its dialog ends with 1. One procedure
// template serves both set-ups: it passes button clicks to the routine given as its argument and
// closes on a result of 0 or more. The fastscan set-up opens the torsion list as a nested dialog,
// whose procedure copies dihed_setup.rows into the list box after a command that leaves it open.
void fill_rows(HWND dlg)
{
    HWND list = GetDlgItem(dlg, 100);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& r : dihed_setup.rows)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
    // Refilling drops the highlight, so it is put back; a selected value of -1 leaves no row
    // highlighted.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(dihed_setup.selected), 0);
}

INT_PTR CALLBACK dihed_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        dihed_setup_init(dlg);
        fill_rows(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // The list box is handled before the BN_CLICKED test, which would otherwise discard its
        // selection notifications.
        if (id == 100) {
            if (HIWORD(wparam) == LBN_SELCHANGE)
                dihed_setup_select(static_cast<int>(SendDlgItemMessageA(dlg, 100, LB_GETCURSEL, 0, 0)));
            return TRUE;
        }
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int r = dihed_setup_command(dlg, id);
        if (r >= 0)
            EndDialog(dlg, r);
        else
            fill_rows(dlg);
        return TRUE;
    }
    case WM_CLOSE: EndDialog(dlg, 0); return TRUE;
    default: return FALSE;
    }
}

// Both set-ups: clicks go to their routine; the fastscan one opens Setup Bonds.
template <void (*Init)(DlgHandle), int (*Command)(DlgHandle, int)>
INT_PTR CALLBACK setup_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: Init(dlg); return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int id = LOWORD(wparam);
        // The template is also built for the other set-up, so comparing Init keeps id 109 special
        // to fastscan.
        if (Init == fastscan_setup_init && id == 109) {
            DialogBoxA(hinst, "SETUP_DIHED", dlg, dihed_dlgproc);
            // Refreshed whatever the nested dialog returned, since its edits stay even after
            // Cancel.
            fastscan_setup_show_counts(dlg);
            return TRUE;
        }
        const int r = Command(dlg, id);
        if (r >= 0)
            EndDialog(dlg, r);
        return TRUE;
    }
    case WM_CLOSE: EndDialog(dlg, 0); return TRUE;
    default: return FALSE;
    }
}

} // namespace

void run_distgeom_command()
{
    // The parentheses around the template are needed because DialogBoxA is a macro and would split
    // its arguments at the comma. Cancel gives 0 and a dialog that fails to open gives -1, so
    // neither starts the search.
    if (DialogBoxA(hinst, "KQFXSPE", hwnd_main, (setup_dlgproc<distgeom_setup_init, distgeom_setup_command>)) != 1)
        return;
    const std::string name = title;
    show_search_outcome(run_distgeom_search(), name);
}

void run_fastscan_command()
{
    if (DialogBoxA(hinst, "FASTSCAN", hwnd_main, (setup_dlgproc<fastscan_setup_init, fastscan_setup_command>)) != 1)
        return;
    // Copied before the run, so the outcome is shown under the title held at the start even if the
    // search changes it.
    const std::string name = title;
    show_search_outcome(run_systematic_search(), name);
}
