// Readers of the files that quantum-chemistry programs write: MOPAC and
// AMPAC inputs, archives, auxiliary files and output listings; Gaussian
// inputs, outputs and formatted checkpoints; GAMESS, HONDO, ADF, PQS,
// Q-Chem and Jaguar outputs and Jaguar inputs.
//
// Every reader has the shape read_x(n, merge): structure n (from 1) of
// indir/inname, merge 1 adding it to the current structure as a new
// substructure. Each parses the structure whole before it makes an atom: a
// file that cannot be opened, lacks the structure asked for, or is damaged
// (cut short, a row that cannot be read, an unknown element) is refused with
// a message and leaves the structure as it was; 0 then, 1 when read. The
// atoms get their bonds from their distances, among the new atoms only.
#pragma once

#include <vector>

// What the last quantum-chemistry read found besides the geometry. The
// heat of formation and the dipole also go into molprops, the charges into
// the new atoms.
struct QmResults {
    bool has_heat = false;
    double heat = 0;                 // heat of formation, kcal/mol
    bool has_energy = false;
    double energy = 0;               // total energy, hartree
    bool has_dipole = false;
    double dipole[4] = {0, 0, 0, 0}; // x, y, z (0 when only the total is known) and total, debye
    std::vector<double> charges;     // partial charges of the new atoms, in their order
    std::vector<double> freqs;       // vibrational frequencies, cm-1, as the file lists them
};
extern QmResults qmresults;

// MOPAC and AMPAC.
int read_mopac_input(int n, int merge);
int read_mopac_arc(int n, int merge);
int read_mopac_aux(int n, int merge);
int read_mopac_out(int n, int merge);

// Gaussian.
int read_gjf(int n, int merge);
int read_gaussian(int n, int merge);
int read_fchk(int n, int merge);

// The other programs' outputs.
int read_gamess(int n, int merge);
int read_hondo(int n, int merge);
int read_adf(int n, int merge);
int read_pqs(int n, int merge);
int read_qchem(int n, int merge);
int read_jaguar6(int n, int merge);
int read_jaguar_log(int n, int merge);
int read_jaguar_input(int n, int merge);

// The next token of a Gaussian input line from position start (0-based):
// separators are blank, tab, ':', ';' and ','; kind 1 a number, 2 a name.
// Returns the position after the separator that ends the token, the line
// length when the token runs to the end, and 1000 when no token is left.
int next_gjf_token(int start, int* kind, char* token, int tokensize, const char* line);
