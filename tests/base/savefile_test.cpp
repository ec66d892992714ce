// SaveFile: a saved file replaces its target only when the whole file was
// written (an append is cut back when it fails); a failed or abandoned save
// leaves the old file and no temporary.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/fileio.h"
#include "platform/headless.h"
#include "support/full_disk.h"
#include "support/scratch_dir.h"

namespace {

// Binary mode keeps the line ends as they stand on disk. A file that cannot be opened reads as an
// empty string, so whether it exists is asked separately.
std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Files of the folder other than the target: a temporary left behind shows here.
int others(const vxtest::ScratchDir& dir, const std::string& target)
{
    // A missing target also gives 0, so this count alone does not show that the target is there.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        n += e.path().filename().string() != target;
    return n;
}

TEST(SaveFile, CommitPutsTheWholeFileInPlace)
{
    struct Case {
        const char* what;
        const char* old_text;   // nullptr: no file before
        bool append;
        const char* expected;
    } const cases[] = {
        {"a new file", nullptr, false, "new\n"},
        {"replacing", "old\n", false, "new\n"},
        {"appending", "old\n", true, "old\nnew\n"},
        {"appending to no file", nullptr, true, "new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::ScratchDir dir("save");
        if (c.old_text != nullptr)
            dir.write("out.txt", c.old_text);
        SaveFile f(dir.str().c_str(), "out.txt", c.append);
        ASSERT_TRUE(f);
        // A file written anew reaches the target only at the commit.
        std::fputs("new\n", f.get());
        // The flush pushes the text out of the stream's buffer, so a write straight to the target
        // would already show in the checks below.
        std::fflush(f.get());
        // Appending to an existing file is left out, because only there may the target change
        // before the commit. Appending to no file is held to the rule for a new one: nothing under
        // the target's name yet.
        if (!c.append || c.old_text == nullptr) {
            EXPECT_EQ(std::filesystem::exists(dir.file("out.txt")), c.old_text != nullptr);
            if (c.old_text != nullptr) {
                EXPECT_EQ(slurp(dir.file("out.txt")), c.old_text);
            }
        }
        EXPECT_TRUE(f.commit());
        EXPECT_FALSE(f.commit());   // once only
        // Text mode: the line ends are the platform's.
        std::string got = slurp(dir.file("out.txt"));
        std::erase(got, '\r');
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(others(dir, "out.txt"), 0);
    }
}

TEST(SaveFile, AnAbandonedSaveLeavesTheOldFile)
{
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "appending" : "replacing");
        vxtest::ScratchDir dir("save");
        dir.write("out.txt", "old\n");
        {
            SaveFile f(dir.str().c_str(), "out.txt", append);
            ASSERT_TRUE(f);
            std::fputs("half a file", f.get());
            std::fflush(f.get());
            // The move hands the pending save to the new object and leaves the first one false.
            // Neither is committed, so at the end of the block the moved one must undo the save
            // and the emptied one must do no harm.
            SaveFile moved = std::move(f);
            EXPECT_FALSE(f);
            EXPECT_TRUE(moved);
        }
        // When appending, the flushed half may already be in the target, so equality with the old
        // text shows that it was cut back.
        EXPECT_EQ(slurp(dir.file("out.txt")), "old\n");
        EXPECT_EQ(others(dir, "out.txt"), 0);
    }
}

TEST(SaveFile, AMissingFolderIsReportedWithTheCaption)
{
    vxtest::ScratchDir dir("save");
    // Boxes recorded earlier are dropped, so the count of 1 belongs to this save. It is read after
    // the commit, which must therefore fail without a second box.
    headless::clear();
    SaveFile f((dir.str() + "/no/such").c_str(), "out.txt", false, "PDB File");
    EXPECT_FALSE(f);
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").caption, "PDB File");
    EXPECT_NE(f.error(), 0);
}

#ifndef _WIN32
TEST(SaveFile, AFullDiskLeavesTheOldFileAndSaysSo)
{
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "appending" : "replacing");
        vxtest::ScratchDir dir("save");
        dir.write("out.txt", "old\n");
        headless::clear();
        // These outlive the block because the files are looked at only after the save object is
        // gone. Starting from true and 0, they fail the checks unless the block really sets them.
        bool committed = true;
        int error = 0;
        {
            // Declared before the save, the limit is destroyed after it, so the clean-up also runs
            // on the full disk.
            vxtest::FullDisk full(64);
            SaveFile f(dir.str().c_str(), "out.txt", append, "MOL2 File");
            ASSERT_TRUE(f);
            // A hundred lines of 47 bytes make 4700 bytes. The results of the writes are ignored,
            // so the failure has to come out at the commit.
            for (int k = 0; k < 100; ++k)
                std::fputs("a line of a structure file that no longer fits\n", f.get());
            committed = f.commit();
            error = f.error();
        }
        EXPECT_FALSE(committed);
        // EFBIG is the system's error for a write past the file size limit, and it must still be
        // readable after the commit has failed.
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(slurp(dir.file("out.txt")), "old\n");
        EXPECT_EQ(others(dir, "out.txt"), 0);
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").caption, "MOL2 File");
        EXPECT_NE(headless::last("error").text.find("not saved"), std::string::npos);
    }
}
#endif

} // namespace
