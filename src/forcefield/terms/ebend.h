// Angle bending: the energy, gradient and Hessian row of every entry of the
// angle list, as a sextic polynomial of the deviation from the reference
// angle (degrees) or as a Fourier series in the angle; at trigonal centres
// of the force fields other than MMFF94 the in-plane angle a-P-c, with P the
// centre projected onto the plane of a, c and the fourth atom d. The
// fixed-angle restraints follow the angle list in every routine.
//
// The kernels take everything as arguments and add into arrays the caller
// owns; ebend, ebend_grad and ebend_hess are the frame routines over the
// shared tables.
#pragma once

#include <array>

#include "forcefield/terms/termviews.h"

// The constants of the polynomial: angleunit and angle-cubic .. angle-sextic.
struct AngleUnits {
    double unit, cubic, quartic, pentic, sextic;
};

// Angle entries (a, b = centre, c, d = fourth atom or 0) with their
// parameters; inplane[e] non-zero makes entry e an in-plane angle (the
// caller decides: flagged out-of-plane and not MMFF94); kind 1 is the
// polynomial, any other the Fourier series.
struct BendAngles {
    const std::array<int, 4>* atoms;
    int n;
    const int* inplane;
    const int* kind;
    const float* k;
    const float* theta0;
    const float* fourier_k;
    const std::array<float, 7>* fourier_c;
};

// Fixed-angle restraints a-b-c: E = angleunit k (theta - theta0)^2, degrees.
struct FixAngles {
    const int* a;
    const int* b;
    const int* c;
    const float* theta0;
    const float* k;
    int n;
};

// Energy of every angle entry with an active atom among a, b, c (and d for
// an in-plane angle), added whole to atom_energy of a, b and c; each, theta
// and counted (may be null) get per entry the energy, the angle in degrees
// and whether it counted. Returns the total.
double ebend_energy_kernel(Xyz xyz, const BendAngles& ang, const AngleUnits& u, const int* active,
                           float* atom_energy, double* each, double* theta, int* counted);
double ebend_grad_kernel(Xyz xyz, const BendAngles& ang, const AngleUnits& u, const int* active, GradRows g,
                         double vir[3]);
void ebend_hess_kernel(Xyz xyz, int i, const BendAngles& ang, const AngleUnits& u, HessRowSet h);

// The restraints: energy (no per-atom share), gradient (with virial), row.
double efixang_energy_kernel(Xyz xyz, const FixAngles& fa, double angleunit, const int* active);
double efixang_grad_kernel(Xyz xyz, const FixAngles& fa, double angleunit, const int* active, GradRows g,
                           double vir[3]);
void efixang_hess_kernel(Xyz xyz, int i, const FixAngles& fa, double angleunit, HessRowSet h);

// ---------------------------------------------------------------------------
// Frame routines over the shared tables (angles with the per-angle
// parameters, fixang, ffunits, the atoms, the work arrays)

// The bad-angle flag of the conformer searches: 1 when the last ebend or
// ebend_grad found an ordinary angle (any of its atoms active) closed below
// three quarters of its reference angle at a centre whose QFX type is not
// 80; in-plane and Fourier entries never raise it. clear_badangle sets it
// to 0 until the next ebend or ebend_grad.
int badangle();
void clear_badangle();

// Angle terms and restraints: returns the family total; atoms.energy gets
// the angle terms' shares; the "Angle Terms" listing when printlevel is set.
double ebend();
// Zeroes and fills gradients.gbnd, adds the virial, returns the total.
double ebend_grad(double vir[3]);
// Adds the bending and restraint second derivatives of row atom i.
void ebend_hess(int i);
// The restraints' row alone.
void efixang_hess(int i);
