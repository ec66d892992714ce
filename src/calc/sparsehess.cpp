// Sparse Hessian assembly from the Hessian-row drivers.
#include "calc/sparsehess.h"

#include <algorithm>
#include <cmath>

#include "calc/terms.h"
#include "forcefield/setup/workarrays.h"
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

bool assemble_hessian(SparseHessian& h, double hesscut)
{
    h.clear(3 * natom);
    std::vector<int> kept;
    kept.reserve(64);
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].active == 0)
            continue;
        terms_hessian_row(i);
        const int r = 3 * (i - 1);
        h.hdiag[static_cast<std::size_t>(r)] += hessrowx[i][0];
        h.hdiag[static_cast<std::size_t>(r + 1)] += hessrowy[i][1];
        h.hdiag[static_cast<std::size_t>(r + 2)] += hessrowz[i][2];
        kept.clear();
        for (int j = i + 1; j <= natom; ++j)
            if (atoms[j].active != 0 && block_max(j) >= hesscut)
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
