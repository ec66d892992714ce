// Compute > KQFX Search: the set-up dialog (window build only).
#pragma once

// Creates the modeless set-up dialog "KQFX_SETUP" over the main window; an
// open one is closed first, so every opening starts from the defaults.
void open_kqfx_dialog();

struct KqfxOutcome;
// After a search: the message, the lowest conformer minimized and shown.
void show_search_outcome(const KqfxOutcome& out);
