// OPLS-AA residue typing: the amino acids of a peptide (internal, at a
// charged N- or C-terminus, or alone) and the ACE/NAC/NH2/NHE caps matched
// atom by atom to GROMACS's OPLS-AA residues, which give each atom its type
// and charge. Small molecules keep the typing rules and pattern charges:
// the templates are used only in a structure where an amino acid matched.
#pragma once

#include <vector>

#include "forcefield/typing/ambertyping.h"

// The templates, in library order (caps first, then per amino acid the
// internal, N-terminal, C-terminal and both-ends forms).
const std::vector<AmberTemplate>& oplsaa_templates();

// The match of the current structure; empty (no atom matched) when no
// amino acid matched.
AmberResidueMatch match_oplsaa_residues();

// Writes the template's type into type_oplsaa for the atoms of every
// matched residue. Other atoms keep what they have.
void type_oplsaa_residues();

// Sets the template charge of every atom of a matched residue; per atom
// 1..natom, 1 where a charge was set.
std::vector<char> oplsaa_residue_charges();
