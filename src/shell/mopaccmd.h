// Compute > Mopac: writes a MOPAC input through the set-up dialog, runs
// MOPAC on it and reads the optimised geometry back from its archive.
#pragma once

#include "base/cmdtable.h"

CommandTable mopac_commands();
