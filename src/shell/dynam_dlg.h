// Compute > Dynam: the "DYNAM" settings dialog, then the run (window build only).
#pragma once

// Opens the dialog modally over the main window; returns 1 (OK or
// RestartMD) or 0 (Cancel).
int open_dynam_dialog();

// The menu command: the dialog, then (after OK) the Output window and the
// run, with the view redrawn as it goes and Escape stopping it.
void dynam_menu_command(int);
