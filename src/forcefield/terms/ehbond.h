// Explicit hydrogen bonds: every polar hydrogen H (QFX type 21, 23, 24, 28,
// or 5 on a QFX type-2 atom) with every lone pair L (QFX type 20) that is
// not on H's donor D, not H itself and not 1-3 to H; A is L's host. With R,
// eps and n = acceptor + donor strength of the hbparams entry of the
// (H, A) type key, r = |H - L|, d = |A - D| - r, rho = (R/r)^2:
//   rho < 3:   E = eps (a exp(-b r/R) - (n/4) d^3 rho)
//   rho >= 3:  E = E(3) (rho/3)^2, the long form's value at the switch
//              carried on as (R/r)^4: continuous for every d
// No cut-off, no minimum image; energies.hb, gradients.ghb. A pair whose
// type key has no entry contributes nothing; H on L leaves the pair out.
#pragma once

#include "forcefield/typing/piatoms.h"   // check_hbond_switch, is_hbond_hydrogen

constexpr double HBOND_SWITCH = 3.0;

double ehb();
double ehb_grad(double vir[3]);
void ehb_hess(int i);
