// The window side of the building commands: the Draw palette, the structure
// and substructure name dialogs, Substructure Connect, the atom-type list,
// Set Atom Type and Enantiomer, reached through one command table.
#pragma once

#include <windows.h>

#include "base/cmdtable.h"

CommandTable build_dialog_commands();

void open_strname_dialog();
void open_substrname_dialog();
void open_substr_connect_dialog();
void open_enant_dialog();
void open_atomlist_dialog();
void open_settype_dialog(int atom);

extern HWND hwnd_atomlist;   // the atom-type list while open

INT_PTR CALLBACK strname_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK substrname_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK substr_connect_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK enant_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK atomlist_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK settype_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
