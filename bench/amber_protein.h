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

// Atoms 1..natom copied COPIES times, 12 A apart, with their bonds.
inline void copy_fixture()
{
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
}

inline bool read_fixture()
{
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", VX_TEST_DATA "/gromacs");
    std::snprintf(inname, sizeof inname, "%s", "tripeptide.pdb");
    return read_pdb(1, 0) == 1;
}

// The fixture read with the AMBER tables loaded, typed and copied (the
// structure of the parameter-assignment benchmarks); false when it cannot
// be read.
inline bool build()
{
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", VX_TEST_DATA "/../../data");
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    show_status(load_ff_params(FF_AMBER));
    if (!read_fixture())
        return false;
    show_status(type_atoms());
    copy_fixture();
    show_status(FField(FF_AMBER));
    return true;
}

// The fixture read as File Open reads a PDB file (the QFX tables loaded)
// and copied, untyped, for a calculation set-up; false when it cannot be
// read.
inline bool read_copies()
{
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", VX_TEST_DATA "/../../data");
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    if (!read_fixture())
        return false;
    copy_fixture();
    return true;
}

} // namespace amber_protein
