// The nucleic-acid builder: a base sequence turned into one DNA or RNA strand
// in the A, B or Z helix form (a Z-matrix written from the 5' end, converted
// to coordinates, bonds perceived), and the Build and Build Double steps of
// the Nucleosides palette.
#pragma once

#include <string>
#include <vector>

// Base codes.
enum { BASE_A = 1, BASE_T = 2, BASE_C = 3, BASE_G = 4, BASE_U = 8 };
// Strand kinds of the builder and helix forms.
enum { STRAND_DNA = 1, STRAND_RNA = 2 };
enum { HELIX_NONE = 0, HELIX_A = 1, HELIX_B = 2, HELIX_Z = 3 };

constexpr int MAX_STRAND_BASES = 99;   // bases per strand the palette builds

// Row of the nucleic-acid Z-matrix: QFX type code, bond length, angle and
// dihedral (Angstrom, degrees, single precision) and the reference rows
// (1-based, 0 = none).
struct NaZmatRow {
    int type;
    float bond, angle, dihedral;
    int na, nb, nc;
};

// The PDB name of a row's atom (OP3, P, O5', C5', H5', ..., the base's N9,
// C8, ...) and its residue, counted from 0 along the strand.
struct NaRowName {
    const char* name;
    int residue;
};

// The Z-matrix of a strand: count is the number of bases plus one (the last
// entry is not built); kind STRAND_DNA or STRAND_RNA; form HELIX_A/B/Z. With
// names, the atom name of each row too.
void nucleic_zmatrix(int count, int kind, int form, const int* codes, std::vector<NaZmatRow>& rows,
                     std::vector<NaRowName>* names = nullptr);

// Builds the strand and appends its atoms; returns 1, or 0 when the atom
// table filled ("Error adding new atom" shown; the atoms made keep their bonds).
int build_nucleic_acid(int count, int kind, int form, const int* codes);

// Sequence text to base codes (A, T, C, G, U in either case); every other
// character is skipped and collected in refused (blanks not counted). Each
// base is also appended to reslist.
void parse_base_sequence(const char* text, std::vector<int>& codes, std::string* refused);

// The complementary strand of codes, read backwards: A-T (A-U in RNA), C-G, U-A.
std::vector<int> complementary_codes(const std::vector<int>& codes, int kind);

// The palette's Build: reslist emptied, the text parsed, one strand built,
// typed, hydrogens added. kind 0 DNA, 1 RNA. Returns 1 when a strand was built;
// 0 when the text holds no base or the build failed.
int build_single_strand(const char* text, int kind, int helix);

// Two strands built for pairing: the first from its first atom `start`, the
// second (the complementary codes, read 5' to 3') a substructure `body` of
// its own, moved aside by (1.5, 1.5, -1.5) A.
struct StrandPair {
    int start = 0, body = -1;
    std::vector<int> codes1, codes2;
};
int build_unpaired_strands(const char* text, int kind, int helix, StrandPair* sp);

// The palette's Build Double: both strands built, the second one a
// substructure of its own moved aside, the two paired as rigid bodies,
// hydrogens completed. Returns 1 when built.
int build_double_strand(const char* text, int kind, int helix);
