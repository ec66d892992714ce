// The dense symmetric eigenproblem of the vibrational analysis: Householder
// reduction to tridiagonal form, then implicit QL iterations with shifts.
#pragma once

// a: the symmetric n x n matrix, row-major (a[i * n + j]). On return a holds
// the orthogonal matrix of the reduction, d the diagonal and e the
// sub-diagonal of the tridiagonal matrix (e[0] = 0, e[i] couples rows i-1
// and i).
void tridiagonalize(double* a, int n, double* d, double* e);

// The eigenvalues of the tridiagonal matrix (d, e) left by tridiagonalize
// into d, and the eigenvectors of the original matrix into the columns of
// a (a[k * n + j] is component k of vector j). When every eigenvalue has
// converged the pairs are sorted by descending eigenvalue (among equal
// values the later one first) and the result is true. When one eigenvalue
// takes more than 30 iterations the result is false and the pairs stay as
// they were reached, unsorted. e is used as work space.
bool tqli(double* d, double* e, int n, double* a);
