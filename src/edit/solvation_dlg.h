// The Solvation dialog of "Build Solvent Box/Solvate": a solvent from the
// library, the number of molecules and the density give the box edge; OK
// fills the box around the structure on screen.
#pragma once

#include <windows.h>

#include "base/cmdtable.h"

CommandTable solvation_dialog_commands();

void open_solvation_dialog();
INT_PTR CALLBACK solvation_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
