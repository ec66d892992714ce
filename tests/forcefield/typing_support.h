// Helpers of the typing tests: molecules built atom by atom in the atom
// table as a reader would leave them (element default QFX type, the other
// columns from the cross-reference tables), with explicit hydrogens.
#pragma once

#include <gtest/gtest.h>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "platform/headless.h"
#include "forcefield/graph_support.h"

namespace typetest {

inline void reset()
{
    empty_structure_tables();
    clear_parameters();
    headless::clear();
    ffchoice.ffparm = FF_MMFF94;
}

// Default QFX type of an element as the readers give it.
inline int default_qfx(int atnum)
{
    switch (atnum) {
    case 1: return 5;
    case 5: return 26;
    case 6: return 1;
    case 7: return 8;
    case 8: return 6;
    case 9: return 11;
    case 14: return 19;
    case 15: return 25;
    case 16: return 15;
    case 17: return 12;
    case 35: return 13;
    case 53: return 14;
    default: return 0;
    }
}

// A new atom of an element; qfx 0 takes the element's default type.
inline int atom(int atnum, int qfx = 0)
{
    int i = ++natom;
    clear_atom_record(i);
    atoms[i].atnum = atnum;
    fill_types_from_qfx(i, qfx != 0 ? qfx : default_qfx(atnum));
    atoms[i].substr = 1;
    return i;
}

inline void bond(int a, int b, int order = 1) { graphtest::link(a, b, order); }

// Adds n hydrogens to an atom; returns the first.
inline int hydrogens(int a, int n)
{
    int first = 0;
    for (int k = 0; k < n; ++k) {
        int h = atom(1);
        bond(a, h);
        if (first == 0)
            first = h;
    }
    return first;
}

// A ring of atoms with the given elements and bond orders (order[k] joins k and k+1).
inline void ring(const int* members, const int* orders, int n)
{
    for (int k = 0; k < n; ++k)
        bond(members[k], members[(k + 1) % n], orders[k]);
}

struct Cols {
    int q, m, f, u, a;
};
inline Cols cols(int i) { return {atoms[i].type_qfx, atoms[i].type_mm3, atoms[i].type_mmff, atoms[i].type_oplsua,
                                  atoms[i].type_oplsaa}; }

} // namespace typetest
