// The deterministic torsion search: every dihedral query of the search
// settings takes the values 180, 120, 60, -60 and -120 degrees in all
// combinations, without minimization. A combination whose torsion atoms
// clash is pruned with everything below it; the rest are scored with a
// quick pair energy, the best 1000 kept in order, the best 300 written to
// <job>_1.vrx, and the KQFX second cycle minimizes them.
#pragma once

#include <string>
#include <vector>

#include "search/kqfx.h"

constexpr int FASTSCAN_KEEP = 1000;     // entries of the best list
constexpr int FASTSCAN_WRITE = 300;     // structures written for the second cycle
constexpr int FASTSCAN_LOGGED = 700;    // list entries logged to voran.out
constexpr int FASTSCAN_MAXATOM = 2000;  // largest structure (the pair-type table is natom squared)

// The values a torsion takes, in the order tried.
constexpr int fastscan_values[5] = {180, 120, 60, -60, -120};

struct FastscanEntry {
    double energy = 10000000.0;
    std::vector<int> values;   // one per torsion
};

// What the last scan did (the list in ascending energy, at most
// FASTSCAN_KEEP entries; insertions counts every combination scored).
struct FastscanResult {
    std::vector<FastscanEntry> best;
    long insertions = 0;
    bool stopped = false;       // Escape ended the scan early
};
extern FastscanResult fastscan_result;

// Appends to the dihedral queries, for each rotatable bond b-c in rotbonds
// order, a-b-c-d with a the first neighbour of b other than c and d the
// first neighbour of c other than b. Returns the number added (a full list
// takes no more).
int add_rotatable_dihedrals();

// The pair kinds for the estimate: 2 bonded, 3 1-3, 4 1-4, 5 farther, 0 self.
std::vector<unsigned char> fastscan_pair_types();
// 1 when no atoms of two different torsions 0..level that are farther than
// 1-4 apart lie within 3.0 Angstrom, else 0 (always 1 for level 0).
int check_close_contacts(int level, const std::vector<unsigned char>& types);
// The quick pair energy of the current coordinates (1-4 pairs and farther).
double estimate_pair_energy(const std::vector<unsigned char>& types);
// Inserts after every entry of equal or lower energy; the list keeps at
// most FASTSCAN_KEEP entries.
void insert_best(std::vector<FastscanEntry>& list, double energy, const std::vector<int>& values);

// Empty when the scan can run (dihedral queries set, size within limits),
// else the message.
std::string fastscan_refusal();
// The scan, its result file, its log lines and the second cycle.
KqfxOutcome run_systematic_search();
