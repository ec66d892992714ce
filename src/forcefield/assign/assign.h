// The bonded parameter steps of a calculation set-up, in their order and
// under their term switches: bonds, angles, out-of-plane, torsions,
// stretch-bend, angle-angle, stretch-torsion and Urey-Bradley.
#pragma once

#include <cstdio>

#include "base/status.h"

// Runs the steps for the built lists (ffbonds, angles, torsions, rings).
// Returns 0 when the bond step reports missing parameters (the calculation
// must not run), else 1. Missing-parameter lines go to errfile (may be null),
// the messages for the user to st.
int assign_bonded_params(FILE* errfile, Status& st);
