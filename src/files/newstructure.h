// The empty structure of New and of a replacing read: the resets of every
// part of the state that belongs to a structure, in one sequence.
#pragma once

// The empty structure of New and of a replacing read: no atoms, restraints,
// marks or properties, the view reset, the run flags cleared.
void new_structure();
// What was computed on the structure no longer belongs to it: the energies,
// the properties (dipole, heat of formation, moments), the calculation the
// Output window names and what it noted of the last run (why a minimization
// stopped short, frequencies), through derived_changed (calc/derived.h).
// Every edit that changes the atoms, their bonds or their places calls it.
void forget_results();
// No hydrogens added, listing level "min", no transition-state flag, the
// pi-calculation switches at their start values.
void reset_run_flags();
