// The Reset Default Paths dialog against the headless controls: it shows the
// remembered program paths and Clear empties one row's path only.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "calc/elecopts.h"
#include "platform/headless_dlg.h"
#include "shell/pathopts.h"
#include "shell/settings.h"
#include "support/saved_value.h"

namespace {

// Only the address of this variable matters: it gives the headless controls a distinct, non-null
// key with no real window behind it.
int dlg_tag;
DlgHandle const dlg = &dlg_tag;

class ResetPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::clear_controls();
        reset_exe_paths();
        std::snprintf(exepaths.gaussian, EXEPATH_CHARS, "%s", "C:\\g09\\g09.exe");
        // The spaces, ampersand and wildcards must reach control 102 unaltered, which the first
        // test compares literally.
        std::snprintf(exepaths.gamess, EXEPATH_CHARS, "%s", "C:\\gamess\\rungms.bat & del *.*");
        std::snprintf(exepaths.lumivue, EXEPATH_CHARS, "%s", "C:\\lv\\lumivue.exe");
        std::snprintf(exepaths.oscivue, EXEPATH_CHARS, "%s", "C:\\ov\\oscivue.exe");
        std::snprintf(exepaths.mopac, EXEPATH_CHARS, "%s", "C:\\mopac\\mopac.exe");
        std::snprintf(exepaths.ampac, EXEPATH_CHARS, "%s", "C:\\ampac\\ampac.exe");
    }
    void TearDown() override
    {
        headless::clear_controls();
        reset_exe_paths();
    }
    // Constructed with the fixture, so it takes exepaths before SetUp overwrites them; it is
    // destroyed only after TearDown has reset them.
    vxtest::SavedValue<ExePaths> keep_{exepaths};
};

TEST_F(ResetPaths, ShowsThePathsAsTheyAre)
{
    reset_path_init(dlg);
    EXPECT_EQ(headless::control_text(dlg, 101), "C:\\g09\\g09.exe");
    EXPECT_EQ(headless::control_text(dlg, 102), "C:\\gamess\\rungms.bat & del *.*");
    EXPECT_EQ(headless::control_text(dlg, 103), "C:\\lv\\lumivue.exe");
    EXPECT_EQ(headless::control_text(dlg, 104), "C:\\ov\\oscivue.exe");
    EXPECT_EQ(headless::control_text(dlg, 105), "C:\\mopac\\mopac.exe");
}

TEST_F(ResetPaths, ClearEmptiesOnlyItsRow)
{
    const ExePaths before = exepaths;
    // Listed in row order: row r has its path in control 101 + r and its Clear command at 106 + r,
    // so command 108 must empty lumivue and control 103.
    const int clears[5] = {106, 107, 108, 109, 110};
    auto path_of = [](int row) -> const char* {
        switch (row) {
        case 0: return exepaths.gaussian;
        case 1: return exepaths.gamess;
        case 2: return exepaths.lumivue;
        case 3: return exepaths.oscivue;
        default: return exepaths.mopac;
        }
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        // Each pass needs all five paths filled again; otherwise row 0, emptied by the first pass,
        // would fail the check for row 1.
        exepaths = before;
        reset_path_init(dlg);
        EXPECT_EQ(reset_path_command(dlg, clears[row]), OPT_STAY);
        for (int other = 0; other < 5; ++other) {
            // Comparing with other == row checks both directions: the cleared row is empty and the
            // other four are not.
            EXPECT_EQ(std::string(path_of(other)).empty(), other == row) << other;
            EXPECT_EQ(headless::control_text(dlg, 101 + other).empty(), other == row) << other;
        }
        // The ampac path belongs to none of the five rows, so no Clear may touch it.
        EXPECT_STREQ(exepaths.ampac, before.ampac);
    }
    // Typed text is not read back; Dismiss ends the dialog.
    exepaths = before;
    headless::set_control_text(dlg, 101, "C:\\other.exe");
    EXPECT_EQ(reset_path_command(dlg, 2), 2);
    EXPECT_STREQ(exepaths.gaussian, before.gaussian);
    // Unlike command 2, which returns its own number, command 1 gives the same result as a Clear.
    EXPECT_EQ(reset_path_command(dlg, 1), OPT_STAY);
}

} // namespace
