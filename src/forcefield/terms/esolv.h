// GB/SA continuum solvation: a non-polar surface term per atom and the
// generalized-Born polar term over charged pairs, both through the Born
// radii of born_radii (Still or HCT), with the gradient carried through
// the radii. Lone pairs take no part; the polar term counts charged atoms.
#pragma once

// Energy and listing: the non-polar term of every atom with a positive Born
// radius and the polar pairs (i <= j, one of them active, r < qqcut).
double esolv();
// The same energy; the gradient into gradients.gsolv, dE/dB into dbrad,
// then the chain rule through the radii. No virial (no box applies).
double esolv_grad(double vir[3]);
// dE/dB_i (dbrad) times dB_i/dx into gradients.gsolv, for the method in
// gbsa.method. A HCT radius held at its lower bound has no derivative.
void born_radii_grad();
// Hessian row of atom i: the polar pairs with the Born radii held fixed.
void esolv_hess(int i);
