// The quantum-chemistry set-up choices that outlive one dialog: the choice
// fields of each program's set-up, given their start values at start-up and
// partly kept in the registry.
#pragma once

struct GauSet {
    int choice[26];    // Gaussian set-up choices; the first 24 are persisted under "gaussian"
};
struct GamSet {
    int choice[23];    // GAMESS set-up choices, persisted under "games"
};
struct MopSet {
    int hamiltonian;   // 1 at start-up
    int aux, ef, force, precise, mozyme;
    int vectors;       // 1 at start-up
    int cartesians;
    int opt_bond, opt_angle, opt_dihedral;   // optimisation flags of the Z-matrix lines
    char keywords[90];                       // first line of the input file
    char title[80];                          // second line
};
struct QChemSet {
    int choice[10];
};
struct PqsSet {
    int choice[13];
};
struct HondoSet {
    int choice[5];     // the first is 8 at start-up
};
extern GauSet gauset;
extern GamSet gamset;
extern MopSet mopset;
extern QChemSet qchemset;
extern PqsSet pqsset;
extern HondoSet hondoset;

// The start values of all six records.
void reset_qm_settings();
