// Angle parameter assignment: every entry of `angles` gets a bending
// constant and reference angle (or a Fourier series) and its MMFF94 angle
// type, from the pi, small-ring, delocalised, Fourier and plain tables.
#pragma once

#include <cstdio>

// Fills the per-angle arrays of angleprm.h (sized to `angles` here); missing
// angles are written to errfile (may be null). Reads bond_deloc.
void kangle(FILE* errfile);

// 1 when one of the three types is a QFX transition-state type.
int has_special_type(int t1, int t2, int t3);
