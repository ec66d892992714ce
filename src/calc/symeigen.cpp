// Householder tridiagonalisation and the implicit QL algorithm for a dense
// real symmetric matrix.
#include "calc/symeigen.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Diagonalises a symmetric matrix in place, in two calls that share the caller's a, d and e. The
// first works from the last row upward, reflecting each row onto its sub-diagonal element, then
// multiplies the stored reflections into a. The second must receive those arrays unchanged: it
// rotates the off-diagonal elements away and applies each rotation to a, so the reduction's matrix
// becomes the eigenvectors. Only the lower triangle of the input is read.
void tridiagonalize(double* a, int n, double* d, double* e)
{
    auto A = [a, n](int i, int j) -> double& { return a[i * n + j]; };
    for (int i = n - 1; i > 0; --i) {
        const int l = i - 1;
        double h = 0.0;
        if (l > 0) {
            double scale = 0.0;
            for (int k = 0; k <= l; ++k)
                scale += std::fabs(A(i, k));
            if (scale == 0.0) {
                e[i] = A(i, l);
            } else {
                // Scaling keeps the squares from overflowing or underflowing; e[i] gets the factor
                // back.
                for (int k = 0; k <= l; ++k) {
                    A(i, k) /= scale;
                    h += A(i, k) * A(i, k);
                }
                double f = A(i, l);
                // The sign opposite to f makes f - g a sum of magnitudes, so nothing cancels. Row
                // (3, 4): scale 7, h 25/49, g -5/7, e[i] -5, and h becomes 45/49.
                double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                A(i, l) = f - g;
                f = 0.0;
                for (int j = 0; j <= l; ++j) {
                    // Column i keeps the vector divided by h for the accumulation below.
                    A(j, i) = A(i, j) / h;
                    g = 0.0;
                    for (int k = 0; k <= j; ++k)
                        g += A(j, k) * A(i, k);
                    for (int k = j + 1; k <= l; ++k)
                        g += A(k, j) * A(i, k);
                    // Entries of e below i are not final yet, so they serve as scratch.
                    e[j] = g / h;
                    f += e[j] * A(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = A(i, j);
                    e[j] = g = e[j] - hh * f;
                    for (int k = 0; k <= j; ++k)
                        A(j, k) -= f * e[k] + g * A(i, k);
                }
            }
        } else {
            e[i] = A(i, l);
        }
        d[i] = h;
    }
    d[0] = 0.0;
    e[0] = 0.0;
    // Accumulate the transformations.
    for (int i = 0; i < n; ++i) {
        // Here d[i] still holds h from the reduction; zero means row i had no reflection.
        if (d[i] != 0.0) {
            for (int j = 0; j < i; ++j) {
                double g = 0.0;
                for (int k = 0; k < i; ++k)
                    g += A(i, k) * A(k, j);
                for (int k = 0; k < i; ++k)
                    A(k, j) -= g * A(k, i);
            }
        }
        d[i] = A(i, i);
        A(i, i) = 1.0;
        for (int j = 0; j < i; ++j)
            A(j, i) = A(i, j) = 0.0;
    }
}

namespace {

void transpose(double* a, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            std::swap(a[static_cast<long>(i) * n + j], a[static_cast<long>(j) * n + i]);
}

} // namespace

bool tqli(double* d, double* e, int n, double* a)
{
    if (n <= 0)
        return true;
    // The rotations combine two vectors at a time: held as rows while they
    // work, each rotation runs over two contiguous rows.
    transpose(a, n);
    for (int i = 1; i < n; ++i)
        e[i - 1] = e[i];
    e[n - 1] = 0.0;
    for (int l = 0; l < n; ++l) {
        int iter = 0, m;
        do {
            // An element too small to change the sum of its diagonal neighbours splits the matrix;
            // m == l means d[l] has converged.
            for (m = l; m < n - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) + dd == dd)
                    break;
            }
            if (m != l) {
                if (iter++ == 30) {
                    transpose(a, n);
                    return false;
                }
                // The shift is the eigenvalue of the leading 2 x 2 block nearer d[l]. With
                // diagonal 1, 3 and e[l] = 1, g is 1, r 1.414, and the shift 1 - 0.414 = 0.586.
                double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
                double r = std::hypot(g, 1.0);
                g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? r : -r));
                double s = 1.0, c = 1.0, p = 0.0;
                int i;
                for (i = m - 1; i >= l; --i) {
                    double f = s * e[i];
                    const double b = c * e[i];
                    e[i + 1] = r = std::hypot(f, g);
                    // A zero r splits the matrix early: the pending p is taken off, and the check
                    // after the loop restarts the search for the same l.
                    if (r == 0.0) {
                        d[i + 1] -= p;
                        e[m] = 0.0;
                        break;
                    }
                    s = f / r;
                    c = g / r;
                    g = d[i + 1] - p;
                    r = (d[i] - g) * s + 2.0 * c * b;
                    p = s * r;
                    d[i + 1] = g + p;
                    g = c * r - b;
                    double* vi = a + static_cast<long>(i) * n;
                    double* vj = vi + n;
                    for (int k = 0; k < n; ++k) {
                        f = vj[k];
                        vj[k] = s * vi[k] + c * f;
                        vi[k] = c * vi[k] - s * f;
                    }
                }
                if (r == 0.0 && i >= l)
                    continue;
                d[l] -= p;
                e[l] = g;
                e[m] = 0.0;
            }
        } while (m != l);
    }
    // Descending; among equal values the later one is taken first.
    for (int i = 0; i < n - 1; ++i) {
        int k = i;
        for (int j = i + 1; j < n; ++j)
            if (d[j] >= d[k])
                k = j;
        if (k != i) {
            // Value and vector move together, keeping each pair matched.
            std::swap(d[i], d[k]);
            std::swap_ranges(a + static_cast<long>(i) * n, a + static_cast<long>(i + 1) * n,
                             a + static_cast<long>(k) * n);
        }
    }
    transpose(a, n);
    return true;
}
