// Setting up a force-field calculation of the current structure for the
// force field chosen in the menu, and ending it. Between a successful
// set-up and end_calculation the interaction lists, parameters and work
// arrays exist and the drivers (calc/drivers.h) may run.
#pragma once

#include <string>

#include "base/status.h"

// Non-zero while a search minimizes many structures in a row: the
// calculation then writes no report lines and shows no warning boxes.
extern int quietflag;
// 1 when the parameter assignment of the last set-up found a missing
// parameter that stops the calculation.
extern int parmiss;

// Sets up the calculation and computes the first energy. The status is a
// success when the structure is ready for energies and gradients (it may
// carry the warning "Some parameters are missing. See voran.err for
// information"); a failure when it cannot be calculated: no atoms, no
// parameter file, atoms left untyped, an interaction list over its capacity,
// or bond parameters missing ("Parameters missing. See voran.err for
// information", voran.err kept, energies.total 9999.0). The caller shows the
// status's messages (show_status) and calls end_calculation in both cases.
// With first_energy 0 a successful set-up stops before the first energy
// (energies are then the previous calculation's): for a caller whose next
// step is a gradient pass, which computes every total again. A set-up at
// full print level still computes it, for its listing.
Status setup_calculation(int first_energy = 1);

// The set-up's first step alone: the chosen force field's parameter file
// loaded and the structure typed for it, for work that needs the types and
// the tables (van der Waals radii) but no interaction lists or parameters.
// A failure, with the reasons, when atoms are left untyped.
Status type_for_calculation();

// Frees what the set-up made; safe after a failed set-up and when called twice.
void end_calculation();

// Loads the standard parameter file of ff the way the set-up does, so that
// a set-up for ff that follows finds it loaded and does not read it again.
// A failure when the file is refused or names another force field.
Status load_calc_parameters(int ff);

// 1 when some atom 1..natom has no type in the force field's type column
// (the MM2 test set reads the QFX column); 0 for a force field without one.
int structure_untyped(int ffcode);

// The rows the missing lines of voran.err's text ask for, one line each:
// what is missing and for which types, with how many bonds, angles or
// torsions lack it ("Pi bond constants missing for type 3 - 9 (2 bonds)"),
// in the order first met, at most eight lines and then how many more;
// empty when the text names none. Lines of estimated rows and of metal
// atoms (said apart) are left out, and with metal_said the rows of a metal
// type (300 and above), whose atoms the message names already.
std::string missing_rows_summary(const std::string& errtext, bool metal_said = false);

// The text of voran.err in the work folder as the last set-up left it;
// empty when there is none (a clean set-up removes it).
std::string err_file_text();

// Lines of missing parameters written to voran.err by the last set-up whose
// calculation still ran (steps after the bond step go on with what they
// have); 0 when voran.err was removed.
extern int missing_lines;
