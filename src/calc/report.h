// The report of a calculation in the log voran.out: the force field, the
// structure and the energy summary before and after a minimization.
#pragma once

// The job of the current run_calculation.
enum { JOB_MINIMIZE = 0, JOB_SINGLE_POINT = 1, JOB_VIBRATIONS = 3 };
extern int jobmode;

// The force-field line, the structure (title, then one line per atom with
// its name, active type and coordinates) and the initial energy with its
// components. Nothing while quietflag is set.
void write_initial_report();

// The final energy with its components, the logP and the dipole moment.
// Nothing while quietflag is set.
void write_final_report(double logp);

// The report of a set-up calculation up to where a single point stops: the
// Output window repainted and the initial block written. Returns 1 when
// jobmode is JOB_SINGLE_POINT (the job is done), 0 when a minimization is to
// follow.
int report_first_energy();
