// A dynamics run of the current structure with the current force field and
// the settings in dynset: fresh, or continued from the restart files when
// the continuation switch is on.
#pragma once

// Sets the calculation up, integrates steps up to dynset.runlength (the
// continuation from the saved step + 1), writes the restart files for the
// last step done, and ends the calculation. Escape stops after the step in
// progress with the structure of that step kept. Returns the last step
// done, or -1 when nothing ran (the restart files or the set-up failed,
// with a message).
int run_dynamics();
