// Error functions by W. J. Cody's rational Chebyshev approximations
// (Math. Comp. 23, 631 (1969)), and the inverse error function.
#include "forcefield/assign/erfn.h"

#include <cmath>
#include <limits>

#include "base/log.h"

namespace {

// Evaluates erf and erfc from rational coefficients chosen by |x|: A and B up to 0.46875, C and D
// up to 4, P and Q above. calc_erf does the work for erf_fn and erfc_fn, erfc_gauss repeats its
// middle range to return the gaussian too, and erfinv corrects a separate rational estimate with
// erf_fn. The last entry of A, C and P is the leading coefficient, so the table order must match
// the loops.
constexpr double A[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                         3.20937758913846947e03, 1.85777706184603153e-1};
constexpr double B[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                         2.84423683343917062e03};
constexpr double C[9] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                         2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                         2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double D[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                         1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                         3.43936767414372164e03, 1.23033935480374942e03};
constexpr double P[6] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                         1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double Q[5] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                         6.05183413124413191e-2, 2.33520497626869185e-3};

constexpr double SQRPI = 0.5641895835477563;   // 1/sqrt(pi)

// exp(-s^2) for s = k/16, k = 0..KMAX: the large part of split_gauss, the
// same values std::exp gives for them one by one.
constexpr int KMAX = 432;   // 16 * 26.543 rounded up

const double* gauss_table()
{
    // The lambda runs once, on the first call; later calls only return the pointer to the static
    // array.
    static const auto table = [] {
        static double t[KMAX + 1];
        for (int k = 0; k <= KMAX; ++k) {
            const double s = k / 16.0;
            t[k] = std::exp(-s * s);
        }
        return t;
    }();
    return table;
}

// exp(-y^2) with y^2 split so that the large part is exact (0 <= y < 26.543).
double split_gauss(double y)
{
    // For y = 1.3, 16y = 20.8 rounds to k = 21, so s = 1.3125 and del = -0.0125 * 2.6125 =
    // -0.03265625; s^2 + del gives back 1.69. Just below y = 26.543 the index is 425, inside the
    // table.
    const double k = std::nearbyint(16.0 * y);
    const double s = k / 16.0;
    const double del = (y - s) * (y + s);
    return gauss_table()[static_cast<int>(k)] * std::exp(-del);
}

// exp(-y^2) * r.
double split_exp(double y, double r)
{
    return split_gauss(y) * r;
}

} // namespace

void calc_erf(double x, double* result, int mode)
{
    const double y = std::fabs(x);
    double r;
    if (y <= 0.46875) {
        // For tiny y the square is dropped, which leaves x * A[3] / B[3], about 1.128379 x, the
        // slope of erf at 0.
        const double ysq = y > 1.11e-16 ? y * y : 0.0;
        double xnum = A[4] * ysq, xden = ysq;
        for (int i = 0; i < 3; ++i) {
            xnum = (xnum + A[i]) * ysq;
            xden = (xden + B[i]) * ysq;
        }
        // The factor x carries the sign, so this range needs no separate case for negative x.
        r = x * (xnum + A[3]) / (xden + B[3]);
        *result = mode == 0 ? r : 1.0 - r;
        return;
    }
    if (y <= 4.0) {
        double xnum = C[8] * y, xden = y;
        for (int i = 0; i < 7; ++i) {
            xnum = (xnum + C[i]) * y;
            xden = (xden + D[i]) * y;
        }
        r = split_exp(y, (xnum + C[7]) / (xden + D[7]));
    } else {
        // From 26.543 on, erfc(y) is taken as 0, which also keeps split_gauss within its table.
        r = 0.0;
        if (y < 26.543) {
            // The fit runs in 1/y^2 as a correction to the leading behaviour exp(-y^2) / (y
            // sqrt(pi)).
            const double ysq = 1.0 / (y * y);
            double xnum = P[5] * ysq, xden = ysq;
            for (int i = 0; i < 4; ++i) {
                xnum = (xnum + P[i]) * ysq;
                xden = (xden + Q[i]) * ysq;
            }
            r = ysq * (xnum + P[4]) / (xden + Q[4]);
            r = split_exp(y, (SQRPI - r) / y);
        }
    }
    // Here r is erfc(|x|). For x = -1, r is about 0.1573, so erf becomes -0.8427 and erfc 2 -
    // 0.1573 = 1.8427.
    if (mode == 0) {
        r = (0.5 - r) + 0.5;
        *result = x < 0.0 ? -r : r;
    } else {
        *result = x < 0.0 ? 2.0 - r : r;
    }
}

