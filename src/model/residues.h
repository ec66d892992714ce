// Residue codes of the atom records (atoms.restype) and their names.
#pragma once

#include <array>
#include <vector>

// Residue codes (RES_*): positions in the residue-name table.
enum {
    RES_ALA = 1, RES_ARG, RES_ASN, RES_ASP, RES_CYSH, RES_CYS, RES_GLN, RES_GLU, RES_GLY, RES_HIS,
    RES_ILE, RES_LEU, RES_LYS, RES_MET, RES_PHE, RES_PRO, RES_SER, RES_THR, RES_TRP, RES_TYR,
    RES_VAL, RES_ASX, RES_GLX, RES_PCA, RES_HYP, RES_A, RES_C, RES_G, RES_T, RES_U,
    RES_UNK, RES_ACE, RES_FOR, RES_HOH, RES_DOD, RES_SO4, RES_PO4,
};
constexpr int NRESNAMES = 37;

// Residue names by code 1..37 (slot 0 unused).
extern const std::array<const char*, NRESNAMES + 1> resnames;

// Chain table of the last PDB read: chainend[k] is the residue count at the
// k-th TER record; entry 0 is 0. Residue perception writes the first
// nitrogen of the chain it found into the entry at the current count,
// leaving the count as it is.
constexpr int MAXCHAIN = 10;
struct ChainTable {
    int nchain;                          // TER records seen (at most MAXCHAIN - 1)
    std::array<int, MAXCHAIN> chainend;  // residue count at each TER
};
extern ChainTable chaintab;
// Count 0 and every entry 0, as a new structure has it.
void clear_chain_table();

// The labels of an atom's PDB record, when it was read from one: the atom
// name as in columns 13-16 (blanks kept), the residue name, chain
// identifier, residue number and insertion code of the file, and whether
// the record was HETATM. The PDB writer writes them back. An atom without a
// record of its own has an empty name. The residue builders label the atoms
// they make the same way, marked as built: the writer puts such residues of a
// chain in the order of their numbers (a cap joined at the amino end is
// numbered before the chain's first residue though made after it).
struct PdbLabel {
    char name[5];
    char resname[5];
    char chain;
    char icode;
    bool hetatm;
    int resseq;
    bool built;
};
// The label of atom i (an empty one when it has none or i is out of range).
const PdbLabel& pdb_label(int i);
void set_pdb_label(int i, const PdbLabel& label);
// Room for the labels of atoms up to top, for a reader about to label that
// many atoms one after another.
void reserve_pdb_labels(int top);
// Atoms first..last lose their labels (records cleared or made anew).
void clear_pdb_labels(int first, int last);
// The labels follow renumbered atoms: newnum[old] is the new number, 0 gone.
void renumber_pdb_labels(const std::vector<int>& newnum);
// Every label, for a copy of the structure put back later.
std::vector<PdbLabel> copy_pdb_labels();
void restore_pdb_labels(const std::vector<PdbLabel>& labels);
