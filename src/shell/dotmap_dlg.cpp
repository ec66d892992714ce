// The "Dot Map" dialog: the comparison atoms and the dot atom, typed or
// taken from the selection, and the number of structures of the input
// file; OK runs the map (search/dotmap.cpp).
#include "shell/dotmap_dlg.h"
#include "shell/multistruct_dlg.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/filestate.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "files/movieplayer.h"
#include "formats/ircpath.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "search/dotmap.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

enum { DM_LIST = 101, DM_LIST_UPDATE = 102, DM_DOT = 103, DM_DOT_UPDATE = 104, DM_COUNT = 105 };

HWND dots_window = nullptr;

// The selected atoms in pick order, as "%d " each.
void take_selection(HWND dlg)
{
    std::string text;
    for (int i = 1; i <= natom; ++i)
        if (selected[static_cast<size_t>(i)] != 0)
            text += std::to_string(selected[static_cast<size_t>(i)]) + " ";
    SetDlgItemTextA(dlg, DM_LIST, text.c_str());
}

void run_map(const std::vector<int>& list, int dot)
{
    const DotMapResult res = run_dot_map(list, dot);
    selected.fill(0);
    update_title();
    dirty |= REDRAW_ALL;
    redraw_view();
    show_status(res.refusal);
    if (!res.message.empty())
        show_error(res.message.c_str(), res.caption.c_str());
}

INT_PTR CALLBACK dots_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        if (selected[1] != 0)
            take_selection(dlg);
        const std::string n = std::to_string(get_nstruct()) + " ";
        SetDlgItemTextA(dlg, DM_COUNT, n.c_str());
        return TRUE;
    }
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int id = LOWORD(wparam);
        if (id == DM_LIST_UPDATE) {
            take_selection(dlg);
        } else if (id == DM_DOT_UPDATE) {
            if (selected[1] != 0) {
                const std::string t = std::to_string(selected[1]) + " ";
                SetDlgItemTextA(dlg, DM_DOT, t.c_str());
            }
        } else if (id == IDOK) {
            char list[240] = "", dot[10] = "";
            GetDlgItemTextA(dlg, DM_LIST, list, sizeof list);
            GetDlgItemTextA(dlg, DM_DOT, dot, sizeof dot);
            const std::vector<int> atoms_typed = parse_dot_atoms(list);
            const std::vector<int> dots = parse_dot_atoms(dot);
            DestroyWindow(dlg);
            run_map(atoms_typed, dots.empty() ? 0 : dots.front());
        } else if (id == IDCANCEL) {
            DestroyWindow(dlg);
        }
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(dlg); return TRUE;
    case WM_DESTROY:
        if (hwnd_modeless == dlg)
            hwnd_modeless = nullptr;
        if (dots_window == dlg)
            dots_window = nullptr;
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

void open_dot_map_dialog()
{
    if (dots_window != nullptr) {
        SetForegroundWindow(dots_window);
        return;
    }
    dots_window = CreateDialogA(hinst, "DOTS", hwnd_main, dots_dlgproc);
    if (dots_window != nullptr) {
        ShowWindow(dots_window, SW_SHOW);
        hwnd_modeless = dots_window;
    }
}

void dot_map_command()
{
    if (!open_multi_structure_input())
        return;
    // The map is drawn around structure 1 of the file, whatever was in view.
    if (!dot_map_reads(infmt)) {
        show_error("This file type is not supported", "Dots Setup Error");
        return;
    }
    // The map replaces the structure in view: changes to it are offered for saving first.
    if (!offer_to_save_changes())
        return;
    if (!read_structure_record(1)) {
        show_error("The first structure of the file could not be read", "Dots Setup Error");
        return;
    }
    // Atoms picked before keep their numbers when the structure has them.
    for (int i = 1; i <= natom; ++i)
        if (selected[static_cast<size_t>(i)] > natom)
            selected[static_cast<size_t>(i)] = 0;
    update_title();
    dirty |= REDRAW_ALL;
    redraw_view();
    open_dot_map_dialog();
}
