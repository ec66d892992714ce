// MMFF94 non-bonded terms: Halgren's buffered 14-7 van der Waals and the
// buffered Coulomb charge-charge term, each with energy (and listing),
// gradient and Hessian row. The van der Waals pairs are split in two table
// rows, the 1-4 pairs (energies.vdw14, gradients.gvdw14) and all others
// (energies.vdw, gradients.gvdw), so every total has one routine.
#pragma once

#include "forcefield/terms/pairloop.h"

// Buffered 14-7 pair energy at distance r for pair distance R* and depth eps:
//   E = eps (1.07 R / (r + 0.07 R))^7 (1.12 R^7 / (r^7 + 0.12 R^7) - 2)
// with its first and second derivatives by r as `order` asks.
void mmff_vdw_radial(double r, double R, double eps, int order, Radial& out);

// Buffered Coulomb pair energy e / (r + 0.05), e = f q_i q_j (scaled).
void mmff_qq_radial(double r, double e, int order, Radial& out);

// Van der Waals pairs other than 1-4: energy (added to atoms.energy, listed
// when printlevel is set), gradient into gradients.gvdw, Hessian row.
double evdw_mmff();
double evdw_mmff_grad(double vir[3]);
void evdw_mmff_hess(int i);

// The 1-4 pairs (depth divided by vdw-14-scale): into gradients.gvdw14.
double evdw14_mmff();
double evdw14_mmff_grad(double vir[3]);
void evdw14_mmff_hess(int i);

// Buffered charge-charge over every pair not 1-2 or 1-3; 1-4 pairs times
// charge14_factor(), the two ends of an angle at a metal centre times
// "chg-13-scale". Gradient into gradients.gqq.
double eqq_mmff();
double eqq_mmff_grad(double vir[3]);
void eqq_mmff_hess(int i);
