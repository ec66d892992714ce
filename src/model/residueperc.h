// The residue list of a structure: from the residue codes its atoms carry
// (as the structure readers and builders write them) or, for a structure
// without them (drawn, or read from SD or SMILES), by finding a peptide
// backbone in the bond graph and recognising each amino acid by its side
// chain. Atoms are recognised by their QFX types.
#pragma once

// Appends residues to reslist from atoms.restype: a new entry where the code
// changes at an atom heavier than hydrogen.
void residues_from_atoms();

// Rebuilds reslist and atoms.restype from the bond graph for the first
// peptide chain found (in atom order of its first nitrogen). A structure of
// fewer than 10 atoms, or without a chain start, gets an empty list.
void perceive_peptide_backbone();

// From backbone nitrogen n: the residue's alpha carbon, carbonyl carbon and
// the atom that follows the carbonyl carbon. Returns 1 when that atom is the
// next residue's amide nitrogen, 0 otherwise (next = 0 when nothing follows).
int next_residue(int n, int* ca, int* cc, int* next);

// The RES_* code of the amino acid whose alpha carbon is ca (RES_UNK when
// the side chain decides nothing); the residue's atoms are given RES_UNK as
// the working mark.
int identify_residue(int ca);

// Fills an empty reslist: from the atoms' residue codes when the first atom
// carries one, else by perception. A list that holds residues is kept.
void fill_residue_list();
