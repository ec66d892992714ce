// AMBER types of the atoms that no residue of the AMBER library holds: the
// ff94 atom types (Cornell et al., J. Am. Chem. Soc. 117, 5179 (1995)) of
// small organic molecules made of the groups the library's residues have
// (alkyl, benzene and pyridine rings, hydroxyl, ether and ester oxygens,
// carbonyl, carboxyl and amide groups, amines and ammonium, thiols,
// sulfides and disulfides). An atom of any other kind (halogens, phosphorus,
// double bonds between carbons outside aromatic rings, triple bonds, imines,
// nitro groups, five-membered aromatic rings, oxidised sulfur, ...) has no
// ff94 type here: it is left without one and named in the refusal.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "forcefield/typing/ambertyping.h"

// Writes the ff94 type into type_amber of every atom that m does not place
// in a residue, except metals and lone pairs, which keep what they have.
// Returns the atoms it has no type for, in increasing order, leaving out
// the hydrogens on such atoms; the AMBER column of all of them is set to 0. Ring perception runs again (find_small_rings) when
// there is any such atom to type; its messages go into st.
std::vector<int> type_amber_small_molecules(const AmberResidueMatch& m, Status& st);

// The refusal shown for atoms without an AMBER type: each by number and
// element (at most twelve listed, then how many there are in all).
std::string amber_untyped_message(const std::vector<int>& untyped);
