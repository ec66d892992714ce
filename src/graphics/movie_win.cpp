// AVI recording: the molecule moved frame by frame, each frame drawn afresh,
// read back from OpenGL and written to the movie; the AVI dialog.
#include "graphics/movie_win.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/filestate.h"
#include "graphics/avi.h"
#include "graphics/capture_win.h"
#include "graphics/dispopts.h"
#include "graphics/movie.h"
#include "graphics/movieplayer.h"
#include "graphics/movieplayer_win.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/optdlg_win.h"
#include "ui/redraw.h"

namespace {

// Bits of a frame: the screen's depth when above 16, else 24.
int frame_bits()
{
    HDC dc = GetDC(hwnd_main);
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(hwnd_main, dc);
    return bits > 16 ? (bits >= 32 ? 32 : 24) : 24;
}

INT_PTR CALLBACK avi_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_CLOSE) {
        EndDialog(dlg, 0);
        return TRUE;
    }
    return run_option_dialog(dlg, message, wparam, avi_init, avi_command, DLG_STAY);
}

} // namespace

int record_avi()
{
    // Kind 0 records the structures of the file the Movie Player plays.
    if (natom < 1 || avikind < 0 || avikind > 5 || (avikind == 0 && movieset.nframes < 1)) {
        show_error(natom < 1 ? "There is no structure to record." : "Choose the kind of movie to record.",
                   "Save Movie");
        return 0;
    }
    if (avikind == 0 && !movie_format_supported(infmt)) {
        show_error("This file type is not supported", "Error");
        return 0;
    }
    RECT r;
    GetClientRect(hwnd_main, &r);
    const int bits = frame_bits();
    char path[520];
    join_path(outdir, outname, path, sizeof path);
    int w = 0, h = 0;
    capture_frame(bits == 32 ? PixelLayout::BGRA : PixelLayout::BGR, &w, &h);
    AviWriter avi(path, w, h, bits);
    if (!avi.error().empty()) {
        show_error(avi.error().c_str(), "Save Movie");
        return 0;
    }
    int bond[4] = {selected[1], selected[2], selected[3], selected[4]};
    const double phi0 = avikind == 5 ? dihedral_angle(bond[0], bond[1], bond[2], bond[3]) : 0.0;
    // The structure goes back exactly where it started when the movie ends.
    const SavedCoordinates start = save_coordinates();
    const PixelLayout layout = bits == 32 ? PixelLayout::BGRA : PixelLayout::BGR;
    if (avikind == 0) {
        const int ok = record_structure_movie(avi, layout, w, h) && avi.close();
        dirty |= REDRAW_SCENE;
        redraw_view();
        if (!ok) {
            const std::string why = avi.error().empty() ? std::string("The movie could not be recorded.") : avi.error();
            show_error(why.c_str(), "Save Movie");
        }
        return ok;
    }
    const int frames = avi_frame_count(avikind);
    bool ok = true;
    for (int f = 0; f < frames && ok; ++f) {
        avi_frame_move(avikind, f, bond, phi0);
        int fw = 0, fh = 0;
        const std::vector<unsigned char> px = capture_frame(layout, &fw, &fh);
        ok = fw == w && fh == h && !px.empty() && avi.write_frame(px.data());
    }
    if (ok)
        ok = avi.close();
    restore_coordinates(start);
    dirty |= REDRAW_SCENE;
    redraw_view();
    if (!ok) {
        const std::string why =
            avi.error().empty() ? std::string("The view changed size while the movie was recorded.") : avi.error();
        show_error(why.c_str(), "Save Movie");
        return 0;
    }
    return 1;
}

int open_avi_dialog()
{
    if (DialogBoxA(hinst, "AVI", hwnd_main, avi_dlgproc) != 1)
        return 0;
    return record_avi();
}

void save_movie()
{
    if (choose_avi_file() == 1)
        open_avi_dialog();
}
