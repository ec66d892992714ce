// Smooth particle-mesh Ewald reciprocal sum: charges spread on a grid with
// cardinal B-splines, a three-dimensional FFT (KISS FFT along each axis),
// the influence function with the B-spline moduli, and the forces and
// virial interpolated back. It replaces ewald_recip for large boxes.
#pragma once

#include <complex>
#include <vector>

#include "forcefield/terms/ewaldsum.h"

struct kiss_fft_state;

// FFT plans and work grid for one grid size; made once after the Ewald
// set-up and reused while the grid stays the same.
class PmePlan {
public:
    PmePlan() = default;
    PmePlan(const PmePlan&) = delete;
    PmePlan& operator=(const PmePlan&) = delete;
    ~PmePlan();
    // Plans for grids n[0] x n[1] x n[2]; returns 0 when a size is below 1 or
    // a plan cannot be made.
    int setup(int n0, int n1, int n2);
    int n[3] = {0, 0, 0};
    kiss_fft_state* fwd[3] = {nullptr, nullptr, nullptr};
    kiss_fft_state* inv[3] = {nullptr, nullptr, nullptr};
    std::vector<std::complex<double>> grid;
    // The real grid of the reciprocal sum: the charges spread on it, and
    // the convolved potential read back from it (index (i0 * n1 + i1) * n2 + i2).
    std::vector<double> real;
    std::vector<std::complex<double>> line;
    std::vector<std::complex<double>> line_out;
    // Work kept between calls: per-thread rows for the transforms, the
    // atoms' B-spline tables, and the influence function of the last box,
    // coefficient and moduli (recomputed when any of them changes).
    std::vector<std::vector<std::complex<double>>> lines;
    std::vector<int> first, gidx;
    std::vector<double> th, dth;
    std::vector<double> influence;
    // Energy and virial (4 doubles) of each plane of the first axis.
    std::vector<double> plane_ev;
    double influence_key[8] = {0, 0, 0, 0, 0, 0, 0, 0};

private:
    void release();
};

struct PmeGrid {
    int order = 8;                                  // B-spline order
    const double* bsmod[3] = {nullptr, nullptr, nullptr};   // squared moduli per axis, n[k] values
};

// Reciprocal energy of sys on the plan's grid; adds the gradient to g (3
// per atom from atom 1, may be null) and the virial to vir (may be null).
double pme_recip(const EwaldSystem& sys, const PmeGrid& pg, PmePlan& plan, double* g, double vir[3]);

// Transforms the plan's grid in place: forward (exponent -) or backward (+),
// unnormalised, along all three axes.
void pme_fft3d(PmePlan& plan, bool forward);

// The same transforms for a real grid, on half the spectrum. Forward: the
// real parts of the grid (imaginary parts ignored) to the spectrum's points
// i2 = 0 .. n2 / 2 of every (i0, i1), the points above left unspecified (the
// conjugates of those at (-i0, -i1, n2 - i2)). Backward: from those half
// points, taken as the half of a Hermitian spectrum, to the real parts of
// the grid (imaginary parts unspecified). Two rows of the last axis go
// through one complex transform, and the other axes only through the half.
void pme_fft3d_real(PmePlan& plan, bool forward);
// The same with the real grid held apart in `real` (n0 * n1 * n2 values):
// forward reads it, backward writes it; the half spectrum is in the plan's
// grid as above.
void pme_fft3d_real(PmePlan& plan, bool forward, double* real);
