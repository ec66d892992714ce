// Eigenvalues and eigenvectors of a small real symmetric matrix, as the
// inertia tensor, the point-group search and the vibrational analysis use it.
#pragma once

// a: the upper triangle packed by columns (a11, a12, a22, a13, a23, a33),
// used as work space. roots: the eigenvalues in ascending order. vectors:
// one unit eigenvector per root in the order of the roots, n consecutive
// doubles each, mutually orthogonal, for the m smallest roots (1 <= m <= n).
// n is 2 or 3.
void diagonalize_packed(double* a, int n, int m, double* roots, double* vectors);
