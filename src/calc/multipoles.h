// The charge dipole and second moments of a geometry handed in by the
// caller (the vibrational analysis gives its symmetry frame), with the
// masses and charges of the atom table.
#pragma once

#include <array>

constexpr double DEBYE_PER_EA = 4.8033324;   // e*Angstrom -> debye

// Second moments of the charges about the centre of mass, e*A^2, rows
// xx xy xz, yx yy yz, zx zy zz; written by compute_multipoles.
extern std::array<double, 9> quadmom;

// Centre of mass of atoms 1..natom at the positions of rows 1..natom of
// coords (the atom table when coords is null). Without any mass the plain
// centroid stands in, so a massless table never divides by zero.
void centre_of_mass(double** coords, double c[3]);

// The dipole components (molprops.dipx/dipy/dipz, not molprops.dipole) and
// quadmom for the geometry in rows 1..natom of coords, with the masses and
// charges of the atom table.
void compute_multipoles(double** coords);

// Zeroes quadmom.
void reset_multipoles();
