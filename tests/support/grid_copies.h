// The structure in the atom table copied on a cubic grid: copy c (0 is the
// structure itself) moved by spacing times (c % n, c / n % n, c / n^2),
// its neighbour numbers shifted with it, and the bond list rebuilt.
#pragma once

#include "model/atoms.h"
#include "model/edit.h"

namespace vxtest {

inline void copy_on_grid(int n, double spacing)
{
    const int n0 = natom;
    for (int c = 1; c < n * n * n; ++c)
        for (int i = 1; i <= n0; ++i) {
            Atom a = atoms[i];
            a.x += spacing * (c % n);
            a.y += spacing * ((c / n) % n);
            a.z += spacing * (c / (n * n));
            for (int s = 0; s < MAXIAT; ++s)
                if (a.iat[s] != 0)
                    a.iat[s] += c * n0;
            atoms[c * n0 + i] = a;
        }
    natom = n0 * n * n * n;
    rebuild_bond_list();
}

} // namespace vxtest
