// The quantum-chemistry set-up choices that outlive one dialog: the choice
// fields of each program's set-up, given their start values at start-up and
// partly kept in the registry.
#pragma once

#include <vector>

// One level of theory: the selected index of each list (0 = first entry).
struct QmLevel {
    int basis, diffuse, heavypol, hpol, wavefn, method;
};

// Indices of GauSet::choice (and of GamSet::choice, whose fields share the
// registry value names); the first 24 are kept under "gaussian".
enum {
    GAU_BASIS, GAU_DIFFUSE, GAU_HEAVYPOL, GAU_HPOL, GAU_WAVEFN, GAU_METHOD, GAU_POP, GAU_SOLV,
    GAU_DIPOLE, GAU_CHARGES, GAU_ELEC_DENS, GAU_SPIN_DENS, GAU_COUPLE_CONST, GAU_MOLE_SURF, GAU_POLARIZE,
    GAU_FREQ, GAU_CHEM_SHIFT, GAU_CHECK, GAU_OUTPUT, GAU_OPT, GAU_ZMAT, GAU_CHECKPOINT, GAU_FORMCHECK,
    GAU_TS, GAU_IRC, GAU_SYMM,
};
// Texts of the Gaussian set-up: the route, link-0 line and title.
constexpr int GAU_TEXT_CHARS = 256;

struct GauSet {
    int choice[26];    // Gaussian set-up choices; the first 24 are persisted under "gaussian"
    int charge, mult;
    float dielectric;
    char route[GAU_TEXT_CHARS];
    char jobtitle[80];
    char link0[GAU_TEXT_CHARS];
};
// ONIOM layers: the three levels (medium and low method lists have their own
// order), per-atom layers (1 high, 2 medium, 3 low; atoms beyond the list are
// low), the switch and the layer charges and multiplicities.
struct OniomSet {
    QmLevel high, medium, low;
    std::vector<int> layer;
    int on;
    int charge[3], mult[3];
};
struct GamSet {
    int choice[23];    // GAMESS set-up choices (GAU_* indices), persisted under "games"
    int charge, mult;
    float dielectric;
    char title[80];
    char contrl_text[80], system_text[80], basis_text[80], guess_text[80], solvation_text[80], other_text[80];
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
    int charge, mult;
    int jobtype, method, basis, diffuse, polar_heavy, polar_h;
    int use_zmatrix, print_basis, print_orbitals, purecart;
    char jobtype_text[80], exchange_text[80], correlation_text[80], basis_text[80], unrestricted_text[80],
        comment_text[80];
};
struct PqsSet {
    int charge, mult;
    int scf, basis, diffuse, polar_heavy, polar_h, geometry;
    int optim, freq, mp2, pop, nbo, nmr;
    char title[60];
    char geom_text[80], basis_text[80], scf_text[80];
    char percent_text[60];
};
struct HondoSet {
    int method, runflg;
    int basis;         // 8 (6-31G*) at start-up
    int properties, zmatrix, charge, mult;
};
struct AdfSet {
    int charge, mult, basis, method, job, properties, zmatrix;
};
extern GauSet gauset;
extern OniomSet oniomset;
extern GamSet gamset;
extern MopSet mopset;
extern QChemSet qchemset;
extern PqsSet pqsset;
extern HondoSet hondoset;
extern AdfSet adfset;

// The start values of all the records.
void reset_qm_settings();
