// Dialog-item access used by the dialog procedures, and the File menu's
// recent-file items.
#pragma once

// The dialog window a control belongs to (an HWND in the product; the
// headless tests use any distinct pointer).
using DlgHandle = void*;

// Seam functions: the product drives real controls, the native tests a
// recorded set of controls (platform/headless_dlg.h).
void set_dlg_check(DlgHandle dlg, int id, int state);   // 0 unchecked, 1 checked
void set_dlg_text(DlgHandle dlg, int id, const char* text);
// Reads at most size - 1 characters, terminated; returns the length.
int get_dlg_text(DlgHandle dlg, int id, char* buffer, int size);
// Rebuilds the recent-file items (ids 1221..1224) of the File menu.
void build_recent_menu();

// A control's text (at most 254 characters) as an int or a double.
int get_dlg_int(DlgHandle dlg, int id);
double get_dlg_double(DlgHandle dlg, int id);
// Checks the id equal to chosen among the first count non-zero ids and
// unchecks the others; returns chosen.
int check_radio(DlgHandle dlg, const int* ids, int chosen, int count);

// The conversions of get_dlg_int and get_dlg_double: leading blanks, an
// optional sign and the digits up to the first other character (0 when there
// are none; clamped to the int range), and the floating-point conversion
// (0.0 when nothing converts or the value is not finite).
int dlg_text_to_int(const char* text);
double dlg_text_to_double(const char* text);
