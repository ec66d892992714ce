// The per-bond stretching parameters and the bond lookup in ffbonds.
#include "forcefield/assign/bondprm.h"

#include "forcefield/setup/lists.h"

// Keeps the stretching arrays and finds the index they share with ffbonds. Sizing reads
// ffbonds.nffbond, so the bond list must be built first.
std::vector<double> bond_k;
std::vector<double> bond_r0;
std::vector<int> bond_deloc;

void size_bond_params()
{
    bond_k.assign(static_cast<std::size_t>(ffbonds.nffbond), 0.0);
    bond_r0.assign(static_cast<std::size_t>(ffbonds.nffbond), 0.0);
    bond_deloc.assign(static_cast<std::size_t>(ffbonds.nffbond), 0);
}

void clear_bond_params()
{
    bond_k.clear();
    bond_r0.clear();
    bond_deloc.clear();
}

int find_ff_bond(int a, int b)
{
    // Scans from the front, so a pair listed twice yields its lowest index, and the cost grows
    // with the bond count.
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        if (ffbonds.b[e][0] == a && ffbonds.b[e][1] == b)
            return e;
        if (ffbonds.b[e][0] == b && ffbonds.b[e][1] == a)
            return e;
    }
    return -1;
}
