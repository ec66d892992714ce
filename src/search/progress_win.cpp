// The progress window of the searches (dialog "KQFX_ABORT"): shows the run
// state, and its three buttons set the run status that the search reads at
// its next stop test. The search keeps the GUI thread busy, so the window is
// repainted and clicked only inside pump_search_messages.
#include <windows.h>

#include <cstdio>

#include "search/kqfx.h"
#include "ui/mainwin_win.h"
#include "ui/searchprogress.h"

namespace {

HWND hwnd_progress = nullptr;

void set_int(HWND w, int id, int v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", v);
    SetDlgItemTextA(w, id, buf);
}

void set_real(HWND w, int id, const char* fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    SetDlgItemTextA(w, id, buf);
}

int lowest_times_found()
{
    // ilowrec counts from 1. A value outside 1..KQFX_MAXCONF shows 0 and is not used as an index.
    const int k = kqfxrun.ilowrec;
    return k >= 1 && k <= KQFX_MAXCONF ? kqfxrun.timesfound[static_cast<std::size_t>(k)] : 0;
}

void show_values(HWND w, bool first)
{
    const KqfxRun& r = kqfxrun;
    SetDlgItemTextA(w, 106, kqfxset.jobname);
    set_int(w, 102, r.nminimized);
    set_int(w, 104, r.nfound);
    set_real(w, 122, "%10.4f", r.ecur);
    set_real(w, 111, "%10.4f", r.emin);
    set_int(w, 109, r.ilowest);
    set_int(w, 118, lowest_times_found());
    set_int(w, 108, r.ndup);
    set_int(w, 115, r.lastnewmin);
    // The first fill stops here. It leaves the result and move fields to the first repaint and
    // shows nhigh without its limit.
    if (first) {
        set_int(w, 124, r.nhigh);
        set_real(w, 113, "%6.2f", 0.0);
        return;
    }
    SetDlgItemTextA(w, 125, search_result_text(r.lastresult));
    SetDlgItemTextA(w, 127, kqfxset.includeflag == 1 ? "Include" : r.movekind == 1 ? "Bonds" : "Cart");
    // Raises the high mark through kqfxrun, because r is a const view of the same object. With
    // ndup 4, nhigh 3 and dup 20 the field reads 4/20.
    if (r.ndup > r.nhigh)
        kqfxrun.nhigh = r.ndup;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d", kqfxrun.nhigh, kqfxset.dup);
    SetDlgItemTextA(w, 124, buf);
    // nfound as a percentage of nminimized: 30 of 120 shows 25.00. The test avoids a division by
    // zero before the first minimization.
    const float rate = r.nminimized > 0 ? 100.0f * static_cast<float>(r.nfound) / static_cast<float>(r.nminimized)
                                        : 0.0f;
    set_real(w, 113, "%6.2f", rate);
}

} // namespace

// Moves a dialog, keeping its size, so that its bottom-right corner lies at
// the bottom-right corner of the main window's client area.
void place_dialog_bottom_right(HWND w)
{
    RECT rc, cl;
    if (!GetWindowRect(w, &rc) || !GetClientRect(hwnd_main, &cl))
        return;
    // The client area starts at 0,0, so this is its far corner. If it lies at 1200,800 on the
    // screen, a 300 by 200 dialog goes to 900,600.
    POINT br{cl.right, cl.bottom};
    ClientToScreen(hwnd_main, &br);
    SetWindowPos(w, nullptr, br.x - (rc.right - rc.left), br.y - (rc.bottom - rc.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK search_progress_dlgproc(HWND w, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        place_dialog_bottom_right(w);
        show_values(w, true);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region. Without it Windows would keep sending WM_PAINT.
        BeginPaint(w, &ps);
        show_values(w, false);
        EndPaint(w, &ps);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case 199: set_kqfx_status(KST_RESTART); return TRUE;
        case 198: set_kqfx_status(KST_FINISH); return TRUE;
        case 100: set_kqfx_status(KST_STOP); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY:
    case WM_CLOSE:
        if (hwnd_modeless == w)
            hwnd_modeless = nullptr;
        hwnd_progress = nullptr;
        DestroyWindow(w);
        return TRUE;
    default: return FALSE;
    }
}

void open_search_progress()
{
    // Resets the status first, so a stop left from an earlier search does not end the new one.
    set_kqfx_status(KST_RUNNING);
    if (hwnd_progress != nullptr && IsWindow(hwnd_progress))
        DestroyWindow(hwnd_progress);
    hwnd_modeless = nullptr;
    // CreateDialogA sends WM_INITDIALOG before it returns, so the first fill runs while
    // hwnd_progress is not yet set. If creation fails, both handles stay null.
    hwnd_progress = CreateDialogA(hinst, "KQFX_ABORT", hwnd_main, search_progress_dlgproc);
    if (hwnd_progress != nullptr)
        ShowWindow(hwnd_progress, SW_SHOWNOACTIVATE);
    hwnd_modeless = hwnd_progress;
}

void close_search_progress()
{
    if (hwnd_progress == nullptr || !IsWindow(hwnd_progress))
        return;
    HWND w = hwnd_progress;
    // Both handles are cleared before DestroyWindow, which calls the dialog procedure with
    // WM_DESTROY before it returns.
    hwnd_progress = nullptr;
    if (hwnd_modeless == w)
        hwnd_modeless = nullptr;
    DestroyWindow(w);
}

void pump_search_messages()
{
    if (hwnd_progress == nullptr || !IsWindow(hwnd_progress))
        return;
    // UpdateWindow sends WM_PAINT straight to the dialog procedure, past the message queue, so the
    // new values are written before it returns.
    InvalidateRect(hwnd_progress, nullptr, TRUE);
    UpdateWindow(hwnd_progress);
    // The value controls repaint themselves from their own messages.
    RedrawWindow(hwnd_progress, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG m;
    // Takes at most one mouse button message per call, for any window of this thread. A click is a
    // press and a release, so it needs at least two calls.
    if (PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_MBUTTONUP, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
