// Removal of lone pairs (and, for the united-atom force field, hydrogens on
// carbon), with the AMBER side-chain changes.
#pragma once

// mode 0: lone pairs and hydrogens of QFX type 5; 2: lone pairs plus the
// AMBER side-chain changes; any other value acts as 1 (lone pairs only).
// Ends with compact_atoms (model/renumber.h) and rebuild_bond_list.
void remove_lone_pairs(int mode);
