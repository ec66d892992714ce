// Per-record constants of the harmonic improper dihedrals, parallel to the
// improper list `impropers` (entry n belongs to impropers.t[n]). No force
// field assigns them; whoever switches use_improper on fills them.
#pragma once

#include <vector>

extern std::vector<float> improper_k;      // energy per radian squared
extern std::vector<float> improper_phi0;   // reference angle, degrees
