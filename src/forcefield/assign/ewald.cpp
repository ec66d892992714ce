// Particle-mesh Ewald set-up.
#include "forcefield/assign/ewald.h"

#include <algorithm>
#include <cmath>

#include "forcefield/assign/erfn.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "model/atoms.h"

EwaldSetup ewald{};
double ewaldcut = 9.0;

const std::array<int, 50> fft_grid_sizes = {
    2,   3,   4,   5,   6,   8,   9,   10,  12,  15,  16,  18,  20,  24,  25,  27,  30,
    32,  36,  40,  45,  48,  50,  54,  60,  64,  72,  75,  80,  81,  90,  96,  100, 108,
    120, 125, 128, 135, 144, 150, 160, 162, 180, 192, 200, 216, 225, 240, 243, 250,
};

void ewald_coeff(double* alpha, double cutoff, double tolerance)
{
    double ratio = tolerance + 1.0;
    double x = 0.5;
    int i = 0;
    while (ratio >= tolerance) {
        ++i;
        x *= 2.0;
        ratio = erfc_fn(x * cutoff) / cutoff;
    }
    double lo = 0.0, hi = x;
    for (int k = 0; k < i + 60; ++k) {
        x = (lo + hi) / 2.0;
        ratio = erfc_fn(x * cutoff) / cutoff;
        if (ratio >= tolerance)
            lo = x;
        else
            hi = x;
    }
    *alpha = x;
}

namespace {

// One order-raising pass: the order-k values from the order k-1 values.
void raise_order(double w, int k, double* a)
{
    const double f = 1.0 / (k - 1);
    a[k - 1] = f * w * a[k - 2];
    for (int j = 1; j <= k - 2; ++j)
        a[k - j - 1] = f * ((w + j) * a[k - j - 2] + (k - j - w) * a[k - j - 1]);
    a[0] = f * (1.0 - w) * a[0];
}

} // namespace

void bspline_fill(double w, int n, double* a, double* d)
{
    a[n - 1] = 0.0;
    a[1] = w;
    a[0] = 1.0 - w;
    for (int k = 3; k <= n - 1; ++k)
        raise_order(w, k, a);
    d[0] = -a[0];
    for (int j = 1; j <= n - 1; ++j)
        d[j] = a[j - 1] - a[j];
    raise_order(w, n, a);
}

void dft_modulus(double* mod, const double* b, int n)
{
    const double twopi = 6.283185307179586;
    for (int k = 0; k < n; ++k) {
        double s = 0.0, t = 0.0;
        for (int j = 0; j < n; ++j) {
            const double arg = static_cast<double>(k * j) * (twopi / n);
            s += b[j] * std::cos(arg);
            t += b[j] * std::sin(arg);
        }
        mod[k] = s * s + t * t;
    }
    for (int k = 0; k < n; ++k) {
        if (mod[k] >= 1e-7)
            continue;
        // Neighbours on the periodic grid, so the ends have two as well.
        mod[k] = 0.5 * (mod[(k - 1 + n) % n] + mod[(k + 1) % n]);
    }
}

void bspline_moduli()
{
    const int order = ewald.bsorder;
    double a[MAXBSORDER + 1] = {}, d[MAXBSORDER + 1] = {};
    bspline_fill(0.0, order, a, d);
    double b[MAXFFTGRID] = {};
    for (int k = 1; k <= order && k < MAXFFTGRID; ++k)
        b[k] = a[k - 1];
    dft_modulus(ewald.bsmod1.data(), b, ewald.nfft1);
    dft_modulus(ewald.bsmod2.data(), b, ewald.nfft2);
    dft_modulus(ewald.bsmod3.data(), b, ewald.nfft3);
}

int kewald(Status& st)
{
    bool charged = false;
    for (int i = 1; i <= natom && !charged; ++i)
        charged = atoms[i].charge != 0.0;
    // No charge, or no box to sum over: the plain charge terms serve.
    if (!charged || !(pbcbox.a > 0.0 && pbcbox.b > 0.0 && pbcbox.c > 0.0)) {
        ffterms.use_ewald = 0;
        return 1;
    }
    ewald.bsorder = 8;
    ewald.nfft1 = ewald.nfft2 = ewald.nfft3 = 0;
    const double edge[3] = {pbcbox.a, pbcbox.b, pbcbox.c};
    int need[3];
    for (int k = 0; k < 3; ++k)
        need[k] = static_cast<int>(1.5 * edge[k] - 1e-8) + 1;
    int* grid[3] = {&ewald.nfft1, &ewald.nfft2, &ewald.nfft3};
    for (int s = static_cast<int>(fft_grid_sizes.size()) - 1; s >= 0; --s) {
        const int size = fft_grid_sizes[static_cast<std::size_t>(s)];
        if (size > MAXFFTGRID)
            continue;
        for (int k = 0; k < 3; ++k)
            if (size >= need[k] || *grid[k] == 0)
                *grid[k] = size;
    }
    // An edge needing more than the largest grid (a box far larger than
    // the molecules in it) keeps its accuracy with a smaller coefficient:
    // the real-space cut-off grows by the factor the grid falls short, so
    // alpha times the grid spacing stays as it is at the standard density
    // and erfc(alpha cut) / cut stays at the tolerance.
    double shortfall = 1.0;
    for (int k = 0; k < 3; ++k)
        shortfall = std::max(shortfall, static_cast<double>(need[k]) / *grid[k]);
    ewald.cut = ewaldcut * shortfall;
    ewald_coeff(&ewald.alpha, ewald.cut, 1e-8);
    for (int k = 0; k < 3; ++k) {
        if (*grid[k] < ewald.bsorder) {
            st.fail("Error in kewald. Box too small for the B-spline order", "Error");
            ffterms.use_ewald = 0;
            return 0;
        }
    }
    bspline_moduli();
    return 1;
}
