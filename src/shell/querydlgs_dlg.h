// Query Setup, opened from the KQFX set-up dialog (window build only).
#pragma once

#include <windows.h>

// The Query Setup dialog, modal over owner: the four list editors and counts.
void open_query_setup(HWND owner);
// One list editor (QueryKind), modal over owner; IDOK or IDCANCEL as it ended.
INT_PTR open_query_editor(HWND owner, int kind);
