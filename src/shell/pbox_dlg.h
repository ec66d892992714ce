// Build > "Build Periodic Box": the modeless "Solvation" dialog that turns
// the molecule on screen into a periodic box of its copies, relaxes it or
// goes back to the first copy; and the modal "Periodic Boundary Conditions"
// switch of the current structure.
#pragma once

#include <windows.h>

#include "base/cmdtable.h"

CommandTable pbox_dialog_commands();

void open_solutebox_dialog();
INT_PTR CALLBACK solutebox_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);

void open_pbc_control_dialog();
INT_PTR CALLBACK pbc_control_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);

// The open "Solvation" dialog, or 0.
extern HWND hwnd_solutebox;