double erfc_gauss(double x, double* gauss)
{
    const double y = std::fabs(x);
    // Outside the middle range the two results are computed separately. The negated test also
    // sends NaN this way.
    if (y <= 0.46875 || !(y <= 4.0)) {
        *gauss = std::exp(-x * x);
        return erfc_fn(x);
    }
    // Same recurrence and order of multiplication as the middle range of calc_erf; change both
    // together, or the results stop being equal.
    double xnum = C[8] * y, xden = y;
    for (int i = 0; i < 7; ++i) {
        xnum = (xnum + C[i]) * y;
        xden = (xden + D[i]) * y;
    }
    *gauss = split_gauss(y);
    const double r = *gauss * ((xnum + C[7]) / (xden + D[7]));
    return x < 0.0 ? 2.0 - r : r;
}

double erf_fn(double x)
{
    double r;
    calc_erf(x, &r, 0);
    return r;
}

double erfc_fn(double x)
{
    double r;
    calc_erf(x, &r, 1);
    return r;
}

double erfinv(double x)
{
    constexpr double a[4] = {0.886226899, -1.645349621, 0.914624893, -0.140543331};
    constexpr double b[4] = {-2.118377725, 1.442710462, -0.329097515, 0.012229801};
    constexpr double c[4] = {-1.970840454, -1.624906493, 3.429567803, 1.641345311};
    constexpr double d[2] = {3.5438892, 1.6370678};
    // Outside the open interval there is no finite answer. Ending the
    // program here would lose the structure and report success; the caller
    // gets the limit (or NaN) and the log says what happened.
    if (!(x > -1.0 && x < 1.0)) {
        log_line("Error in erfinv\n");
        // NaN has to be tested first: x > 0.0 is false for it, and the next line would return
        // minus infinity.
        if (std::isnan(x))
            return std::numeric_limits<double>::quiet_NaN();
        return x > 0.0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
    double z;
    if (std::fabs(x) <= 0.7) {
        const double y = x * x;
        z = x * (((a[3] * y + a[2]) * y + a[1]) * y + a[0]) / ((((b[3] * y + b[2]) * y + b[1]) * y + b[0]) * y + 1.0);
    } else if (x > 0.0) {
        // For x = 0.9, y = sqrt(-ln 0.05), about 1.7308, and the quotient gives about 1.1631 as
        // the starting value.
        const double y = std::sqrt(-std::log((1.0 - x) * 0.5));
        z = (((c[3] * y + c[2]) * y + c[1]) * y + c[0]) / ((d[1] * y + d[0]) * y + 1.0);
    } else {
        // Mirror image of the branch above: 1 + x replaces 1 - x and the result is negated, so
        // erfinv(-x) = -erfinv(x).
        const double y = std::sqrt(-std::log((1.0 + x) * 0.5));
        z = -(((c[3] * y + c[2]) * y + c[1]) * y + c[0]) / ((d[1] * y + d[0]) * y + 1.0);
    }
    // Two Newton steps on erf(z) - x; the divisor is the derivative of erf, 2/sqrt(pi) *
    // exp(-z^2).
    for (int step = 0; step < 2; ++step)
        z -= (erf_fn(z) - x) / (1.1283791670955126 * std::exp(-z * z));
    return z;
}
