// The structure-file format codes (FMT_*) not declared with the file state
// and the exchange formats, so that every code of the Open and Save dialogs
// has its name.
#pragma once

#include "base/filestate.h"
#include "base/fileformats.h"

enum {
    FMT_MM2 = 2,
    FMT_MM3 = 3,
    FMT_ALCHEMY = 4,
    FMT_SYBYL = 5,
    FMT_MACROMODEL = 6,
    FMT_XYZ = 8,
    FMT_CHEM3D = 9,
    FMT_CSD = 12,
    FMT_TINKER = 14,
    FMT_MOL2 = 15,
    FMT_MOPAC_INP = 16,
    FMT_MOPAC_ARC = 17,
    FMT_GAUSS_OUT = 18,
    FMT_GAUSS_INP = 19,
    FMT_GAUSS_IRC = 20,
    FMT_GAUSS_FCHK = 21,
    FMT_JAGUAR_INP = 22,
    FMT_JAGUAR_LOG = 23,
    FMT_JAGUAR6 = 24,
    FMT_GAMESS_OUT = 25,
    FMT_GAMESS_INP = 26,
    FMT_EHT = 27,
    FMT_HONDO = 28,
    FMT_TURBOMOLE = 31,
    FMT_ADF = 32,
    FMT_GAUSS_FCHK_IRC = 33,
    FMT_PQS = 34,
    FMT_QCHEM = 35,
    FMT_SMILES = 36,
    FMT_CML = 39,
    FMT_SCHAKAL = 40,
    FMT_C3XML = 41,
    FMT_LAMMPS = 42,
    FMT_MOPAC_AUX = 43,
};
