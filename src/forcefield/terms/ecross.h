// The remaining bonded terms, each a kernel triple over its own list:
// fixed-distance restraints, Urey-Bradley 1-3 springs, angle-angle pairs,
// stretch-torsion, improper torsions and harmonic impropers.
#pragma once

#include <array>

#include "forcefield/terms/termviews.h"

// Fixed distances a-b: E = bondunit k (r - r0)^2. Coincident atoms keep their
// energy and get no force (no direction).
struct FixDistances {
    const int* a;
    const int* b;
    const float* r0;
    const float* k;
    int n;
};
double efixdist_energy_kernel(Xyz xyz, const FixDistances& fd, double bondunit, const int* active,
                              float* atom_energy, double* each, double* r, int* counted);
double efixdist_grad_kernel(Xyz xyz, const FixDistances& fd, double bondunit, const int* active, GradRows g,
                            double vir[3]);
void efixdist_hess_kernel(Xyz xyz, int i, const FixDistances& fd, double bondunit, HessRowSet h);

// Urey-Bradley: ends a and c of a-b-c, E = ureyunit k (|a - c| - r0)^2.
struct UreyTerms {
    const std::array<int, 3>* atoms;
    const float* k;
    const float* r0;
    int n;
};
double eurey_energy_kernel(Xyz xyz, const UreyTerms& ut, double ureyunit, const int* active, float* atom_energy,
                           double* each, double* r, int* counted);
double eurey_grad_kernel(Xyz xyz, const UreyTerms& ut, double ureyunit, const int* active, GradRows g,
                         double vir[3]);
void eurey_hess_kernel(Xyz xyz, int i, const UreyTerms& ut, double ureyunit, HessRowSet h);

// Angle-angle: two angles a-b-c and d-b-e of the angle list at one centre,
// E = angangunit k (theta1 - theta01)(theta2 - theta02), degrees. A pair with
// a straight or degenerate angle is skipped by all three routines.
struct AngAngTerms {
    const int* angle1;
    const int* angle2;
    const float* k;
    int n;
    const std::array<int, 4>* angles;
    const float* theta0;
};
double eaa_energy_kernel(Xyz xyz, const AngAngTerms& aa, double angangunit, const int* active, float* atom_energy,
                         double* each, int* counted);
double eaa_grad_kernel(Xyz xyz, const AngAngTerms& aa, double angangunit, const int* active, GradRows g,
                       double vir[3]);
void eaa_hess_kernel(Xyz xyz, int i, const AngAngTerms& aa, double angangunit, HessRowSet h);

// Stretch-torsion: torsion a1-a2-a3-a4 of the torsion list (row t at
// atoms + t * stride), bond index of a2-a3 (-1: the term is skipped),
// E = strtorunit k (r23 - r0) (1 + s3 cos 3 phi).
struct StrTorTerms {
    const int* torsion;
    const int* bond;
    const float* k;
    int n;
    const int* torsions;
    int stride;
    const int* s3;        // per torsion
    const double* r0;     // per bond
};
double estrtor_energy_kernel(Xyz xyz, const StrTorTerms& st, double strtorunit, const int* active,
                             float* atom_energy, double* each, double* cosphi, int* counted);
double estrtor_grad_kernel(Xyz xyz, const StrTorTerms& st, double strtorunit, const int* active, GradRows g,
                           double vir[3]);
void estrtor_hess_kernel(Xyz xyz, int i, const StrTorTerms& st, double strtorunit, HessRowSet h);

// Improper records (centre, o1, o2, o3).
// Improper torsions: phi = dihedral o1-centre-o2-o3,
// E = torsionunit sum_{n=1..3} Vn (1 + sn cos n phi).
struct ImpTorTerms {
    const std::array<int, 4>* atoms;
    int n;
    const float* v[3];
    const int* s[3];
};
double eimptor_energy_kernel(Xyz xyz, const ImpTorTerms& it, double torsionunit, const int* active,
                             float* atom_energy, double* each, double* phi, int* counted);
double eimptor_grad_kernel(Xyz xyz, const ImpTorTerms& it, double torsionunit, const int* active, GradRows g,
                           double vir[3]);
void eimptor_hess_kernel(Xyz xyz, int i, const ImpTorTerms& it, double torsionunit, HessRowSet h);

// Harmonic impropers: phi = dihedral centre-o1-o2-o3, E = k D^2 with
// D = phi - phi0 reduced into (-180, 180] degrees and taken in radians.
struct ImproperTerms {
    const std::array<int, 4>* atoms;
    int n;
    const float* k;
    const float* phi0;
};
double eimprop_energy_kernel(Xyz xyz, const ImproperTerms& it, const int* active, float* atom_energy,
                             double* each, double* phi, int* counted);
double eimprop_grad_kernel(Xyz xyz, const ImproperTerms& it, const int* active, GradRows g, double vir[3]);
void eimprop_hess_kernel(Xyz xyz, int i, const ImproperTerms& it, HessRowSet h);

// ---------------------------------------------------------------------------
// Frame routines over the shared lists. Each energy routine returns its
// family total and adds the per-atom shares; each gradient routine zeroes and
// fills its gradient array (gurey, gaa, gstrtor, gimp), adds the virial and
// returns the total; each Hessian routine adds row atom i's derivatives.

// Urey-Bradley: ureys with urey_k/urey_r0, ffunits.ureyunit; "UreyBrad Terms".
double eurey();
double eurey_grad(double vir[3]);
void eurey_hess(int i);

// Angle-angle: angangs with angang_k, angle_theta0, ffunits.angangunit.
double eaa();
double eaa_grad(double vir[3]);
void eaa_hess(int i);

// Stretch-torsion: strtors with strtor_k, the torsions' three-fold signs and
// bond_r0, ffunits.strtorunit.
double estrtor();
double estrtor_grad(double vir[3]);
void estrtor_hess(int i);

// Improper torsions: impropers (V1..V3 and their phase signs), torsionunit.
double eimptor();
double eimptor_grad(double vir[3]);
void eimptor_hess(int i);

// Harmonic impropers: impropers with improper_k/improper_phi0; no listing.
double eimprop();
double eimprop_grad(double vir[3]);
void eimprop_hess(int i);
