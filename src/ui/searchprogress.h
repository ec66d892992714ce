// The progress window of the conformer searches: a small modeless window
// showing the run state (search/kqfx.h) with the buttons Stop_Quit,
// Stop_Process and Pause, which only set the run status. Searches call
// pump_search_messages between structures: it repaints the window and lets
// at most one mouse-button message through. The headless build records the
// calls and presses the buttons from a test's script.
#pragma once

// Sets the run status to running and opens the window.
void open_search_progress();
// Closes the window; a second call does nothing.
void close_search_progress();
// Repaints the window and dispatches at most one pending mouse-button message.
void pump_search_messages();
