// The charge-charge energy of a periodic box as an Ewald sum over the atom
// table: real space over a neighbour list, the self term and the PME
// reciprocal sum, with 1-2/1-3 pairs excluded and 1-4 pairs scaled like the
// plain charge term. All three parts are divided by the dielectric constant,
// and every part uses the atoms' own positions.
#pragma once

// Energy, energy with gradient (gradients.gqq) and virial, and the Hessian
// row of atom i (real-space pairs and the exclusion corrections; the
// reciprocal sum has no Hessian here).
double eqq_ewald();
double eqq_ewald_grad(double vir[3]);
void eqq_ewald_hess(int i);

// Forgets the neighbour list and FFT plans (a new structure or box).
void reset_eqq_ewald();

// For a family that walks the screened real-space pairs itself (the
// Lennard-Jones family with Ewald charges): the Ewald system of the atom
// table, or null when the set-up left no coefficient or grid; and the rest
// of the sum for that system -- the corrections of the scaled pairs, the
// self term and the reciprocal sum -- with its gradient (3 per atom from
// atom 1, may be null) and virial (may be null) added.
struct EwaldSystem;
const EwaldSystem* eqq_ewald_system();
double eqq_ewald_rest(const EwaldSystem& sys, double* g, double vir[3]);
