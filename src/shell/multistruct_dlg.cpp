// Analyze > Multi Structure File: the file is chosen and its first
// structure shown, then "Multiple Structure Analysis" offers the structure
// browser, the analysis table (through its Query Setup) and "Compare and
// Extract" (extraction by query or by a typed set). The runs themselves are
// in search/multistruct.cpp.
#include "shell/multistruct_dlg.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/surface.h"
#include "base/fileformats.h"
#include "base/filestate.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "formats/ircpath.h"
#include "files/movieplayer.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "search/multistruct.h"
#include "search/querylist.h"
#include "shell/multicompare_dlg.h"
#include "shell/querydlgs.h"
#include "shell/querydlgs_dlg.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

// Leads from the choice of a multi-structure file through "Multiple Structure Analysis" to
// browsing, the analysis table or extraction and comparison. Short choices use modal dialogs that
// share radio_dlgproc, while the browser, Query Setup and extraction by query are modeless, with
// one static handle each that keeps them to a single window. The dialogs put their settings into
// shared state (multistate, qreport, the query list, infmt), and the runs start from that state
// after the dialog is closed. Work that replaces the structure in view first offers to save
// changes, and show_structure brings title, output and view up to date afterwards.
HWND browser_window = nullptr;
HWND extract_window = nullptr;
HWND qsetup_window = nullptr;
int browser_format = 0;

constexpr int BROWSER_LIST = 101;

// The structure read is drawn, and the title and the Output window's
// summary are its own.
void show_structure()
{
    update_title();
    repaint_output_window();
    dirty |= REDRAW_ALL;
    redraw_view();
}

// The window is the one the message loop passes dialog keys to while it is
// the newest modeless window.
void take_keys(HWND dlg) { hwnd_modeless = dlg; }
// Called from WM_DESTROY, so every way of closing passes here. Clearing the handle lets
// open_or_raise create the window again, and the dialog keys are released only if this window
// still had them.
void drop_window(HWND& handle, HWND dlg)
{
    if (hwnd_modeless == dlg)
        hwnd_modeless = nullptr;
    if (handle == dlg)
        handle = nullptr;
}

// True only when a new window was created; raising an open one and failing to create one both give
// false.
bool open_or_raise(HWND& handle, const char* templ, DLGPROC proc)
{
    if (handle != nullptr) {
        SetForegroundWindow(handle);
        return false;
    }
    handle = CreateDialogA(hinst, templ, hwnd_main, proc);
    if (handle != nullptr) {
        ShowWindow(handle, SW_SHOW);
        take_keys(handle);
    }
    return handle != nullptr;
}

// A modal dialog of radio buttons first..last that set *choice to
// value_first.. in their order; checked: the current choice is checked when
// it opens. OK and Cancel end it with their ids; a frame close is Cancel.
struct RadioChoice {
    // With first 100 and value_first 3, button 102 stands for the value 102 - 100 + 3 = 5.
    int first, last, value_first;
    int* choice;
    bool checked;
};

