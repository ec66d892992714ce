// Finding the atom or bond under the mouse: the pick targets (which atoms
// and bonds can be hit) and the choice among the hit records that GL
// selection mode returns. The GL pass itself is window code (pick_win.cpp).
#pragma once

#include <cstdint>

constexpr int PICK_BUFFER_WORDS = 1024;   // selection buffer of one pick

// Which targets a pick draws, and how their selection names read.
enum PickTargets {
    PICK_ATOMS_OR_BONDS = 0,   // bond k has name k, atom i name nbond + i
    PICK_ATOMS = 1,            // atom i has name i
    PICK_BONDS = 2,            // bond k has name k
};

// Pick results.
enum {
    PICKED_NOTHING = 0,
    PICKED_ATOM = 1,   // out[0] = the atom
    PICKED_BOND = 2,   // out[0], out[1] = the bond's two atoms (lower first)
};

// Radii of the invisible pick spheres, Angstrom.
constexpr double PICK_ATOM_RADIUS = 0.3;
constexpr double PICK_BOND_RADIUS = 0.1;   // at the bond midpoint

// Atom i carries a pick sphere: not a lone pair, not a hydrogen hidden by
// Hide Hydrogens. Hidden (dummy) atoms stay pickable.
bool pick_atom_target(int i);
// Bond k of bondlist carries a midpoint sphere: neither atom is a hydrogen
// hidden by Hide Hydrogens (a bond to a lone pair keeps its target).
bool pick_bond_target(int k);

// Chooses among the hit records of one pick: records are (name count, min
// depth, max depth, names...), nrecords of them in buf[0..words-1]. The hit
// nearest the viewer (smallest min depth) wins; on equal depth the earlier
// record does. A bond name counts only when kind is 1 or 2; records of names
// that do not fit the targets, a record running past the buffer or a
// negative record count (overflow) give nothing. Fills out (4 ints) and
// returns PICKED_*.
int choose_pick_hit(const uint32_t* buf, int words, int nrecords, PickTargets targets, int kind, int nbonds,
                    int natoms, int out[4]);

// The picks of the main view at client point (x, y), y counted down from the
// top of the square drawing region. kind as for choose_pick_hit. Window code.
int pick_atom_or_bond(int kind, int x, int y, int out[4]);
int pick_atom(int kind, int x, int y, int out[4]);
int pick_bond(int kind, int x, int y, int out[4]);
