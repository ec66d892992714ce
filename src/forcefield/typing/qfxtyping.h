// The quick structure typer: QFX, MMFF94 and OPLS-UA types from the
// connection table alone (element, bond orders, formal charges, small rings,
// aromatic marks).
#pragma once

#include "base/status.h"

// Types atoms 1..natom; an atom whose QFX type is 0 is left alone. The status
// carries the small-ring tables' messages for the user.
Status type_qfx_atoms();

// OPLS-UA type of an atom as the structure typer decides it from the table
// as it stands (0 = no united-atom type). The rule-based typer uses it too,
// so both give the united-atom column the same numbering.
int oplsua_type(int atom);
