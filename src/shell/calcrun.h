// The whole cycle of a calculation command: set-up, the job, the report and
// the tear-down.
#pragma once

// Runs the job (JOB_SINGLE_POINT or JOB_MINIMIZE, by the method of the
// Minimizer options) on the current structure. A structure the set-up cannot
// calculate is given back exactly as it was, with the message the set-up
// showed; after a calculation the atoms are coloured by their charges.
// Returns 1 when the job ran.
int run_calculation(int mode);
