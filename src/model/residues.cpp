// The residue-name table.
#include "model/residues.h"

const std::array<const char*, NRESNAMES + 1> resnames = {
    "",    "ALA", "ARG", "ASN", "ASP", "CYSH", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU",
    "LYS", "MET", "PHE", "PRO", "SER", "THR",  "TRP", "TYR", "VAL", "ASX", "GLX", "PCA", "HYP",
    "A",   "C",   "G",   "T",   "U",   "UNK",  "ACE", "FOR", "HOH", "DOD", "SO4", "PO4",
};

ChainTable chaintab{};

void clear_chain_table()
{
    chaintab.nchain = 0;
    chaintab.chainend.fill(0);
}
