// Which structure files are being read and written: directory, name and
// format code of each. (The append answer lives in base/fileformats.h.)
#pragma once

constexpr int FILE_NAME_CHARS = 256;   // 255 characters and a terminator

// Format codes of the structure files (FMT_*), every one of them: infmt and
// outfmt, the Open and Save dialogs' filters and the recent-files list.
enum {
    FMT_QFX = 1,
    FMT_MM2 = 2,
    FMT_MM3 = 3,
    FMT_ALCHEMY = 4,
    FMT_SYBYL = 5,
    FMT_MACROMODEL = 6,
    FMT_VRX = 7,
    FMT_XYZ = 8,
    FMT_CHEM3D = 9,
    FMT_MDLMOL = 10,   // MDL molfile: always its first record
    FMT_PDB = 11,      // Protein Data Bank file, several models
    FMT_CSD = 12,
    FMT_SDF = 13,      // SD file, several records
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
    FMT_MOPAC_OUT = 44,   // MOPAC output listing
};

extern char workdir[261];               // current directory at start-up (voran.out, voran.err, voran.bak)
extern char progdir[264];               // directory of the program's own path (parameter files, libraries)
extern char indir[FILE_NAME_CHARS];    // directory of the input file
extern char inname[FILE_NAME_CHARS];   // name of the input file
extern char outdir[FILE_NAME_CHARS];   // directory of the output file
extern char outname[FILE_NAME_CHARS];  // name of the output file
extern int infmt;                      // FMT_* of the input file
extern int outfmt;                     // FMT_* of the output file

// Native formats in and out.
void reset_file_formats();
// Native formats in and out, input and output directories the working
// directory (file names are kept).
void reset_file_state();
