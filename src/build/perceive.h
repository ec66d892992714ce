// Bonds from coordinates for the readers of formats that store none, and the
// two neighbour-slot look-ups that the builders, typing and parameter code share.
#pragma once

// Order stored in the first slot of atom a that holds b; 0 when b is not a neighbour.
int bond_order(int a, int b);

// 1 when b is among the neighbour slots of a, else 0.
int is_bonded(int a, int b);

// Makes the bonds among atoms first..last (both included) from their
// distances, raises the orders of short C-C, C-N, C-O and N-O bonds, and
// retypes the structure. Pairs already bonded keep their bonds.
void perceive_bonds(int first, int last);

// The connectivity step of perceive_bonds alone, by the cell grid (linear in
// the atom count) or by the plain pair loop. Both make the same bonds in the
// same order; the pair loop is kept for tests and benchmarks.
void perceive_connectivity(int first, int last);
void perceive_connectivity_pairs(int first, int last);

// The bond-order step of perceive_bonds alone.
void perceive_bond_orders(int first, int last);

// Bonding radius (Angstrom, single precision) that perception uses for an
// atom: the table radius of its QFX type, or its own radius for a metal.
float perception_radius(int atom);

#include <utility>
#include <vector>

// Every pair (i, j), first <= i < j <= last, whose atoms lie within cutoff
// (plus 0.01 A, so callers' float distances lose none) of each other,
// ordered by i and then j; callers test their own distance. A cell grid of
// cut-off-sized cells, occupied cells only, keeps this linear however far
// the atoms spread; atoms far out or not finite pair with every other atom.
void close_pairs(int first, int last, double cutoff, std::vector<std::pair<int, int>>& pairs);
