// Bond editing primitives: the only sanctioned way to make, raise, lower and
// break bonds in the atom table, and to delete atoms. Atoms are made by
// makeatom (forcefield/typing/makeatom.h), which needs the parameter tables.
#pragma once

#include "base/matrix4.h"

// Results of make_bond.
enum {
    BOND_MADE = 1,       // the bond was made, raised or reset
    BOND_REFUSED = 0,    // conflicting or over-high order; a message was shown
    BOND_NO_SLOT = -1,   // one of the atoms has all 15 neighbour slots in use; nothing changed
    BOND_BAD_ATOM = -2,  // an atom that does not exist (outside 1..natom), the same atom twice, or a bad order
};
// Makes the bond a-b (order 1, 2, 3, 4 or 9), or raises or resets an existing
// one; both atoms' slots change together or not at all.
int make_bond(int a, int b, int order);
void break_bond(int a, int b);
void delete_atom(int atom);
void rebuild_bond_list();
// Drops every coordinated bond (order 9) and the coordination and metal
// flags of atoms 1..natom, then rebuilds the bond list.
void clear_coord_bonds();
void make_rotation_matrix(const float rot[4], float m[16]);
// Applies m to every atom whose substructure mask has the bit (all atoms for -1).
void transform_atoms(Matrix4 m, int bit);
