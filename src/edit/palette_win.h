// The drawing-tool palettes as modeless windows owned by the main window:
// the tool modes ("DRAWTOOL"), the periodic table ("PTBOX") and the metals
// ("METALBOX"). Each opener focuses its palette when it is already open.
#pragma once

#include <windows.h>

extern HWND hwnd_drawtool;   // live palette windows, nullptr when closed
extern HWND hwnd_ptbox;
extern HWND hwnd_metalbox;

void open_drawtool_dialog();
void open_ptbox_dialog();
void open_metalbox_dialog();

INT_PTR CALLBACK drawtool_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ptbox_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK metalbox_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam);

// Modeless palettes: focus_open_palette gives an open palette the focus and
// says so; show_new_palette keeps and shows a palette just made;
// forget_palette clears the handle of the palette being destroyed.
bool focus_open_palette(HWND handle);
void show_new_palette(HWND& handle, HWND made);
void forget_palette(HWND dlg, HWND& handle);

// Moves a dialog, keeping its size, so that its top-left corner lies at the
// screen point of the main window's client point (1, 1), dy pixels lower.
void place_dialog_top_left(HWND dlg, int dy);
