// The distance-geometry conformer search: every step gives all atoms new
// random coordinates, corrects the pair distances toward bounds built once
// from bond lengths, ideal angles and the cis/trans limits of 1-4 pairs,
// keeps the handedness of the stereocentres by swapping substituents, and
// minimizes; the structures then go through the conformer bookkeeping,
// energy window, work files, stop buttons and second cycle of the KQFX
// search (search/kqfx.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "search/kqfx.h"

// Largest structure the search takes: the bounds matrix grows with the atom
// count, and one embedding costs natom^3 pair corrections.
constexpr int DG_MAXATOM = 1000;

// A stereocentre: its atom, four neighbours in slot order, and the sign of
// their dihedral in the starting structure (+1 or -1).
struct DgCentre {
    int centre = 0;
    int neighbours[4] = {};
    int sign = 0;
};

// The bounds and stereo records of one run, built from the starting
// structure by setup_distance_bounds.
struct DgModel {
    int n = 0;                       // atoms the matrix holds
    std::vector<double> bounds;      // (n+1) x (n+1): [a][b] upper, [b][a] lower for a < b
    std::vector<DgCentre> centres;
    std::vector<int> marks;          // per bondlist entry: 0, CIS (2) or TRANS (3)
    std::vector<std::array<int, 5>> doubles;   // marked bonds: substituent, end, end, substituent, mark
    double& at(int r, int c) { return bounds[static_cast<std::size_t>(r) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(c)]; }
    double upper(int a, int b) { return a < b ? at(a, b) : at(b, a); }
    double lower(int a, int b) { return a < b ? at(b, a) : at(a, b); }
};
extern DgModel dgmodel;

// Reference bond length of the pair for the bounds: 1.41 between the
// aromatic/sp2 carbon types 2 and 3, else the bond table's, 1.53 without one.
float dg_bond_length(int a, int b);
// Index of the bond a-b (either order) in bondlist, -1 when absent.
int find_bond_index(int a, int b);

// Fills dgmodel from the current structure (marks, centres, bounds).
void setup_distance_bounds();
// New coordinates for every atom from the bounds: up to ten random starts;
// the first whose stereocentres and marked double bonds are all as at the
// start ends it (else the tenth is kept). Draws from the search's generator
// (kqfx_rand).
void embed_structure();
// True when every stereocentre of dgmodel has the sign it had at the start
// (and, with doubles, every marked double bond its cis or trans side).
bool dg_centres_kept(bool doubles = false);

// Empty when the search can run on the current structure, else the message.
std::string distgeom_refusal();
// The search from the current structure with kqfxset's job name, window
// and comparison; ends, as the KQFX search does, with the sorted result,
// the restart file or the second cycle.
KqfxOutcome run_distgeom_search();
