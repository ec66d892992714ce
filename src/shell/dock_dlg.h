// Compute > Auto Dock and Compute > Dynamic Dock: the "DOCK" set-up dialog,
// then the run (window build only).
#pragma once

// Opens the dialog modally over the main window; 1 for OK, 0 for Cancel.
int open_dock_dialog();

// The menu commands: the dialog, then (after OK) the output file, the
// Output window and the run, with the view redrawn as it goes.
void run_dock_command(int kind);
