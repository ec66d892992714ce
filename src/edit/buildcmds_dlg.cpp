// Dialogs of the building commands. Each reads its fields, hands them to the
// portable routine that checks and applies them, and shows the result.
#include "edit/buildcmds_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../resources/resource.h"
#include "build/epimer.h"
#include "build/substructure.h"
#include "edit/atomtypes.h"
#include "edit/palette_win.h"
#include "edit/templates_win.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

// Runs the dialogs of the building commands and ties them to menu ids through one command table. A
// command handler opens a dialog, whose procedure moves values between the controls and file-level
// variables and calls the routines that change the structure. Variables that a modal dialog reads,
// such as settype_atom and substr_being_named, must be set before DialogBoxA, which returns only
// after the dialog has closed. The atom-type list is modeless instead: it stays open beside the
// main window, and hwnd_atomlist keeps it to one instance.
HWND hwnd_atomlist = nullptr;

namespace {

constexpr int ID_NAME_EDIT = 102;

// Substructure Connect ids.
constexpr int ID_CONN_FIELD[4] = {104, 105, 114, 115};
constexpr int ID_CONN_FIRST_A = 106, ID_CONN_FIRST_B = 107, ID_CONN_SECOND_A = 116, ID_CONN_SECOND_B = 117;
constexpr int ID_CONN_CONNECT = 120, ID_CONN_REFRESH = 122, ID_CONN_NEXT = 123;

// Atom-type list and Set Atom Type ids.
constexpr int ID_LIST = 101, ID_LIST_REFRESH = 102;
// Row 2 has its old type in control 106 and its new type in 107; the last row, 4, uses 110 and
// 111.
constexpr int ID_OLD_FIRST = 102;   // old type of row r: 102 + 2 r; new type: 103 + 2 r

// Index from begin_substructure while the name dialog is open, otherwise -1; name_ok passes it on
// to end_substructure.
int substr_being_named = -1;
// Entries 0 and 1 are the A and B choices for the first atom, entries 2 and 3 those for the
// second.
int connect_list[4];
int settype_atom = 0;
// Types shown when the dialog opened; apply_atom_types compares the new numbers with these to find
// the rows that change.
int settype_old[SETTYPE_ROWS];
// Entry i belongs to line i of the list box, which holds only while the box keeps the order of
// insertion and does not sort.
std::vector<AtomTypeLine> list_lines;

void redraw_now()
{
    dirty |= REDRAW_SCENE;
    redraw_view();
    update_title();
    update_status_bar();
}

// ---- Structure name ---------------------------------------------------------

INT_PTR name_ok(HWND dlg, bool substructure)
{
    char text[128] = "";
    GetDlgItemTextA(dlg, ID_NAME_EDIT, text, sizeof text);
    if (substructure) {
        // Returning before EndDialog keeps the dialog open for another try. A structure title,
        // unlike a substructure name, may be empty.
        if (text[0] == '\0') {
            show_error("You must enter a name for the substructure", "Substructure Name");
            return TRUE;
        }
        end_substructure(substr_being_named, text);
    } else {
        set_structure_title(text);
    }
    EndDialog(dlg, IDOK);
    return TRUE;
}

// ---- Substructure Connect ---------------------------------------------------

void show_attach_atoms(HWND dlg)
{
    collect_attach_atoms(connect_list);
    for (int k = 0; k < 4; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", connect_list[k]);
        SetDlgItemTextA(dlg, ID_CONN_FIELD[k], text);
    }
}

void set_radio_pair(HWND dlg, int on, int off)
{
    // Both buttons are set explicitly, so exactly one of the pair is checked afterwards, whatever
    // their state was.
    CheckDlgButton(dlg, on, BST_CHECKED);
    CheckDlgButton(dlg, off, BST_UNCHECKED);
}

// ---- Atom-type list ---------------------------------------------------------

void fill_type_list(HWND dlg, int reload)
{
    list_lines = atom_type_lines(reload);
    HWND box = GetDlgItem(dlg, ID_LIST);
    SendMessageA(box, LB_RESETCONTENT, 0, 0);
    for (const AtomTypeLine& l : list_lines)
        SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.text.c_str()));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so highlighting the first line does not pick its type
    // for drawing.
    SendMessageA(box, LB_SETCURSEL, 0, 0);
}

