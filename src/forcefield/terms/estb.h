// Stretch-bend: E = strbndunit (theta - theta0) (k1 (r1 - r01) + k2 (r2 - r02)),
// theta in degrees, r1 and r2 the lengths of the angle's two bonds. A term
// whose bonds are parallel (straight or folded angle, zero-length bond) is
// skipped by energy, gradient and Hessian alike.
#pragma once

#include <array>

#include "forcefield/terms/termviews.h"

// Terms: angle index into angles (a, b = centre, c, ...), bond indices of a-b
// and b-c into the bond reference lengths (-1: no stretch on that side),
// the constants k1 and k2; theta0 per angle, r0 per bond.
struct StbTerms {
    const int* angle;
    const int* bond1;
    const int* bond2;
    const float* k1;
    const float* k2;
    int n;
    const std::array<int, 4>* angles;
    const float* theta0;
    const double* r0;
};

double estb_energy_kernel(Xyz xyz, const StbTerms& st, double strbndunit, const int* active, float* atom_energy,
                          double* each, double* theta, int* counted);
double estb_grad_kernel(Xyz xyz, const StbTerms& st, double strbndunit, const int* active, GradRows g,
                        double vir[3]);
void estb_hess_kernel(Xyz xyz, int i, const StbTerms& st, double strbndunit, HessRowSet h);

double estb();
double estb_grad(double vir[3]);
void estb_hess(int i);
