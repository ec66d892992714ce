// AMBER residue typing: every piece of the structure (model/peptide.h) that
// is a residue of the AMBER ff94 library (amino acids in their internal,
// N- and C-terminal forms, the ACE/NME/NHE/NH2 caps, water, monatomic ions)
// is matched atom by atom to its template, by element and bonds alone; the
// match gives each atom its AMBER type, its residue code and its charge place.
#pragma once

#include <array>
#include <vector>

struct AmberTemplateAtom {
    const char* name;     // atom name in the residue library
    int atnum;            // atomic number
    int type;             // AMBER type number of amber.prm
    const char* label;    // place label in the residue's amberchrg block ("" without a block)
    double charge;        // the library's charge, e
    int links;            // bonds to other residues (peptide, disulfide)
};

struct AmberTemplate {
    const char* name;     // residue name of the library (ALA, NALA, CALA, HID, HOH, NA, ...)
    int block;            // amberchrg residue code of its charge block, 0 = none
    int rescode;          // RES_* code given to its atoms, 0 = none
    std::vector<AmberTemplateAtom> atoms;
    std::vector<std::vector<int>> bonds;   // pairs of positions in atoms
    // The library's improper torsions by atom name, in its atom order ("-C"
    // the previous residue's carbonyl C, "+N" the next residue's N).
    std::vector<std::array<const char*, 4>> impropers;
};

// The templates, in library order.
const std::vector<AmberTemplate>& amber_templates();

// The match of the current structure: per atom 1..natom the template index
// and the atom's position in it (-1 for an atom of no matched residue).
struct AmberResidueMatch {
    std::vector<int> templ;
    std::vector<int> place;
    int residues = 0;          // pieces matched
    int unmatched_atoms = 0;   // atoms in pieces that match no template
    int unmatched_pieces = 0;
    int first_unmatched = 0;   // lowest such atom, 0 = none
};
AmberResidueMatch match_amber_residues();
// The same match against another template set (the OPLS-AA residues).
AmberResidueMatch match_residue_templates(const std::vector<AmberTemplate>& tpl);

// The improper torsion the library lists at `centre` over its neighbours
// o1, o2, o3 (any order), written as the library orders its atoms, with the
// centre third: false when the centre is no atom of a matched residue or its
// template lists no such improper. `m` is the structure's match.
bool amber_library_improper(const AmberResidueMatch& m, int centre, int o1, int o2, int o3,
                            std::array<int, 4>& order);
// The same for the residues of another template set matched by `m`.
bool library_improper(const std::vector<AmberTemplate>& tpl, const AmberResidueMatch& m, int centre, int o1,
                      int o2, int o3, std::array<int, 4>& order);

// Writes the template's AMBER type into type_amber and its residue code into
// restype for the atoms of every matched residue; ions keep their metal
// type. Other atoms keep what they have. Returns the match it used.
AmberResidueMatch type_amber_residues();
