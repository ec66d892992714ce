// The screened Coulomb kernel of the Ewald real-space pairs,
// f(r) = erfc(alpha r) / r, and its derivative, read from a table instead of
// the error function and two exponentials per pair.
//
// The table holds f and its first three derivatives on a uniform grid of r
// (spacing h = 1/128 Angstrom). Between two nodes f is the quintic Hermite
// interpolant of (f, f', f'') and f' that of (f', f'', f'''), each kept as
// the six coefficients of a polynomial in the interval's fraction. The
// interpolation error is at most h^6 / 46080 times the sixth derivative of
// the interpolated function: about 1e-16 of f' at 2 Angstrom and 1e-12 at
// 0.5 Angstrom, so the sums equal those of the error function up to
// round-off. Outside the table (below 0.5 Angstrom or from rmax on) eval()
// returns false and the caller takes the direct formula.
#pragma once

#include <cstddef>
#include <vector>

class ScreenedTable {
public:
    // Makes the table for the coefficient and the reach [kRmin, rmax) in
    // Angstrom; does nothing when it already has them.
    void prepare(double alpha, double rmax);
    // f = erfc(alpha r) / r and fp = df/dr at r; false when r is outside
    // the table (f and fp then untouched).
    bool eval(double r, double& f, double& fp) const
    {
        double t;
        const double* c = interval(r, t);
        if (c == nullptr)
            return false;
        f = quintic(c, t);
        fp = quintic(c + 6, t);
        return true;
    }
    // f alone.
    bool eval(double r, double& f) const
    {
        double t;
        const double* c = interval(r, t);
        if (c == nullptr)
            return false;
        f = quintic(c, t);
        return true;
    }

    static constexpr double kRmin = 0.5;
    static constexpr double kPerAngstrom = 128.0;

    // The table itself, for loops that take several pairs at once: with
    // s = (r - kRmin) * kPerAngstrom, k = floor(s) and t = s - k, f is the
    // quintic in t of coefficients()[12 k .. 12 k + 5] (lowest power first)
    // and f' that of [12 k + 6 .. 12 k + 11], for 0 <= s < intervals().
    const double* coefficients() const { return coef_.data(); }
    double intervals() const { return top_; }

private:
    // The coefficients of the interval holding r and the fraction t of it;
    // null outside the table.
    const double* interval(double r, double& t) const
    {
        const double s = (r - kRmin) * kPerAngstrom;
        if (!(s >= 0.0 && s < top_))
            return nullptr;
        const int k = static_cast<int>(s);
        t = s - k;
        return coef_.data() + 12 * static_cast<std::size_t>(k);
    }
    static double quintic(const double* c, double t)
    {
        return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * (c[4] + t * c[5]))));
    }

    double alpha_ = -1.0, rmax_ = -1.0;
    double top_ = 0.0;           // intervals in the table
    std::vector<double> coef_;   // 12 per interval: the quintic of f, then of f'
};

// f = erfc(alpha r) / r and its first three derivatives d[0..2] at r > 0,
// from the error function.
void screened_kernel(double alpha, double r, double& f, double d[3]);
