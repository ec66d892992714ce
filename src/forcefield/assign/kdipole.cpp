// Bond dipoles of the bond-dipole electrostatics: each ffbonds entry's moment
// from the pi-bond table (both atoms pi, the file has pi-bond lines) or the
// dipole table, and its two ends, the first being the atom of smaller type.
#include <cstddef>

#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/keys.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"

std::vector<double> bond_dipole;
std::vector<std::array<int, 2>> bond_dipole_ends;

void kdipole()
{
    // Exactly one entry per bond of this structure: the dipole terms walk
    // the whole table, so entries left from a larger structure would act on
    // atoms of this one.
    const auto n = static_cast<std::size_t>(ffbonds.nffbond);
    bond_dipole.assign(n, 0.0);
    bond_dipole_ends.assign(n, {-1, -1});
    for (std::size_t e = 0; e < n; ++e) {
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        const int ta = atoms[static_cast<std::size_t>(a)].type, tb = atoms[static_cast<std::size_t>(b)].type;
        const PKey key = bond_key(ta, tb);
        bool found = false;
        float mu = 0.0f;
        if (pibond_present[0] != 0 && (atoms[static_cast<std::size_t>(a)].flags & AF_PI) != 0 &&
            (atoms[static_cast<std::size_t>(b)].flags & AF_PI) != 0) {
            const int r = first_row_of(pibondprm, {&key});
            if (r >= 0) {
                mu = pibondprm.row[static_cast<std::size_t>(r)].p[2];
                found = true;
            }
        }
        if (!found) {
            const int r = first_row_of(dipoleprm, {&key});
            if (r >= 0) {
                mu = dipoleprm.row[static_cast<std::size_t>(r)].bmom;
                found = true;
            }
        }
        if (!found)
            continue;
        bond_dipole[e] = mu;
        bond_dipole_ends[e] = ta <= tb ? std::array<int, 2>{a, b} : std::array<int, 2>{b, a};
    }
}
