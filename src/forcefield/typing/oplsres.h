// OPLS-AA residue typing: the amino acids of a peptide (internal, at a
// charged N- or C-terminus, or alone) and the ACE/NAC/NH2/NHE caps matched
// atom by atom to GROMACS's OPLS-AA residues, which give each atom its type
// and charge. Small molecules keep the typing rules and pattern charges:
// the templates are used only in a structure where an amino acid matched.
#pragma once

#include <array>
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

// A side-chain torsion a residue file gives its own constants: the four
// atom names (matched in either direction) and V1..V4, kcal/mol, of
// 0.5 (V1 (1 + cos phi) + V2 (1 - cos 2 phi) + V3 (1 + cos 3 phi) + V4 (1 - cos 4 phi)).
struct ResidueTorsion {
    std::array<const char*, 4> names;
    std::array<float, 4> v;
};

// Per template (in oplsaa_templates() order) its side-chain torsions.
const std::vector<std::vector<ResidueTorsion>>& oplsaa_template_torsions();

// The residue constants of torsion a1-a2-a3-a4 when all four atoms lie in
// one residue matched by `m` whose template names them; nullptr otherwise.
const ResidueTorsion* oplsaa_residue_torsion(const AmberResidueMatch& m, int a1, int a2, int a3, int a4);
