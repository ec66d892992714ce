// Neighbour list of the pairs within a cut-off plus a skin, built through a
// grid of cells in time proportional to the number of atoms, with the
// minimum image over an orthorhombic box. The list is valid until an atom
// has moved more than half the skin from where it was at the build.
#pragma once

#include <functional>
#include <vector>

struct NeighbourList {
    // Partners of atom i (atoms 1..natom) are pair[start[i] .. start[i+1]-1],
    // each j > i, ascending. Every pair is listed once, under its lower atom.
    std::vector<int> start;
    std::vector<int> pair;
    int natom = 0;
    double listcut = 0.0;   // cut-off + skin
    double skin = 0.0;
    double box[3] = {0.0, 0.0, 0.0};   // edges; 0 = no box
    std::vector<double> ref;           // positions at the build, 3 per atom from atom 1
    int builds = 0;

    int npairs() const { return static_cast<int>(pair.size()); }

    // Builds from xyz (x, y, z of atom i at xyz[3*i .. 3*i+2], atoms 1..n).
    // `box` null or an edge <= 0: no periodicity. `skip(i, j)` (i < j) leaves
    // a pair out (exclusions); null keeps every pair.
    void build(int n, const double* xyz, double cutoff, double skin_width, const double* box_edges,
               const std::function<bool(int, int)>& skip);
    // 1 when an atom has moved more than half the skin since the build (or
    // the atom count changed), so the list may miss a pair within the cut-off.
    bool stale(int n, const double* xyz) const;
    // Rebuilds when stale; returns 1 when it rebuilt.
    bool update(int n, const double* xyz, const std::function<bool(int, int)>& skip);
    void clear();
    // The pairs of atoms 1..n both ways: the partners of atom a are
    // adj[astart[a] .. astart[a+1]-1], ascending (astart gets n + 2 entries).
    void both_ways(int n, std::vector<int>& astart, std::vector<int>& adj) const;
};
