// The display option dialogs and the background colour chooser, each opened
// by its menu command of the main window.
#pragma once

#include <windows.h>

void choose_background_colour();
void open_changecolor_dialog();
void open_cpk_dialog();
void open_dotinfo_dialog();
void open_labels_dialog();
void open_ribinfo_dialog();
void open_stereopt_dialog();

INT_PTR CALLBACK changecolor_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK chgcol_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK cpk_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK dotinfo_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK labels_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ribinfo_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK stereopt_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
