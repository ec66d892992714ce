// Per-torsion Fourier parameters, parallel to the torsion list `torsions`
// (entry t of each array belongs to torsion row t). torsion_v[n-1][t] is Vn of
// torsion t and torsion_sign[n-1][t] the sign of its n-fold cosine (+1, -1, or
// 0 where the table row has no such term). The torsion parameter step fills
// them; the torsion and stretch-torsion terms read them.
#pragma once

#include <array>
#include <vector>

extern std::array<std::vector<float>, 6> torsion_v;     // V1..V6, parameter-file unit (times torsionunit)
extern std::array<std::vector<int>, 6> torsion_sign;    // s1..s6

// Makes the twelve arrays one entry per torsion (ntors), all 0.
void size_torsion_params();

// Empties the twelve arrays.
void clear_torsion_params();
