// Van der Waals pair parameters: the pair table vdwpair (workarrays.h) filled
// by active type pair from the per-type table vdwprm, combined by the rules
// the parameter file names or by the MMFF94 rule, then replaced by "vdwpr"
// rows; and the MM3 hydrogen-bond type pairs.
#pragma once

#include <array>

constexpr int MAXMM3HBTYPES = 3000;   // one per "vdwpr" row at most

// Type pairs the MM3 van der Waals term treats as hydrogen-bond pairs:
// (hydrogen type, partner type), rebuilt by kvdw under MM3 only.
struct MM3HBTypes {
    int n;
    std::array<int, MAXMM3HBTYPES> htype;
    std::array<int, MAXMM3HBTYPES> partner;
};
extern MM3HBTypes mm3hbtypes;

// Fills every entry of vdwpair for the current structure (vdwpair must be
// allocated for it). Entries of type pairs that no atom pair has keep key 0,
// distance and depth 0 and disp 1. Leaves the parameter tables unchanged.
void kvdw();
