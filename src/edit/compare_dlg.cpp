// The COMPARE dialog: chooses the mode and the typed atom lists, runs the
// comparison of analysis/compare.h, lists its results and opens the Compare
// window; Next Structure reads another structure as the second one, and
// Dismiss erases every structure but the first.
#include "edit/compare_dlg.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "analysis/compare.h"
#include "analysis/compare_win.h"
#include "build/substructure.h"
#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/renumber.h"
#include "model/toolstate.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"

namespace {

// A modeless dialog works on comparison state that lives outside it: the mode, the two
// substructure slots, the atom ranges and the pair table. The dialog procedure turns each button
// into a call. Calculate hands both list texts to the comparison and shows its lines, while Next
// Structure picks a new second slot and hides the others. Opening changes the label mode and the
// hydrogen bond option for the whole program, and dismissing puts them back, so every way of
// closing has to pass through dismiss.
enum {
    ID_CALCULATE = 101, ID_RESET = 102, ID_NEXT = 103, ID_SHOW_ALL = 104, ID_HIDE_ALL = 105,
    ID_MODE_FIRST = 107,   // 107..111: All, Heavy, Selected, Moments, Dipoles
    ID_RANGE1 = 114, ID_RANGE2 = 121, ID_LIST1 = 124, ID_LIST2 = 125,
    ID_UPDATE1 = 126, ID_CLEAR1 = 127, ID_UPDATE2 = 128, ID_CLEAR2 = 129,
    ID_AVE = 132, ID_RMS = 134, ID_RESULTS = 135,
};

// Null while no dialog is open; open_compare_dialog relies on this to choose between focusing and
// creating.
HWND hwnd_comparedlg = nullptr;
int saved_labelmode = LBL_BONDSONLY;
bool hbond_was_on = false;

void show_ranges(HWND dlg)
{
    char text[40];
    std::snprintf(text, sizeof text, "%d - %d", 1, cmpstate.range1_hi);
    SetDlgItemTextA(dlg, ID_RANGE1, text);
    std::snprintf(text, sizeof text, "%d - %d", cmpstate.range2_lo, cmpstate.range2_hi);
    SetDlgItemTextA(dlg, ID_RANGE2, text);
}

void check_mode(HWND dlg)
{
    // The button identifiers follow the mode values in order, so mode 2 checks button 109. The two
    // orders must change together.
    for (int k = 0; k < 5; ++k)
        CheckDlgButton(dlg, ID_MODE_FIRST + k, k == cmpmode ? BST_CHECKED : BST_UNCHECKED);
}

void show_compare_results(HWND dlg)
{
    SendDlgItemMessageA(dlg, ID_RESULTS, LB_RESETCONTENT, 0, 0);
    double ave = 0.0, rms = 0.0;
    for (const std::string& l : compare_result_lines(&ave, &rms))
        SendDlgItemMessageA(dlg, ID_RESULTS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
    // These two modes leave the average and RMS fields showing what they held before.
    if (cmpmode == CMP_MODE_INERTIA || cmpmode == CMP_MODE_DIPOLE)
        return;
    char text[40];
    std::snprintf(text, sizeof text, "%-8.3f", ave);
    SetDlgItemTextA(dlg, ID_AVE, text);
    std::snprintf(text, sizeof text, "%-8.3f", rms);
    SetDlgItemTextA(dlg, ID_RMS, text);
}

// The substr field is a bit mask with one bit per slot, so zero means the atom belongs to no
// substructure.
bool in_any_substructure(int i) { return atoms[i].substr != 0; }

void init_dialog(HWND dlg)
{
    RECT main, me;
    GetClientRect(hwnd_main, &main);
    GetWindowRect(dlg, &me);
    // Puts the dialog in the lower right corner of the main window's client area. With a 1000 by
    // 700 client area and a 300 by 400 dialog the corner is (700, 300), which is then turned into
    // screen coordinates.
    POINT corner{main.right - (me.right - me.left), main.bottom - (me.bottom - me.top)};
    ClientToScreen(hwnd_main, &corner);
    SetWindowPos(dlg, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    compare_choose_structures();
    // Has to be read before the next line clears the option; only the value 1 is remembered as on.
    hbond_was_on = hbondopt == 1;
    hbondopt = 0;
    saved_labelmode = labelmode;
    labelmode = LBL_COLSUB;
    compare_discard_pairs();
    redraw_view();
    check_mode(dlg);
    SetDlgItemTextA(dlg, ID_LIST1, "None Selected");
    SetDlgItemTextA(dlg, ID_LIST2, "None Selected");
    show_ranges(dlg);
    SetDlgItemTextA(dlg, ID_AVE, "0.0");
    SetDlgItemTextA(dlg, ID_RMS, "0.0");
}

void calculate(HWND dlg)
{
    char t1[255] = "", t2[255] = "";
    GetDlgItemTextA(dlg, ID_LIST1, t1, sizeof t1);
    GetDlgItemTextA(dlg, ID_LIST2, t2, sizeof t2);
    // The returned text is empty on success and otherwise the message to show; on failure the
    // earlier results stay listed.
    const std::string why = compare_calculate(t1, t2);
    if (!why.empty()) {
        show_error(why.c_str(), "Compare Setup");
        return;
    }
    redraw_view();
    show_compare_results(dlg);
    open_compare_window();
}

void next_structure(HWND dlg)
{
    compare_discard_pairs();
    if (choose_input_file()) {
        read_structure_file(1);
        rebuild_bond_list();
        color_atoms();
        fit_view();
    }
    const int old2 = cmpsub2;
    cmpsub2 = 0;
    // Takes the highest used slot that is neither the first structure nor the former second one.
    // With slots 0, 1 and 2 used, first 0 and former second 1, it picks 2.
    for (int s = MAXSUBSTR - 1; s >= 1; --s)
        if (substr.used[s] && s != old2 && s != cmpsub1) {
            cmpsub2 = s;
            break;
        }
    for (int i = 1; i <= natom; ++i) {
        // With slots 0 and 2 compared the mask is binary 101. An atom only in slot 1 has mask 010,
        // shares no bit with it and is hidden; atoms without a substructure are left alone.
        const uint32_t keep = (1u << cmpsub1) | (1u << cmpsub2);
        if (in_any_substructure(i) && (atoms[i].substr & keep) == 0)
            atoms[i].flags |= DF_HIDDEN;
    }
    redraw_view();
    compare_set_ranges();
    show_ranges(dlg);
}

void dismiss(HWND dlg)
{
    if (hwnd_compare != nullptr)
        DestroyWindow(hwnd_compare);
    DestroyWindow(dlg);
    hwnd_comparedlg = nullptr;
    labelmode = saved_labelmode;
    cmpsub2 = -1;
    if (hbond_was_on)
        hbondopt = 1;
    compare_discard_pairs();
    for (int i = 0; i < MAXATOM; ++i)
        selected[i] = 0;
    for (int s = 0; s < MAXSUBSTR; ++s) {
        if (!substr.used[s] || s == cmpsub1)
            continue;
        for (int i = 1; i < natom; ++i)
            if (atoms[i].substr & (1u << s)) {
                // The erase is set up through shared state: one member atom in the first selected
                // entry and its slot as the current one.
                selected[1] = i;
                substr.cur = s;
                erase_substructure();
                // Erasing lowers natom but leaves the slots: closed up at
                // once, so that the next structure's atoms lie within natom.
                compact_atoms();
                // Compacting may renumber the atoms, so this scan cannot go on; one member atom is
                // enough for the slot.
                break;
            }
        selected[1] = 0;
    }
    compact_atoms();
    toolstate.rescale = 0;
    fit_view();
    redraw_view();
    rebuild_bond_list();
}

INT_PTR CALLBACK compare_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        init_dialog(dlg);
        return TRUE;
    case WM_CLOSE:
        // Closing from the title bar is posted as a cancel, so it runs the same dismiss as the
        // button.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id >= ID_MODE_FIRST && id < ID_MODE_FIRST + 5) {
            cmpmode = id - ID_MODE_FIRST;
            check_mode(dlg);
            return TRUE;
        }
        switch (id) {
        case ID_CALCULATE: calculate(dlg); break;
        case ID_NEXT: next_structure(dlg); break;
        case ID_RESET:
            // The table may not exist yet. When it does, its rows run from 0 to cmppairs_rows
            // inclusive.
            if (cmppairs != nullptr)
                for (int k = 0; k <= cmppairs_rows; ++k)
                    cmppairs[k][0] = cmppairs[k][1] = 0;
            ncmppairs = 0;
            redraw_view();
            break;
        case ID_SHOW_ALL:
        case ID_HIDE_ALL:
            // Hiding spares atoms that also belong to the first structure. With that in slot 0,
            // mask 2 is hidden but mask 3 stays as it is.
            for (int i = 1; i <= natom; ++i) {
                if (!in_any_substructure(i))
                    continue;
                if (id == ID_SHOW_ALL)
                    atoms[i].flags &= ~static_cast<uint32_t>(DF_HIDDEN);
                else if ((atoms[i].substr & ~(1u << cmpsub1)) != 0 && (atoms[i].substr & (1u << cmpsub1)) == 0)
                    atoms[i].flags |= DF_HIDDEN;
            }
            redraw_view();
            break;
        case ID_UPDATE1:
        case ID_UPDATE2: {
            const std::string text = compare_update_list(id == ID_UPDATE1 ? 1 : 2);
            SetDlgItemTextA(dlg, id == ID_UPDATE1 ? ID_LIST1 : ID_LIST2, text.c_str());
            break;
        }
        case ID_CLEAR1:
        case ID_CLEAR2:
            compare_clear_list(id == ID_CLEAR1 ? 1 : 2);
            SetDlgItemTextA(dlg, id == ID_CLEAR1 ? ID_LIST1 : ID_LIST2, "");
            break;
        case IDCANCEL: dismiss(dlg); break;
        default: break;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

void compare_command(int) { open_compare_dialog(); }

constexpr CommandEntry COMPARE_DIALOG_COMMANDS[] = {
    {CMD_COMPARE, compare_command},
};

} // namespace

void open_compare_dialog()
{
    if (hwnd_comparedlg != nullptr) {
        SetFocus(hwnd_comparedlg);
        return;
    }
    // WM_INITDIALOG is handled inside this call, so init_dialog runs while the handle is still
    // null. If creation fails it stays null and the next command tries again.
    hwnd_comparedlg = CreateDialogA(hinst, "COMPARE", hwnd_main, compare_dlgproc);
    if (hwnd_comparedlg != nullptr)
        ShowWindow(hwnd_comparedlg, SW_SHOW);
}

CommandTable compare_dialog_commands() { return COMPARE_DIALOG_COMMANDS; }
