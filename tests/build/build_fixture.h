// Shared set-up of the building tests: the process state reset around each
// test, the shipped QFX parameter file loaded, and small molecules made the
// way the drawing tool makes them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "support/process_state.h"
#include "support/saved_value.h"

namespace buildtest {

// The program's own QFX file, as start-up loads it (with its copy of the types).
inline void load_qfx_file()
{
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    clear_parameters();
    load_parameter_file("qfxconst.prm");
    copy_qfx_types();
    ::testing::internal::GetCapturedStdout();
    ffchoice.ffparm = FF_QFX;
}

// A carbon as the drawing tool makes one.
inline int carbon(double x, double y, double z, uint32_t mask)
{
    const int a = makeatom(1, x, y, z, "C");
    set_atom_types(a, 1, 1, 1, 0, 0);
    atoms[a].substr = mask;
    return a;
}

// A chain of n carbons along x from (x0, y0), 1.53 A apart with a zigzag.
inline int carbon_chain(int n, double x0, double y0, uint32_t mask)
{
    int first = 0, prev = 0;
    for (int k = 0; k < n; ++k) {
        const int a = carbon(x0 + 1.25 * k, y0 + (k % 2) * 0.88, 0.0, mask);
        if (prev != 0)
            make_bond(prev, a, 1);
        else
            first = a;
        prev = a;
    }
    return first;
}

// A chair-less flat cyclohexane ring of radius 1.53 about (cx, cy).
inline int carbon_ring6(double cx, double cy, uint32_t mask)
{
    int first = 0, prev = 0;
    for (int k = 0; k < 6; ++k) {
        const double t = k * 3.14159265358979 / 3.0;
        const int a = carbon(cx + 1.53 * std::cos(t), cy + 1.53 * std::sin(t), 0.0, mask);
        if (prev != 0)
            make_bond(prev, a, 1);
        else
            first = a;
        prev = a;
    }
    make_bond(prev, first, 1);
    return first;
}

class BuildTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        load_qfx_file();
    }
    void TearDown() override
    {
        clear_parameters();
        vxtest::StateTest::TearDown();
    }
};

} // namespace buildtest
