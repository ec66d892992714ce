// The bond dipoles of the last set-up: per ffbonds entry (from 0) its moment
// in debye (0 = none) and its two ends; the dipole points from the first end
// to the second. Filled by the bond-dipole assignment, read by the dipole
// electrostatics and the dipole moment.
#pragma once

#include <array>

#include "forcefield/setup/lists.h"

extern std::array<double, MAXFFBOND> bond_dipole;
extern std::array<std::array<int, 2>, MAXFFBOND> bond_dipole_ends;   // (-1, -1) without a dipole
