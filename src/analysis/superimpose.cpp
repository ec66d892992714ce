// Superposition of a substructure onto paired fixed atoms. The best turn is
// the closed-form least-squares rotation (base/superpose.h): a search over
// trial turns about the coordinate axes can stop short of it, and fails
// outright when the sets start far apart.
// Reads and writes atoms (x, y, z; substr masks).
#include "analysis/superimpose.h"

#include <cassert>
#include <vector>

#include "base/superpose.h"
#include "model/atoms.h"

void superimpose_structures(int sub, int npairs, int** pairs)
{
    assert(sub >= 0 && sub < MAXSUBSTR);
    if (npairs <= 0 || pairs == nullptr)
        return;
    std::vector<Vec3> fixed(npairs), moving(npairs);
    for (int k = 1; k <= npairs; ++k) {
        const Atom& f = atoms[pairs[k][0]];
        const Atom& m = atoms[pairs[k][1]];
        fixed[k - 1] = {f.x, f.y, f.z};
        moving[k - 1] = {m.x, m.y, m.z};
    }
    double r[3][3];
    best_rotation(fixed.data(), moving.data(), nullptr, npairs, r);
    const uint32_t bit = 1u << sub;
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[i];
        if ((a.substr & bit) == 0)
            continue;
        const Vec3 p = rotate(r, Vec3{a.x, a.y, a.z});
        a.x = p.x;
        a.y = p.y;
        a.z = p.z;
    }
}
