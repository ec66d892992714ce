// Dialog procedures of the display options: they pass each button to the
// option routines and end the dialog with the code those return; the list
// boxes of the colour dialogs and the system colour chooser live here.
#include "graphics/dispopts_dlg.h"

#include <commdlg.h>
#include <GL/gl.h>

#include "model/colours.h"
#include "graphics/dispopts.h"
#include "ui/redraw.h"
#include "graphics/display.h"
#include "ui/mainwin_win.h"
#include "ui/optdlg_win.h"

namespace {

using InitFn = void (*)(DlgHandle);
using CommandFn = int (*)(DlgHandle, int);

// Binds DLG_STAY for the plain option dialogs, so their procedures below differ only in the init
// and command routines they pass.
INT_PTR run_options(HWND dlg, UINT message, WPARAM wparam, InitFn init, CommandFn command)
{
    return run_option_dialog(dlg, message, wparam, init, command, DLG_STAY);
}

// The selected row of a list box, -1 for none.
int list_row(HWND dlg, int id)
{
    // With no selection the list box answers LB_ERR, which callers see as -1.
    const LRESULT row = SendDlgItemMessageA(dlg, id, LB_GETCURSEL, 0, 0);
    return row == LB_ERR ? -1 : static_cast<int>(row);
}

// Kept outside the dialog procedure, which is entered anew for each message; WM_INITDIALOG resets
// it.
int chosen_element = -1;   // row chosen in the Change Colors list, -1 = none
int chosen_colour = -1;    // row chosen in the colour list, -1 = none

// Rows are added in index order and the row number later serves as the element index, so the list
// box must not sort its strings.
void fill_element_list(HWND dlg)
{
    HWND list = GetDlgItem(dlg, CHGC_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    char row[64];
    for (int e = 0; e < NELEMCOLOUR; ++e) {
        changecolor_row(e, row, sizeof row);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    // LB_RESETCONTENT dropped the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so
    // chosen_element keeps its value while the highlight returns.
    if (chosen_element >= 0)
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(chosen_element), 0);
}

} // namespace

void choose_background_colour()
{
    // ChooseColorA needs an array of sixteen entries here; it is reloaded from chooser_colours on
    // every call, so edits to the custom boxes do not carry over to the next one.
    static COLORREF custom[16];
    for (int k = 0; k < 16; ++k)
        custom[k] = RGB(chooser_colours[k].r, chooser_colours[k].g, chooser_colours[k].b);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hwnd_main;
    cc.rgbResult = RGB(bgcolor.r, bgcolor.g, bgcolor.b);
    cc.lpCustColors = custom;
    // CC_RGBINIT makes the chooser start at rgbResult; without it the current background would not
    // be preselected.
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    // Cancel leaves rgbResult at the colour it started with.
    ChooseColorA(&cc);
    // Runs after Cancel too, where it sets the starting colour again.
    set_background_colour(RGB255{GetRValue(cc.rgbResult), GetGValue(cc.rgbResult), GetBValue(cc.rgbResult)});
    // This is 1/255, which maps a 0..255 component to the 0..1 range of OpenGL: 51 becomes 0.2 and
    // 255 becomes 1. The new clear colour shows only at the next glClear, hence the redraw after
    // it.
    constexpr float unit = 0.00392156862745098f;
    glClearColor(bgcolor.r * unit, bgcolor.g * unit, bgcolor.b * unit, 0.0f);
    redraw_view();
}

// Ends with the chosen row as the dialog result, or -1 for Cancel and for OK without a selection.
// changecolor_dlgproc passes that number on unchanged.
INT_PTR CALLBACK chgcol_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Without this reset, OK with nothing selected would return the row of an earlier opening.
        chosen_colour = -1;
        HWND list = GetDlgItem(dlg, CHGCOL_LIST);
        for (int c = 0; c < NCOLOURS; ++c)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour_name(c)));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CHGCOL_LIST:
            // Other notifications of the list, such as focus changes, leave the choice as it was.
            if (HIWORD(wparam) == LBN_SELCHANGE)
                chosen_colour = list_row(dlg, CHGCOL_LIST);
            return TRUE;
        case IDOK:
            EndDialog(dlg, chosen_colour);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, -1);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK changecolor_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        chosen_element = -1;
        fill_element_list(dlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CHGC_LIST:
            if (HIWORD(wparam) == LBN_SELCHANGE)
                chosen_element = list_row(dlg, CHGC_LIST);
            return TRUE;
        case CHGC_CHANGE:
            // Change does nothing until a row has been selected.
            if (chosen_element >= 0) {
                // The nested dialog is modal to this one. DialogBoxA also returns -1 when it
                // cannot open the dialog, so that case looks the same as Cancel.
                const INT_PTR c = DialogBoxA(hinst, "CHGCOL", dlg, chgcol_dlgproc);
                // The rows are rebuilt only when the change routine returns nonzero;
                // fill_element_list then selects the same element again.
                if (change_element_colour(chosen_element, static_cast<int>(c)))
                    fill_element_list(dlg);
            }
            return TRUE;
        case CHGC_TEST:
            // Atoms are recoloured before the redraw, so the view can be judged while the dialog
            // stays open.
            color_atoms();
            redraw_view();
            return TRUE;
        case CHGC_DEFAULT:
            restore_default_colours();
            fill_element_list(dlg);
            return TRUE;
        case IDOK:
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK cpk_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    return run_options(dlg, message, wparam, cpk_init, cpk_command);
}

INT_PTR CALLBACK dotinfo_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    return run_options(dlg, message, wparam, dotinfo_init, dotinfo_command);
}

INT_PTR CALLBACK labels_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    return run_options(dlg, message, wparam, labels_init, labels_command);
}

// The close box gets its own step before it is turned into a Cancel click; other messages take the
// common path.
INT_PTR CALLBACK ribinfo_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_CLOSE) {
        ribinfo_close();
        // The posted message arrives as an ordinary Cancel click, so ribinfo_command handles it
        // like the button.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return run_options(dlg, message, wparam, ribinfo_init, ribinfo_command);
}

INT_PTR CALLBACK stereopt_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    return run_options(dlg, message, wparam, stereopt_init, stereopt_command);
}

void open_changecolor_dialog() { DialogBoxA(hinst, "CHANGECOLOR", hwnd_main, changecolor_dlgproc); }
void open_cpk_dialog() { DialogBoxA(hinst, "CPK", hwnd_main, cpk_dlgproc); }
void open_dotinfo_dialog() { DialogBoxA(hinst, "DOTINFO", hwnd_main, dotinfo_dlgproc); }
void open_labels_dialog() { DialogBoxA(hinst, "LABELS", hwnd_main, labels_dlgproc); }
void open_stereopt_dialog() { DialogBoxA(hinst, "STEREOPT", hwnd_main, stereopt_dlgproc); }

void open_ribinfo_dialog()
{
    // Ribbons are switched on only for result 1; other results, including a dialog that failed to
    // open, leave the display unchanged.
    if (DialogBoxA(hinst, "RIBINFO", hwnd_main, ribinfo_dlgproc) == 1) {
        dispset.ribbon = 1;
        redraw_view();
    }
}
