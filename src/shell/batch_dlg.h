// Compute > Batch: the input and output files, the "Batch Options" dialog
// and, after its OK, the batch run (window build only).
#pragma once

#include <windows.h>

#include "base/cmdtable.h"

CommandTable batch_dialog_commands();

// The command: the files, the dialog, then the run.
void open_batch_dialog();
INT_PTR CALLBACK batch_opt_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
