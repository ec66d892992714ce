// The process-wide state put back into its start-up values between tests,
// through the reset routines the program itself uses.
#pragma once

#include <gtest/gtest.h>

namespace vxtest {

// Structure tables and title, restraints, tool state, calculation records,
// force-field choice, options and parameter tables, file formats and the
// append answer, view, display and dot settings, scan settings, the
// recorded messages of the headless seam, the calculation's work arrays and
// the counts of its interaction lists. Left alone: the directories and
// names of files (workdir, progdir, indir, outdir ...) and the log file.
void reset_process_state();

// Resets the state when made and again when destroyed, so a test that
// fails an assertion half-way leaves nothing behind for the next one.
class StateGuard {
public:
    StateGuard() { reset_process_state(); }
    ~StateGuard() { reset_process_state(); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
};

// A fixture that starts every test from the reset state and resets it after
// the test, however the test ended. Fixtures deriving from it call
// StateTest::SetUp() before their own set-up and StateTest::TearDown() after
// their own tear-down.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override { reset_process_state(); }
    void TearDown() override { reset_process_state(); }
};

} // namespace vxtest
