// The 3 x 3 symmetric eigenproblem by cyclic Jacobi rotations: exact to
// rounding for the tensors it is given, and its eigenvectors come out
// orthogonal even for equal roots (the symmetric tops).
#include "calc/diagonalize.h"

#include <cassert>
#include <cmath>
#include <utility>

void diagonalize_packed(double* a, int n, int m, double* roots, double* vectors)
{
    assert(n == 3 && m == 3);
    double s[3][3] = {{a[0], a[1], a[3]}, {a[1], a[2], a[4]}, {a[3], a[4], a[5]}};
    double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};   // columns are the vectors
    for (int sweep = 0; sweep < 60; ++sweep) {
        const double off = std::fabs(s[0][1]) + std::fabs(s[0][2]) + std::fabs(s[1][2]);
        const double diag = std::fabs(s[0][0]) + std::fabs(s[1][1]) + std::fabs(s[2][2]);
        if (off == 0.0 || off <= 1e-300 || off < 1e-17 * diag)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (s[p][q] == 0.0)
                    continue;
                // Rotation in the (p, q) plane that zeroes s[p][q].
                const double theta = (s[q][q] - s[p][p]) / (2.0 * s[p][q]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double skp = s[k][p], skq = s[k][q];
                    s[k][p] = c * skp - sn * skq;
                    s[k][q] = sn * skp + c * skq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double spk = s[p][k], sqk = s[q][k];
                    s[p][k] = c * spk - sn * sqk;
                    s[q][k] = sn * spk + c * sqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - sn * vkq;
                    v[k][q] = sn * vkp + c * vkq;
                }
            }
    }
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (s[order[j]][order[j]] > s[order[j + 1]][order[j + 1]])
                std::swap(order[j], order[j + 1]);
    for (int r = 0; r < 3; ++r) {
        roots[r] = s[order[r]][order[r]];
        double len = 0.0;
        for (int k = 0; k < 3; ++k)
            len += v[k][order[r]] * v[k][order[r]];
        len = std::sqrt(len);
        for (int k = 0; k < 3; ++k)
            vectors[3 * r + k] = v[k][order[r]] / len;
    }
}
