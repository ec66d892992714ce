// Ring perception (the smallest set of smallest rings by a breadth-first
// ring search over the pruned bond graph) and the list of rotatable bonds
// with a torsion step each, for the searches, scans and ring drawing.
#pragma once

#include "base/status.h"

#include <array>

constexpr int MAXRING = 200;        // rings kept in the ring store
constexpr int MAXRINGSIZE = 30;     // atoms per stored ring
constexpr int MAXROTBOND = 200;     // rotatable bonds listed

// The smallest set of smallest rings, sorted by size ascending.
struct RingStore {
    int nring;                                                  // rings stored
    std::array<int, MAXRING> ringsize;                          // atoms in ring k
    std::array<std::array<int, MAXRINGSIZE>, MAXRING> ringatoms; // atoms of ring k in path order
};
extern RingStore rings;

// Rotatable bonds (lower atom first) in the order found, with torsion steps.
struct RotBonds {
    int nrotbond;                          // bonds listed
    std::array<int, MAXROTBOND> a, b;      // the two atoms, a < b
    std::array<int, MAXROTBOND> rotstep;   // torsion step, degrees
};
extern RotBonds rotbonds;

// Switches of the rotatable-bond dialogs: 1 lists amide and ester bonds too,
// 1 lists double bonds too.
extern int incl_amide_ester;
extern int incl_alkenes;
// Both switches off, as a set-up dialog opens.
void reset_bond_options();

// Rebuilds rings for the current structure. The status carries the message
// of a ring too large to store, for the caller to show.
Status perceive_rings();

// Rebuilds rotbonds (perceiving the rings first). The status carries the
// rings' messages and "Too many rotatable bonds" when the table is full.
Status find_bond_setup();

// Torsion step in degrees of the bond a-b by its QFX types; 0 when a or b
// is 0 or b is not bonded to a, else 1 with *step set.
int get_torsion_step(int a, int b, int* step);

// 1 when the atom is in a stored ring.
int ring_has_atom(int ring, int atom);