INT_PTR CALLBACK radio_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* rc = reinterpret_cast<RadioChoice*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        rc = reinterpret_cast<RadioChoice*>(lparam);
        // The reverse mapping: with first 102 and value_first 1, a choice of 1 checks button 102.
        if (rc->checked)
            CheckRadioButton(dlg, rc->first, rc->last, rc->first + *rc->choice - rc->value_first);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // The choice is written at the click and not at OK, so a Cancel afterwards does not take
        // it back.
        if (rc != nullptr && id >= rc->first && id <= rc->last) {
            *rc->choice = id - rc->first + rc->value_first;
            CheckRadioButton(dlg, rc->first, rc->last, id);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE: EndDialog(dlg, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

// ---- the structure browser ----

INT_PTR CALLBACK browser_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // The format is remembered with the list, because infmt may change while this modeless
        // window stays open.
        browser_format = infmt;
        for (const std::string& e : browser_entries_of_input(browser_format))
            SendDlgItemMessageA(dlg, BROWSER_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        // Setting the selection from code sends no LBN_SELCHANGE, so opening the browser marks the
        // first entry without reading it.
        SendDlgItemMessageA(dlg, BROWSER_LIST, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == BROWSER_LIST && (HIWORD(wparam) == LBN_SELCHANGE || HIWORD(wparam) == LBN_DBLCLK)) {
            const LRESULT sel = SendDlgItemMessageA(dlg, BROWSER_LIST, LB_GETCURSEL, 0, 0);
            // A notification without a selected line has no structure to read.
            if (sel == LB_ERR)
                return TRUE;
            // The structure in view gives way to the one picked: changes not
            // saved yet are offered for saving first, and Cancel keeps it.
            if (!offer_to_save_changes())
                return TRUE;
            // The browser keeps the format it was opened with.
            const int keep = infmt;
            infmt = browser_format;
            set_struct_index(static_cast<int>(sel) + 1);
            read_structure_for(MT_BROWSER, static_cast<int>(sel) + 1);
            infmt = keep;
            show_structure();
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            DestroyWindow(dlg);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE: DestroyWindow(dlg); return TRUE;
    case WM_DESTROY: drop_window(browser_window, dlg); return TRUE;
    default: return FALSE;
    }
}

// ---- the value editors ----

struct ValueEditor {
    // Selects the layout, the number of atoms and the list that the shared dialog procedure works
    // on.
    QueryKind kind;
    int pending = -1;   // the line Edit took, -1 none
};

void fill_value_list(HWND dlg, QueryKind k)
{
    // Emptying the list first keeps lines from doubling, and it also drops the selection, so a
    // line must be picked again after each refill.
    SendDlgItemMessageA(dlg, 100, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : ext_editor_lines(k))
        SendDlgItemMessageA(dlg, 100, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

std::string item_string(HWND dlg, int id, int chars)
{
    // One char more than asked for leaves room for the terminating zero; longer text in the field
    // is cut to chars characters.
    std::vector<char> buf(static_cast<size_t>(chars) + 1, '\0');
    GetDlgItemTextA(dlg, id, buf.data(), chars + 1);
    return buf.data();
}

std::string selected_line(HWND dlg)
{
    // No selection gives an empty string, which the Delete branch takes as nothing to do.
    const LRESULT sel = SendDlgItemMessageA(dlg, 100, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
        return {};
    char buf[128] = "";
    SendDlgItemMessageA(dlg, 100, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// One procedure serves every kind of query: the control ids come from the layout of ed->kind, so
// the branches compare against layout fields instead of constants.
INT_PTR CALLBACK value_editor_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto* ed = reinterpret_cast<ValueEditor*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        ed = reinterpret_cast<ValueEditor*>(lparam);
        // The couplings have to be taken over before the list is filled, or the lines shown would
        // lack them.
        if (ed->kind == QK_CC)
            ext_editor_take_couplings();
        fill_value_list(dlg, ed->kind);
        return TRUE;
    case WM_COMMAND: {
        // Edit fields and the list send WM_COMMAND as well; only button clicks are acted on.
        if (ed == nullptr || HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int id = LOWORD(wparam);
        const ExtEditorLayout& lay = ext_editor_layout(ed->kind);
        if (id == lay.add_id) {
            // Kinds with fewer than four atoms leave the remaining entries 0, and a blank or
            // non-numeric field also reads as 0.
            int atoms[4] = {0, 0, 0, 0};
            for (int j = 0; j < query_editor_atoms(ed->kind); ++j)
                atoms[j] = std::atoi(item_string(dlg, lay.atom_ids[j], 9).c_str());
            const int chars = ed->kind == QK_CC ? 30 : 9;
            if (ext_editor_add(ed->kind, atoms, std::atof(item_string(dlg, lay.value_id, chars).c_str()),
                               std::atof(item_string(dlg, lay.cutoff_id, chars).c_str())))
                fill_value_list(dlg, ed->kind);
        } else if (id == lay.delete_id) {
            // The entry is identified by the text of its line, not by its position.
            const std::string line = selected_line(dlg);
            if (!line.empty()) {
                ext_editor_delete(ed->kind, line);
                fill_value_list(dlg, ed->kind);
            }
        } else if (id == lay.edit_id) {
            const LRESULT sel = SendDlgItemMessageA(dlg, 100, LB_GETCURSEL, 0, 0);
            if (sel != LB_ERR) {
                // Edit only copies the line into the text field and notes its index; the query
                // itself stays as it is until Change is pressed.
                ed->pending = static_cast<int>(sel);
                SetDlgItemTextA(dlg, lay.line_id, selected_line(dlg).c_str());
            }
        } else if (id == lay.change_id) {
            // The index noted by Edit is used, not the current selection, and it is -1 when Edit
            // was not pressed before.
            if (ext_editor_change(ed->kind, ed->pending, item_string(dlg, lay.line_id, lay.change_chars)))
                fill_value_list(dlg, ed->kind);
        } else if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
        }
        return TRUE;
    }
    case WM_CLOSE: EndDialog(dlg, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

void open_value_editor(HWND owner, QueryKind k)
{
    // The record can live on the stack because DialogBoxParamA returns only after the dialog has
    // ended.
    ValueEditor ed{k};
    DialogBoxParamA(hinst, ext_editor_layout(k).templ, owner, value_editor_dlgproc, reinterpret_cast<LPARAM>(&ed));
}

// ---- extraction by query ----

enum { EQ_FIRST_BUTTON = 103, EQ_FIRST_COUNT = 107, EQ_UPDATE = 115, EQ_CHANGE = 116 };

void show_extract_counts(HWND dlg)
{
    const KqfxQueries& q = querylist();
    const int n[4] = {q.ndis, q.nang, q.ntor, q.npmr};
    // Counts and tolerances alternate in the control ids: row 0 has its count in 107 and its
    // tolerance in 108, row 1 in 109 and 110.
    for (int r = 0; r < 4; ++r)
        SetDlgItemInt(dlg, EQ_FIRST_COUNT + 2 * r, static_cast<UINT>(n[r]), TRUE);
}

void extract_targets(HWND dlg)
{
    // The queries are rebuilt first, so both the counts shown and the targets set come from the
    // new list.
    build_extract_queries();
    show_extract_counts(dlg);
    set_extract_targets(querylist());
}

void run_extraction()
{
    // The questions are asked in turn, and a refusal at either one ends the command before
    // anything is extracted.
    if (!offer_to_save_changes() || !choose_output_file())
        return;
    // The append flag is cleared for each run, so a setting from an earlier one does not carry
    // over into the file check.
    set_append_flag(0);
    if (!check_file_exists())
        return;
    extract_by_query();
    show_structure();
}

INT_PTR CALLBACK extract_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        KqfxQueries& q = querylist();
        // Defaults go in before the fields are filled and the targets built, since both follow.
        set_default_extract_tolerances(q);
        for (int r = 0; r < 4; ++r) {
            char buf[32];
            // The first tolerance of a row stands for the whole row; Change writes one value to
            // all entries of the row.
            std::snprintf(buf, sizeof buf, "%f", q.tol[static_cast<size_t>(r)][0]);
            SetDlgItemTextA(dlg, EQ_FIRST_COUNT + 1 + 2 * r, buf);
        }
        extract_targets(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        // Buttons 103 to 106 map to query kinds 0 to 3.
        if (id >= EQ_FIRST_BUTTON && id < EQ_FIRST_BUTTON + 4) {
            // Single targets and cutoffs are edited here.
            open_value_editor(dlg, static_cast<QueryKind>(id - EQ_FIRST_BUTTON));
            // The editor is modal, so additions and deletions made in it are complete when the
            // counts are read again.
            show_extract_counts(dlg);
        } else if (id == EQ_UPDATE) {
            extract_targets(dlg);
        } else if (id == EQ_CHANGE) {
            KqfxQueries& q = querylist();
            for (int r = 0; r < 4; ++r) {
                char buf[27] = "";
                GetDlgItemTextA(dlg, EQ_FIRST_COUNT + 1 + 2 * r, buf, sizeof buf);
                // Typed tolerances take effect only through this button, as OK does not read the
                // fields. Text that is not a number gives 0.
                q.tol[static_cast<size_t>(r)].fill(static_cast<float>(std::atof(buf)));
            }
        } else if (id == IDOK) {
            // The window goes first, so the save and file questions of the run do not appear over
            // an open dialog.
            DestroyWindow(dlg);
            run_extraction();
        } else if (id == IDCANCEL) {
            DestroyWindow(dlg);
        }
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(dlg); return TRUE;
    case WM_DESTROY: drop_window(extract_window, dlg); return TRUE;
    default: return FALSE;
    }
}

// ---- extraction of a set ----

INT_PTR CALLBACK extract_set_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            char text[257] = "";
            GetDlgItemTextA(dlg, 101, text, sizeof text);
            // The typed text is resolved against the number of structures in the file, and nset is
            // kept equal to the length of the resulting list.
            multistate.setlist = parse_structure_set(text, get_nstruct());
            multistate.nset = static_cast<int>(multistate.setlist.size());
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE: EndDialog(dlg, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

void run_extract_set()
{
    // The set lives only for this command: it is emptied before the dialog and again at the end,
    // whether the set was written or the user backed out.
    multistate.setlist.clear();
    const INT_PTR rc = DialogBoxA(hinst, "EXT_SET", hwnd_main, extract_set_dlgproc);
    if (rc == IDOK && offer_to_save_changes() && choose_output_file()) {
        set_append_flag(0);
        if (check_file_exists()) {
            write_structure_set();
            show_structure();
        }
    }
    multistate.setlist.clear();
    multistate.nset = 0;
}

// ---- Compare and Extract ----

void run_comp_extract()
{
    // Buttons 100 to 105 give the actions 3 to 8. No button is checked at opening, so OK without a
    // click uses the value already in extract_action.
    RadioChoice rc{100, 105, 3, &multistate.extract_action, false};
    if (DialogBoxParamA(hinst, "COMP_EXTRACT", hwnd_main, radio_dlgproc, reinterpret_cast<LPARAM>(&rc)) != IDOK)
        return;
    // The comparisons read every structure of the file into the view.
    const int action = multistate.extract_action;
    // Actions 5 and 6 are left out because run_extraction and run_extract_set make the same offer
    // themselves, later on.
    if ((action == 3 || action == 4 || action == 7 || action == 8) && !offer_to_save_changes())
        return;
    // A choice made in an earlier opening is repeated.
    switch (multistate.extract_action) {
    case 3: open_rms_compare_dialog(false); break;
    case 4:
        // If the second file is not chosen, no comparison is started.
        if (take_second_file())
            open_rms_compare_dialog(true);
        break;
    case 5: open_or_raise(extract_window, "EXT_QUERY", extract_dlgproc); break;
    case 6: run_extract_set(); break;
    case 7: run_dihedral_comparison(false); break;
    case 8:
        if (take_second_file())
            run_dihedral_comparison(true);
        break;
    default: break;
    }
}

// ---- Query Setup of the analysis table ----

enum {
    QS_UPDATE = 111, QS_READ = 113, QS_SURFACE = 104, QS_VOLUME = 105, QS_BOX = 110, QS_KQFX = 112, QS_XLOGP = 114,
    QS_CONNOLLY = 115, QS_KIND1 = 116, QS_PROBE = 119,
};

// Gives the switch behind a check box, so one branch can toggle all six; null for other ids lets
// the chain of conditions go on to the next test.
int* report_switch(int id)
{
    switch (id) {
    case QS_SURFACE: return &qreport.surface;
    case QS_VOLUME: return &qreport.volume;
    case QS_BOX: return &qreport.boxsize;
    case QS_KQFX: return &qreport.kqfxfile;
    case QS_XLOGP: return &qreport.xlogp;
    case QS_CONNOLLY: return &qreport.connolly;
    default: return nullptr;
    }
}

void show_all_counts(HWND dlg)
{
    for (int k = 0; k < 4; ++k)
        query_setup_show_count(dlg, static_cast<QueryKind>(k), true);
}

void run_table()
{
    // Every structure of the file passes through the view.
    if (!offer_to_save_changes())
        return;
    const MultiRunResult r = analyze_multi_structure();
    // The view is refreshed before a message is shown, since structures may have been read even
    // when the run reports a problem.
    show_structure();
    if (!r.message.empty())
        show_error(r.message.c_str(), "Multi Structure Analyze");
}

INT_PTR CALLBACK qsetup_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // Report switches and surface kind start from their defaults at each opening, while the
        // probe radius shown is the one last used.
        qreport = QueryReport{};
        surfkind = 1;
        CheckRadioButton(dlg, QS_KIND1, QS_KIND1 + 2, QS_KIND1);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%5.2f", proberad);
        SetDlgItemTextA(dlg, QS_PROBE, buf);
        query_setup_init(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        if (id >= QS_EDIT_FIRST && id < QS_EDIT_FIRST + 4) {
            const auto kind = static_cast<QueryKind>(id - QS_EDIT_FIRST);
            open_query_editor(dlg, kind);
            // Only the edited kind can have changed, so only its count is refreshed.
            query_setup_show_count(dlg, kind, false);
        } else if (id == QS_UPDATE) {
            evaluate_queries();
            show_all_counts(dlg);
        } else if (id == QS_READ) {
            // An empty string means success. The counts are refreshed in either case.
            const std::string err = read_query_file();
            if (!err.empty())
                show_error(err.c_str(), "Query Setup");
            show_all_counts(dlg);
        } else if (int* sw = report_switch(id)) {
            *sw = !*sw;
            // The box is set from the switch, so the display follows the stored value.
            CheckDlgButton(dlg, id, *sw ? BST_CHECKED : BST_UNCHECKED);
        } else if (id >= QS_KIND1 && id <= QS_KIND1 + 2) {
            // Buttons 116 to 118 give the surface kinds 1 to 3.
            surfkind = id - QS_KIND1 + 1;
            CheckRadioButton(dlg, QS_KIND1, QS_KIND1 + 2, id);
        } else if (id == IDOK) {
            // The probe radius is read for kinds 2 and 3 only; with kind 1 the typed value is
            // ignored and proberad stays.
            if (surfkind == 2 || surfkind == 3) {
                char buf[10] = "";
                GetDlgItemTextA(dlg, QS_PROBE, buf, sizeof buf);
                const double p = std::atof(buf);
                // Zero, negative or unreadable input falls back to 1.4.
                proberad = p > 0.0 ? p : 1.4;
            }
            DestroyWindow(dlg);
            run_table();
        } else if (id == IDCANCEL) {
            DestroyWindow(dlg);
        }
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(dlg); return TRUE;
    case WM_DESTROY: drop_window(qsetup_window, dlg); return TRUE;
    default: return FALSE;
    }
}

// ---- Multiple Structure Analysis ----

int multi_choice = 1;

} // namespace

void run_multi_structure_command()
{
    // The choice starts at View Structures whenever the dialog opens.
    multi_choice = 1;
    // Buttons 102 to 104 give the choices 1 to 3, and the preset choice shows as checked.
    RadioChoice rc{102, 104, 1, &multi_choice, true};
    if (DialogBoxParamA(hinst, "MULTI", hwnd_main, radio_dlgproc, reinterpret_cast<LPARAM>(&rc)) != IDOK)
        return;
    if (multi_choice == 1)
        open_or_raise(browser_window, "STRLST", browser_dlgproc);
    else if (multi_choice == 2)
        open_or_raise(qsetup_window, "QSETUP", qsetup_dlgproc);
    else
        run_comp_extract();
}

bool open_multi_structure_input()
{
    if (!choose_analyze_input())
        return false;
    // The file's format by the rules File > Open uses (its extension, then
    // its content), whatever filter the dialog showed.
    infmt = input_format_for_file(infmt);
    // A Gaussian output that holds an IRC path is taken point by point.
    if (!take_gaussian_irc_input(&infmt))
        return false;
    // Counting has to wait until the format is final, because it goes by infmt, which the two
    // steps before may change.
    check_numfile(infmt);
    // With fewer than two structures there is nothing to browse or compare, so the command ends
    // here.
    if (get_nstruct() < 2) {
        show_error("This file does not appear to contain mulitple structures!", "ERROR");
        return false;
    }
    return true;
}

void multi_file_command()
{
    if (!open_multi_structure_input())
        return;
    // With a structure in the view it stays; an empty view shows the first.
    if (natom == 0) {
        // For the IRC formats the first point is read in browser mode, the same way a pick in the
        // structure browser reads it.
        if (infmt == FMT_GAUSS_FCHK_IRC || infmt == FMT_GAUSS_IRC)
            read_structure_for(MT_BROWSER, 1);
        else
            read_structure_for(MT_FIRST, 1);
    }
    // View and title are refreshed even when the old structure stayed, since the input file is a
    // new one.
    fit_view();
    show_structure();
    run_multi_structure_command();
}
