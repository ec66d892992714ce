// Storage of the bond dipoles of the last set-up.
#include "forcefield/assign/bonddipoles.h"

std::array<double, MAXFFBOND> bond_dipole{};
std::array<std::array<int, 2>, MAXFFBOND> bond_dipole_ends{};
