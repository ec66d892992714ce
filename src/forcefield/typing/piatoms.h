// Pi atoms: which atoms may carry a p orbital, the automatic perception of
// conjugated atoms over the whole structure, and marking by selection. The
// marks are the AF_PI bits of the atom flags. Beside them the hydrogen-bond
// donor marks (AF_HBH) and the switch of the hydrogen-bond term.
#pragma once

// 1 when the atom's type may carry a p orbital under the loaded force field.
int can_be_pi_atom(int atom);
// Order of the bond a-b as the lower-numbered atom's slot has it (9 for a
// coordinated bond); 0 when either is 0, they are equal or not bonded.
int get_bond_order(int a, int b);
// Mode 0: find_pi_atoms; otherwise adds AF_PI to every selected pi-capable atom.
void mark_pi_atoms(int mode);
// Marks the conjugated atoms of the whole structure, clearing old marks first.
void find_pi_atoms();
// The same perception with one rule whatever force field is loaded: the
// pi-capable atoms are those of the QFX types that may carry a p orbital.
void find_pi_atoms_by_qfx_types();
// Clears the pi mark (AF_PI) of every atom.
void clear_pi_marks();

// Polar hydrogen of the hydrogen-bond term, by the QFX column: types 21, 23,
// 24 and 28, and a hydrogen (5) whose first neighbour is of QFX type 2.
bool is_hbond_hydrogen(int atom);
// Keeps ffterms.use_hbond on only when the structure holds a polar hydrogen
// and a lone pair (QFX type 20), so the term has something to do.
void check_hbond_switch();
// Turns the hydrogen-bond term on, recomputes AF_HBH by the active types
// (21, 23, 24, 28; 5 and 36 with a neighbour of a donor type) and ends with
// check_hbond_switch. The caller redraws.
void mark_hbond_donors();
