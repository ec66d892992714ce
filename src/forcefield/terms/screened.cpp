// Table of the screened Coulomb kernel.
#include "forcefield/terms/screened.h"

#include <cmath>

#include "forcefield/assign/erfn.h"

void screened_kernel(double alpha, double r, double& f, double d[3])
{
    constexpr double kSqrtPi = 1.77245385090551602729;
    double gauss;
    const double ec = erfc_gauss(alpha * r, &gauss);
    const double c = 4.0 * alpha * alpha * alpha / kSqrtPi * gauss;   // 4 alpha^3 / sqrt(pi) exp(-alpha^2 r^2)
    f = ec / r;
    d[0] = -(ec / (r * r) + 2.0 * alpha / kSqrtPi * gauss / r);
    d[1] = c - 2.0 * d[0] / r;
    d[2] = -2.0 * alpha * alpha * r * c - 2.0 * d[1] / r + 2.0 * d[0] / (r * r);
}

namespace {

// Coefficients a[0..5] of the quintic in t on [0, 1] with value y, first
// derivative d and second derivative s (both per unit of t) given at t = 0
// and t = 1.
void hermite_quintic(double y0, double d0, double s0, double y1, double d1, double s1, double* a)
{
    const double A = y1 - (y0 + d0 + 0.5 * s0), B = d1 - (d0 + s0), C = s1 - s0;
    a[0] = y0;
    a[1] = d0;
    a[2] = 0.5 * s0;
    a[3] = 10.0 * A - 4.0 * B + 0.5 * C;
    a[4] = -15.0 * A + 7.0 * B - C;
    a[5] = 6.0 * A - 3.0 * B + 0.5 * C;
}

} // namespace

void ScreenedTable::prepare(double alpha, double rmax)
{
    if (alpha == alpha_ && rmax == rmax_)
        return;
    alpha_ = alpha;
    rmax_ = rmax;
    const double h = 1.0 / kPerAngstrom;
    const double span = rmax - kRmin;
    const int n = span > 0.0 && std::isfinite(span) && alpha > 0.0 ? static_cast<int>(std::ceil(span * kPerAngstrom)) : 0;
    top_ = n;
    coef_.assign(12 * static_cast<std::size_t>(n), 0.0);
    double f0, d0[3];
    screened_kernel(alpha, kRmin, f0, d0);
    for (int k = 0; k < n; ++k) {
        double f1, d1[3];
        screened_kernel(alpha, kRmin + (k + 1) * h, f1, d1);
        double* c = coef_.data() + 12 * static_cast<std::size_t>(k);
        hermite_quintic(f0, h * d0[0], h * h * d0[1], f1, h * d1[0], h * h * d1[1], c);
        hermite_quintic(d0[0], h * d0[1], h * h * d0[2], d1[0], h * d1[1], h * h * d1[2], c + 6);
        f0 = f1;
        for (int m = 0; m < 3; ++m)
            d0[m] = d1[m];
    }
}
