// The error function, its complement and its inverse: Cody's rational
// approximations in three ranges, and an inverse refined by Newton steps.
#pragma once

// erf(x) and erfc(x) = 1 - erf(x).
double erf_fn(double x);
double erfc_fn(double x);

// erfc(x) for x >= 0, equal to erfc_fn(x), with exp(-x^2) in *gauss (the
// factor the approximation computes anyway; the Ewald pair loops need both).
double erfc_gauss(double x, double* gauss);

// Puts erf(x) (mode 0) or erfc(x) (any other mode) into *result.
void calc_erf(double x, double* result, int mode);

// The z with erf(z) = x, for -1 < x < 1. Outside that range (or for NaN) it
// writes "Error in erfinv\n" to the log and returns +inf for x >= 1, -inf
// for x <= -1 and NaN for NaN: the caller decides what to do, the program
// goes on.
double erfinv(double x);
