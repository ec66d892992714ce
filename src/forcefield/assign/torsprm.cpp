// The per-torsion Fourier parameter arrays.
#include "forcefield/assign/torsprm.h"

#include "forcefield/setup/lists.h"

std::array<std::vector<float>, 6> torsion_v;
std::array<std::vector<int>, 6> torsion_sign;

void size_torsion_params()
{
    // A negative ntors counts as zero, since converted unclamped to std::size_t it would become an
    // enormous length.
    const auto n = static_cast<std::size_t>(ntors > 0 ? ntors : 0);
    for (auto& v : torsion_v)
        v.assign(n, 0.0f);
    for (auto& s : torsion_sign)
        s.assign(n, 0);
}

void clear_torsion_params()
{
    // clear leaves the capacity alone, so a later sizing can reuse it.
    for (auto& v : torsion_v)
        v.clear();
    for (auto& s : torsion_sign)
        s.clear();
}
