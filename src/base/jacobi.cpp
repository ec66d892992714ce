// The cyclic Jacobi eigen-solver for symmetric 3 x 3 matrices.
#include "base/jacobi.h"

// Diagonalizes the matrix by sweeping rotations over the pairs above the diagonal until their
// absolute sum is exactly zero. The diagonal evolves in values, so a's own diagonal and lower
// triangle stay untouched, while vectors starts as the identity and gathers every rotation. A NaN
// never passes the zero test and ends in false.
bool jacobi_eigen3(double a[3][3], double values[3], double vectors[3][3])
{
    constexpr int n = 3;
    double b[3], z[3];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            vectors[i][j] = i == j ? 1.0 : 0.0;
        b[i] = values[i] = a[i][i];
        z[i] = 0.0;
    }
    for (int sweep = 1; sweep <= 50; ++sweep) {
        double sm = 0.0;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q)
                sm += std::fabs(a[p][q]);
        if (sm == 0.0)
            return true;
        // Early sweeps skip small elements: a sum of 0.9 gives 0.02. Later only exact zeros are
        // skipped, which keeps the divisions below defined.
        const double tresh = sweep < 4 ? 0.2 * sm / (n * n) : 0.0;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double g = 100.0 * std::fabs(a[p][q]);
                // Negligible against both diagonal elements: dropped.
                if (sweep > 4 && std::fabs(values[p]) + g == std::fabs(values[p]) &&
                    std::fabs(values[q]) + g == std::fabs(values[q])) {
                    a[p][q] = 0.0;
                    continue;
                }
                if (std::fabs(a[p][q]) <= tresh)
                    continue;
                const double h = values[q] - values[p];
                double t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    // Diagonals 2 and 2 with element 1 give theta 0 and t 1, hence values 1 and 3.
                    const double theta = 0.5 * h / a[p][q];
                    t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                    if (theta < 0.0)
                        t = -t;
                }
                const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c, tau = s / (1.0 + c);
                const double hh = t * a[p][q];
                z[p] -= hh;
                z[q] += hh;
                values[p] -= hh;
                values[q] += hh;
                a[p][q] = 0.0;
                // Equals c*x - s*y and s*x + c*y, because 1 - s*tau is c.
                auto rot = [&](double& x, double& y) {
                    const double gx = x, hy = y;
                    x = gx - s * (hy + gx * tau);
                    y = hy + s * (gx - hy * tau);
                };
                // Three index ranges keep every access above the diagonal.
                for (int j = 0; j < p; ++j)
                    rot(a[j][p], a[j][q]);
                for (int j = p + 1; j < q; ++j)
                    rot(a[p][j], a[j][q]);
                for (int j = q + 1; j < n; ++j)
                    rot(a[p][j], a[q][j]);
                for (int j = 0; j < n; ++j)
                    rot(vectors[j][p], vectors[j][q]);
            }
        }
        // Rebuilding values from the sweep's summed changes limits the rounding error of the
        // running updates.
        for (int p = 0; p < n; ++p) {
            b[p] += z[p];
            values[p] = b[p];
            z[p] = 0.0;
        }
    }
    return false;
}
