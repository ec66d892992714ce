// Leaving the program with a structure changed since it was read or saved:
// what counts as a change (edits, a minimization, solvation) and what does
// not (turning and moving the view), and the question asked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/filestate.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "formats/vrx_support.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace {

// A four-atom chain. The pairs after B are neighbour and bond order, so each bond is written from
// both ends: atom 3 has "2 1 4 1" and atom 4 has "3 1". The tests rely on atom 4 being the oxygen
// at the end, bonded to atom 3 alone.
const char* const PROPANOL = "{VRX Propanol\nNA 4\nATOMTYPES 1\n"
                             "AT 1 C  -1.2 0.3 0.0 B 2 1 S 0\n"
                             "AT 2 C   0.0 -0.4 0.1 B 1 1 3 1 S 0\n"
                             "AT 3 C   1.3 0.2 -0.2 B 2 1 4 1 S 0\n"
                             "AT 4 O   2.4 -0.6 0.3 B 3 1 S 0\n}\n";

class Changes : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        dir = scratch_.str();
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(outdir, sizeof outdir, "%s", dir.c_str());
        vrxtest::spit(dir + "/propanol.vrx", PROPANOL);
        std::snprintf(inname, sizeof inname, "%s", "propanol.vrx");
        infmt = FMT_VRX;
        // The read takes its folder, name and format from the globals set above, and the structure
        // it loads is what later edits are compared with.
        ASSERT_EQ(read_structure_file(0), 1);
        headless::clear();
    }
    vxtest::ScratchDir scratch_{"changes"};
    std::string dir;
};

// Turns all atoms by 0.7 radians about z and shifts them by (3, -1, 0.5). Distances between atoms
// stay the same, which sets this apart from moving a single atom.
void turn_and_shift()
{
    const double c = std::cos(0.7), s = std::sin(0.7);
    for (int i = 1; i <= natom; ++i) {
        // Both old values are kept because the new y needs the x that the next line overwrites.
        const double x = atoms[i].x, y = atoms[i].y;
        atoms[i].x = c * x - s * y + 3.0;
        atoms[i].y = s * x + c * y - 1.0;
        atoms[i].z += 0.5;
    }
}

TEST_F(Changes, WhatCountsAsAChange)
{
    const struct {
        const char* what;
        void (*act)();
        int changed;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"the view turned and moved", turn_and_shift, 0},
        {"an atom moved (minimized)", [] { atoms[4].x += 0.01; }, 1},
        {"an atom added (solvated, edited)",
         [] {
             const int w = makeatom(0, 9.0, 9.0, 9.0, "O");
             // A failed ASSERT here returns from the lambda only; the loop below still goes on to
             // its own checks.
             ASSERT_GT(w, 0);
         },
         1},
        {"a bond broken", [] { break_bond(3, 4); }, 1},
        {"an element changed", [] { atoms[4].atnum = 16; }, 1},
    };
    for (const auto& c : cases) {
        // Answers the question about erasing the structure already loaded. Reading again gives
        // every case an unedited start.
        headless::script_answers({1});
        ASSERT_EQ(read_structure_file(0), 1) << c.what;
        c.act();
        EXPECT_EQ(structure_changed(), c.changed) << c.what;
        // Drops the messages of the read, so the count below covers only the question about
        // leaving.
        headless::clear();
        headless::script_answers({0});   // Cancel: stay
        EXPECT_EQ(ask_leave_changed_structure(), c.changed ? 0 : 1) << c.what;
        // The expected flag, 0 or 1, doubles as the number of questions: an unchanged structure
        // may be left without asking.
        EXPECT_EQ(headless::count("question"), c.changed) << c.what;
        if (c.changed) {
            EXPECT_EQ(headless::last("question").caption, "Exit");
            headless::script_answers({1});   // OK: leave
            EXPECT_EQ(ask_leave_changed_structure(), 1) << c.what;
        }
    }
}

TEST_F(Changes, SavingOrEmptyingLeavesNothingToLose)
{
    atoms[2].y += 0.3;
    ASSERT_EQ(structure_changed(), 1);
    outfmt = FMT_VRX;
    std::snprintf(outname, sizeof outname, "%s", "saved.vrx");
    set_append_flag(0);
    ASSERT_EQ(write_structure_file(), 1);
    EXPECT_EQ(structure_changed(), 0);
    // The same shift as before the save counts again, because the comparison is now with the saved
    // coordinates.
    atoms[2].y += 0.3;
    EXPECT_EQ(structure_changed(), 1);
    new_structure();
    EXPECT_EQ(structure_changed(), 0);   // an empty table has nothing to lose
    ASSERT_GT(makeatom(0, 0.0, 0.0, 0.0, "C"), 0);
    EXPECT_EQ(structure_changed(), 1);   // drawn since
}

} // namespace
