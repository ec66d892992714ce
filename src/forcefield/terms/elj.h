// Lennard-Jones van der Waals (AMBER, OPLS, the MM2 test set) and the plain
// Coulomb charge-charge term with a constant dielectric, each with energy
// (and listing), gradient and Hessian row. As for MMFF94, the van der Waals
// 1-4 pairs are a row of their own (energies.vdw14, gradients.gvdw14).
#pragma once

#include "forcefield/terms/pairloop.h"

// E = eps ((R/r)^12 - 2 (R/r)^6) and its derivatives by r.
void lj_radial(double r, double R, double eps, int order, Radial& out);

// Pairs other than 1-4 into gradients.gvdw; 1-4 pairs (depth divided by
// "vdw-14-scale") into gradients.gvdw14.
double evdw_lj();
double evdw_lj_grad(double vir[3]);
void evdw_lj_hess(int i);
double evdw14_lj();
double evdw14_lj_grad(double vir[3]);
void evdw14_lj_hess(int i);

// 332.05382 q_i q_j / (D r) over every pair not 1-2 or 1-3 within 100 A,
// 1-4 pairs times charge14_factor(); gradient into gradients.gqq.
double eqq();
double eqq_grad(double vir[3]);
void eqq_hess(int i);
