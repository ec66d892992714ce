// The PLUTO picture sent through the pen primitive (to the view, or to the
// printer while a page prints) and the PLUTOOPT dialog.
#include <windows.h>

#include "graphics/dispopts.h"
#include "graphics/draw.h"
#include "graphics/pluto.h"
#include "model/colours.h"
#include "ui/mainwin_win.h"
#include "ui/optdlg_win.h"
#include "ui/redraw.h"

void draw_pluto()
{
    const PlutoPicture pic = make_pluto_picture();
    if (pic.scale <= 0.0f)
        return;
    // Picture units back to Angstrom, centred on the picture centre, at z = 1.
    for (const PlutoStroke& s : pic.strokes) {
        if (s.code == 0)
            set_colour(s.colour == 15 ? COL_GREY : s.colour);
        else
            plot_pen3d(s.code == 1 ? -1 : 1, s.x / pic.scale, s.y / pic.scale, 1.0f);
    }
}

namespace {

INT_PTR CALLBACK plutoopt_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_CLOSE) {
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return run_option_dialog(dlg, message, wparam, plutoopt_init, plutoopt_command, DLG_STAY);
}

} // namespace

void open_plutoopt_dialog()
{
    if (DialogBoxA(hinst, "PLUTOOPT", hwnd_main, plutoopt_dlgproc) == IDOK)
        redraw_view();
}
