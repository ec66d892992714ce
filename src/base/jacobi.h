// The cyclic Jacobi method for small symmetric matrices: the eigen-solver
// of 3 x 3 matrices (principal axes, superposition) and the single rotation
// that larger solvers sweep with.
#pragma once

#include <cmath>

// Eigenvalues and eigenvectors of a symmetric 3 x 3 matrix by cyclic Jacobi
// rotations. a is destroyed above the diagonal; values[k] pairs with the
// column vectors[.][k]; the values come unsorted. False when 50 sweeps do not
// clear the off-diagonal elements.
bool jacobi_eigen3(double a[3][3], double values[3], double vectors[3][3]);

// One rotation of the cyclic Jacobi method: the turn in the (p, q) plane that
// zeroes s[p][q], applied to s from both sides and to the columns of the
// eigenvector matrix v.
template <int N>
inline void jacobi_rotate(double (&s)[N][N], double (&v)[N][N], int p, int q)
{
    if (s[p][q] == 0.0)
        return;
    const double theta = (s[q][q] - s[p][p]) / (2.0 * s[p][q]);
    const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
    const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
    for (int k = 0; k < N; ++k) {
        const double skp = s[k][p], skq = s[k][q];
        s[k][p] = c * skp - sn * skq;
        s[k][q] = sn * skp + c * skq;
    }
    for (int k = 0; k < N; ++k) {
        const double spk = s[p][k], sqk = s[q][k];
        s[p][k] = c * spk - sn * sqk;
        s[q][k] = sn * spk + c * sqk;
    }
    for (int k = 0; k < N; ++k) {
        const double vkp = v[k][p], vkq = v[k][q];
        v[k][p] = c * vkp - sn * vkq;
        v[k][q] = sn * vkp + c * vkq;
    }
}
