// Set-up of the smooth particle-mesh Ewald sum: grid points per box axis,
// the Ewald coefficient from the real-space cut-off, the B-spline moduli of
// each axis, and the cardinal B-spline values the reciprocal-space routines
// use for every atom.
#pragma once

#include <array>

#include "base/status.h"

// Most grid points along one axis: 128 covers edges up to 85.3 A, past the
// largest liquid box the atom table holds (about 58.5 A of water), while
// the complex grid (128^3 points, 32 MB) stays modest for a 32-bit process.
constexpr int MAXFFTGRID = 128;
constexpr int MAXBSORDER = 12;    // most B-spline order the per-atom tables hold

struct EwaldSetup {
    int nfft1, nfft2, nfft3;                  // grid points along the box axes a, b, c
    int bsorder;                              // B-spline order, 8
    double alpha;                             // Ewald coefficient, 1/Angstrom
    double cut;                               // real-space cut-off in use, Angstrom: ewaldcut,
                                              // more for an edge longer than the largest grid
    std::array<double, MAXFFTGRID> bsmod1;    // B-spline moduli along each axis,
    std::array<double, MAXFFTGRID> bsmod2;    // one per grid point
    std::array<double, MAXFFTGRID> bsmod3;
};
extern EwaldSetup ewald;

extern double ewaldcut;   // real-space cut-off, Angstrom (9.0 at start-up)

// The grid sizes 2..250 whose only prime factors are 2, 3 and 5, ascending.
extern const std::array<int, 50> fft_grid_sizes;

// Prepares the Ewald sums for the structure in pbcbox. Returns 1 when the
// calculation may go on: use_ewald on with the grids, coefficient, cut-off
// and moduli set, or off with no message when no atom is charged. An edge
// needing more than MAXFFTGRID points takes MAXFFTGRID and a longer
// real-space cut-off with a smaller coefficient. Returns 0 with a message in
// st, use_ewald off, when an axis has fewer points than the B-spline order.
// The calculation must then stop rather than run without its electrostatics.
int kewald(Status& st);

// The coefficient alpha with erfc(alpha * cutoff) / cutoff just below the
// tolerance: doubling from 0.5, then bisection.
void ewald_coeff(double* alpha, double cutoff, double tolerance);

// Values a[0..n-1] of the cardinal B-spline of order n at w + n - 1 - k and
// their derivatives d[0..n-1], for 0 <= w < 1 and 3 <= n.
void bspline_fill(double w, int n, double* a, double* d);

// Squared moduli of the discrete Fourier transform of b[0..n-1] into
// mod[0..n-1]; moduli below 1e-7 are replaced by the mean of their
// neighbours (the one neighbour at either end of the grid).
void dft_modulus(double* mod, const double* b, int n);

// bsmod1..bsmod3 from nfft1..nfft3 and bsorder.
void bspline_moduli();
