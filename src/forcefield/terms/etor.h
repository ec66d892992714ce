// Torsions: a six-term Fourier series in the torsion angle of every entry of
// the torsion list, followed by the fixed-torsion restraints, a harmonic
// penalty of 2 torsionunit per square degree of the deviation from the
// target (wrapped into (-180, 180]). Energy, gradient and Hessian row are
// one function: the restraint row is the second derivative of the restraint
// energy.
#pragma once

#include "forcefield/terms/termviews.h"

// Torsions a-b-c-d, row t at atoms + t * stride, with V1..V6 and the signs
// s1..s6 (+1, -1 or 0) per torsion.
struct TorsionList {
    const int* atoms;
    int stride;
    int n;
    const float* v[6];
    const int* s[6];
};

// Restraints a-b-c-d held at target (whole degrees, any size).
struct FixTorsions {
    const int* a;
    const int* b;
    const int* c;
    const int* d;
    const int* target;
    int n;
};

// Energy of every torsion with an active atom, added whole to the four
// atoms' atom_energy; each, phi (degrees) and counted (may be null) per torsion.
double etor_energy_kernel(Xyz xyz, const TorsionList& tl, double torsionunit, const int* active,
                          float* atom_energy, double* each, double* phi, int* counted);
double etor_grad_kernel(Xyz xyz, const TorsionList& tl, double torsionunit, const int* active, GradRows g,
                        double vir[3]);
void etor_hess_kernel(Xyz xyz, int i, const TorsionList& tl, double torsionunit, HessRowSet h);

// The restraints. A restraint whose torsion is degenerate (|T||U| not above
// 0.001) or whose central bond is shorter than 0.001 A is skipped by all
// three; nshort (may be null) counts the short-bond ones.
double efixtor_energy_kernel(Xyz xyz, const FixTorsions& ft, double torsionunit, const int* active,
                             float* atom_energy, double* each, double* phi, int* counted, int* nshort);
double efixtor_grad_kernel(Xyz xyz, const FixTorsions& ft, double torsionunit, const int* active, GradRows g,
                           double vir[3], int* nshort);
void efixtor_hess_kernel(Xyz xyz, int i, const FixTorsions& ft, double torsionunit, HessRowSet h, int* nshort);

// Deviation phi - target in degrees reduced into (-180, 180].
double torsion_deviation(double phi, double target);

// ---------------------------------------------------------------------------
// Frame routines: torsions (torsion_v/torsion_sign) and fixtor.

double etor();
double etor_grad(double vir[3]);
void etor_hess(int i);
