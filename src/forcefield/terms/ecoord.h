// Metal-ligand coordinated bonds and the 1,3 repulsion across centres of
// five or more neighbours, both counted in the van der Waals total
// (energies.vdw, gradients.gvdw) and both only adding to it, so any van der
// Waals family may run before or after them.
//
// Coordinated bond (metal m, ligand l, R, eps, n from the kcoord arrays),
// rho = (R/r)^2, r = |x_m - x_l|, inside the van der Waals cut-off:
//   rho < 14:   E = eps (15 a exp(-b r/R) - k rho)
//   rho >= 14:  E = E(14) (rho/14)^6, the long form's value at the switch
//               carried on as (R/r)^12, so the energy is continuous there
// k = n for a pi ligand of type 4; n cos^2(theta) for any other pi ligand
// (theta between the metal and the normal of the plane of the ligand and
// its two plane neighbours); 2 n r / r_p for a ligand bound through its lone
// pair p (r_p = |x_m - x_p|). The whole k takes part in the derivatives.
//
// 1,3 repulsion across a high-coordination centre: the ends of each triple
// with their ordinary pair parameters (vdwpair rad, eps, disp), the
// exponential-6 form of the Buckingham van der Waals with its one switch,
// no cut-off, the minimum image in a periodic box.
//
// Coincident atoms (r, r_p or the plane normal of zero length) leave the
// entry out of all three routines, with a rate-limited line.
#pragma once

// Switch of the coordinated-bond contact form, on (R/r)^2.
constexpr double COORD_SWITCH = 14.0;

double ecoord();
double ecoord_grad(double vir[3]);
void ecoord_hess(int i);

double ehicoord();
double ehicoord_grad(double vir[3]);
void ehicoord_hess(int i);
