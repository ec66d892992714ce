// The records a native structure file carries besides the atoms, put back in
// their start state; shared by the structure-file tests and the fuzz target
// of the native reader, so both start every read from the same tables.
#pragma once

#include "calc/calc.h"
#include "model/restraints.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"

namespace vrxtest {

// Fixed distances, angles and torsions, centroids, transition-state bonds,
// the calculation records, the periodic box and the force-field choice, by
// the routines the program resets them with.
inline void reset_file_records()
{
    reset_restraints();
    reset_calc_records();
    reset_pbcbox();
    reset_ffchoice();
}

} // namespace vrxtest
