// Measurements shown in the view and used by the scans, searches and
// multi-structure tools: distances, angles and dihedrals between atoms and
// centroid points, vicinal H-H coupling constants and the POAV analysis.
#pragma once

#include <array>

// A measurement point: an atom number > 0, or -k for centroid point k (1..10).
// A point that is neither an atom of the table nor a centroid group in use
// makes the measurement 0.

// Distance in Angstrom between two points (single precision).
float query_distance(int p1, int p2);
// Angle p1-p2-p3 at p2 in degrees, stored in *out; returns out.
float* query_angle(int p1, int p2, int p3, float* out);
// Dihedral p1-p2-p3-p4 in degrees, -180..180.
float query_dihedral(int p1, int p2, int p3, int p4);

// Angle a-b-c at atom b in degrees (single precision), stored in *out and
// returned; 0 when an atom number is outside 1..natom.
float bond_angle(int a, int b, int c, float* out);
// Angle in radians between two vectors given with their lengths; a cosine
// beyond +-1 is taken as its sign, a zero length gives 0.
float vector_angle(float ax, float ay, float az, float bx, float by, float bz, float lena, float lenb);
// |x| with the sign of y.
double copy_sign(double x, double y);

// Vector helpers of the POAV analysis.
// out = (b - a) / |b - a|, |b - a| in *len; unscaled when |b - a| <= 1e-10.
void vec_unit(const double a[3], const double b[3], double out[3], double* len);
void vec_cross(const double u[3], const double v[3], double out[3]);
// Cosine of two unit vectors (kept inside +-0.999999) and the angle in degrees.
void vec_angle(const double u[3], const double v[3], double* cosout, double* degout);

// Electronegativity by QFX type 0..60 (0 = no value); other types count as 0.
extern const std::array<float, 61> karplus_chi;
// Generalised Karplus parameters P1..P7 by the number n (1..4) of heavy
// substituents; row 0 unused. P6 is in degrees.
extern const std::array<std::array<float, 7>, 5> karplus_params;

// Results of karplus_coupling that are no coupling constant: the relation does
// not cover the fragment (the float -999.9 widened), and no heavy substituent.
constexpr double KARPLUS_NOT_APPLICABLE = static_cast<double>(-999.9f);
constexpr double KARPLUS_NO_HEAVY = -999.99;

// Vicinal coupling constant in Hz of the fragment h1-c1-c2-h2, or one of the
// two values above.
double karplus_coupling(int h1, int c1, int c2, int h2);

// POAV angle (degrees) and s-character measure of a trigonal atom from its
// first three ordinary neighbours; both 0 with fewer than three.
void poav_angle(int atom, double* poav, double* schar);
