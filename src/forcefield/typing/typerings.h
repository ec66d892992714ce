// The 3- to 6-membered rings the atom typers look at, with an aromatic mark
// per 5- and 6-ring and on its atoms, plus walks that find one small ring
// through an atom straight from the neighbour slots.
#pragma once

#include "base/status.h"

#include <array>
#include <vector>

// One row per ring: the atoms in walk order, then (5- and 6-rings) the
// aromatic mark 1/0 in the column after the last atom.
struct TypeRings {
    std::vector<std::array<int, 4>> ring3;   // columns 0..2 atoms
    std::vector<std::array<int, 5>> ring4;   // columns 0..3 atoms
    std::vector<std::array<int, 6>> ring5;   // columns 0..4 atoms, 5 aromatic mark
    std::vector<std::array<int, 7>> ring6;   // columns 0..5 atoms, 6 aromatic mark
    int count3, count4, count5, count6;      // rows stored (== the vectors' sizes)
    int cap3, cap4, cap5, cap6;              // rows each table may hold on this call
};
extern TypeRings typerings;

// Rebuilds typerings and the AF_AROM marks of atoms 1..natom (the argument is
// not used; callers pass 0). Clears tflags bits 0x10..0x80 on every atom. A
// table that fills up keeps what it holds, and the status carries its
// message ("Error. Too many 6 membered rings!" and the like) for the user.
Status find_small_rings(int unused);

// Rows of the table of that size (3..6) holding the atom; 0 for other sizes.
int count_atom_rings(int size, int atom);
// Copies the k-th (from 0) ring of that size holding the atom into
// out[0..size-1]; out is left alone when there is none.
void get_atom_ring(int atom, int size, int k, int* out);

// Aromaticity tests of a ring given in walk order.
int is_aromatic_ring6(const int* ring);
int is_aromatic_ring5(int index, const int* ring);

// One ring of that size through the atom (the atom first in out), found by
// walking the neighbour slots; 1 when found. ring5/6_through clear out[0..5].
int ring3_through(int atom, int* out);
int ring4_through(int atom, int* out);
int ring5_through(int atom, int* out);
int ring6_through(int atom, int* out);

// While one of these lives, the ring walks above answer "no ring" at once
// for an atom that lies on no cycle of the bond graph, as the last
// find_small_rings marked it. Make one only right after find_small_rings and
// keep it no longer than the bonds stay as they were (the typers do); or
// make it with mark_now, which marks the cycles of the bonds as they are
// now (one linear pass) for callers that did not just perceive rings.
class RingWalkShortcut {
public:
    explicit RingWalkShortcut(bool mark_now = false);
    ~RingWalkShortcut();
    RingWalkShortcut(const RingWalkShortcut&) = delete;
    RingWalkShortcut& operator=(const RingWalkShortcut&) = delete;
};

// Whether no ring of any size can pass through the atom, as the cycles were
// last marked: only while a RingWalkShortcut lives (false otherwise).
bool atom_on_no_ring(int atom);

// 1 when a holds b in a slot whose order is not 9 (coordinated).
int is_ff_bonded(int a, int b);
