// The commands the shell owns (Open and the recent files, Exit, Erase, the
// Force Field menu) and the walk over every subsystem's command table that
// needs no window.
#pragma once

#include <array>

#include "base/cmdtable.h"

extern int ffmenu_id;   // Force Field menu item that carries the check mark

// Moves the Force Field menu's check mark to the item of the force field of
// the next calculation when something other than the menu chose it (the
// conformer-search dialog, a file that names its field); a field without a
// menu item (AMBER, MM2-Test) leaves no item checked.
void sync_force_field_mark();

CommandTable shell_commands();

// The command tables of the portable code, in the order the dispatcher tries them.
std::array<CommandTable, 6> portable_command_tables();

// Runs a command found in one of the portable tables; 0 when none holds it.
int run_portable_command(int id);
