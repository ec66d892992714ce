// The process-wide state put back into its start-up values between tests,
// through the reset routines the program itself uses.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vxtest {

// Structure tables and title, restraints, tool state, calculation records,
// force-field choice, options and parameter tables, file formats and the
// append answer, view, display and dot settings, scan settings, the
// recorded messages of the headless seam, the calculation's work arrays and
// the counts of its interaction lists. Left alone: the directories and
// names of files (workdir, progdir, indir, outdir ...) and the log file.
void reset_process_state();

// The directories and names of files as they were when made, put back when
// destroyed: a test that points the work folder at a scratch folder it then
// removes leaves a calculation of a later test nowhere to write voran.err.
class FileNamesKept {
public:
    FileNamesKept();
    ~FileNamesKept();
    FileNamesKept(const FileNamesKept&) = delete;
    FileNamesKept& operator=(const FileNamesKept&) = delete;

private:
    std::array<std::string, 6> saved_;
};

// Resets the state when made and again when destroyed, so a test that
// fails an assertion half-way leaves nothing behind for the next one; the
// directories and names of files are put back as they were.
class StateGuard {
    FileNamesKept names_;

public:
    StateGuard() { reset_process_state(); }
    ~StateGuard() { reset_process_state(); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
};

// A fixture that starts every test from the reset state and resets it after
// the test, however the test ended; the directories and names of files are
// put back as they were before it. Fixtures deriving from it call
// StateTest::SetUp() before their own set-up and StateTest::TearDown() after
// their own tear-down.
class StateTest : public ::testing::Test {
    FileNamesKept names_;

protected:
    void SetUp() override { reset_process_state(); }
    void TearDown() override { reset_process_state(); }
};

} // namespace vxtest
