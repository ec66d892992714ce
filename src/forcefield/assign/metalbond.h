// Bond constants between a metal and its ligands (or two metals) for QFX:
// the generalized metal row of the parameter file (class 300) adjusted by
// the metal's radius, its electronic setting and the ligands trans to the
// bond.
#pragma once

#include "forcefield/assign/keys.h"

// Bond a-b with class key `key` (every metal class is 300). Looks for the
// first bond row with that key; the row gives k and r0, then the metal rules
// adjust them (k is scaled, or replaced by a rule that sets both). Returns 1
// when the result is a usable pair: a row was found, or a rule set both the
// length and the force constant (a nitrile N or a carbonyl O on a metal).
// Returns 0 otherwise, leaving k and r0 as the rules left them.
int trans_influence(int a, int b, const PKey& key, float& k, float& r0);

// Electronic setting of a metal atom from its flags: 1 more than 18
// electrons, 2 low spin, 3 square planar, 0 any other.
int metal_state(int m);
