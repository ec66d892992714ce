// InputLoan: while a read holds its input file open, the readers' opening
// of the input path hands out that file, rewound and past a byte-order mark,
// and never closes it; another path is opened as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "base/fileio.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

TEST(InputLoan, ReadersGetTheOpenFileRewoundAndLeaveItOpen)
{
    const vxtest::SavedValue<decltype(indir)> keep_dir(indir);
    const vxtest::SavedValue<decltype(inname)> keep_name(inname);
    vxtest::ScratchDir dir("inputloan");
    const std::string lent_path = dir.write("a.sdf", "\xEF\xBB\xBF" "first\nsecond\n");
    dir.write("b.sdf", "other\n");
    std::snprintf(indir, sizeof indir, "%s", dir.str().c_str());
    std::snprintf(inname, sizeof inname, "%s", "a.sdf");

    FilePtr own(std::fopen(lent_path.c_str(), "rb"));
    ASSERT_TRUE(own);
    char line[32];
    {
        const InputLoan loan(own.get(), lent_path.c_str());
        for (int pass = 0; pass < 2; ++pass) {
            // The count pass (or an earlier reader) left the file at its end.
            while (std::fgets(line, sizeof line, own.get()) != nullptr) {
            }
            FilePtr f = open_input_file("Test");
            ASSERT_EQ(f.get(), own.get());
            ASSERT_NE(std::fgets(line, sizeof line, f.get()), nullptr);
            EXPECT_STREQ(line, "first\n");
        }
        // Another input path is opened by itself and closed after.
        std::snprintf(inname, sizeof inname, "%s", "b.sdf");
        FilePtr other = open_input_file("Test");
        ASSERT_TRUE(other);
        EXPECT_NE(other.get(), own.get());
        ASSERT_NE(std::fgets(line, sizeof line, other.get()), nullptr);
        EXPECT_STREQ(line, "other\n");
        std::snprintf(inname, sizeof inname, "%s", "a.sdf");
    }
    // The lent file is still open; without a loan the path is opened anew.
    EXPECT_EQ(std::fseek(own.get(), 0, SEEK_SET), 0);
    FilePtr again = open_input_file("Test");
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), own.get());
}

} // namespace
