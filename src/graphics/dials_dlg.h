// The modeless Dials panel (View > Control Panel): scroll bars that turn,
// move and scale the structure.
#pragma once

#include <windows.h>

extern HWND hwnd_dials;   // the open Dials panel, nullptr when closed

// Opens the panel, or gives it the focus when it is open.
void open_dials_dialog();
INT_PTR CALLBACK dials_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
