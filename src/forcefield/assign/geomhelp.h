// Small angle routines shared by the parameter steps and other parts of the
// program: the bond angle at an atom in degrees (single precision), the
// angle between two vectors, an arc cosine safe against rounding, and the
// sign transfer.
#pragma once

// Angle a-b-c at atom b in degrees, written to *out; returns out.
float* bond_angle(int a, int b, int c, float* out);

// Angle in radians between u and v, whose lengths are lu and lv.
double vector_angle(float ux, float uy, float uz, float vx, float vy, float vz, float lu, float lv);

// acos of x limited to -1..1 (NaN counts as 1).
double clamp_acos(float x);

// |x| with the sign of y (y of -0 or NaN gives |x|).
double copy_sign(double x, double y);
