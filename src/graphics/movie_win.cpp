// AVI recording: the molecule moved frame by frame, each frame drawn afresh,
// read back from OpenGL and written to the movie; the AVI dialog.
#include "graphics/movie_win.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/filestate.h"
#include "graphics/avi.h"
#include "graphics/capture_win.h"
#include "graphics/dispopts.h"
#include "graphics/movie.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/optdlg_win.h"
#include "graphics/view.h"
#include "ui/redraw.h"

namespace {

// Bits of a frame: the screen's depth when above 16, else 24.
int frame_bits()
{
    // The depth is bits per pixel times colour planes: a 16-bit screen gives 24 and a 32-bit one
    // 32. The device context has to be released after the query.
    HDC dc = GetDC(hwnd_main);
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(hwnd_main, dc);
    return bits > 16 ? (bits >= 32 ? 32 : 24) : 24;
}

INT_PTR CALLBACK avi_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    // Closing the window ends with 0, as Cancel does, so nothing is recorded.
    if (message == WM_CLOSE) {
        EndDialog(dlg, 0);
        return TRUE;
    }
    return run_option_dialog(dlg, message, wparam, avi_init, avi_command, DLG_STAY);
}

} // namespace

int (*structure_movie)() = nullptr;

// Captures one frame to learn the size, opens the writer with it, then alternates move and capture
// until the frames run out or a step fails.
int record_avi_frames(int frames, bool (*move)(int f, void* ctx), void* ctx)
{
    if (natom < 1) {
        show_error("There is no structure to record.", "Save Movie");
        return 0;
    }
    const int bits = frame_bits();
    // The byte layout must match the depth given to the writer: four bytes per pixel for 32 bits,
    // three for 24.
    const PixelLayout layout = bits == 32 ? PixelLayout::BGRA : PixelLayout::BGR;
    char path[520];
    join_path(outdir, outname, path, sizeof path);
    int w = 0, h = 0;
    // Only the size is used here; the pixels are dropped because no move has been made yet.
    capture_frame(layout, &w, &h);
    AviWriter avi(path, w, h, bits);
    if (!avi.error().empty()) {
        show_error(avi.error().c_str(), "Save Movie");
        return 0;
    }
    bool ok = true;
    for (int f = 0; f < frames && ok; ++f) {
        ok = move(f, ctx);
        if (!ok)
            break;
        int fw = 0, fh = 0;
        const std::vector<unsigned char> px = capture_frame(layout, &fw, &fh);
        // The size is compared before writing, since the writer was set up for frames of w x h.
        ok = fw == w && fh == h && !px.empty() && avi.write_frame(px.data());
        if (!ok && avi.error().empty())
            avi.fail_with("The view changed size while the movie was recorded.");
    }
    const int written = avi.frames();
    // A failed close also makes the recording fail, so success is reported only after the file is
    // finished.
    if (ok)
        ok = avi.close();
    // When move returns false and the writer has no error, no message appears here.
    if (!ok && !avi.error().empty())
        show_error(avi.error().c_str(), "Save Movie");
    if (ok) {
        WIN32_FILE_ATTRIBUTE_DATA fa{};
        long long bytes = 0;
        if (GetFileAttributesExA(path, GetFileExInfoStandard, &fa))
            bytes = (static_cast<long long>(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
        // The size of the frames in the file: Video 1 drops the rows past the
        // last multiple of 4.
        char done[700];
        std::snprintf(done, sizeof done, "The movie is written: %d frames of %d x %d pixels, 25 frames a second, %.1f MB.\n%s",
                      written, w, avi.coded_height(), static_cast<double>(bytes) / 1.0e6, path);
        MessageBoxA(hwnd_main, done, "Save Movie", MB_OK | MB_ICONINFORMATION);
    }
    return ok ? 1 : 0;
}

namespace {

// Carries the state of one recording through the untyped ctx pointer; bond and phi0 matter only
// for kind 5.
struct TurnMovie {
    int kind;
    int bond[4];
    double phi0;
};

bool turn_frame(int f, void* ctx)
{
    const TurnMovie* m = static_cast<const TurnMovie*>(ctx);
    avi_frame_move(m->kind, f, m->bond, m->phi0);
    return true;
}

} // namespace

int record_avi()
{
    // Kind 0 records the structures of the current input file.
    if (avikind == 0)
        return structure_movie != nullptr ? structure_movie() : 0;
    if (avikind < 1 || avikind > 5)
        return 0;
    // The atoms and the starting dihedral are fixed before the first move, so each frame of kind 5
    // is measured from the same angle.
    TurnMovie m{avikind, {selected[1], selected[2], selected[3], selected[4]}, 0.0};
    if (avikind == 5)
        m.phi0 = dihedral_angle(m.bond[0], m.bond[1], m.bond[2], m.bond[3]);
    // The structure goes back exactly where it started when the movie ends.
    const SavedCoordinates start = save_coordinates();
    const int ok = record_avi_frames(avi_frame_count(avikind), turn_frame, &m);
    // Runs after a failed recording too, and before the redraw, so the view shows the original
    // structure again.
    restore_coordinates(start);
    dirty |= REDRAW_SCENE;
    redraw_view();
    return ok;
}

int open_avi_dialog()
{
    // DialogBoxA returns -1 when the dialog cannot be created, so only an exact 1 starts the
    // recording.
    if (DialogBoxA(hinst, "AVI", hwnd_main, avi_dlgproc) != 1)
        return 0;
    return record_avi();
}

void save_movie()
{
    // The file is chosen first, because the recording builds its path from outdir and outname.
    if (choose_avi_file() == 1)
        open_avi_dialog();
}
