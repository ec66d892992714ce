// The Dials panel: rotation bars Rx, Ry, Rz in degrees with their read-outs,
// translation bars Tx, Ty, Tz over the view box, and the scale bar. The bars
// turn and move the atoms themselves; while a computation runs they are
// refused (with a beep), since the computation owns the coordinates then.
#include "graphics/dials_dlg.h"

#include <cmath>
#include <cstdio>

#include "graphics/dials.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "ui/abort.h"
#include "ui/mainwin_win.h"

// Turns scroll messages into turns and moves of the atoms and into zoom changes. dials_dlgproc
// hands a message to scroll, which finds the bar by its control id and calls rotation_bar,
// translation_bar or scale_bar. These ask the dial arithmetic for the new value and return early
// when nothing changes. The angles live in viewstate, where dial_prev holds the turn already
// applied to the atoms. hwnd_dials is set when the panel opens and cleared by close_panel, which
// keeps the panel to a single window.
HWND hwnd_dials = nullptr;

namespace {

// The ids of the Tx, Rx and read-out groups run in x, y, z order, because the code adds an axis
// 0..2 to the first id and scroll subtracts it again: 106 - 105 gives axis 1, y. Renumbering must
// keep these runs unbroken.
enum {
    ID_SCALE = 101,
    ID_TX = 102,
    ID_TY = 103,
    ID_TZ = 104,
    ID_RX = 105,
    ID_RY = 106,
    ID_RZ = 107,
    ID_RESET_SCALE = 118,
    ID_RX_TEXT = 119,
    ID_RY_TEXT = 120,
    ID_RZ_TEXT = 121,
    ID_ZOOM_TEXT = 125,
};

void set_bar(HWND dlg, int id, int lo, int hi, int pos)
{
    HWND bar = GetDlgItem(dlg, id);
    // The range goes first, since SetScrollPos clamps to the range in force; it is set without a
    // redraw so that the bar is painted once, in its final state.
    SetScrollRange(bar, SB_CTL, lo, hi, FALSE);
    SetScrollPos(bar, SB_CTL, pos, TRUE);
}

void show_number(HWND dlg, int id, const char* fmt, double v)
{
    char text[32];
    std::snprintf(text, sizeof text, fmt, v);
    SetDlgItemTextA(dlg, id, text);
}

void show_angle(HWND dlg, int k)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", viewstate.dial_angles[k]);
    SetDlgItemTextA(dlg, ID_RX_TEXT + k, text);
}

int box_extent(int axis)
{
    // The cast drops the fraction: a box from -3.2 to 4.5 has an extent of 7.
    return static_cast<int>(viewstate.box_max[axis] - viewstate.box_min[axis]);
}

