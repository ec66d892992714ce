// Residue codes of the atom records (atoms.restype) and their names.
#pragma once

#include <array>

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
