// Renumbering atoms: the compaction that closes the gaps deleted atoms leave
// in the atom table, and the service that keeps every table naming atoms
// consistent with it. Tables outside the model register a hook.
#pragma once

#include <vector>

// newnum[old] is the new number of atom old, 0 when it is gone; MAXATOM entries.
using RenumberHook = void (*)(const std::vector<int>& newnum);

// Adds a hook called after the model's own tables are renumbered (once per
// hook however often it is added; hooks run in the order they were added).
void add_renumber_hook(RenumberHook hook);

// The new number of an atom reference: 0 and negative references (centroid
// points) stay as they are.
int mapped_atom(const std::vector<int>& newnum, int old);

// Closes all gaps in the atom table (records whose type is 0), keeping the
// atoms in order, and recounts natom. Neighbour slots, the selection, the
// restraints, the centroid groups, the drawing anchor, the residue list and
// every registered table (the measurement queries, the hover highlight and
// the marked bonds) follow the atoms; references to atoms that are gone are
// dropped (a query naming one is removed and the later ones move down).
void compact_atoms();

// Renumbers every table outside the atom records that names atoms, then runs
// the hooks. compact_atoms calls it; exposed for tests.
void renumber_atom_references(const std::vector<int>& newnum);
