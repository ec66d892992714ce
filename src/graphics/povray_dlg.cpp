// The POV-Ray export dialogs: the style, sizes, floor, stereo and colour
// choices of POVRAY, the colour lists of POVBKG_COL and POVATM_COL with their
// swatch, the finish list of POVFIN, and the Save Graphic command.
#include "graphics/povray_dlg.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogfolder.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "graphics/jpeg_win.h"
#include "graphics/povray.h"
#include "ui/mainwin_win.h"

// Fills the client rectangle of a control with a colour of pov_colours.
void paint_colour_swatch(HWND hwnd, int colour);

namespace {

enum {
    ID_CPK = 101,
    ID_BALLSTICK = 102,
    ID_STICK = 103,
    ID_ATOMFACTOR = 105,
    ID_BONDRADIUS = 107,
    ID_BACKGROUND = 108,
    ID_BKGNAME = 109,
    ID_ATOMLIST = 111,
    ID_COLOURNAME = 112,
    ID_FINISHNAME = 113,
    ID_CHANGE_COLOUR = 114,
    ID_CHANGE_FINISH = 115,
    ID_DEFAULT = 117,
    ID_STEREO = 119,
    ID_BLOBS = 120,
    ID_FLOOR = 121,
    ID_TRANSMIT = 122,
    ID_LIST = 107,     // name list of the colour and finish dialogs
    ID_SWATCH = 108,   // colour swatch of the colour dialogs
};

int chosen_row = -1;             // row of the atom list chosen since the dialog opened
int list_choice = 0;             // colour or finish picked in the sub-dialogs
std::vector<int> row_keys;       // key of each row of the atom list

void set_float(HWND dlg, int id, const char* fmt, float v)
{
    char text[32];
    std::snprintf(text, sizeof text, fmt, v);
    SetDlgItemTextA(dlg, id, text);
}

// The edit field as a number; false when it does not parse.
bool get_float(HWND dlg, int id, float* v)
{
    char text[64];
    GetDlgItemTextA(dlg, id, text, sizeof text);
    char* end = nullptr;
    const double d = std::strtod(text, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == text || end == nullptr || *end != '\0')
        return false;
    *v = static_cast<float>(d);
    return true;
}

PovEntry* row_entry(int row)
{
    if (row < 0 || row >= static_cast<int>(row_keys.size()))
        return nullptr;
    return povray_entry(row_keys[row]);
}

void set_check(HWND dlg, int id, int on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The selected row of a list box, -1 for none.
int list_row(HWND dlg, int id)
{
    const LRESULT sel = SendDlgItemMessageA(dlg, id, LB_GETCURSEL, 0, 0);
    return sel == LB_ERR ? -1 : static_cast<int>(sel);
}

void show_row(HWND dlg, int row)
{
    const PovEntry* e = row_entry(row);
    SetDlgItemTextA(dlg, ID_COLOURNAME, e != nullptr ? pov_colours[e->colour].name : "");
    SetDlgItemTextA(dlg, ID_FINISHNAME, e != nullptr ? pov_finishes[e->finish] : "");
}

void show_style(HWND dlg)
{
    int on = ID_CPK;
    if (povset.cpk)
        on = ID_CPK;
    else if (povset.ballstick)
        on = ID_BALLSTICK;
    else if (povset.stick && !povset.blob)
        on = ID_STICK;
    else if (povset.blob)
        on = ID_BLOBS;
    for (int id : {ID_CPK, ID_BALLSTICK, ID_STICK, ID_BLOBS})
        CheckDlgButton(dlg, id, id == on ? BST_CHECKED : BST_UNCHECKED);
}

void show_all(HWND dlg)
{
    show_style(dlg);
    set_float(dlg, ID_ATOMFACTOR, "%7.2f", povset.atomfactor);
    set_float(dlg, ID_BONDRADIUS, "%7.2f", povset.bondradius);
    set_float(dlg, ID_TRANSMIT, "%3.2f", povset.transmit);
    SetDlgItemTextA(dlg, ID_BKGNAME, pov_colours[povset.bkgcolour].name);
    set_check(dlg, ID_FLOOR, povset.floor);
    set_check(dlg, ID_STEREO, povset.stereo);
    SendDlgItemMessageA(dlg, ID_ATOMLIST, LB_RESETCONTENT, 0, 0);
    row_keys = povray_list_keys();
    for (int key : row_keys) {
        char text[16];
        povray_row_text(key, text, sizeof text);
        SendDlgItemMessageA(dlg, ID_ATOMLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void set_style(HWND dlg, int cpk, int ballstick, int stick, int blob)
{
    povset.cpk = cpk;
    povset.ballstick = ballstick;
    povset.stick = stick;
    povset.blob = blob;
    show_style(dlg);
}

// A style button that also sets the atom size it goes with.
void set_style_sized(HWND dlg, int cpk, int ballstick, int stick, int blob, float atomfactor)
{
    set_style(dlg, cpk, ballstick, stick, blob);
    povset.atomfactor = atomfactor;
    set_float(dlg, ID_ATOMFACTOR, "%7.2f", povset.atomfactor);
}

// Fills the name list of a colour or finish dialog and selects the current one.
void fill_list(HWND dlg, bool finishes, int current)
{
    const int n = finishes ? POV_NFINISHES : POV_NCOLOURS;
    for (int i = 0; i < n; ++i)
        SendDlgItemMessageA(dlg, ID_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(finishes ? pov_finishes[i] : pov_colours[i].name));
    SendDlgItemMessageA(dlg, ID_LIST, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

int list_selection(HWND dlg) { return list_row(dlg, ID_LIST); }

// OK and Cancel of the colour and finish dialogs. The close box does
// nothing; only the Cancel button ends the dialog.
INT_PTR end_list_dialog(HWND dlg, int id, LPARAM lparam)
{
    if (id == IDOK)
        EndDialog(dlg, 1);
    else if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dlg, IDCANCEL))
        EndDialog(dlg, 0);
    return TRUE;
}

enum class ListKind { BackgroundColour, AtomColour, Finish };

// Common part of the colour and finish dialogs: the list, the colour swatch,
// OK and Cancel. The background colour takes effect as soon as it is picked.
INT_PTR list_dialog(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam, ListKind kind)
{
    const bool finishes = kind == ListKind::Finish;
    switch (msg) {
    case WM_INITDIALOG:
        list_choice = static_cast<int>(lparam);
        fill_list(dlg, finishes, list_choice);
        return TRUE;
    case WM_DRAWITEM:
        if (!finishes && wparam == ID_SWATCH) {
            paint_colour_swatch(GetDlgItem(dlg, ID_SWATCH), list_choice);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_LIST:
            if (HIWORD(wparam) == LBN_SELCHANGE) {
                const int sel = list_selection(dlg);
                if (sel >= 0 && sel < (finishes ? POV_NFINISHES : POV_NCOLOURS)) {
                    list_choice = sel;
                    if (kind == ListKind::BackgroundColour)
                        povset.bkgcolour = sel;
                    if (!finishes)
                        paint_colour_swatch(GetDlgItem(dlg, ID_SWATCH), list_choice);
                }
            }
            return TRUE;
        case IDOK:
        case IDCANCEL:
            return end_list_dialog(dlg, LOWORD(wparam), lparam);
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

void paint_colour_swatch(HWND hwnd, int colour)
{
    if (hwnd == nullptr || colour < 0 || colour >= POV_NCOLOURS)
        return;
    const PovColour& c = pov_colours[colour];
    RECT r;
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(RGB(static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                                        static_cast<int>(c.b * 255)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
}

INT_PTR CALLBACK povbkg_col_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return list_dialog(dlg, msg, wparam, lparam, ListKind::BackgroundColour);
}

INT_PTR CALLBACK povatm_col_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return list_dialog(dlg, msg, wparam, lparam, ListKind::AtomColour);
}

INT_PTR CALLBACK povfin_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return list_dialog(dlg, msg, wparam, lparam, ListKind::Finish);
}

namespace {

// Opens the colour or finish list for the chosen row and keeps what OK picked.
void change_row_choice(HWND dlg, const char* name, DLGPROC proc, int PovEntry::*field)
{
    PovEntry* e = row_entry(chosen_row);
    if (e == nullptr)
        return;
    if (DialogBoxParamA(hinst, name, dlg, proc, e->*field) == 1)
        e->*field = list_choice;
    show_row(dlg, chosen_row);
}

} // namespace

INT_PTR CALLBACK povray_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        chosen_row = -1;
        for (PovEntry& e : povset.povent)
            e.radius_done = e.tex_done = 0;
        show_all(dlg);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dlg, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_CPK:
            set_style_sized(dlg, 1, 0, 0, 0, 1.0f);
            return TRUE;
        case ID_BALLSTICK:
            set_style_sized(dlg, 0, 1, 0, 0, 0.2f);
            return TRUE;
        case ID_STICK:
            set_style(dlg, 0, 0, 1, 0);
            return TRUE;
        case ID_BLOBS:
            set_style_sized(dlg, 0, 0, 1, 1, 1.0f);
            return TRUE;
        case ID_FLOOR:
            povset.floor = !povset.floor;
            set_check(dlg, ID_FLOOR, povset.floor);
            return TRUE;
        case ID_STEREO:
            povset.stereo = !povset.stereo;
            set_check(dlg, ID_STEREO, povset.stereo);
            return TRUE;
        case ID_BACKGROUND:
            DialogBoxParamA(hinst, "POVBKG_COL", dlg, povbkg_col_dlgproc, povset.bkgcolour);
            SetDlgItemTextA(dlg, ID_BKGNAME, pov_colours[povset.bkgcolour].name);
            return TRUE;
        case ID_ATOMLIST:
            if (HIWORD(wparam) == LBN_SELCHANGE) {
                chosen_row = list_row(dlg, ID_ATOMLIST);
                show_row(dlg, chosen_row);
            }
            return TRUE;
        case ID_CHANGE_COLOUR:
            change_row_choice(dlg, "POVATM_COL", povatm_col_dlgproc, &PovEntry::colour);
            return TRUE;
        case ID_CHANGE_FINISH:
            change_row_choice(dlg, "POVFIN", povfin_dlgproc, &PovEntry::finish);
            return TRUE;
        case ID_DEFAULT:
            set_povray_defaults();
            show_all(dlg);
            SendDlgItemMessageA(dlg, ID_ATOMLIST, LB_SETCURSEL, 0, 0);
            chosen_row = row_keys.empty() ? -1 : 0;
            show_row(dlg, chosen_row);
            return TRUE;
        case IDOK: {
            float v = 0.0f;
            if (get_float(dlg, ID_ATOMFACTOR, &v) && v > 0.0f)
                povset.atomfactor = v;
            if (get_float(dlg, ID_BONDRADIUS, &v) && v > 0.0f)
                povset.bondradius = v;
            if (get_float(dlg, ID_TRANSMIT, &v) && v >= 0.0f && v <= 1.0f)
                povset.transmit = v;
            EndDialog(dlg, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, 0);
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

int open_povray_dialog()
{
    const INT_PTR r = DialogBoxA(hinst, "POVRAY", hwnd_main, povray_dlgproc);
    if (r == 1)
        return write_povray();
    return static_cast<int>(r);
}

int choose_image_file(int* kind)
{
    // The kind follows the filter chosen, or the extension typed over it.
    static const char filters[] = "JPEG (*.jpg)\0*.jpg\0POVRAY (*.pov)\0*.pov\0";
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_main;
    ofn.lpstrFilter = filters;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    // The folder of the structure's file, else the last output folder, else
    // the documents folder: never the program's.
    const std::string folder = dialog_folder(outdir);
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrDefExt = "jpg";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&ofn))
        return 0;
    *kind = ofn.nFilterIndex == 2 ? IMAGE_POVRAY : IMAGE_JPEG;
    const char* dot = std::strrchr(file, '.');
    if (dot != nullptr && std::strchr(dot, '\\') == nullptr) {
        if (_stricmp(dot, ".pov") == 0)
            *kind = IMAGE_POVRAY;
        else if (_stricmp(dot, ".jpg") == 0 || _stricmp(dot, ".jpeg") == 0)
            *kind = IMAGE_JPEG;
    }
    const char* cut = std::strrchr(file, '\\');
    if (cut == nullptr) {
        std::snprintf(outname, sizeof outname, "%s", file);
    } else {
        std::snprintf(outdir, sizeof outdir, "%.*s", static_cast<int>(cut - file), file);
        std::snprintf(outname, sizeof outname, "%s", cut + 1);
    }
    drop_doubled_extension(outname);
    return 1;
}

void save_graphic(int)
{
    int kind = IMAGE_JPEG;
    if (!choose_image_file(&kind))
        return;
    if (kind == IMAGE_JPEG) {
        write_jpeg(100);
        return;
    }
    set_povray_defaults();
    open_povray_dialog();
}
