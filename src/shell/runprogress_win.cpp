// The "Processing" window of the runs over a file's structures: a status
// line, a progress bar and Cancel, which asks the run to stop after the
// structure it is on.
#include "ui/runprogress.h"

#include <windows.h>
#include <commctrl.h>

#include "ui/mainwin_win.h"

namespace {

HWND progress_window = nullptr;
HWND progress_bar = nullptr;
int runstop = 0;   // 1 once Cancel was pressed

INT_PTR CALLBACK dotsdone_dlgproc(HWND, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            runstop = 1;
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE: runstop = 1; return TRUE;
    default: return FALSE;
    }
}

} // namespace

void open_run_progress(int count)
{
    runstop = 0;
    close_run_progress();
    progress_window = CreateDialogA(hinst, "DOTSDONE", hwnd_main, dotsdone_dlgproc);
    if (progress_window == nullptr)
        return;
    progress_bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 45, 200, 15,
                                   progress_window, nullptr, hinst, nullptr);
    SendMessageA(progress_bar, PBM_SETRANGE32, 0, count);
    SendMessageA(progress_bar, PBM_SETSTEP, 1, 0);
    SendMessageA(progress_bar, PBM_SETPOS, 0, 0);
    ShowWindow(progress_window, SW_SHOW);
}

int step_run_progress(const char* text, int pos)
{
    if (progress_window != nullptr) {
        SetDlgItemTextA(progress_window, 100, text);
        SendMessageA(progress_bar, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
    }
    // Cancel, repaints and the rest of the program's messages get through.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (progress_window != nullptr && IsDialogMessageA(progress_window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return runstop;
}

void close_run_progress()
{
    if (progress_window == nullptr)
        return;
    DestroyWindow(progress_window);
    progress_window = nullptr;
    progress_bar = nullptr;
    MessageBeep(MB_OK);
}
