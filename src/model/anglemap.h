// The energy map of the dihedral driver and the rotational-energy scan, read
// by the energy plots: one point per driven geometry, the first angle in the
// outer loop and the second in the inner loop.
#pragma once

constexpr int ANGLEMAP_MAX = 6400;

struct AngleMap {
    int nmap;                          // points 0..nmap-1 are valid
    int mapangle1[ANGLEMAP_MAX];       // whole degrees
    int mapangle2[ANGLEMAP_MAX];       // second driven torsion (two-torsion runs)
    float mapenergy[ANGLEMAP_MAX];     // total steric energy, kcal/mol
};
extern AngleMap anglemap;

// Empties the map.
void clear_anglemap();

// Values a driven angle takes: from start in steps of step while it has not
// passed end. -1 when step is 0 or points away from end (such a grid never
// ends); otherwise at least 1.
int scan_count(int start, int end, int step);
