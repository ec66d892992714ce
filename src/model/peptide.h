// Residue perception from the bond graph: the structure cut into residue
// pieces at its peptide and disulfide bonds, for the residue templates of the
// AMBER typing and charges (and for any display that follows chains).
#pragma once

#include <vector>

// One piece of the structure: its atoms (atom numbers, ascending) and, per
// atom in the same order, how many of its bonds were cut (a peptide bond to
// the residue before or after, or a disulfide bond).
struct ResiduePiece {
    std::vector<int> atoms;
    std::vector<int> cuts;
};

// True when the bond a-b is a peptide link: a is a carbon with three
// neighbours, one of them an oxygen bound to nothing else, and b a nitrogen
// bound to at least two non-hydrogen atoms (so an amide side chain's NH2 or
// a terminal NH3+ is never cut). Either order of a and b is accepted.
bool is_peptide_link(int a, int b);

// The connected pieces of the structure after cutting every peptide link and
// every sulfur-sulfur bond; coordinated bonds (order 9) and bonds to metal
// atoms (ions) join nothing. Pieces
// are in the order of their lowest atom.
std::vector<ResiduePiece> perceive_residue_pieces();
