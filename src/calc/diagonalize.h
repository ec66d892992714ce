// Eigenvalues and eigenvectors of a small real symmetric matrix, as the
// inertia tensor, the point-group search and the vibrational analysis use it.
#pragma once

// a: the upper triangle packed by columns (a11, a12, a22, a13, a23, a33),
// used as work space. roots: the eigenvalues in ascending order. vectors:
// one unit eigenvector per root in the order of the roots, n consecutive
// doubles each, mutually orthogonal, for the m smallest roots (1 <= m <= n).
// n is 2 or 3.
void diagonalize_packed(double* a, int n, int m, double* roots, double* vectors);

// Centres rows 1..n of coords (columns 0..2) on their mass-weighted centre
// (the plain centroid when the masses sum to 0), diagonalises their inertia
// tensor (left as it is when its off-diagonal elements sum below 1e-15
// amu*A^2), orders the axes by ascending moment with the third the cross
// product of the first two (a turn, never a mirror) and turns the rows into
// that frame. ev: the ordered moments, amu*A^2. mass(i) gives row i's mass.
void turn_to_principal_axes(int n, double** coords, double (*mass)(int row, const void* ctx), const void* ctx,
                            double ev[3]);
