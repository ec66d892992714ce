// Out-of-plane bending of trigonal centres, two forms over the flagged
// entries (a1, centre a2, a3, a4) of the angle list:
// - the projected angle (QFX, MM2-Test, MM3): theta between the bond a4-a2
//   and the plane of the three neighbours a1, a3, a4, unsigned, and
//   E = angleunit k theta^2 (1 + c3 |theta| + c4 theta^2 + c5 |theta|^3 + c6 theta^4), degrees;
// - the Wilson angle (MMFF94): chi between the bond centre-a4 and the plane
//   of the bonds centre-a1 and centre-a3, signed, E = angleunit k chi^2, degrees.
// A term without a plane (neighbours on one line or coincident), with a zero
// bond, or with the bond perpendicular to the plane is skipped by energy,
// gradient and Hessian alike.
#pragma once

#include <array>

#include "forcefield/terms/ebend.h"
#include "forcefield/terms/termviews.h"

// Entries of the angle list, the flag (1 = has a term) and constant per entry.
struct OopTerms {
    const std::array<int, 4>* angles;
    int n;
    const int* flag;
    const float* k;
};

double eoop_energy_kernel(Xyz xyz, const OopTerms& ot, const AngleUnits& u, const int* active, float* atom_energy,
                          double* each, double* theta, int* counted);
double eoop_grad_kernel(Xyz xyz, const OopTerms& ot, const AngleUnits& u, const int* active, GradRows g,
                        double vir[3]);
void eoop_hess_kernel(Xyz xyz, int i, const OopTerms& ot, const AngleUnits& u, HessRowSet h);

double ewilson_energy_kernel(Xyz xyz, const OopTerms& ot, double angleunit, const int* active, float* atom_energy,
                             double* each, double* chi, int* counted);
double ewilson_grad_kernel(Xyz xyz, const OopTerms& ot, double angleunit, const int* active, GradRows g,
                           double vir[3]);
void ewilson_hess_kernel(Xyz xyz, int i, const OopTerms& ot, double angleunit, HessRowSet h);

double eoop();
double eoop_grad(double vir[3]);
void eoop_hess(int i);
double ewilson();
double ewilson_grad(double vir[3]);
void ewilson_hess(int i);
