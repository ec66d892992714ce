// Sparse Hessian assembly from the Hessian-row drivers.
#include "calc/sparsehess.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "calc/terms.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/termviews.h"
#include "model/atoms.h"

void SparseHessian::clear(int n)
{
    const auto un = static_cast<std::size_t>(n);
    hdiag.assign(un, 0.0);
    hinit.assign(un, 0);
    hstop.assign(un, 0);
    hindex.clear();
    hval.clear();
}

std::int64_t hessian_budget(std::int64_t natoms)
{
    const std::int64_t n3 = 3 * natoms;
    const std::int64_t triangle = n3 * (n3 - 1);
    if (natoms < 300)
        return triangle / 2;
    if (natoms < 800)
        return triangle / 3;
    return triangle / 20;
}

namespace {

float block_max(int j)
{
    float m = 0.0f;
    for (WorkMatrix<float>* h : {&hessrowx, &hessrowy, &hessrowz})
        for (int c = 0; c < 3; ++c)
            m = std::max(m, std::fabs((*h)[j][c]));
    return m;
}

} // namespace

namespace {

// Opens a Hessian sweep of the upper triangle (the store keeps no column
// below its row) and the column record of the row buffers for the whole
// assembly; zeroes the buffers once (each row then clears only the columns
// it wrote). Closes both however the assembly ends.
class SweepScope {
public:
    SweepScope()
    {
        const int rows = hessrowx.rows();
        touch_.seen.assign(static_cast<std::size_t>(rows), 0);
        touch_.cols.clear();
        touch_.cols.reserve(256);
        for (WorkMatrix<float>* h : {&hessrowx, &hessrowy, &hessrowz})
            for (int j = 0; j < rows; ++j)
                for (int c = 0; c < 3; ++c)
                    (*h)[j][c] = 0.0f;
        begin_hess_sweep(true);
        hess_touch = &touch_;
    }
    ~SweepScope()
    {
        hess_touch = nullptr;
        end_hess_sweep();
    }
    SweepScope(const SweepScope&) = delete;
    SweepScope& operator=(const SweepScope&) = delete;
    HessTouch& touch() { return touch_; }

private:
    HessTouch touch_;
};

} // namespace

bool assemble_hessian(SparseHessian& h, double hesscut)
{
    h.clear(3 * natom);
    assert(!hessrowx.empty() && hessrowx.rows() > natom);
    std::vector<int> kept;
    kept.reserve(64);
    SweepScope sweep;
    HessTouch& touch = sweep.touch();
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].active == 0)
            continue;
        terms_hessian_row_add(i);
        // The columns written for this row, ascending; every other column
        // of the three buffers is still zero.
        hess_touch = nullptr;
        std::sort(touch.cols.begin(), touch.cols.end());
        const int r = 3 * (i - 1);
        h.hdiag[static_cast<std::size_t>(r)] += hessrowx[i][0];
        h.hdiag[static_cast<std::size_t>(r + 1)] += hessrowy[i][1];
        h.hdiag[static_cast<std::size_t>(r + 2)] += hessrowz[i][2];
        kept.clear();
        for (int j : touch.cols)
            if (j > i && j <= natom && atoms[j].active != 0 && block_max(j) >= hesscut)
                kept.push_back(j);
        // The atom's three rows whole or not at all: the store never takes
        // part of an atom, and never more than its budget.
        const std::int64_t need = 3 + 9 * static_cast<std::int64_t>(kept.size());
        if (h.count() + need > h.store_cap())
            return false;
        WorkMatrix<float>* rows[3] = {&hessrowx, &hessrowy, &hessrowz};
        for (int c = 0; c < 3; ++c) {
            WorkMatrix<float>& row = *rows[c];
            h.hinit[static_cast<std::size_t>(r + c)] = static_cast<int>(h.count());
            // The whole atom fits (checked above): no test per element.
            for (int k = c + 1; k < 3; ++k) {
                h.hindex.push_back(r + k);
                h.hval.push_back(row[i][k]);
            }
            for (int j : kept)
                for (int k = 0; k < 3; ++k) {
                    h.hindex.push_back(3 * (j - 1) + k);
                    h.hval.push_back(row[j][k]);
                }
            h.hstop[static_cast<std::size_t>(r + c)] = static_cast<int>(h.count());
        }
        for (int j : touch.cols) {
            for (WorkMatrix<float>* b : rows)
                for (int c = 0; c < 3; ++c)
                    (*b)[j][c] = 0.0f;
            touch.seen[static_cast<std::size_t>(j)] = 0;
        }
        touch.cols.clear();
#ifndef NDEBUG
        // Small structures: no row routine wrote past the column record.
        if (natom <= 400)
            for (WorkMatrix<float>* b : rows)
                for (int j = 0; j < b->rows(); ++j)
                    for (int c = 0; c < 3; ++c)
                        assert((*b)[j][c] == 0.0f);
#endif
        hess_touch = &touch;
    }
    return true;
}

bool eval_hessian(double* x, SparseHessian& h, double hesscut)
{
    int v = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].active != 0) {
            atoms[i].x = x[v];
            atoms[i].y = x[v + 1];
            atoms[i].z = x[v + 2];
            v += 3;
        }
    h.budget = hessian_budget(natom);
    const bool fits = assemble_hessian(h, hesscut);
    if (fits && v != 3 * natom) {
        // Renumber the active atoms' coordinates 0, 1, 2, ... Rows of inactive
        // atoms are empty and no row holds a column of them, so the element
        // arrays keep their order and only the columns change.
        std::vector<int> map(static_cast<std::size_t>(3 * natom), -1);
        int next = 0;
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].active != 0)
                for (int c = 0; c < 3; ++c)
                    map[static_cast<std::size_t>(3 * (i - 1) + c)] = next++;
        SparseHessian packed;
        packed.budget = h.budget;
        packed.hdiag.resize(static_cast<std::size_t>(next));
        packed.hinit.resize(static_cast<std::size_t>(next));
        packed.hstop.resize(static_cast<std::size_t>(next));
        for (int r = 0; r < 3 * natom; ++r) {
            const int to = map[static_cast<std::size_t>(r)];
            if (to < 0)
                continue;
            packed.hdiag[static_cast<std::size_t>(to)] = h.hdiag[static_cast<std::size_t>(r)];
            packed.hinit[static_cast<std::size_t>(to)] = h.hinit[static_cast<std::size_t>(r)];
            packed.hstop[static_cast<std::size_t>(to)] = h.hstop[static_cast<std::size_t>(r)];
        }
        for (int& c : h.hindex)
            c = map[static_cast<std::size_t>(c)];
        packed.hindex.swap(h.hindex);
        packed.hval.swap(h.hval);
        h = std::move(packed);
    }
    v = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].active != 0) {
            x[v] = atoms[i].x;
            x[v + 1] = atoms[i].y;
            x[v + 2] = atoms[i].z;
            v += 3;
        }
    return fits;
}
