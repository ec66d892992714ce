// Comparisons over the records of structure files (typically conformers
// from a search): the RMS deviation of paired atoms after the best
// superposition of every pair of records, and a distance over dihedral
// angles. Over one file every pair of its records is compared and the log
// lists the pairs in the order made and again sorted; over two files every
// record of the first is compared with every record of the second and the
// log ends with the distance matrix.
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

// Whether the comparisons read records of format fmt: native, QFX card,
// Gaussian, GAMESS and MOPAC archive outputs, CSD and SD files, and for the
// dihedral comparisons also SMILES lines.
bool compare_reads(int fmt, bool dihedral);

// A file taking part in a comparison: folder, name, format and the number
// of records compared.
struct CompareFile {
    std::string dir, name;
    int fmt = 0;
    int count = 0;
};

// Every pair i < j of records 1..n of the input file indir/inname (infmt): atoms of
// the two records paired in atom order (all, heavy atoms only, or the atom
// numbers of sel), both sets moved to their centroids, the second turned
// onto the first; RMS = sqrt(sum d^2 / pairs). Each pair's line goes to the
// log ("found" when the RMS is below rmscut), then the list and the sorted
// list. A record pair with nothing to pair, or a record that cannot be
// read, is skipped (message in why). The last record read stays as the
// current structure.
std::vector<StructurePair> compare_file_rms(int n, int compare_by, const std::vector<int>& sel, float rmscut,
                                            std::vector<std::string>* why = nullptr);

// Every record of first against every record of second, paired and
// superimposed as compare_file_rms does, each pair's line to the log, then
// "Distance Matrix". Result m[i-1][j-1] for first record i and second record
// j; a pair that could not be compared holds -1. Leaves indir, inname and
// infmt naming the second file, whose last record stays as the current
// structure.
std::vector<std::vector<float>> compare_files_rms(const CompareFile& first, const CompareFile& second, int compare_by,
                                                  const std::vector<int>& sel, float rmscut,
                                                  std::vector<std::string>* why = nullptr);

// The dihedral distance of two structures over the same dihedrals (degrees):
// sqrt of the sum of |phi2 - phi1|, each folded to at most 180.
double dihedral_distance(const std::vector<double>& first, const std::vector<double>& second);

// Every pair i < j of records 1..n: the dihedral distance over the given
// atom quadruples; listed and sorted in the log as compare_file_rms does.
std::vector<StructurePair> compare_file_dihedrals(int n, const std::vector<std::array<int, 4>>& dihedrals);

// Every record of first against every record of second by dihedral
// distance: "Str %d %d  %f" per pair in the log, then "Dihedral Distance
// Matrix". Result and files left as compare_files_rms leaves them.
std::vector<std::vector<float>> compare_files_dihedrals(const CompareFile& first, const CompareFile& second,
                                                        const std::vector<std::array<int, 4>>& dihedrals);

// The matrix of a two-file comparison in the log: the heading, then blocks
// of ten first-file records (the last block holds the rest), each a header
// of their numbers and one row per second-file record.
void write_distance_matrix(const char* heading, const std::vector<std::vector<float>>& m);

// The log listing: "Dist: %d %d %f" per pair in the order made, then
// "Sorted Distances" and the pairs by ascending value (equal values keep
// their order). Sorts pairs in place.
void write_sorted_distances(std::vector<StructurePair>& pairs);
