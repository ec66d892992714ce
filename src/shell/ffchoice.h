// The Force Field menu: which force field the next calculation uses, with
// the electrostatics each one brings and QFX's hydrogens and lone pairs.
#pragma once

// FF_* code of a Force Field menu command id; 0 for any other id.
int force_field_of_command(int id);

// Chooses the force field of the next calculation: ffsel, the
// electrostatics kind (charges for QFX, bond dipoles for MM3), and for QFX
// the structure's hydrogens and lone pairs refilled and the atoms retyped.
void choose_force_field(int ff);
