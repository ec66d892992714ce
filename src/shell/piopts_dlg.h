// Mark > Pi Atoms and Options > QFX_PI_Calc: the pi option dialogs and the
// command table that opens them (window build only).
#pragma once

#include "base/cmdtable.h"

// Runs "PISELECT" modally.
void open_pi_select_dialog();
// Runs "QFXOPT" modally.
void open_qfx_options_dialog();

CommandTable pi_dialog_commands();
