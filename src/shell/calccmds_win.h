// The Compute menu commands that run a calculation in the Output window.
#pragma once

#include "base/cmdtable.h"

CommandTable calc_window_commands();
