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
// same order (unless atoms are piled up: see MAX_CLOSE); the pair loop is
// kept for tests and benchmarks. perceive_connectivity returns the number of
// atoms whose partners were cut at MAX_CLOSE, which perceive_bonds reports.
int perceive_connectivity(int first, int last);
void perceive_connectivity_pairs(int first, int last);

// The bond-order step of perceive_bonds alone.
void perceive_bond_orders(int first, int last);

// Bonding radius (Angstrom, single precision) that perception uses for an
// atom: the table radius of its QFX type, or its own radius for a metal.
float perception_radius(int atom);

#include <utility>
#include <vector>

#include <cstddef>
#include <functional>

// The most partners above it an atom is given by the close-pair search. No
// real structure comes near it (a close-packed metal has about 80 atoms
// within the widest bonding cut-off); atoms piled on one point would
// otherwise give every pair, quadratic in time and memory.
constexpr std::size_t MAX_CLOSE = 256;

// Every pair (i, j), first <= i < j <= last, whose atoms lie within cutoff
// (plus 0.01 A, so callers' float distances lose none) of each other,
// ordered by i and then j; callers test their own distance. A cell grid of
// cut-off-sized cells, occupied cells only, keeps this linear however far
// the atoms spread; atoms far out or not finite pair with every later atom.
// Each atom gets at most MAX_CLOSE partners.
void close_pairs(int first, int last, double cutoff, std::vector<std::pair<int, int>>& pairs);
// The same pairs handed over one atom at a time, (i, its partners above it
// in ascending order), without storing them all; returns the number of
// atoms whose partners were cut at MAX_CLOSE.
using CloseVisitor = std::function<void(int, const std::vector<int>&)>;
int visit_close_pairs(int first, int last, double cutoff, const CloseVisitor& visit);
