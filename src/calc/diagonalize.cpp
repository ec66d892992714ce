// The 2 x 2 and 3 x 3 symmetric eigenproblem by cyclic Jacobi rotations: exact to
// rounding for the tensors it is given, and its eigenvectors come out
// orthogonal even for equal roots (the symmetric tops).
#include "calc/diagonalize.h"

#include "base/jacobi.h"

#include <cassert>
#include <cmath>
#include <utility>

// Diagonalises small symmetric matrices and uses the result to turn a set of points into its
// inertia frame. The eigen solver unpacks the triangle into a full 3 x 3 array, sweeps Jacobi
// rotations over it while the same turns build up in v, then sorts indices rather than columns and
// writes out the first m vectors. The axis routine centres the rows, builds the inertia tensor,
// calls the solver only when the tensor is not already diagonal, and finally rewrites every row.
void diagonalize_packed(double* a, int n, int m, double* roots, double* vectors)
{
    assert((n == 2 || n == 3) && m >= 1 && m <= n);
    // A 2 x 2 matrix sits in the upper left of a 3 x 3 one with a zero row
    // and column, which no rotation touches.
    double s[3][3] = {{a[0], a[1], 0}, {a[1], a[2], 0}, {0, 0, 0}};
    if (n == 3) {
        s[0][2] = s[2][0] = a[3];
        s[1][2] = s[2][1] = a[4];
        s[2][2] = a[5];
    }
    double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};   // columns are the vectors
    for (int sweep = 0; sweep < 60; ++sweep) {
        const double off = std::fabs(s[0][1]) + std::fabs(s[0][2]) + std::fabs(s[1][2]);
        const double diag = std::fabs(s[0][0]) + std::fabs(s[1][1]) + std::fabs(s[2][2]);
        // The test is relative to the diagonal, so it does not depend on the units of the matrix.
        // With a NaN in the matrix each comparison is false, and the cap of 60 sweeps ends the
        // loop.
        if (off == 0.0 || off <= 1e-300 || off < 1e-17 * diag)
            break;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q)
                jacobi_rotate(s, v, p, q);
    }
    // Only this index list is sorted; s and v stay in place, so roots and vectors must both be
    // read through order[r].
    int order[3] = {0, 1, 2};
    for (int i = 0; i < n - 1; ++i)
        for (int j = 0; j < n - 1 - i; ++j)
            if (s[order[j]][order[j]] > s[order[j + 1]][order[j + 1]])
                std::swap(order[j], order[j + 1]);
    for (int r = 0; r < n; ++r)
        roots[r] = s[order[r]][order[r]];
    for (int r = 0; r < m; ++r) {
        double len = 0.0;
        for (int k = 0; k < n; ++k)
            len += v[k][order[r]] * v[k][order[r]];
        len = std::sqrt(len);
        for (int k = 0; k < n; ++k)
            vectors[n * r + k] = v[k][order[r]] / len;
    }
}

void turn_to_principal_axes(int n, double** coords, double (*mass)(int row, const void* ctx), const void* ctx,
                            double ev[3])
{
    double m = 0.0, s[3] = {0, 0, 0}, g[3] = {0, 0, 0};
    for (int i = 1; i <= n; ++i) {
        const double w = mass(i, ctx);
        m += w;
        for (int k = 0; k < 3; ++k) {
            s[k] += w * coords[i][k];
            g[k] += coords[i][k];
        }
    }
    double c[3];
    // With a zero mass sum the plain centroid serves, and with no rows the centre is 0, so neither
    // division meets a zero.
    for (int k = 0; k < 3; ++k)
        c[k] = m > 0.0 ? s[k] / m : (n > 0 ? g[k] / n : 0.0);
    double ixx = 0, iyy = 0, izz = 0, ixy = 0, ixz = 0, iyz = 0;
    for (int i = 1; i <= n; ++i) {
        for (int k = 0; k < 3; ++k)
            coords[i][k] -= c[k];
        const double w = mass(i, ctx);
        const double x = coords[i][0], y = coords[i][1], z = coords[i][2];
        ixx += w * (y * y + z * z);
        iyy += w * (x * x + z * z);
        izz += w * (x * x + y * y);
        ixy -= w * x * y;
        ixz -= w * x * z;
        iyz -= w * y * z;
    }
    double axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ev[0] = ixx;
    ev[1] = iyy;
    ev[2] = izz;
    if (std::fabs(ixy) + std::fabs(ixz) + std::fabs(iyz) > 1e-15) {
        // The packing runs by columns of the upper triangle, hence ixy before iyy and both ixz and
        // iyz before izz.
        double packed[6] = {ixx, ixy, iyy, ixz, iyz, izz}, vec[9];
        diagonalize_packed(packed, 3, 3, ev, vec);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                axis[r][k] = vec[3 * r + k];
    }
    // Ascending; equal values keep their order.
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < 2; ++r)
            if (ev[r] > ev[r + 1]) {
                // Needed when the solver was skipped, as the diagonal is then still unsorted. The
                // axis must move with its moment.
                std::swap(ev[r], ev[r + 1]);
                for (int k = 0; k < 3; ++k)
                    std::swap(axis[r][k], axis[r + 1][k]);
            }
    // Swapping two axes flips the handedness. Moments (2, 1, 3) give the axes y, x, z; y cross x
    // is -z, so the third axis becomes -z and the turn stays proper.
    axis[2][0] = axis[0][1] * axis[1][2] - axis[0][2] * axis[1][1];
    axis[2][1] = axis[0][2] * axis[1][0] - axis[0][0] * axis[1][2];
    axis[2][2] = axis[0][0] * axis[1][1] - axis[0][1] * axis[1][0];
    for (int i = 1; i <= n; ++i) {
        const double r[3] = {coords[i][0], coords[i][1], coords[i][2]};
        for (int a = 0; a < 3; ++a)
            coords[i][a] = axis[a][0] * r[0] + axis[a][1] * r[1] + axis[a][2] * r[2];
    }
}