// Bottom-left corner of the panel at the bottom-right corner of the main
// window's client area.
void place_panel(HWND dlg)
{
    RECT client, panel;
    GetClientRect(hwnd_main, &client);
    POINT corner{client.right, client.bottom};
    ClientToScreen(hwnd_main, &corner);
    GetWindowRect(dlg, &panel);
    // SetWindowPos takes the top-left corner, so the panel height is subtracted: a corner at y 900
    // and a panel 300 high give y 600. SWP_NOSIZE makes it ignore the two zeros.
    SetWindowPos(dlg, nullptr, corner.x, corner.y - (panel.bottom - panel.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void init_panel(HWND dlg)
{
    place_panel(dlg);
    for (int k = 0; k < 3; ++k) {
        set_bar(dlg, ID_RX + k, 0, 360, 180);
        show_angle(dlg, k);
    }
    set_bar(dlg, ID_SCALE, 1, 499, static_cast<int>(zoom) * 10);
    show_number(dlg, ID_ZOOM_TEXT, "%5.2f", zoom);
    for (int k = 0; k < 3; ++k) {
        const int e = box_extent(k);
        // The middle of the bar stands for no move: an extent of 21 gives the range 0..21 and
        // position 10.
        set_bar(dlg, ID_TX + k, 0, e, e / 2);
    }
}

void rotation_bar(HWND dlg, int k, int code, int pos)
{
    const int angle = dial_angle_after_scroll(code, pos, viewstate.dial_angles[k]);
    if (angle < 0)
        return;
    viewstate.dial_angles[k] = angle;
    SetScrollPos(GetDlgItem(dlg, ID_RX + k), SB_CTL, angle, TRUE);
    show_angle(dlg, k);
    // The atoms already stand at dial_prev, so just the difference is applied. This holds past 360
    // too: a page step from 358 gives 363, wrapped to 3, and 3 - 358 = -355 degrees is the same
    // turn as +5. dial_prev must follow, or the next request would repeat this turn.
    turn_atoms_about_axis(k, angle - viewstate.dial_prev[k]);
    viewstate.dial_prev[k] = angle;
}

void translation_bar(HWND dlg, int k, int code, int pos)
{
    const int e = box_extent(k);
    int changed = 0;
    const double move = dial_translation_after_scroll(code, pos, e, &changed);
    if (!changed)
        return;
    // No running total is kept: the bar shows this one move around the middle, so an extent of 20
    // and a move of 3.0 put it at 13.
    SetScrollPos(GetDlgItem(dlg, ID_TX + k), SB_CTL, dial_translation_bar(e, move), TRUE);
    shift_atoms_along_axis(k, move);
}

// The dial zoom is shown on the bar and refitted away at once: the picture
// keeps its size (the wheel zoom is the one that scales it).
void scale_bar(HWND dlg, int code, double page)
{
    int changed = 0;
    const double f = dial_zoom_after_scroll(code, viewstate.zoom_factor, page, &changed);
    if (!changed)
        return;
    viewstate.zoom_factor = static_cast<float>(f);
    SetScrollPos(GetDlgItem(dlg, ID_SCALE), SB_CTL, static_cast<int>(viewstate.zoom_factor) * 10, TRUE);
    show_number(dlg, ID_ZOOM_TEXT, "%5.2f", zoom);
    fit_view();
    set_drawing_area(0);
}

void scroll(HWND dlg, HWND bar, int code, int pos, bool horizontal)
{
    const int id = GetDlgCtrlID(bar);
    if (job_running()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (id >= ID_RX && id <= ID_RZ)
        rotation_bar(dlg, id - ID_RX, code, pos);
    else if (id >= ID_TX && id <= ID_TZ)
        translation_bar(dlg, id - ID_TX, code, pos);
    else if (id == ID_SCALE)
        scale_bar(dlg, code, horizontal ? 1.0 : 0.1);
    // Reached by every request that passes the job check, even one that changed nothing.
    redraw_view();
}

void close_panel(HWND dlg)
{
    // Cleared only if it names this panel, so that the handle of another window stays in place.
    if (hwnd_modeless == dlg)
        hwnd_modeless = nullptr;
    // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
    DestroyWindow(dlg);
    hwnd_dials = nullptr;
    substr.cur = -1;
}

} // namespace

INT_PTR CALLBACK dials_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        init_panel(dlg);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE)
            hwnd_modeless = dlg;
        return FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // For a scroll bar control lparam is its window handle; the low word of wparam is the
        // request and the high word a 16-bit position, read here as signed.
        scroll(dlg, reinterpret_cast<HWND>(lparam), LOWORD(wparam), static_cast<short>(HIWORD(wparam)),
               message == WM_HSCROLL);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_RESET_SCALE:
            if (job_running()) {
                MessageBeep(MB_ICONEXCLAMATION);
                return TRUE;
            }
            zoom = 1.0f;
            SetScrollPos(GetDlgItem(dlg, ID_SCALE), SB_CTL, 100, TRUE);
            fit_view();
            redraw_view();
            show_number(dlg, ID_ZOOM_TEXT, "%5.2f", zoom);
            return TRUE;
        case IDCANCEL:
            close_panel(dlg);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        close_panel(dlg);
        return TRUE;
    }
    return FALSE;
}

void open_dials_dialog()
{
    // The IsWindow test catches a handle left over when the panel was destroyed without
    // close_panel, for instance together with its owner window.
    if (hwnd_dials != nullptr && IsWindow(hwnd_dials)) {
        SetFocus(hwnd_dials);
        return;
    }
    // WM_INITDIALOG runs inside this call, while hwnd_dials is not yet assigned, so the set-up
    // code works through its dlg argument.
    hwnd_dials = CreateDialogA(hinst, "DIALS", hwnd_main, dials_dlgproc);
    if (hwnd_dials != nullptr)
        ShowWindow(hwnd_dials, SW_SHOW);
}
