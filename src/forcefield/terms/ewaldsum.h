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

// The blocks of that row into h (9 per atom from atom 0, resized and
// overwritten; only charged atoms' blocks are set). The reciprocal sum at
// the system's coefficient alpha equals the reciprocal sum at a smaller
// coefficient beta plus the real-space pairs (erfc(beta r) - erfc(alpha r)) / r
// over every image: with beta below alpha both need far fewer terms per
// pair in a large box. beta >= alpha sums the lattice vectors at alpha
// directly; both truncate their terms where the Gaussian factor falls below
// `tolerance`.
void ewald_recip_hess_blocks(const EwaldSystem& sys, double tolerance, int a, double beta, std::vector<double>& h);

// The coefficient beta that balances the two sums of a row: about a dozen
// lattice vectors and a dozen images per cubic box edge (beta^3 V fixed),
// never above alpha.
double ewald_hess_split_coefficient(const EwaldSystem& sys);

// All three parts with a neighbour list built here.
EwaldParts ewald_sum(const EwaldSystem& sys, double recip_tolerance, double* g, double vir[3]);

// ---------------------------------------------------------------------------

template <class Block>
void ewald_recip_hess_row(const EwaldSystem& s, double tolerance, int a, Block&& block)
{
    if (!(s.alpha > 0.0) || s.q[a] == 0.0)
        return;
    std::vector<double> h;
    ewald_recip_hess_blocks(s, tolerance, a, ewald_hess_split_coefficient(s), h);
    for (int j = 1; j <= s.n; ++j)
        if (s.q[j] != 0.0)
            block(j, &h[9 * static_cast<std::size_t>(j)]);
}
