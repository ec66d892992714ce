// The Rotate Bond dialog (template NEWROT): a scroll bar that turns the
// dihedral of the four selected atoms.
#pragma once

#include <windows.h>

// Ids of the NEWROT template.
constexpr int NEWROT_ATOM1 = 102;     // statics 102..105: the four atom numbers
constexpr int NEWROT_DIHEDRAL = 107;  // the dihedral, "%f"
constexpr int NEWROT_SCROLL = 108;    // the angle scroll bar, 0..360

INT_PTR CALLBACK newrot_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);

// Opens the dialog (modal, owned by the main window) for selected entries 1..4.
void open_rotbond_dialog();
