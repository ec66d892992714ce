// Script of the headless progress window of the runs over a file's structures.
#pragma once

namespace headless {

// The given 1-based step (counted from the next opening) reports Cancel; 0 never.
void script_run_cancel_at(int step);
// Steps since the window last opened, and whether it is open.
int run_progress_steps();
int run_progress_open();

} // namespace headless
