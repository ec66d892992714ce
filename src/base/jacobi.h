// One rotation of the cyclic Jacobi method for small symmetric matrices:
// the turn in the (p, q) plane that zeroes s[p][q], applied to s from both
// sides and to the columns of the eigenvector matrix v.
#pragma once

#include <cmath>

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
