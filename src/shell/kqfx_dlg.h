// Compute > KQFX Search: the set-up dialog (window build only).
#pragma once

// Creates the modeless set-up dialog "KQFX_SETUP" over the main window; an
// open one is closed first, so every opening starts from the defaults.
void open_kqfx_dialog();

#include <string>

struct KqfxOutcome;
// After a search: the message, the lowest conformer minimized and shown
// under the molecule's name (the title it had before the search, which the
// conformers' titles in the work files replaced).
void show_search_outcome(const KqfxOutcome& out, const std::string& name);
