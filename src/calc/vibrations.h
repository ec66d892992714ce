// Normal-mode vibrational analysis of a set-up calculation and the
// rigid-rotor, harmonic-oscillator thermochemistry of the structure.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "calc/pointgroup.h"

struct NormalModes {
    int ncoord = 0;                 // 3 natom
    std::vector<double> eigval;     // mass-weighted Hessian eigenvalues, kcal/mol/A^2/amu, descending
    std::vector<double> freq;       // cm-1; an imaginary frequency is negative
    std::vector<double> disp;       // mode m: unit Cartesian displacement disp[m * ncoord + u]
    int nzero = 0;                  // translations and rotations: 6, or 5 for a linear structure
    std::vector<int> is_zero;       // by mode: one of the nzero modes of smallest |eigenvalue|
    bool converged = true;
};

// cm-1 per sqrt(kcal/mol/A^2/amu).
double frequency_of_eigenvalue(double lambda);

// The largest structure whose analysis fits in memory: the Hessian, its
// mass-weighted copy and the modes are three dense 3N x 3N matrices of
// doubles, held within VIB_MEMORY_BUDGET bytes (a 32-bit process).
constexpr double VIB_MEMORY_BUDGET = 1.2e9;
int max_vibration_atoms();

// Dense Hessian (3N x 3N, row-major, kcal/mol/A^2) of the current
// calculation from terms_hessian_row, symmetrised. False, with its message
// in st, when the structure has more than max_vibration_atoms() atoms or the
// memory runs out.
bool assemble_full_hessian(std::vector<double>& h, Status& st);

// Normal modes from a Cartesian Hessian and the masses of atoms 1..natom
// (a mass of 0 or less counts as 0.001). linear: five zero modes instead
// of six. False, with a message in st, when the eigenvalues do not converge
// or memory runs out; the modes then hold what was reached.
bool normal_modes_of(const std::vector<double>& h, bool linear, NormalModes& out, Status& st);

// Thermochemistry at temperature t (K) and 1 atm: rows translational,
// rotational, vibrational, mixing, total; columns E, H (kcal/mol),
// S (cal/mol/K), G (kcal/mol), Cp (cal/mol/K). fundamentals: real
// vibrational frequencies, cm-1. mass: total mass, amu. The totals of E,
// H and G include etotal.
struct Thermo {
    double t = 298.15;
    double zpe = 0.0;
    double row[5][5] = {};
};
void thermochemistry(const std::vector<double>& fundamentals, double mass, const SymResult& sym, double etotal,
                     double t, Thermo& out);

// Everything the analysis finds for the current structure.
struct VibAnalysis {
    char group[8] = "";             // point group of the structure
    SymResult sym{};                // its shape, sigma, chirality, moments
    NormalModes modes;
    std::vector<int> species;       // by mode, index into species_names
    std::vector<double> intensity;  // by mode
};
// Point group, Hessian, modes, intensities and species of the current
// set-up calculation; false when the Hessian or the modes failed (why is in
// st).
bool run_vibrational_analysis(VibAnalysis& out, Status& st);

// The vibrational analysis of the current set-up calculation at its
// current geometry: modes, intensities, species, the vibration file at
// path (skipped when path is empty) and the report in the log. Returns
// false when it could not be done. The messages for the user go to st.
// freqs (when given) receives the frequencies of the vibrations, cm-1, in
// the report's order (an imaginary one negative).
bool analyze_vibrations_to(const std::string& path, std::vector<double>* freqs, Status& st);
// The menu command's form: the file outdir\outname; the command shows the
// returned messages.
Status analyze_vibrations(std::vector<double>* freqs = nullptr);
