// The fixture of the whole-search tests: MMFF94 structures of
// tests/data/kqfx set up for a search with their rotatable bonds, a scratch
// output folder, and the conformers of a result file.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/vec3.h"
#include "calc/calc.h"
#include "files/newstructure.h"
#include "formats/sdf.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/rings.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/geometry.h"
#include "platform/headless.h"
#include "platform/headless_search.h"
#include "search/kqfx.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "ui/abort.h"

namespace vxtest {

struct Conformer {
    double energy;
    std::vector<double> xyz;
};

class KqfxSearch : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::memcpy(saved_progdir_, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        load_ff_params(FF_QFX);
        copy_qfx_types();
        std::snprintf(outdir, sizeof outdir, "%s", dir_.str().c_str());
    }
    void TearDown() override
    {
        headless::script_search_button(0, 0);
        headless::script_escape_at_poll(0);
        set_abort_flag(0);
        std::memcpy(progdir, saved_progdir_, sizeof progdir);
        StateTest::TearDown();
    }

    // Reads tests/data/kqfx/<name>.sdf and sets the search up with its
    // rotatable bonds, MMFF94 and the given seed.
    void load(const char* name, int seed = 71277)
    {
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s/kqfx/%s.sdf", VX_TEST_DATA, name);
        new_structure();   // the reader fills the tables after what they hold
        ASSERT_EQ(read_sdf(1, 0), 1);
        type_atoms();
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
        std::snprintf(outname, sizeof outname, "%s.vrx", name);
        set_kqfx_defaults();
        kqfxset.Seed = seed;
        find_bond_setup();
        for (int k = 0; k < rotbonds.nrotbond && kqfxset.NumBonds < KQFX_MAXBONDS; ++k)
            kqfxset.Bond[static_cast<std::size_t>(kqfxset.NumBonds++)] = {rotbonds.a[k], rotbonds.b[k],
                                                                          rotbonds.rotstep[k]};
        if (kqfxset.NumBonds == 0)
            kqfxset.Method = 2;
        std::snprintf(kqfxset.jobfile, sizeof kqfxset.jobfile, "%s.vrx", name);
    }

    // The conformers of a result file in the output folder.
    std::vector<Conformer> result(const char* name)
    {
        std::vector<Conformer> out;
        std::snprintf(indir, sizeof indir, "%s", outdir);
        std::snprintf(inname, sizeof inname, "%s", name);
        for (int n = 1;; ++n) {
            new_structure();
            if (VRXFIN(n, 0) != 1)
                break;
            Conformer c{};
            std::sscanf(title, "%*d %lf", &c.energy);
            for (int i = 1; i <= natom; ++i)
                c.xyz.insert(c.xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
            out.push_back(c);
        }
        return out;
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }

    vxtest::ScratchDir dir_{"kqfxsearch"};
    char saved_progdir_[sizeof progdir] = {};
};

// Dihedral of four atoms of a result conformer (atoms numbered from 1).
inline double dihedral_of(const Conformer& c, int a, int b, int d, int e)
{
    auto at = [&](int i) {
        const auto k = static_cast<std::size_t>(3 * (i - 1));
        return Vec3{c.xyz.at(k), c.xyz.at(k + 1), c.xyz.at(k + 2)};
    };
    return dihedral_rad(at(a), at(b), at(d), at(e)) * 57.29577951308232;
}

} // namespace vxtest
