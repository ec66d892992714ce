// The plain per-row Hessian driver's rows as one dense 3n x 3n matrix
// (row-major, atom i's x, y, z rows at 3(i-1)..3(i-1)+2), the reference the
// sparse assembly is compared with.
#pragma once

#include <cstddef>
#include <vector>

#include "calc/terms.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

namespace vxtest {

inline std::vector<double> plain_hessian_rows()
{
    const int m = 3 * natom;
    std::vector<double> ref(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0.0);
    WorkMatrix<float>* rows[3] = {&hessrowx, &hessrowy, &hessrowz};
    for (int i = 1; i <= natom; ++i) {
        terms_hessian_row(i);
        for (int q = 0; q < 3; ++q)
            for (int j = 1; j <= natom; ++j)
                for (int k = 0; k < 3; ++k)
                    ref[static_cast<std::size_t>(3 * (i - 1) + q) * static_cast<std::size_t>(m) + 3 * (j - 1) + k] =
                        (*rows[q])[j][k];
    }
    return ref;
}

} // namespace vxtest
