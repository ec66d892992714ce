// A small structure for energy-term tests: atoms with positions, types,
// names and bonds put into the atom table, the force-field bond list and
// the work arrays made, and the fdcheck coordinate layout read from and
// written to the atom table.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "forcefield/assign/bondprm.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "support/fdcheck.h"
#include "support/calc_setup.h"

namespace termfix {

struct TAtom {
    const char* name;
    int type;
    double x, y, z;
};
struct TBond {
    int a, b;
    int order;   // 9 = coordinated
};

// Empties the structure and makes atoms 1..n with the given bonds, every
// atom active, class = type; builds ffbonds, sizes bond_k/bond_r0 (zero) and
// makes the work arrays.
inline void load(const std::vector<TAtom>& at, const std::vector<TBond>& bonds)
{
    empty_structure_tables();
    natom = static_cast<int>(at.size());
    for (int i = 1; i <= natom; ++i) {
        const TAtom& t = at[i - 1];
        atoms[i].x = t.x;
        atoms[i].y = t.y;
        atoms[i].z = t.z;
        atoms[i].type = atoms[i].tclass = t.type;
        atoms[i].active = 1;
        std::snprintf(atoms[i].name, sizeof atoms[i].name, "%s", t.name);
    }
    for (const TBond& b : bonds) {
        for (int s = 0; s < 2; ++s) {
            const int from = s == 0 ? b.a : b.b, to = s == 0 ? b.b : b.a;
            int slot = 0;
            while (atoms[from].iat[slot] != 0)
                ++slot;
            atoms[from].iat[slot] = to;
            atoms[from].bo[slot] = b.order;
        }
    }
    run_shown(build_ff_bonds);
    size_bond_params();
    alloc_calc_arrays_sized(0);
}

// Water molecules O H H, one after another, with their charges: each O bonded
// to its two H, the 1-3/1-4 lists built, molecule numbers from 0.
inline void load_waters(const std::vector<TAtom>& at, const std::vector<double>& q)
{
    std::vector<TBond> bonds;
    for (int o = 1; o + 2 <= static_cast<int>(at.size()); o += 3)
        bonds.insert(bonds.end(), {{o, o + 1, 1}, {o, o + 2, 1}});
    load(at, bonds);
    build_13_14_lists();
    for (int i = 1; i <= natom; ++i) {
        atoms[i].charge = q[static_cast<std::size_t>(i - 1)];
        atoms[i].molnum = (i - 1) / 3;
    }
}

inline void unload()
{
    free_calc_arrays();
    clear_bond_params();
    ffbonds.nffbond = 0;
    empty_structure_tables();
}

inline fdcheck::Coords coords()
{
    fdcheck::Coords x(3 * (natom + 1), 0.0);
    for (int i = 1; i <= natom; ++i) {
        x[3 * i] = atoms[i].x;
        x[3 * i + 1] = atoms[i].y;
        x[3 * i + 2] = atoms[i].z;
    }
    return x;
}

inline void put(const fdcheck::Coords& x)
{
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = x[3 * i];
        atoms[i].y = x[3 * i + 1];
        atoms[i].z = x[3 * i + 2];
    }
}

// Copies rows 1..natom of a gradient work matrix into the fdcheck layout.
inline void copy_rows(WorkMatrix<double>& m, fdcheck::Coords& g)
{
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            g[3 * i + c] = m[i][c];
}

inline void zero_hess_rows()
{
    for (WorkMatrix<float>* h : {&hessrowx, &hessrowy, &hessrowz})
        for (int j = 0; j < h->rows(); ++j)
            for (int c = 0; c < 4; ++c)
                (*h)[j][c] = 0.0f;
}

inline void copy_hess_rows(std::array<fdcheck::Coords, 3>& rows)
{
    WorkMatrix<float>* h[3] = {&hessrowx, &hessrowy, &hessrowz};
    for (int q = 0; q < 3; ++q)
        for (int j = 1; j <= natom; ++j)
            for (int c = 0; c < 3; ++c)
                rows[q][3 * j + c] = (*h[q])[j][c];
}

} // namespace termfix
