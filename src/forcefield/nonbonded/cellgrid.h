// Atoms of a subset sorted into a grid of cubic cells at least a cut-off
// wide (no periodicity), for walks that need, for one atom at a time, every
// subset member that can lie within the cut-off of it, in ascending order.
#pragma once

#include <vector>

// Lowers the cell counts of a grid of n atoms (along each axis, at least 1)
// until there are at most 2 n + 27 cells, halving the longest axis each
// time: cells only grow wider than the cut-off, which keeps every pair
// within reach, and the grid's memory stays bounded by the atom count
// however far apart the atoms are.
void limit_cells(int nc[3], int n);

class CellGrid {
public:
    // xyz: x, y, z of atom i at xyz[3*i .. 3*i+2], atoms 1..n; keep[i] != 0
    // puts atom i in the grid (null: every atom). Non-finite coordinates, or
    // a grid of at most three cells along every axis, make one cell of all.
    void build(int n, const double* xyz, double cut, const char* keep);
    // The members in the cells around the point's cell (the whole subset
    // when the grid is one cell), ascending, into out: a superset of the
    // members within the cut-off of the point.
    void near(const double* p, std::vector<int>& out) const;
    // Members of the subset, ascending.
    const std::vector<int>& members() const { return all_; }
    bool single() const { return single_; }

private:
    bool single_ = true;
    double lo_[3] = {0.0, 0.0, 0.0};
    double width_ = 1.0;                    // the cut-off with its margin
    double cw_[3] = {1.0, 1.0, 1.0};        // cell edge along each axis, width_ or more
    int nc_[3] = {1, 1, 1};
    std::vector<int> all_;
    std::vector<int> cstart_, member_;   // members of cell c: member_[cstart_[c] .. cstart_[c+1]-1]
    int cell_index(const double* p, int axis) const;
};
