// Views of the caller-owned arrays that the energy-term kernels read and add
// into: coordinates, gradient rows and Hessian rows, each indexed by atom
// number with a fixed stride, so a kernel never reaches for a shared table.
#pragma once

#include <cassert>
#include <cstddef>
#include <type_traits>
#include <vector>

// The columns a Hessian row sweep has written into the row buffers since the
// last reset: every access through a Hessian row view (float rows) notes its
// column here while a sweep has set hess_touch, so the sweep reads and clears
// only those columns, not all atoms.
struct HessTouch {
    std::vector<int> cols;     // columns noted, in first-access order
    std::vector<char> seen;    // per column: already in cols
    void note(int j)
    {
        if (seen[static_cast<std::size_t>(j)] == 0) {
            seen[static_cast<std::size_t>(j)] = 1;
            cols.push_back(j);
        }
    }
};
inline HessTouch* hess_touch = nullptr;

// Rows of at least three values, row i at p + i * stride.
template <typename T>
struct RowView {
    T* p;
    int stride;
    T* operator[](int i) const
    {
        assert(p != nullptr && i >= 0 && stride >= 3);
        if constexpr (std::is_same_v<T, float>)
            if (hess_touch != nullptr)
                hess_touch->note(i);
        return p + static_cast<std::size_t>(i) * static_cast<std::size_t>(stride);
    }
};

using Xyz = RowView<const double>;     // coordinates x, y, z of atom i
using GradRows = RowView<double>;      // dE/dx, dE/dy, dE/dz of atom i
using HessRows = RowView<float>;       // one Hessian row: column j holds three floats

// The three Hessian rows of the current row atom i (derivatives by x_i, y_i, z_i).
struct HessRowSet {
    HessRows x, y, z;
};

// Adds a double increment to a float Hessian element: read, add in double, store.
inline void add_hess(float& h, double v) { h = static_cast<float>(static_cast<double>(h) + v); }