// ---- Commands ---------------------------------------------------------------

void draw_command(int) { open_drawtool_dialog(); }
void struct_name_command(int) { open_strname_dialog(); }
void substr_create_command(int) { open_substrname_dialog(); }
void enantiomer_command(int) { open_enant_dialog(); }
void list_atom_types_command(int) { open_atomlist_dialog(); }
void template_command(int id) { open_template_palette(id); }

void set_atom_type_command(int)
{
    // The first selected atom supplies the old types shown in the dialog, while the edit itself
    // goes to every selected atom.
    const int a = selected[1];
    if (a < 1 || a > natom) {
        show_error("You must select an atom first", "Information");
        return;
    }
    open_settype_dialog(a);
}

void substr_connect_command(int)
{
    // The dialog is modal, so the comparison below runs after it has closed and also sees atoms
    // added while it was open. Results are dropped when the count differs.
    const int before = natom;
    if (connect_substructure(LINK_NONE, 0, 0.0f, 0.0f))
        open_substr_connect_dialog();
    if (natom != before)
        forget_results();
    rebuild_bond_list();
    fit_view();
    dirty |= REDRAW_SCENE;
}

// The eight template ids share one handler, which passes its id on to choose the palette; the
// other handlers ignore the id.
constexpr CommandEntry BUILD_DIALOG_COMMANDS[] = {
    {CMD_DRAW, draw_command},
    {CMD_STRUCT_NAME, struct_name_command},
    {CMD_SUBSTR_CREATE, substr_create_command},
    {CMD_SUBSTR_CONNECT, substr_connect_command},
    {CMD_ENANTIOMER, enantiomer_command},
    {CMD_LIST_ATOM_TYPES, list_atom_types_command},
    {CMD_SET_ATOM_TYPE, set_atom_type_command},
    {CMD_TPL_RINGS, template_command},
    {CMD_TPL_AMINO, template_command},
    {CMD_TPL_SUGARS, template_command},
    {CMD_TPL_NUCLEOTIDES, template_command},
    {CMD_TPL_HETEROCYCLES, template_command},
    {CMD_TPL_ORGANOMETALLIC, template_command},
    {CMD_TPL_TS, template_command},
    {CMD_TPL_FUNCGROUPS, template_command},
};

} // namespace

CommandTable build_dialog_commands() { return BUILD_DIALOG_COMMANDS; }

INT_PTR CALLBACK strname_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // title is read again below, after this call, so the field shows whatever
        // set_structure_title left there.
        if (title[0] == '\0')
            set_structure_title("");
        SendDlgItemMessageA(dlg, ID_NAME_EDIT, EM_LIMITTEXT, TITLE_CHARS, 0);
        SetDlgItemTextA(dlg, ID_NAME_EDIT, title);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK)
            return name_ok(dlg, false);
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

void open_strname_dialog()
{
    DialogBoxA(hinst, "STRNAME", hwnd_main, strname_dlgproc);
    update_title();
}

INT_PTR CALLBACK substrname_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dlg, ID_NAME_EDIT, EM_LIMITTEXT, SUBSTR_NAME_CHARS, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK)
            return name_ok(dlg, true);
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

void open_substrname_dialog()
{
    // The substructure is begun before its name is known, so each way out of the dialog has to end
    // it: name_ok with the text, or the call below with a null name. A negative index means none
    // was begun, and no dialog opens.
    substr_being_named = begin_substructure();
    if (substr_being_named < 0)
        return;
    const INT_PTR r = DialogBoxA(hinst, "SUBSTRNAME", hwnd_main, substrname_dlgproc);
    // Covers Cancel and also a dialog that could not be created, for which DialogBoxA returns -1
    // or 0.
    if (r != IDOK)
        end_substructure(substr_being_named, nullptr);
    substr_being_named = -1;
    dirty |= REDRAW_SCENE;
}

