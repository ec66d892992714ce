// SMILES files: one structure per line, a SMILES string and an optional
// title after a blank. The reader parses a line whole before it touches the
// atom table, so a bad line is refused with a message that names the
// position and leaves the structure as it was; the writer gives a canonical
// string whatever the atom numbering.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int SMILES_MAXLINE = 1000;      // characters of a SMILES line that are read
constexpr int SMILES_MAXFRAGMENTS = 10;   // "."-separated fragments of one line
constexpr int SMILES_MAXBRANCH = 200;     // open branches

// One atom of a parsed SMILES string, numbered from 1 in the order written.
struct SmilesAtom {
    int atnum = 0;
    char symbol[4] = {};      // element symbol, first letter upper case
    bool aromatic = false;    // written lower case
    bool bracket = false;
    int isotope = 0;
    int hcount = 0;           // hydrogens: written in brackets, or implied by the organic subset
    int charge = 0;
    int chirality = 0;        // -1 "@", +1 "@@"
    bool has_from = false;    // bonded to an atom written before it (the chirality's first neighbour)
    int position = 0;         // index of its first character in the line
    // Neighbours in the order written: atom numbers, HYDROGEN for each
    // hydrogen of the bracket.
    std::vector<int> order;
    int fragment = 0;         // 0-based "."-separated fragment
};
constexpr int SMILES_HYDROGEN = -1000;

struct SmilesBond {
    int a = 0, b = 0;         // atom numbers, in the order written
    int order = 1;            // 1, 2, 3; aromatic bonds get their order from the kekulization
    bool aromatic = false;
    int direction = 0;        // '/' or '\\' written from a to b, else 0
};

struct SmilesMol {
    std::vector<SmilesAtom> atoms;      // entry 0 unused
    std::vector<SmilesBond> bonds;
    std::vector<std::array<int, 3>> ringclosures;   // opening atom, closing atom, number
    std::string title;
    int nfragments = 0;
};

// Parses one line (SMILES, blank, title). On a fault returns false and puts
// the message (naming the 1-based position) into error; mol is then not
// complete. Kekulizes aromatic systems and checks valences.
bool parse_smiles_line(const char* line, SmilesMol& mol, std::string& error);

// Makes the atoms and bonds of a parsed line at the origin (heavy atoms in
// the order written, then the hydrogens atom by atom in the order of their
// atoms: those written in brackets and, with implied_hydrogens, also those
// the organic subset implies) and fills the stereo records; no coordinates,
// no typing. The room for the atoms must have been checked. Returns the
// number of the first atom.
int make_smiles_atoms(const SmilesMol& mol, int merge, bool implied_hydrogens = false);

// Reads structure n (the file's n-th line) of indir/inname into the atom
// table as the whole molecule: every hydrogen the line writes or implies is
// an atom. merge 1 adds it as a new substructure. Every fragment of more than
// one atom is embedded in three dimensions; a fragment whose embedding misses
// its bounds or its stereo is then cleaned up under the chosen force field.
// Fragments are placed side by side along x. A refused line leaves the
// structure as it was and tells the user. Returns 1 when a structure was read.
int read_smiles(int n, int merge);

// Canonical SMILES of the structure in the atom table (hydrogens folded into
// their heavy atoms, Kekule bonds, charges, isotopes and, where the
// coordinates show them, chirality and cis/trans marks). The structure in
// memory is not changed. Empty when the table holds no heavy atom.
std::string canonical_smiles();

// Writes the canonical SMILES, a blank and the title as one line to
// outdir/outname (appended after an Append answer); logs it to voran.out.
// Returns 1 when written.
int write_smiles();
