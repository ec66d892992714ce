// The dipole moment of the current structure (from partial charges or from
// bond dipoles), its principal moments of inertia, the principal frame turned
// by the dipole for the structure comparison, and the charge multipoles of a
// geometry handed in by the caller.
#pragma once

#include <array>

#include "calc/multipoles.h"

constexpr double INERTIA_FACTOR = 0.16603573088928736;       // amu*A^2 -> 10^-39 g*cm^2
constexpr double INERTIA_OFFDIAG_TOL = 1e-15;                // amu*A^2

// molprops.dipole and dipx/dipy/dipz from the charges (use_charge,
// use_mmffqq or gasteiger) or, replacing them, from the bond dipoles
// (use_dipole without gasteiger); all 0 when neither applies.
void compute_dipole_moment();
// molprops.ix <= iy <= iz in 10^-39 g*cm^2; the atom table is not changed.
void compute_moments_of_inertia();

// Rows 1..n of coords (x, y, z in columns 0..2) weighted by the mass of atom
// index[i][col]. Returns the principal moments ascending (10^-39 g*cm^2) and
// leaves the rows centred and turned into the principal frame: x along the
// smallest moment's axis, z along the largest, right-handed.
void inertia_tensor(int n, int col, int** index, double** coords, double* I1, double* I2, double* I3);
// The principal frame further turned so the dipole's dominant axis is +x
// (see the comparison); returns the dipole components in that frame, debye.
void principal_frame(int n, int col, int** index, double** coords, double* Dx, double* Dy, double* Dz);
