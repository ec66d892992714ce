// State of the pi-electron (VESCF) calculation of the current structure:
// the pi atoms and their pi bonds and torsions, the separate pi systems, the
// per-atom parameters, the SCF matrices and the results that the heat of
// formation and the listing read. The user options of the calculation (SCF
// kind, start, planar switch, multiplicity) are the record `pistuf` of
// calc/calc.h; everything here is rebuilt by setup_pi_system and released by
// free_pi_arrays.
//
// Pi quantities are single precision, indexed by position in `piatom`
// (0 .. npi-1), energies in electronvolts (23.061 kcal/mol per eV),
// integral distances in bohr, densities in electrons.
#pragma once

#include <array>
#include <vector>

#include "base/status.h"

constexpr int MAXPIATOM = 100;   // capacity of the pi-system tables
constexpr int MAXPISYS = 25;
constexpr double EV_TO_KCAL = 23.061;
constexpr double HARTREE_EV = 27.204;
constexpr double ANG_TO_BOHR = 1.8896447467876;

// Square single-precision matrix, row-major.
struct PiMatrix {
    int n = 0;
    std::vector<float> v;
    void resize(int size) { n = size; v.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0.0f); }
    void clear() { n = 0; v.clear(); }
    float& operator()(int i, int j) { return v[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)]; }
    float operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)]; }
};

struct PiSystem {
    // --- pi atoms, bonds and torsions (set-up) ---
    int npi = 0;                            // number of pi atoms
    std::vector<int> piatom;                // atom number per position; grouped by pi system
    int npib = 0;                           // pi bonds: ffbonds entries with both atoms AF_PI
    int ntpi = 0;                           // pi torsions: torsions whose central atoms are AF_PI
    std::vector<std::array<int, 3>> pibond; // ffbonds index, first atom, second atom
    std::vector<std::array<int, 2>> pitors; // torsions index, second atom
    std::vector<std::array<int, 4>> plane;  // npi+1 rows: atoms fixing each p orbital's plane
    std::vector<int> pib_a, pib_b;          // positions of the lower/higher-numbered atom
    std::vector<int> pib_bond;              // ffbonds index
    std::vector<float> pib_k1, pib_l1, pib_dk, pib_dl, pib_lexp;   // pi-bond constants
    std::vector<int> pit_a, pit_b;          // positions of the central atoms (lower/higher)
    std::vector<int> pit_tor;               // torsions index
    std::vector<float> pit_v2;              // V2 as the torsion step assigned it

    // --- separate pi systems (connected components) ---
    int nsys = 0;
    std::array<int, MAXPIATOM> sysorder{};  // pi atoms in system order
    std::array<int, MAXPIATOM> sysof{};     // 1-based system of each sysorder entry
    std::array<int, MAXPISYS> syscount{};   // atoms per system
    std::array<int, MAXPISYS> syselec{};    // pi electrons per system

    // --- per-atom parameters ---
    int nelec = 0;                          // pi electrons
    std::vector<int> nvalence;              // valence electrons (pi-atom table int column)
    std::vector<float> vsip, zeta0, zeta, gdiv, gfac, wc2, wc1, wc0, pinel;

    // --- SCF state ---
    int planarrun = 0;     // 1 during the first calculation of a cycle when a planar one follows
    int uhfalloc = 0;      // 1: the unrestricted arrays exist
    int mult_used = 1;     // spin multiplicity the SCF uses
    int firstcall = 1, firstconv = 1;
    int ncycle = 0;        // pi cycles since the set-up
    int nalpha = 0, nbeta = 0;
    int uhf_last = 0;      // 1 when the last calculation was unrestricted
    double lambda = 25.0;  // level shift
    PiMatrix hcore, cmo, fock, pmat, gamma, penet;
    PiMatrix fockb, cmob;  // unrestricted (uhfalloc)
    std::vector<float> orbe, orbeb;         // orbital energies, most stable first
    std::vector<float> pidens, avgdens;
    PiMatrix ptot, palpha, pbeta;
    PiMatrix startfirst, startlast, bofirst, bolast;
    PiMatrix cmoprint, cmobprint, densprint;
    std::array<std::vector<float>, 5> hist; // diagonal densities, hist[0] newest
    // density extrapolation store
    std::vector<float> xcur, xprev, xcurb, xprevb;   // packed lower triangles
    std::vector<float> d0, d1, d2, dprev, wext;
    // pair geometry, one entry per pair p<q in order (0,1),(0,2)..(1,2)..
    std::vector<float> pairdist, pairax, pairay, pairaz, pairbx, pairby, pairbz;

