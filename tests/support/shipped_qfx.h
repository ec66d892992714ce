// The shipped QFX parameter file loaded as the program loads it at start,
// with the start-up copy of its types. The copy is made at every load: a
// test before this one may have copied the types of another file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/status.h"
#include "forcefield/params/params.h"
#include "shell/program.h"
#include "support/saved_value.h"

namespace vxtest {

inline void load_shipped_qfx()
{
    const SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    clear_parameters();
    show_status(load_parameter_file("qfxconst.prm"));
    copy_qfx_types();
    ::testing::internal::GetCapturedStdout();
}

} // namespace vxtest
