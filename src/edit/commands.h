// The Edit and Substr menu commands that act on the structure: copy and
// paste, selection, hiding hydrogens, retyping, deleting the selected atoms
// and removing lone pairs.
#pragma once

#include "base/cmdtable.h"

CommandTable edit_commands();
