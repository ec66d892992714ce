// Removal of lone pairs (and, for the united-atom force field, hydrogens on
// carbon) and the compaction that closes the gaps deleted atoms leave in the
// atom table while keeping every table that names atoms consistent.
#pragma once

#include <vector>

// mode 0: lone pairs and hydrogens of QFX type 5; 2: lone pairs plus the
// AMBER side-chain changes; any other value acts as 1 (lone pairs only).
// Ends with compact_atoms and rebuild_bond_list.
void remove_lone_pairs(int mode);

// Closes all gaps in the atom table (records whose type is 0), keeping the
// atoms in order, and recounts natom. Neighbour slots, the selection, the
// restraints, the centroid groups, the drawing anchor, the residue list, the
// measurement queries, the hover highlight and the marked bonds follow the
// atoms; references to atoms that are gone are dropped (a query naming one
// is removed and the later ones move down).
void compact_atoms();

// Renumbers every table outside the atom records that names atoms, with
// newnum[old] the new number (0 = the atom is gone; newnum has MAXATOM
// entries). compact_atoms calls it; exposed for tests.
void renumber_atom_references(const std::vector<int>& newnum);
