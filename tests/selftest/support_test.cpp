// The shared test support: scratch folders, the state guard and fixture, the
// saved-value guard.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/filestate.h"
#include "base/log.h"
#include "forcefield/ffield.h"
#include "graphics/display.h"
#include "model/atoms.h"
#include "model/restraints.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

TEST(ScratchDir, IsFreshPerObjectAndGoneAfterwards)
{
    std::filesystem::path first, second;
    {
        const vxtest::ScratchDir a("selftest");
        const vxtest::ScratchDir b("selftest");
        first = a.path();
        second = b.path();
        ASSERT_NE(first, second);
        EXPECT_TRUE(std::filesystem::is_directory(first));
        EXPECT_TRUE(std::filesystem::is_empty(first));
        const std::string p = a.write("sub.txt", "x\r\ny");
        EXPECT_EQ(p, a.file("sub.txt"));
        std::ifstream in(p, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "x\r\ny");   // written as given, line ends included
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST(CurrentDirectory, IsRestoredAfterTheScope)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const vxtest::ScratchDir dir("selftest_cwd");
    {
        const vxtest::CurrentDirectory here(dir.path());
        EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
                  std::filesystem::canonical(dir.path()));
    }
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(SavedValue, RestoresNumbersRecordsAndCharacterArrays)
{
    int n = 3;
    char text[8] = "abc";
    struct Rec {
        int a;
        double b;
    } r{1, 2.0};
    {
        const vxtest::SavedValue keep_n(n);
        const vxtest::SavedValue keep_text(text);
        const vxtest::SavedValue keep_r(r);
        n = 7;
        std::snprintf(text, sizeof text, "%s", "zzzzzzz");
        r = Rec{5, 6.0};
    }
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(r.a, 1);
    EXPECT_EQ(r.b, 2.0);
}

// A test that fails an assertion half-way leaves nothing for the next one:
// the guard's destructor runs when the assertion returns from the test.
void change_state_and_stop_early()
{
    const vxtest::StateGuard state;
    natom = 4;
    fixdist.count = 2;
    labelmode = LBL_NUMBER;
    ffchoice.ffsel = FF_AMBER;
    printlevel = 1;
    infmt = FMT_QFX;
    std::snprintf(title, sizeof title, "%s", "Left behind");
    return;   // stands for a failed ASSERT_*, which returns the same way
}

TEST(StateGuard, ResetsWhenTheScopeEndsEarly)
{
    change_state_and_stop_early();
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(fixdist.count, 0);
    EXPECT_EQ(labelmode, LBL_BONDSONLY);
    EXPECT_EQ(ffchoice.ffsel, FF_QFX);
    EXPECT_EQ(printlevel, 0);
    EXPECT_EQ(infmt, FMT_VRX);
    EXPECT_STREQ(title, "Untitled");
}

} // namespace
