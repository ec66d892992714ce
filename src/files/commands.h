// The File-menu commands on structure files that need neither the recent-file
// list nor a window: Save, Read voran.bak and Save Movie.
#pragma once

#include "base/cmdtable.h"

CommandTable file_commands();
