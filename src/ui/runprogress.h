// The progress window of the long runs over the structures of a file (the
// analysis table, extraction by query): a progress bar with a line of text
// and a Cancel button. The run asks it after each structure whether Cancel
// was pressed and ends after that structure. The headless build records the
// calls and presses Cancel from a test's script.
#pragma once

// Opens the window with its bar over 0..count, at 0.
void open_run_progress(int count);
// Shows text, moves the bar to pos and lets pending messages through;
// returns 1 when Cancel has been pressed since the window opened.
int step_run_progress(const char* text, int pos);
// Closes the window (a second call does nothing) with the default beep.
void close_run_progress();
