// Buckingham exponential-6 van der Waals of QFX and MM3: the pairs other
// than 1-4 (energies.vdw, gradients.gvdw) and the 1-4 pairs (rad14, eps14
// divided by "vdw-14-scale", energies.vdw14, gradients.gvdw14), each with
// energy (listing and close-contact line), gradient and Hessian row.
// Hydrogens act at their sites (0.915 of the bond for QFX and the MM2 test
// set, 0.923 for MM3); special pairs and high-coordination triples are
// left out.
#pragma once

#include "forcefield/terms/pairloop.h"

// Constants of the form: a, b, c of the parameter file.
struct BuckConst {
    double a, b, c;
};

// Where the exponential-6 form gives way to the repulsive contact form:
// p2 = (R/r)^2 = 4, r = R/2.
constexpr double BUCK_SWITCH = 4.0;

// Pair energy at distance r with R, eps and attraction multiplier n:
//   p2 = (R/r)^2 < 4:  eps (a exp(-b r/R) - n c (R/r)^6)
//   p2 >= 4:           K eps (R/r)^12, K = (a exp(-b/2) - 64 n c) / 4096
// K makes the two forms meet at the switch for every n, so the energy is
// continuous there, and with a exp(-b/2) b > 768 n c (true of the QFX and
// MM3 constants) the force points outward on both sides.
void buck_radial(double r, double R, double eps, double n, const BuckConst& k, int order, Radial& out);

double evdw_buck();
double evdw_buck_grad(double vir[3]);
void evdw_buck_hess(int i);
double evdw14_buck();
double evdw14_buck_grad(double vir[3]);
void evdw14_buck_hess(int i);
