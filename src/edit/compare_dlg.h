// Analyze > Compare: the modeless COMPARE dialog over two substructures.
#pragma once

#include "base/cmdtable.h"

// Brings the dialog forward when it is open, else creates it.
void open_compare_dialog();
CommandTable compare_dialog_commands();
