// The "Batch Options" dialog procedure; what its buttons do and the run are
// in batch.cpp.
#include "shell/batch_dlg.h"

#include "../resources/resource.h"
#include "graphics/view.h"
#include "shell/batch.h"
#include "shell/mainwin_win.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "ui/status.h"

// Connects the Batch menu command to its dialog and to the run. The files are chosen first,
// because batch_init shows their names and the structure count when the dialog opens. The buttons
// then fill batchset through batch_command, and run_batch reads it once the dialog has ended with
// 1.
INT_PTR CALLBACK batch_opt_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        batch_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;   // the edit fields' notifications
        const int result = batch_command(dlg, LOWORD(wparam));
        if (result != BATCH_DLG_STAY)
            EndDialog(dlg, result);
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(dlg, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void open_batch_dialog()
{
    if (batch_choose_files() != 1)
        return;
    // DialogBoxA gives 0 or -1 when the dialog cannot be created, so testing for 1 keeps that from
    // starting a run.
    if (DialogBoxA(hinst, "BATCH_OPT", hwnd_main, batch_opt_dlgproc) != 1)
        return;
    run_batch(open_output_window);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
    redraw_view();
}

namespace {
constexpr CommandEntry BATCH_COMMANDS[] = {{CMD_BATCH, [](int) { open_batch_dialog(); }}};
} // namespace

CommandTable batch_dialog_commands() { return BATCH_COMMANDS; }
