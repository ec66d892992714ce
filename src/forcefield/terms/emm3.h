// The hydrogen-bond pairs of the MM3 Buckingham van der Waals. When MM3 is
// the chosen force field, a pair of a hydrogen H (atomic number 1, with a
// host X) and a partner Y whose types MM3 lists as a hydrogen-bond pair
// (mm3hbtypes, hydrogen type first) is taken out of the Buckingham loop,
// unless it is a 1-4 pair, and counted here (energies.vdw,
// gradients.gvdw) with a directional factor
//   g = (|u| / l0) cos(u, v) = (u.v) / (l0 |v|),  u = H - X, v = Y - X,
// l0 the reference length of the H-X bond, eps divided by the dielectric
// constant, and the Buckingham form with g on its attraction:
//   (R/r)^2 < 4:  E = eps (a exp(-b r/R) - n c (R/r)^6 g)
//   (R/r)^2 >= 4: E = eps K (R/r)^12, K = (a exp(-b/2) - 64 n c g) / 4096,
// continuous at the switch for every g. r is between the interaction sites
// (hydrogens at 0.923 of their bonds); g takes part in every derivative.
#pragma once

#include <vector>

#include "forcefield/terms/pairloop.h"

// 1 when (a, b) is an MM3 hydrogen-bond type pair: the hydrogen is a when a
// has atomic number 1, else b when b has; its type must be listed with the
// other atom's type in that order.
int is_mm3_hbond_types(int a, int b);

// The same test by a type table, for the pair loops; a pair also needs a
// host for its hydrogen. Built only when MM3 is the chosen force field.
struct MM3HBTable {
    bool on = false;
    int cols = 0;
    std::vector<char> tab;
    void build();
    bool pair(int a, int b) const;
};

// Energy of the hydrogen-bond pair (i, j), i < j, that the Buckingham
// loop's walk found at site difference d (pair_context begun with the
// Buckingham sites), with its R and its eps divided by the dielectric
// constant; false when the pair has no energy (coincident sites).
bool mm3hb_pair_energy(int i, int j, const double* d, double& R, double& eps, double& e);

double evdw_mm3hb();
double evdw_mm3hb_grad(double vir[3]);
void evdw_mm3hb_hess(int i);
