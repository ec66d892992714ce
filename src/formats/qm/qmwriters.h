// Input files of GAMESS, HONDO, ADF, PQS, Q-Chem, Jaguar and extended
// Hueckel, and the keyword builders of the programs that have one. Every
// writer creates outdir\outname anew and writes no lone pairs; it returns 1
// when the file was saved, 0 when it could not be (the user has been told
// and a file of that name from before is unchanged).
#pragma once

// List texts of the set-up dialogs, in list order.
extern const char* const kGamessWavefn[3];
extern const char* const kGamessMethods[15];
extern const char* const kGamessBases[13];
extern const char* const kGamessSolvents[18];
extern const char* const kHondoMethods[10];
extern const char* const kHondoJobs[7];
extern const char* const kHondoBases[20];
extern const char* const kAdfMethods[7];
extern const char* const kAdfJobs[6];
extern const char* const kAdfBases[10];
extern const char* const kPqsScf[17];
extern const char* const kPqsBases[36];
extern const char* const kPqsGeometry[3];
extern const char* const kQchemJobs[4];
extern const char* const kQchemMethods[14];
extern const char* const kQchemBases[17];
// The shared lists: diffuse, heavy-atom and hydrogen polarisation, population.
extern const char* const kDiffuseList[3];
extern const char* const kHeavyPolList[7];
extern const char* const kHydrogenPolList[7];
extern const char* const kPopulationList[7];

// Rebuilds the group strings of gamset from its choices, charge and
// multiplicity.
void build_gamess_groups();
int write_gamess();

int write_hondo();
int write_adf();

// Rebuilds pqsset's SCF, Basis and Geom values from its choices.
void build_pqs_keywords_text();
int write_pqs();

// Rebuilds qchemset's $rem values from its choices.
void build_qchem_keywords_text();
int write_qchem();

int write_jaguar();
int write_eht();
