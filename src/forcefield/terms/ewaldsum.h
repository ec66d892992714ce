// Ewald sum of point charges in an orthorhombic periodic box: the screened
// real-space pairs over a neighbour list, the corrections for excluded and
// scaled pairs, the self term and the reciprocal sum (plain sum over the
// reciprocal lattice). Every part is scaled by the same constant, so the
// parts add up to scale * q_i q_j / r whatever the dielectric.
//
// Energies in kcal/mol with scale = 332.05382372751603 / D; gradients are
// dE/dx per atom; the virial component k is dE/d(ln L_k) under an affine
// scaling of axis k (box and coordinates together), i.e. the sum over pairs
// of d_k * dE/dd_k.
#pragma once

#include <vector>

#include "forcefield/nonbonded/nblist.h"

// A pair whose bare Coulomb interaction is partly removed: the fraction w
// (1 for 1-2 and 1-3 partners, 1 - 1/s14 for 1-4 partners).
struct EwaldPair {
    int i, j;
    double w;
};

struct EwaldSystem {
    int n = 0;                   // atoms 1..n
    const double* xyz = nullptr; // x, y, z of atom i at xyz[3*i .. 3*i+2]
    const double* q = nullptr;   // charge of atom i at q[i]
    double box[3] = {0.0, 0.0, 0.0};
    double alpha = 0.0;          // Ewald coefficient, 1/Angstrom
    double cut = 9.0;            // real-space cut-off, Angstrom
    double scale = 332.05382372751603;
    std::vector<EwaldPair> scaled;   // excluded and scaled pairs
};

struct EwaldParts {
    double real = 0.0;    // screened pairs within the cut-off, corrections included
    double self = 0.0;
    double recip = 0.0;
    double total() const { return real + self + recip; }
};

// Real-space part over `list` (built with a cut-off of at least sys.cut on
// the same box); pairs at the cut-off or beyond count nothing. When the
// cut-off exceeds half an edge the list is not used: all pairs and their
// images within the cut-off are summed, an atom with its own images at half
// weight. The scaled
// pairs lose w * scale * q_i q_j / r at any distance. g (3 per atom from
// atom 1, may be null) and vir (may be null) are added to.
double ewald_real(const EwaldSystem& sys, const NeighbourList& list, double* g, double vir[3]);

// The scaled pairs alone: each loses w * scale * q_i q_j / r at its
// nearest image, at any distance (ewald_real includes this).
double ewald_corrections(const EwaldSystem& sys, double* g, double vir[3]);

// -scale * alpha / sqrt(pi) * sum of q^2.
double ewald_self(const EwaldSystem& sys);

// Reciprocal sum over the lattice vectors m = (a/Lx, b/Ly, c/Lz) with
// |m| < mmax, where exp(-pi^2 mmax^2 / alpha^2) falls below `tolerance`.
double ewald_recip(const EwaldSystem& sys, double tolerance, double* g, double vir[3]);

// Second derivatives of the reciprocal sum (same lattice vectors as
// ewald_recip) by atom a's coordinates: block(j, h) receives the 3 x 3 block
// d2E / dr_a dr_j for every charged atom j, a itself included.
template <class Block>
void ewald_recip_hess_row(const EwaldSystem& sys, double tolerance, int a, Block&& block);

// All three parts with a neighbour list built here.
EwaldParts ewald_sum(const EwaldSystem& sys, double recip_tolerance, double* g, double vir[3]);

// ---------------------------------------------------------------------------

#include <cmath>

template <class Block>
void ewald_recip_hess_row(const EwaldSystem& s, double tolerance, int a, Block&& block)
{
    const double kPi = 3.14159265358979323846;
    if (!(s.alpha > 0.0) || s.q[a] == 0.0)
        return;
    const double vol = s.box[0] * s.box[1] * s.box[2];
    const double mmax2 = -std::log(tolerance) * s.alpha * s.alpha / (kPi * kPi);
    int kmax[3];
    for (int k = 0; k < 3; ++k)
        kmax[k] = static_cast<int>(std::ceil(std::sqrt(mmax2) * s.box[k]));
    const double pref = s.scale / (2.0 * kPi * vol);
    std::vector<double> h(9 * (static_cast<std::size_t>(s.n) + 1), 0.0);
    for (int mx = 0; mx <= kmax[0]; ++mx)
        for (int my = (mx == 0 ? 0 : -kmax[1]); my <= kmax[1]; ++my)
            for (int mz = ((mx == 0 && my == 0) ? 1 : -kmax[2]); mz <= kmax[2]; ++mz) {
                const double m[3] = {mx / s.box[0], my / s.box[1], mz / s.box[2]};
                const double m2 = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
                if (m2 > mmax2)
                    continue;
                // Both m and -m: 2 f; d2/dr_a dr_j of 2 q_a q_j cos(theta_a - theta_j).
                const double f = 2.0 * pref * std::exp(-kPi * kPi * m2 / (s.alpha * s.alpha)) / m2;
                const double c0 = f * 2.0 * s.q[a] * 4.0 * kPi * kPi;
                for (int j = 1; j <= s.n; ++j) {
                    if (j == a || s.q[j] == 0.0)
                        continue;
                    double ph = 0.0;
                    for (int k = 0; k < 3; ++k)
                        ph += m[k] * (s.xyz[3 * a + k] - s.xyz[3 * j + k]);
                    const double c = c0 * s.q[j] * std::cos(2.0 * kPi * ph);
                    double* hj = &h[9 * static_cast<std::size_t>(j)];
                    for (int u = 0; u < 3; ++u)
                        for (int v = 0; v < 3; ++v)
                            hj[3 * u + v] += c * m[u] * m[v];
                }
            }
    double* ha = &h[9 * static_cast<std::size_t>(a)];
    for (int j = 1; j <= s.n; ++j) {
        if (j == a)
            continue;
        for (int t = 0; t < 9; ++t)
            ha[t] -= h[9 * static_cast<std::size_t>(j) + t];
    }
    for (int j = 1; j <= s.n; ++j)
        if (s.q[j] != 0.0)
            block(j, &h[9 * static_cast<std::size_t>(j)]);
}
