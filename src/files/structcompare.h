// Comparisons over the records of a structure file (typically conformers
// from a search): the RMS deviation of paired atoms after the best
// superposition of every pair of records, and a distance over dihedral
// angles. Results go to the log, listed in the order made and again sorted.
#pragma once

#include <array>
#include <string>
#include <vector>

// Atom choice for the pairing (multistate compare_by).
enum { CMP_ALL = 0, CMP_HEAVY = 1, CMP_SELECTED = 2 };

struct StructurePair {
    int i, j;        // record numbers, from 1
    float value;     // RMS deviation (A) or dihedral distance
};

// Every pair i < j of records 1..n of the SD file indir/inname: atoms of
// the two records paired in atom order (all, heavy atoms only, or the atom
// numbers of sel), both sets moved to their centroids, the second turned
// onto the first; RMS = sqrt(sum d^2 / pairs). Each pair's line goes to the
// log ("found" when the RMS is below rmscut), then the list and the sorted
// list. A record pair with nothing to pair is skipped (message in why).
std::vector<StructurePair> compare_file_rms(int n, int compare_by, const std::vector<int>& sel, float rmscut,
                                            std::vector<std::string>* why = nullptr);

// The dihedral distance of two structures over the same dihedrals (degrees):
// sqrt of the sum of |phi2 - phi1|, each folded to at most 180.
double dihedral_distance(const std::vector<double>& first, const std::vector<double>& second);

// Every pair i < j of records 1..n: the dihedral distance over the given
// atom quadruples; listed and sorted in the log as compare_file_rms does.
std::vector<StructurePair> compare_file_dihedrals(int n, const std::vector<std::array<int, 4>>& dihedrals);

// The log listing: "Dist: %d %d %f" per pair in the order made, then
// "Sorted Distances" and the pairs by ascending value (equal values keep
// their order). Sorts pairs in place.
void write_sorted_distances(std::vector<StructurePair>& pairs);
