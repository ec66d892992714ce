// The empty structure of New and of a replacing read: the resets of every
// part of the state that belongs to a structure, in one sequence.
#pragma once

// The empty structure of New and of a replacing read: no atoms, restraints,
// marks or properties, the view reset, the run flags cleared.
void new_structure();
// No hydrogens added, listing level "min", no transition-state flag, the
// pi-calculation switches at their start values.
void reset_run_flags();
