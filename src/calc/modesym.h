// Symmetry species of a normal mode, from the point group of the structure
// and the point group of the structure displaced along the mode.
#pragma once

constexpr int NSPECIES = 46;
extern const char* const species_names[NSPECIES];

// group: the point group of the structure; displaced: the point group of
// the displaced structure. reference and moved are coordinate tables
// (rows 1..natom) of the structure and of the displaced structure, both
// in the frame that find_point_group left for the structure (centred, the
// main axis along z). Returns the index into species_names.
//
// In C2v the B species follow the usual convention: z along the two-fold
// axis and the yz plane the mirror plane that holds more atoms (the
// molecular plane of a planar molecule), so B2 is symmetric to it. In D2
// and D2h, z is the two-fold axis through the most atoms and x, of the two
// others, the one the atoms lie closest to (the normal of a planar
// molecule); B1, B2, B3 keep the two-fold axis along z, y, x. In D6h the
// B species keep (B1) or reverse (B2) the two-fold axes through atoms.
int classify_mode_symmetry(const char* group, const char* displaced, double** reference, double** moved);
