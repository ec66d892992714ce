// The Rotate Bond dialog: shows the four selected atoms and their dihedral,
// and turns a's side of the b-c bond as the scroll bar moves.
#include "edit/newrot_dlg.h"

#include <cstdio>

#include "../resources/resource.h"
#include "build/rotbond.h"
#include "files/newstructure.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"

namespace {

int rotatoms[4];        // the four atoms, selection order
double rotangle = 0.0;  // the angle last asked, degrees

void show_dihedral(HWND dlg)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", measure_dihedral(rotatoms[0], rotatoms[1], rotatoms[2], rotatoms[3]));
    SetDlgItemTextA(dlg, NEWROT_DIHEDRAL, text);
}

bool init_dialog(HWND dlg)
{
    for (int k = 0; k < 4; ++k) {
        const int a = selected[k + 1];
        // An entry left over from atoms deleted since counts as empty.
        if (a < 1 || a > natom) {
            char text[128] = "You must select four atoms first";
            LoadStringA(hinst, IDS_NEED_FOUR_ATOMS, text, sizeof text);
            show_error(text, "Rotbond Setup");
            return false;
        }
        rotatoms[k] = a;
    }
    for (int k = 0; k < 4; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", rotatoms[k]);
        SetDlgItemTextA(dlg, NEWROT_ATOM1 + k, text);
    }
    rotangle = measure_dihedral(rotatoms[0], rotatoms[1], rotatoms[2], rotatoms[3]);
    show_dihedral(dlg);
    HWND bar = GetDlgItem(dlg, NEWROT_SCROLL);
    SetScrollRange(bar, SB_CTL, 0, 360, FALSE);
    SetScrollPos(bar, SB_CTL, static_cast<int>(rotangle), TRUE);
    return true;
}

int scroll_action(int code)
{
    switch (code) {
    case SB_LINELEFT: return ROTSCROLL_LINELEFT;
    case SB_LINERIGHT: return ROTSCROLL_LINERIGHT;
    case SB_PAGELEFT: return ROTSCROLL_PAGELEFT;
    case SB_PAGERIGHT: return ROTSCROLL_PAGERIGHT;
    case SB_LEFT: return ROTSCROLL_TOP;
    case SB_RIGHT: return ROTSCROLL_BOTTOM;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return ROTSCROLL_THUMB;
    default: return -1;   // the end of a scroll turns nothing
    }
}

void on_scroll(HWND dlg, WPARAM wparam, HWND bar)
{
    const int action = scroll_action(LOWORD(wparam));
    if (action < 0)
        return;
    rotangle = rotbond_scroll_angle(rotangle, action, HIWORD(wparam));
    SetScrollPos(bar, SB_CTL, static_cast<int>(rotangle), TRUE);
    rotbond(rotatoms[0], rotatoms[1], rotatoms[2], rotatoms[3], rotangle);
    forget_results();
    show_dihedral(dlg);
    dirty |= REDRAW_SCENE;
    redraw_view();
}

} // namespace

INT_PTR CALLBACK newrot_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (!init_dialog(dlg))
            EndDialog(dlg, 0);
        return TRUE;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dlg, NEWROT_SCROLL))
            on_scroll(dlg, wparam, reinterpret_cast<HWND>(lparam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            // rotbond gave every atom its own substructure mask back; closing keeps them.
            EndDialog(dlg, 1);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dlg, 1);
        return TRUE;
    default:
        return FALSE;
    }
}

void open_rotbond_dialog()
{
    DialogBoxA(hinst, "NEWROT", hwnd_main, newrot_dlgproc);
}