    // --- results ---
    float epi = 0.0f;      // pi-electron binding energy of the last calculation, eV
    float pidiff = 0.0f;   // |last change of the total pi energy|, kcal/mol
    int lastiter = 0;      // iterations of the last calculation
    int converged = 1;     // 0 when the last calculation did not reach self-consistency
};
extern PiSystem pisys;

// Most SCF iterations of one calculation (180); past them the calculation
// stops, says so in the log and keeps its last iteration's results.
extern int vescf_maxiter;

// ---- set-up (pisetup.cpp) ----
// Builds the pi system from the AF_PI marks; sets ffterms.use_pi. A pi system
// past the tables' capacity is left out, with a warning in st.
void setup_pi_system(Status& st);
// Per-atom parameters from the "piatom" table, electron counts.
void assign_pi_parameters();
// Pi-bond constants from the pi-bond tables into the pi bonds and the bond
// parameters, and the pi torsions' V2 from the torsion parameters. Runs after
// the bonded parameters. 0 when a pi bond has no table entry (told the user).
int assign_pi_bond_torsion_params();
// The set-up's pi steps after the other parameters: pi-bond and torsion
// constants, atom parameters, the Hueckel start and one pi cycle, and the
// pi atoms' charges when the charge term is on.
void start_pi_calculation();
void planes(std::vector<std::array<int, 4>>& plane, Status& st);
void find_pi_systems();
float pi_effective_charge(int atom, int type);
void free_pi_arrays();

// ---- VESCF (vescf.cpp) ----
// Mode -1: Hueckel start; mode 0: one pi cycle; other modes do nothing.
void run_pi_calculation(int mode, int start = 0);
void huckel_start(int start);
void build_huckel_matrix();
void run_vescf();
void build_fock(PiMatrix& F, const PiMatrix& H, const PiMatrix& P, const PiMatrix& Ps, const PiMatrix& gamma);
void density_from_orbitals(int nocc, const PiMatrix& U, PiMatrix& P, float w);
// Eigenvectors of F (rows of U) and eigenvalues, one pi system at a time:
// the occupied orbitals of every system first, then the virtual ones.
void diagonalize_by_system(const PiMatrix& F, PiMatrix& U, std::vector<float>& e);
// One m x m block (row-major): eigenvalues ascending (ties in solver order),
// eigenvector r in row r of vectors.
void diagonalize_block(int m, const std::vector<double>& block, std::vector<double>& vectors, std::vector<double>& e);
// Threshold Jacobi in double precision: eigenvalues on the diagonal of a,
// eigenvectors in the columns of v.
void diagonalize_jacobi(int m, std::vector<double>& a, std::vector<double>& v);
void extrapolate_density(int iteration, int nocc, int uhf, float& pl);
void save_run_results(int which);
// Atomic charges of the pi atoms from their sigma charges and pi densities.
void update_pi_charges();
void print_pi_matrix(const PiMatrix& M, const char* title);

// ---- bond-order feedback (pifeedback.cpp) ----
void feedback_pi_constants();

// ---- integrals (piintegrals.cpp) ----
void pair_geometry();
void pair_frame(float (&x)[8], float (&y)[8], float (&z)[8]);
void pi_integrals();

// ---- listing (pilisting.cpp) ----
// Writes the last cycle's matrices; leaves the first calculation's bond
// orders above the diagonal of pmat (weighted ones below).
void print_pi_results();
