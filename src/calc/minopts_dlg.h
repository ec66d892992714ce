// The Options menu's Minimizer and Printout dialogs, and the command table
// that opens them (window build only).
#pragma once

#include "base/cmdtable.h"

// Runs "MINIM" modally: the method (minmethod) changes as its button is
// clicked; OK and Cancel only close it.
void open_minimizer_dialog();

// Runs "PRINTOUT" modally: the print level changes as its box is clicked.
void open_printout_dialog();

// Options > Minimizer and Options > Printout.
CommandTable calc_dialog_commands();
