// Cell grid of a subset of atoms.
#include "forcefield/nonbonded/cellgrid.h"

#include <algorithm>
#include <cmath>

void limit_cells(int nc[3], int n)
{
    const long long most = 2LL * (n > 0 ? n : 0) + 27;
    for (;;) {
        const long long cells = static_cast<long long>(nc[0]) * nc[1] * nc[2];
        if (cells <= most)
            return;
        int k = 0;
        if (nc[1] > nc[k])
            k = 1;
        if (nc[2] > nc[k])
            k = 2;
        nc[k] = (nc[k] + 1) / 2;
    }
}

void CellGrid::build(int n, const double* xyz, double cut, const char* keep)
{
    all_.clear();
    cstart_.clear();
    member_.clear();
    single_ = true;
    for (int i = 1; i <= n; ++i)
        if (keep == nullptr || keep[i] != 0)
            all_.push_back(i);
    if (all_.empty() || !(cut > 0.0) || !std::isfinite(cut))
        return;
    double hi[3];
    for (int k = 0; k < 3; ++k) {
        lo_[k] = hi[k] = xyz[3 * all_[0] + k];
        for (int i : all_) {
            const double v = xyz[3 * i + k];
            if (!std::isfinite(v))
                return;
            lo_[k] = std::min(lo_[k], v);
            hi[k] = std::max(hi[k], v);
        }
    }
    // Cells a little wider than the cut-off, so a member within it is never
    // beyond the next cell whatever the rounding of the cell index.
    width_ = cut * (1.0 + 1e-9) + 1e-9;
    for (int k = 0; k < 3; ++k) {
        const double span = std::floor((hi[k] - lo_[k]) / width_) + 1.0;
        nc_[k] = static_cast<int>(std::min(span, 1024.0));
    }
    limit_cells(nc_, static_cast<int>(all_.size()));
    bool small = true;
    long cells = 1;
    for (int k = 0; k < 3; ++k) {
        small = small && nc_[k] <= 3;
        cells *= nc_[k];
        // Fewer cells than the span asks for: each is wider, one per share of the span.
        cw_[k] = std::max(width_, (hi[k] - lo_[k]) / nc_[k] * (1.0 + 1e-9));
    }
    if (small)
        return;
    single_ = false;
    cstart_.assign(static_cast<std::size_t>(cells) + 1, 0);
    std::vector<int> cell_of(all_.size());
    for (std::size_t m = 0; m < all_.size(); ++m) {
        const double* p = xyz + 3 * all_[m];
        const int id = (cell_index(p, 0) * nc_[1] + cell_index(p, 1)) * nc_[2] + cell_index(p, 2);
        cell_of[m] = id;
        ++cstart_[static_cast<std::size_t>(id) + 1];
    }
    for (long c = 0; c < cells; ++c)
        cstart_[static_cast<std::size_t>(c) + 1] += cstart_[static_cast<std::size_t>(c)];
    member_.resize(all_.size());
    std::vector<int> fill(cstart_.begin(), cstart_.end() - 1);
    for (std::size_t m = 0; m < all_.size(); ++m)   // ascending within each cell
        member_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of[m])]++)] = all_[m];
}

int CellGrid::cell_index(const double* p, int axis) const
{
    double f = std::floor((p[axis] - lo_[axis]) / cw_[axis]);
    if (!(f >= 0.0))
        f = 0.0;   // below the grid (or not a number): the first cell
    if (f > nc_[axis] - 1)
        f = nc_[axis] - 1;
    return static_cast<int>(f);
}

void CellGrid::near(const double* p, std::vector<int>& out) const
{
    out.clear();
    if (single_) {
        out = all_;
        return;
    }
    // A point outside the grid's span clamps to the edge cell: anything
    // within the cut-off of it is still in that cell or the next.
    int c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = cell_index(p, k);
    for (int a = std::max(c[0] - 1, 0); a <= std::min(c[0] + 1, nc_[0] - 1); ++a)
        for (int b = std::max(c[1] - 1, 0); b <= std::min(c[1] + 1, nc_[1] - 1); ++b)
            for (int d = std::max(c[2] - 1, 0); d <= std::min(c[2] + 1, nc_[2] - 1); ++d) {
                const int id = (a * nc_[1] + b) * nc_[2] + d;
                out.insert(out.end(), member_.begin() + cstart_[static_cast<std::size_t>(id)],
                           member_.begin() + cstart_[static_cast<std::size_t>(id) + 1]);
            }
    std::sort(out.begin(), out.end());
}
