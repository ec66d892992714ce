// Atom and bond editing primitives: the only sanctioned way to create atoms
// and to make, raise, lower and break bonds in the atom table.
#pragma once

// New atom from a type (0 = none) and/or a symbol (empty or starting with a
// blank = none); returns the atom number or -1. Coordinates are kept as given
// (doubles), so readers lose nothing of what a file holds.
int makeatom(int type, double x, double y, double z, const char* symbol);
// New atom from type t of force field f (an FF_* code); returns the atom number or -1.
int makeatom_fftype(int type, int f, double x, double y, double z, const char* symbol);
void set_atom_types(int atom, int q, int m3, int mf, int am, int oa);
void store_fftypes(int atom, int q, int m3, int mf, int ua, int oa);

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
void make_rotation_matrix(const float rot[4], float m[16]);

// Fills every type column of an atom from a QFX type q (metals of 300 and
// above go into every column), or from a type t of force field f.
void fill_types_from_qfx(int atom, int q);
void fill_types_from_fftype(int atom, int t, int f);
