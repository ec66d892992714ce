// Bond dipole-dipole electrostatics: every bond with a moment carries a
// point dipole at its midpoint, along the bond; two bonds that share no atom
// interact as point dipoles screened by the dielectric constant,
//   E = K0 mu_i mu_j (a.b - 3 (a.R)(b.R)/|R|^2) / (|a| |b| |R|^3),
// a and b the bond vectors (first to second atom), R from the midpoint of
// bond j to that of bond i, K0 = 14.388 / D. A pair whose midpoints
// coincide, or with a bond of zero length, is left out by all three
// routines alike (no floor on the denominator).
//
// Charge to bond dipole: every atom i with a charge q and every bond j with
// a moment mu that neither contains i nor an atom bonded to i,
//   E = -(332.05382 / (4.8033324 D)) q mu (a.R) / (|a| |R|^3),
// a the bond vector, R from the bond midpoint to the charge, taken while
// |R| <= 100 A; a charge on a midpoint is left out alike.
#pragma once

#include <array>

#include "forcefield/terms/termviews.h"

constexpr double DIPOLE_UNIT = 14.388;   // kcal/mol A^3 per debye^2

// n bonds, atoms in dipole order, signed moments in debye (0: no dipole).
struct BondDipoles {
    const std::array<int, 2>* atoms;
    const double* moment;
    int n;
};

// Energy of every pair of bonds with an active atom, added whole to
// atom_energy (may be null) of the four atoms; returns the total.
double edd_energy_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active, float* atom_energy);

// Adds the gradient into g and the virial into vir; returns the energy.
double edd_grad_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active, GradRows g, double vir[3]);

// Adds the second derivatives of every pair with a bond through atom i.
void edd_hess_kernel(Xyz xyz, int i, const BondDipoles& d, double k0, HessRowSet h);

// In a periodic box whose lattice has image cells (use_lattice), every pair
// also meets the other bond in each image cell, R the minimum image of the
// home R moved into the cell (min_image), no share into atom_energy. The
// three kernels above include it; this is that part of the energy alone.
double edd_image_energy_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active);

// Coulomb constant over debye per e Angstrom.
constexpr double CHARGE_DIPOLE_UNIT = 332.05382372751603 / 4.8033324;

// Charges (atoms 0..n, 0 for none) against the bond dipoles.
struct ChargeDipoles {
    const double* charge;
    int natoms;
    BondDipoles d;
};

double eqd_energy_kernel(Xyz xyz, const ChargeDipoles& c, double dielectric, const int* active, float* atom_energy);
double eqd_grad_kernel(Xyz xyz, const ChargeDipoles& c, double dielectric, const int* active, GradRows g,
                       double vir[3]);
void eqd_hess_kernel(Xyz xyz, int i, const ChargeDipoles& c, double dielectric, HessRowSet h);

// Frame routines over the bond dipoles of kdipole (bond_dipole,
// bond_dipole_ends), atoms.charge and the dielectric constant; both leave
// energies.qq to the driver and fill gradients.gqq. Nothing while the
// Gasteiger option is on (charges, not bond dipoles, are the electrostatics
// then).
double edd();
double edd_grad(double vir[3]);
void edd_hess(int i);
double eqd();
double eqd_grad(double vir[3]);
void eqd_hess(int i);
