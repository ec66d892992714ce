// Per-bond stretching parameters, parallel to the force-field bond list
// ffbonds (entry e of each array belongs to ffbonds.b[e]), and the lookup of
// a bond's entry in that list. The bond parameter step fills the arrays; the
// bond-stretching term reads them.
#pragma once

#include <vector>

extern std::vector<double> bond_k;    // force constant, in the parameter file's unit (times bondunit in the energy)
extern std::vector<double> bond_r0;   // reference length, Angstrom
extern std::vector<int> bond_deloc;   // 1 when the constants came from the delocalised-bond table

// Makes bond_k, bond_r0 and bond_deloc one entry per ffbonds entry, all 0.
void size_bond_params();

// Empties bond_k, bond_r0 and bond_deloc.
void clear_bond_params();

// Index (from 0) into ffbonds of the first entry joining atoms a and b in
// either order; -1 when there is none (coordinated bonds are never there).
int find_ff_bond(int a, int b);
