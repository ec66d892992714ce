// Bond parameter assignment: every ffbonds entry gets its stretching
// constant and reference length from the ring, delocalised and general bond
// tables, with the MM3 electronegativity correction of the lengths.
#pragma once

#include <cstdio>

#include "base/status.h"

struct PiBondPrm;

// Fills bond_k, bond_r0 and bond_deloc (sized to ffbonds here). Missing
// bonds are written to the log and to errfile (may be null). Returns 1 when
// every bond got constants, else 0 (the calculation must not run). The
// messages for the user go to st.
int kbond(FILE* errfile, Status& st);

// 1 when the bond a-b counts as a delocalised single bond.
int is_pi_bond(int a, int b);

// x to the integer power n (0 for x = 0).
double int_power(double x, int n);

// Force-constant change that goes with the length change dr from length r.
double bond_k_from_freq(double dr, double r);

// 1 when a 5- or 6-ring whose atoms are all aromatic holds both atoms.
int bond_in_aromatic_ring(int a, int b);

// 1 when atoms a and b share a neighbour over ordinary bonds (the bond lies in a 3-ring).
int bond_in_ring3(int a, int b);

// The pi-bond row of the bond a-b between two pi atoms: the ring tables
// ("pibond45i" .. "pibond60") by the rings the bond and its atoms lie in,
// then "pibond"; the first row with the bond's type key whose k and length
// are set. Null when no table has one.
const PiBondPrm* pi_bond_row(int a, int b);
