// The 18,972-atom AMBER protein of the benchmarks: the capped tripeptide
// fixture (tests/data/gromacs/tripeptide.pdb, 62 atoms) read, typed for
// AMBER and copied COPIES times side by side, 12 A apart.
#pragma once

#include <cstdio>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/pdb.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"

namespace amber_protein {

constexpr int COPIES = 306;

// The fixture read as File Open reads a PDB file (the QFX tables loaded)
// and copied; false when it cannot be read.
inline bool read_copies()
{
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", VX_TEST_DATA "/../../data");
    load_ff_params(FF_QFX);
    copy_qfx_types();
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", VX_TEST_DATA "/gromacs");
    std::snprintf(inname, sizeof inname, "%s", "tripeptide.pdb");
    if (read_pdb(1, 0) != 1)
        return false;
    const int n = natom;
    for (int c = 1; c < COPIES; ++c) {
        for (int i = 1; i <= n; ++i) {
            Atom& a = atoms[c * n + i];
            a = atoms[i];
            a.x += 12.0 * (c % 18);
            a.y += 12.0 * (c / 18);
            for (int s = 0; s < MAXIAT; ++s)
                if (a.iat[s] != 0)
                    a.iat[s] += c * n;
        }
    }
    natom = COPIES * n;
    rebuild_bond_list();
    return true;
}

// read_copies, typed for AMBER with the AMBER tables loaded.
inline bool build()
{
    if (!read_copies())
        return false;
    load_ff_params(FF_AMBER);
    type_atoms();
    FField(FF_AMBER);
    return true;
}

} // namespace amber_protein
