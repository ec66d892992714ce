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
// the same box); pairs at the cut-off or beyond count nothing. The scaled
// pairs lose w * scale * q_i q_j / r at any distance. g (3 per atom from
// atom 1, may be null) and vir (may be null) are added to.
double ewald_real(const EwaldSystem& sys, const NeighbourList& list, double* g, double vir[3]);

// -scale * alpha / sqrt(pi) * sum of q^2.
double ewald_self(const EwaldSystem& sys);

// Reciprocal sum over the lattice vectors m = (a/Lx, b/Ly, c/Lz) with
// |m| < mmax, where exp(-pi^2 mmax^2 / alpha^2) falls below `tolerance`.
double ewald_recip(const EwaldSystem& sys, double tolerance, double* g, double vir[3]);

// All three parts with a neighbour list built here.
EwaldParts ewald_sum(const EwaldSystem& sys, double recip_tolerance, double* g, double vir[3]);