INT_PTR CALLBACK substr_connect_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        show_attach_atoms(dlg);
        // Starts with B for the first atom and A for the second, so Connect without further clicks
        // joins connect_list[1] and connect_list[2].
        set_radio_pair(dlg, ID_CONN_FIRST_B, ID_CONN_FIRST_A);
        set_radio_pair(dlg, ID_CONN_SECOND_A, ID_CONN_SECOND_B);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_CONN_FIRST_A:
        case ID_CONN_FIRST_B:
            // A click on either button swaps the pair, even a click on the one already set. This
            // relies on buttons that do not check themselves: an automatic one would have changed
            // before this test and would be switched back.
            if (IsDlgButtonChecked(dlg, ID_CONN_FIRST_A) == BST_CHECKED)
                set_radio_pair(dlg, ID_CONN_FIRST_B, ID_CONN_FIRST_A);
            else
                set_radio_pair(dlg, ID_CONN_FIRST_A, ID_CONN_FIRST_B);
            return TRUE;
        case ID_CONN_SECOND_A:
        case ID_CONN_SECOND_B:
            if (IsDlgButtonChecked(dlg, ID_CONN_SECOND_A) == BST_CHECKED)
                set_radio_pair(dlg, ID_CONN_SECOND_B, ID_CONN_SECOND_A);
            else
                set_radio_pair(dlg, ID_CONN_SECOND_A, ID_CONN_SECOND_B);
            return TRUE;
        case ID_CONN_CONNECT:
            // The chosen atoms go into selected[1] and selected[2] before the join, since the
            // arguments of join_substructure name no atoms.
            selected[1] = IsDlgButtonChecked(dlg, ID_CONN_FIRST_A) == BST_CHECKED ? connect_list[0] : connect_list[1];
            selected[2] = IsDlgButtonChecked(dlg, ID_CONN_SECOND_A) == BST_CHECKED ? connect_list[2] : connect_list[3];
            join_substructure(LINK_NONE, 0, 0.0f, 0.0f);
            forget_results();
            reset_substructures();
            // The join changes bonds, so the bond list is rebuilt before the redraw. The dialog
            // stays open afterwards.
            rebuild_bond_list();
            redraw_now();
            return TRUE;
        case ID_CONN_REFRESH:
            show_attach_atoms(dlg);
            return TRUE;
        case ID_CONN_NEXT:
            if (choose_input_file()) {
                read_structure_file(1);
                dirty |= REDRAW_ALL;
                redraw_view();
                // Reading a file can change which atoms are on offer, so they are collected again.
                // When the file choice is cancelled, the fields stay as they are.
                show_attach_atoms(dlg);
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

void open_substr_connect_dialog() { DialogBoxA(hinst, "SUBSTR_CONNECT", hwnd_main, substr_connect_dlgproc); }

INT_PTR CALLBACK enant_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Set together with the checked button, so that OK without a click mirrors on axis 1 and
        // not on the axis of an earlier use.
        enant_axis = 1;
        CheckRadioButton(dlg, 101, 103, 101);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 101:
        case 102:
        case 103:
            // Control ids 101 to 103 map to axes 1 to 3; button 102 gives axis 2.
            enant_axis = LOWORD(wparam) - 100;
            CheckRadioButton(dlg, 101, 103, LOWORD(wparam));
            return TRUE;
        case IDOK:
            mirror_structure(enant_axis);
            fit_view();
            dirty |= REDRAW_SCENE;
            redraw_view();
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

void open_enant_dialog() { DialogBoxA(hinst, "ENANT", hwnd_main, enant_dlgproc); }

INT_PTR CALLBACK atomlist_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // With reload 0, a QFX choice lists the tables as they are loaded; Refresh passes 1 and
        // reads the QFX file again.
        fill_type_list(dlg, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_LIST:
            if (HIWORD(wparam) == LBN_SELCHANGE) {
                const LRESULT sel = SendDlgItemMessageA(dlg, ID_LIST, LB_GETCURSEL, 0, 0);
                // LB_GETCURSEL returns -1 when no line is selected, so the sign is tested before
                // the cast to an unsigned index.
                if (sel >= 0 && static_cast<size_t>(sel) < list_lines.size())
                    pick_atom_type(list_lines[static_cast<size_t>(sel)].type);
            }
            return TRUE;
        case ID_LIST_REFRESH:
            fill_type_list(dlg, 1);
            return TRUE;
        case IDOK:
            close_atom_type_list();
            // A modeless dialog made by CreateDialogA must be ended with DestroyWindow; EndDialog
            // is for modal ones.
            DestroyWindow(dlg);
            return TRUE;
        case IDCANCEL:
            DestroyWindow(dlg);
            return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        DestroyWindow(dlg);
        return TRUE;
    case WM_DESTROY:
        // Clears the handle on every way of closing, so the next open command creates a new
        // window. The comparison leaves the handle alone if it belongs to another window.
        if (hwnd_atomlist == dlg)
            hwnd_atomlist = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

void open_atomlist_dialog()
{
    // A list that is already open gets the focus instead of a second copy, as both would share
    // list_lines and hwnd_atomlist.
    if (hwnd_atomlist != nullptr && IsWindow(hwnd_atomlist)) {
        SetFocus(hwnd_atomlist);
        return;
    }
    hwnd_atomlist = CreateDialogA(hinst, "ATOMLIST", hwnd_main, atomlist_dlgproc);
    if (hwnd_atomlist != nullptr)
        ShowWindow(hwnd_atomlist, SW_SHOW);
}

INT_PTR CALLBACK settype_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        for (int r = 0; r < SETTYPE_ROWS; ++r) {
            settype_old[r] = atom_type_column(settype_atom, r);
            char text[16];
            std::snprintf(text, sizeof text, "%d", settype_old[r]);
            SetDlgItemTextA(dlg, ID_OLD_FIRST + 2 * r, text);
            // 20 characters and the terminator fit the 24-byte buffers that OK reads the fields
            // into.
            SendDlgItemMessageA(dlg, ID_OLD_FIRST + 2 * r + 1, EM_LIMITTEXT, 20, 0);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            char fields[SETTYPE_ROWS][24];
            const char* ptrs[SETTYPE_ROWS];
            for (int r = 0; r < SETTYPE_ROWS; ++r) {
                GetDlgItemTextA(dlg, ID_OLD_FIRST + 2 * r + 1, fields[r], sizeof fields[r]);
                // The pointers refer to the local buffers and hold only during the call below. A
                // field left blank arrives as an empty string, which means no change for its row.
                ptrs[r] = fields[r];
            }
            // A refused type keeps the dialog open for a correction.
            if (apply_atom_types(settype_old, ptrs)) {
                // Energies computed with the old types are not this structure's.
                forget_results();
                EndDialog(dlg, IDOK);
            }
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // Closing the window is posted as a Cancel command, so both leave through the same branch
        // above.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default: return FALSE;
    }
}

void open_settype_dialog(int atom)
{
    // WM_INITDIALOG reads this atom's types while DialogBoxA is running, so it has to be set
    // first.
    settype_atom = atom;
    // Marks the atom only after an accepted edit. The index is checked here too, because this
    // function can be called without the test in set_atom_type_command.
    if (DialogBoxA(hinst, "SETTYPE", hwnd_main, settype_dlgproc) == IDOK && atom >= 1 && atom <= natom)
        atoms[atom].flags |= DF_MARK;
    dirty |= REDRAW_SCENE;
}
