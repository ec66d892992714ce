// The commands that set the options the energy terms read: external charges,
// the standard or added parameter constants, and the Mark and Options items
// that do nothing in this design.
#pragma once

#include "base/cmdtable.h"

CommandTable forcefield_commands();

// Name of the standard parameter file of a force field (FF_*); nullptr for a
// force field without one.
const char* standard_parameter_file(int ff);

// The dielectric constant the standard parameter file of ff sets (its
// "dielectric" line), read once; otherwise when the file has none or cannot
// be read.
double standard_dielectric(int ff, double otherwise);
