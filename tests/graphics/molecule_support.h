// Shared by the graphics tests: appends one atom to the structure tables with
// its position, element and QFX type, as the small test molecules need.
#pragma once

#include <cstdint>

#include "model/atoms.h"

namespace graphics_test {

// Appends an atom (type = its QFX type) in the given substructures; returns
// its index.
inline int add_atom(double x, double y, double z, int atnum, int qfx, uint32_t sub = 1)
{
    ++natom;
    Atom& a = atoms[natom];
    a.x = x;
    a.y = y;
    a.z = z;
    a.atnum = atnum;
    a.type_qfx = qfx;
    a.type = qfx;
    a.substr = sub;
    return natom;
}

} // namespace graphics_test
