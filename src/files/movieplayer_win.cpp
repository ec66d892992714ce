// The Movie Player: a modeless window that plays, loops and steps through
// the structures of a multi-structure file, and writes them as pictures or
// as an AVI movie. A loop dispatches one waiting message per frame, so Stop
// and the main window stay alive while it runs.
#include "files/movieplayer_win.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "formats/ircpath.h"
#include "graphics/jpeg_win.h"
#include "graphics/movie.h"
#include "graphics/movie_win.h"
#include "files/changes.h"
#include "files/movieplayer.h"
#include "graphics/plots.h"
#include "graphics/povray.h"
#include "graphics/povray_dlg.h"
#include "model/atoms.h"
#include "ui/abort.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "graphics/view.h"
#include "ui/redraw.h"

void* movie_window = nullptr;

namespace {

enum {
    MV_COUNT = 101, MV_PLAY = 103, MV_STOP = 104, MV_FRAME = 105, MV_SCROLL = 106, MV_STEP = 107, MV_LOOP = 108,
    MV_REVERSE = 109, MV_PICTURES = 110, MV_ORIENT = 111, MV_AVI = 112,
};

HWND dialog() { return static_cast<HWND>(movie_window); }

// Shows frame f: the structure read, drawn, its number and the scroll bar.
bool show_frame(int f)
{
    if (!load_movie_frame(f))
        return false;
    dirty |= REDRAW_SCENE;
    redraw_view();
    if (dialog() != nullptr) {
        SetDlgItemInt(dialog(), MV_FRAME, static_cast<UINT>(f), FALSE);
        SetScrollPos(GetDlgItem(dialog(), MV_SCROLL), SB_CTL, f, TRUE);
    }
    return true;
}

// One waiting message of any kind: Stop and the other windows are seen
// once a frame.
void pump_one()
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            movieset.stop = 1;
            return;
        }
        if (dialog() == nullptr || !IsDialogMessageA(dialog(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// While frames are played, recorded or written, the player owns the atom
// table: the main window's commands that would read another file, erase,
// edit or compute are refused until it ends, as for any running job.
struct Playing {
    Playing() { movieset.playing = 1; }
    ~Playing() { movieset.playing = 0; }
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;
    JobScope job;
};

void play(bool loop)
{
    movieset.stop = 0;
    const Playing busy;
    do {
        for (movieset.playpos = 1; movieset.playpos <= movieset.nframes && !movieset.stop; ++movieset.playpos) {
            if (!show_frame(movieset.playpos)) {
                show_error("This file type is not supported", "Error");
                movieset.stop = 1;
                break;
            }
            pump_one();
        }
    } while (loop && !movieset.stop && dialog() != nullptr);
    if (movieset.playpos > movieset.nframes)
        movieset.playpos = movieset.nframes;
}

void step()
{
    const int f = next_step_frame(movieset.steppos, movieset.playpos, movieset.nframes);
    movieset.playpos = 1;
    movieset.steppos = f;
    show_frame(f);
}

void pictures()
{
    int kind = IMAGE_JPEG;
    if (!choose_image_file(&kind))
        return;
    const std::string name = outname;
    const char* ext = kind == IMAGE_POVRAY ? ".pov" : ".jpg";
    // Existing pictures of the series are replaced only when the user agrees.
    char first[520];
    const std::string first_name = movie_frame_name(name.c_str(), 1, ext);
    if (first_name.empty()) {
        show_error("The picture name is too long.", "Create Picture Files");
        return;
    }
    join_path(outdir, first_name.c_str(), first, sizeof first);
    if (FILE* f = std::fopen(first, "rb")) {
        std::fclose(f);
        if (!ask_yes_no("Picture files of this name exist.\nReplace them?", "Create Picture Files"))
            return;
    }
    movieset.stop = 0;
    const Playing busy;
    for (int f = 1; f <= movieset.nframes && !movieset.stop; ++f) {
        if (!show_frame(f))
            break;
        std::snprintf(outname, sizeof outname, "%s", movie_frame_name(name.c_str(), f, ext).c_str());
        const int ok = kind == IMAGE_POVRAY ? write_povray() : write_jpeg(100);
        if (!ok)
            break;
        pump_one();
    }
    std::snprintf(outname, sizeof outname, "%s", name.c_str());
}

void close_player(HWND dlg)
{
    movieset.stop = 1;
    DestroyWindow(dlg);
    movie_window = nullptr;
    // The path's energy inset goes with the player.
    if (!ircinset.energy.empty()) {
        ircinset = IrcInset{};
        redraw_view();
    }
}

INT_PTR CALLBACK movie_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetScrollRange(GetDlgItem(dlg, MV_SCROLL), SB_CTL, 1, movieset.nframes > 1 ? movieset.nframes : 1, FALSE);
        SetScrollPos(GetDlgItem(dlg, MV_SCROLL), SB_CTL, 1, TRUE);
        SetDlgItemTextA(dlg, MV_FRAME, "1");
        SetDlgItemInt(dlg, MV_COUNT, static_cast<UINT>(movieset.nframes), FALSE);
        // Only a reaction path plays backwards.
        EnableWindow(GetDlgItem(dlg, MV_REVERSE), movie_is_irc(infmt) ? TRUE : FALSE);
        CheckDlgButton(dlg, MV_REVERSE, BST_UNCHECKED);
        CheckDlgButton(dlg, MV_ORIENT, BST_UNCHECKED);
        return TRUE;
    case WM_CLOSE:
        close_player(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == MV_STOP) {
            movieset.stop = 1;
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            close_player(dlg);
            return TRUE;
        }
        // The check boxes act at once, in a loop too: from the next frame on.
        if (id == MV_REVERSE) {
            if (movie_is_irc(infmt))
                movieset.reversed = movieset.reversed ? 0 : 1;
            CheckDlgButton(dlg, MV_REVERSE, movieset.reversed ? BST_CHECKED : BST_UNCHECKED);
            if (!ircinset.energy.empty() && !movieset.playing) {
                ircinset.reversed = movieset.reversed;
                redraw_view();
            }
            return TRUE;
        }
        if (id == MV_ORIENT) {
            set_movie_orient(movieset.orient ? 0 : 1);
            CheckDlgButton(dlg, MV_ORIENT, movieset.orient ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        // A loop is running: only Stop, Exit and the check boxes act.
        if (movieset.playing)
            return TRUE;
        switch (id) {
        case MV_PLAY: play(false); return TRUE;
        case MV_LOOP: play(true); return TRUE;
        case MV_STEP: step(); return TRUE;
        case MV_PICTURES: pictures(); return TRUE;
        case MV_AVI:
            if (choose_avi_file() == 1) {
                avikind = 0;
                const Playing busy;
                record_avi();
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

} // namespace

namespace {

bool structure_frame(int f, void*)
{
    if (!load_movie_frame(f + 1)) {
        show_error("This file type is not supported", "Error");
        return false;
    }
    if (dialog() != nullptr) {
        SetDlgItemInt(dialog(), MV_FRAME, static_cast<UINT>(f + 1), FALSE);
        SetScrollPos(GetDlgItem(dialog(), MV_SCROLL), SB_CTL, f + 1, TRUE);
    }
    return true;
}

// The movie of kind 0: one frame per structure of the file being played.
int record_structure_movie()
{
    if (movieset.nframes < 1 || !movie_format_supported(infmt)) {
        show_error("This file type is not supported", "Error");
        return 0;
    }
    const int ok = record_avi_frames(movieset.nframes, structure_frame, nullptr);
    dirty |= REDRAW_SCENE;
    redraw_view();
    return ok;
}

// The structures of the file the player shows, while it is open.
int player_frames() { return movie_window != nullptr && movie_format_supported(infmt) ? movieset.nframes : 0; }

const bool structure_movie_set =
    (structure_movie = record_structure_movie, structure_movie_frames = player_frames, true);

} // namespace

void open_movie()
{
    if (movieset.playing)
        return;
    if (!choose_analyze_input())
        return;
    // A name with a known extension says its format, whichever filter was shown.
    if (const int byname = named_file_format(inname); byname > 0)
        infmt = byname;
    // A checkpoint file plays the reaction path it holds, whichever filter
    // was shown.
    if (const char* dot = std::strrchr(inname, '.');
        infmt == FMT_GAUSS_FCHK || (dot != nullptr && (_stricmp(dot, ".fchk") == 0 || _stricmp(dot, ".fch") == 0)))
        infmt = FMT_GAUSS_FCHK_IRC;
    // So does a Gaussian output that holds an IRC path.
    if (!take_gaussian_irc_input(&infmt))
        return;
    if (!movie_format_supported(infmt)) {
        show_error("This file type is not supported", "Error");
        return;
    }
    check_numfile(infmt);
    const int n = get_nstruct();
    if (n < 2) {
        show_error("This file does not appear to contain mulitple structures!", "ERROR");
        return;
    }
    if (natom > 0 && (!ask_erase("This will erase all current structures.\n Are you sure you want to do this?\n") ||
                      !offer_to_save_changes()))
        return;
    reset_movie(n);
    if (!show_frame(1)) {
        show_error("This file type is not supported", "Error");
        return;
    }
    if (dialog() != nullptr) {
        SendMessageA(dialog(), WM_INITDIALOG, 0, 0);
        SetFocus(dialog());
        return;
    }
    movie_window = CreateDialogA(hinst, "MOVIE", hwnd_main, movie_dlgproc);
    if (dialog() != nullptr)
        ShowWindow(dialog(), SW_SHOW);
}
