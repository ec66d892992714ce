// Solvent boxes: the solvent library "solv.sst" (records in the native
// structure notation with a DENSITY line), a template molecule read from
// it or copied from the structure on screen, and the filler that puts
// copies of the template into a cubic periodic box around the solute.
#pragma once

#include <string>
#include <vector>

#include "model/atoms.h"

constexpr int MAXSOLVATOM = 499;   // most atoms of one template molecule

struct SolvAtom {
    int type = 0;              // type in the record's type family
    int iat[MAXIAT] = {};      // bonded template atoms (1-based), 0 = free slot
    int bo[MAXIAT] = {};       // bond order per slot
    double x = 0, y = 0, z = 0;
    double mass = 0;           // average atomic mass of the element
};

struct SolvTemplate {
    std::string name;           // name in the library
    int family = 1;             // FF_* code of the types (ATOMTYPES; QFX by default)
    double density = 0;         // liquid density from the record, g/cm^3; 0 = none given
    std::vector<SolvAtom> atom; // atom k at index k-1
    double mass = 0;            // molar mass, g/mol (set by centre_template)
};

// Names of the library's records in file order. Returns 0, with the reason
// in *err, when the file cannot be read or holds no record.
int solvent_library_names(const std::string& path, std::vector<std::string>* names, std::string* err);

// Reads record n (counted from 1) of the library into t. Every index of the
// record is checked; a record that is damaged (atom count missing, above
// MAXSOLVATOM or not matching its atom lines, a non-numeric type, a line
// without its coordinates, a bond partner outside the record or to itself,
// a bond order outside 1..4, more than MAXIAT bonds on an atom) is refused:
// 0 with the reason in *err and t emptied. A bond is taken from the line
// of its lower-numbered atom. A partner number followed by a word takes
// order 1 (with a line on standard output); one at the end of its line is
// dropped.
int read_solvent_entry(const std::string& path, int n, SolvTemplate* t, std::string* err);

// Masses of the template atoms from their types (average element masses),
// the molar mass, and the template moved so its mass centre is the origin.
// Returns 0 when a type is unknown to the loaded parameters.
int centre_template(SolvTemplate* t);

// Edge of a cubic box holding nmol molecules of molar mass `molmass` at
// `density` g/cm^3, plus the volume `solutevol` (cubic Angstrom).
// 0 as well for a density outside MIN_DENSITY..MAX_DENSITY.
double solvent_box_edge(int nmol, double molmass, double density, double solutevol);

// The densities a box may be filled at, g/cm^3: below the thinnest gas
// worth a box, the box would need more memory than any computer holds;
// above the densest element, the molecules could not fit.
constexpr double MIN_DENSITY = 0.01, MAX_DENSITY = 25.0;
bool density_allowed(double density);
// The message of a density outside them.
constexpr const char* DENSITY_RANGE_MESSAGE = "The density must lie between 0.01 and 25 g/cm3.";

// The program's pseudo-random sequence for the filler: the classic linear
// congruential generator (multiplier 1103515245, increment 12345), 15-bit
// results 0..32767, the same on every platform.
class SolvRandom {
public:
    explicit SolvRandom(unsigned seed) : next_(seed) {}
    int next();

private:
    unsigned next_;
};

struct SolvRequest {
    int nmol = 0;           // molecules in the box, the solute counted as one
    double edge = 0;        // cube edge, Angstrom
    double sep = 1.5;       // half-width of the centre overlap test, Angstrom
    double clash = 1.8;     // least distance of a new atom to any atom already in the box
};

struct SolvResult {
    int requested = 0;      // nmol asked for
    int placed = 0;         // molecules in the box, the solute counted
    int solvent_added = 0;  // solvent molecules added
    int atoms_added = 0;
    int table_full = 0;     // 1 when the atom table ran out (said once)
    double density = 0;     // density of the filled box, g/cm^3
};

// Fills a cube of req.edge around the structure on screen (the solute,
// which must already sit with its mass centre at the origin; it stays where
// it is, with its numbers, types and charges) with copies of the template.
// Candidate centres sweep a lattice of about nmol points; a candidate is
// refused inside the solute's extents widened by 0.5 A, or within req.sep
// of an earlier centre on all three axes. Each molecule is turned at random
// about its mass centre (seed 1234; up to 60 draws) until none of its atoms
// lies within req.clash of an atom already in the box (nearest image);
// otherwise the candidate is refused. The structure is then typed (the
// solute keeps its numbers, coordinates, types and charges), the box is set
// up and the molecules wrapped. pbcbox.nmol is set to the molecules placed
// and pbcbox.density to the density reached. Returns 0 when nothing could
// be placed or the box was refused; the result says what happened.
int fill_solvent_box(const SolvTemplate& t, const SolvRequest& req, SolvResult* res);

// The solvent library of the program directory.
std::string solvent_library_path();

// What the Solvation dialog works on: the library's names, the chosen
// solvent, the solute found when the dialog opened, and the request.
struct SolvationSession {
    std::string path;                 // the library
    std::vector<std::string> names;   // its records
    int solvent = -1;                 // chosen record, from 0; -1 = none
    SolvTemplate tmpl;                // the chosen solvent, mass-centred
    int solute_atoms = 0;             // atoms of the structure on screen
    double centre[3] = {0, 0, 0};     // solute's mass centre
    double extent[3] = {0, 0, 0};     // solute's largest distance from it per axis (at least 1.0)
    double solutevol = 0;             // volume reserved for the solute, A^3
    double solute_mass = 0;           // g/mol
    int nmol = 0;                     // molecules asked for, the solute counted
    double density = 0;               // g/cm^3
    double edge = 0;                  // box edge, A
};

// Opens the library at `path` and looks at the structure on screen (which
// does not move yet). Returns 0 with the reason when the library cannot be
// used (missing, no record, or its first record damaged).
int solvation_begin(SolvationSession* s, const std::string& path, std::string* err);

// Chooses record `index` (from 0); the density becomes the record's own.
// Returns 0 with the reason when the record cannot be used (the choice is
// then none).
int solvation_choose(SolvationSession* s, int index, std::string* err);

// The edge for the session's nmol, density and solute; 0 when either of
// nmol and density is not positive.
double solvation_edge(const SolvationSession& s);

// Checks the request ("No Solvent Chosen", "Number of Molecules Not Set"
// into *err, return 0), then moves the solute's mass centre to the origin
// and fills the box. Returns fill_solvent_box's result.
int solvation_apply(SolvationSession* s, SolvResult* res, std::string* err);

// One line on what the filling did, for the user.
std::string solvation_report(const SolvResult& res);
