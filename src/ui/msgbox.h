// Message boxes used by the whole program. Portable code reports through
// these; the product shows real message boxes, the native tests record them.
#pragma once

// Warning box (exclamation icon, OK) with no owner window; returns when closed.
void show_error(const char* text, const char* caption);

// Information box (information icon, OK) with no owner window, for results
// and work completed: nothing went wrong. Returns when closed.
void show_info(const char* text, const char* caption);

// Yes/No question captioned "Erase", owned by the main window. Returns 1
// unless the user chose No (closing the box counts as Yes), else 0.
int ask_erase(const char* text);

// Yes/No question with a caption, owned by the main window. Returns 1 for
// Yes, 0 for No.
int ask_yes_no(const char* text, const char* caption);

// OK/Cancel question with a caption, owned by the main window. Returns 1 for
// OK, 0 for Cancel (closing the box counts as Cancel).
int ask_ok_cancel(const char* text, const char* caption);

// Answers of ask_save_changes.
enum SaveAnswer { SAVE_CANCEL = 0, SAVE_DONT = 1, SAVE_YES = 2 };
// Yes (Save) / No (Don't Save) / Cancel question with a caption, owned by
// the main window, asked before work that has not been saved is discarded.
// Returns a SaveAnswer; closing the box counts as Cancel.
int ask_save_changes(const char* text, const char* caption);
