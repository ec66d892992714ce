// The headless progress window of the searches: a test scripts which button
// is pressed at which pump, and reads how often the window was pumped.
#pragma once

namespace headless {

// At the given 1-based pump (counted from this call) the button that sets
// status is pressed (97 Stop_Process, 98 Pause, 99 Stop_Quit); 0 = never.
void script_search_button(int pump, int status);
// Pumps since the last script_search_button.
int search_pumps();
// 1 while the headless window is open.
int search_window_open();

} // namespace headless
