// Gaussian input: the route line composed from the set-up choices (single
// level or ONIOM), the checkpoint link-0 line, the ONIOM atom lists and the
// input file itself.
#pragma once

#include <string>

#include "formats/qm/qmset.h"

// The basis piece of one level ("6-31+G(d,p) ", "3-21G** ", "LANL2DZ ").
std::string gaussian_basis_piece(const QmLevel& level);
// Recomposes gauset.route from gauset and oniomset (the ONIOM form when
// oniomset.on is 1).
void compose_gaussian_route();
// gauset.link0 = "%Chk=" and the output file name up to its first '.', with
// every ':' made '/'.
void checkpoint_link0(const char* name);

// The layer of an atom (1 high, 2 medium, 3 low); atoms the layer list does
// not cover (added after the layers were given) are low.
int oniom_layer_of(int atom);
// Every atom 1..natom into the low layer; the list covers the present atoms.
void reset_oniom_layers();
// Parses an atom-number field (numbers separated by blanks or commas) and
// puts each named atom into layer `value`; a number outside 1..natom is
// reported ("Atom %d out of range", caption "ONIOM Setup") and skipped.
// Returns the count of atoms assigned.
int assign_oniom_atoms(const char* text, int value);

// Writes the current structure to outdir\outname from gauset and oniomset
// (appended when the append flag is set; then without link-0 and route),
// through a temporary file; 1 when saved, 0 when the save failed (reported,
// a file of that name from before unchanged).
int write_gaussian();
