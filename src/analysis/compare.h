// Comparison of two structures held as two substructures of the current
// structure: atom pairs by mode, both sets moved to a common centre, the
// second turned onto the first, and the pair distances with their average
// and RMS deviation; or the principal moments of inertia or dipole
// components of both sets in their principal frames. The Compare dialog
// (edit/compare_dlg.cpp) and the Compare window drive and show it.
#pragma once

#include <string>
#include <vector>

// Comparison modes (cmpmode).
enum CompareMode { CMP_MODE_ALL = 0, CMP_MODE_HEAVY = 1, CMP_MODE_SELECTED = 2, CMP_MODE_INERTIA = 3, CMP_MODE_DIPOLE = 4 };

constexpr int CMP_LIST_MAX = 30;   // atoms per typed list

// The comparison state, for the whole run.
extern int cmpmode;        // CompareMode; Heavy Atoms at start, kept between openings
extern int cmpsub1;        // substructure of Str 1 (fixed)
extern int cmpsub2;        // substructure of Str 2 (moving); -1 after Dismiss
extern int** cmppairs;     // rows 0..natom+1, columns 0..2 (alloc_imat); null when none
extern int cmppairs_rows;  // the natom + 1 the matrix was made for
extern int ncmppairs;      // rows from 1 with both atoms set

struct CompareState {
    int list1[CMP_LIST_MAX], nlist1;   // Selected Atoms of Str 1 (Update 1)
    int list2[CMP_LIST_MAX], nlist2;
    int range1_hi;                     // Str 1 is atoms 1..range1_hi
    int range2_lo, range2_hi;
    double moments[3][2];              // Ix, Iy, Iz of Str 1 and Str 2
    double dipoles[3][2];              // Dx, Dy, Dz
};
extern CompareState cmpstate;

// Mode, substructures, pairs and lists back to their start-up state.
void reset_compare_state();

// Str 1 and Str 2 and their ranges from the substructures in use, as the
// dialog sets them when it opens (Str 1 the lowest in use, Str 2 the next
// above it; with fewer than two Str 2 is 0 and Str 1 runs to natom).
void compare_choose_structures();
// Str 1's and Str 2's atom ranges again (after another structure is read).
void compare_set_ranges();
// Frees the pairs (ncmppairs 0).
void compare_discard_pairs();

// Calculate: pairs by cmpmode (the typed lists text1 and text2 for Selected
// Atoms), both sets centred on their paired atoms, Str 2 turned onto Str 1
// (modes 0 to 2), or the moments or dipoles (modes 3 and 4). Returns "" or
// the message that stopped it ("No atoms selected for comparison", "Compare
// Atom %d out of range"), to be shown captioned "Compare Setup".
std::string compare_calculate(const char* text1, const char* text2);

// The result list: per pair "%-ld - %-ld   %-8.3f" (or the three moment or
// dipole lines), and the average and RMS distance.
std::vector<std::string> compare_result_lines(double* ave, double* rms);

// Text of the Compare window, each line with its running number (the pair
// list numbered from 4, the averages after a gap; the moment and dipole
// modes on lines 1 to 5).
struct CompareTextLine {
    int number;
    std::string text;
};
std::vector<CompareTextLine> compare_text();

// The printed block of the comparison: each line with the height it is
// written at, from y down by step (y upwards): one pair line per pair, then
// the average four steps below the last pair line and the RMS deviation one
// step below that; in the moment and dipole modes their three lines.
struct ComparePrintLine {
    int y;
    std::string text;
};
std::vector<ComparePrintLine> compare_print_lines(int y, int step);

// Update 1 / Update 2: the list of Str 1 (which 1) or Str 2 (2) from the
// selection, in selection order, up to 30; returns the text "%d " per atom.
std::string compare_update_list(int which);
// Clear 1 / Clear 2.
void compare_clear_list(int which);
