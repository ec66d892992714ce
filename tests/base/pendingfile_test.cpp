// PendingFile: the work file (voran.err) that exists only when something was
// written to it; the folder check; the length and line count it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/fileio.h"
#include "support/scratch_dir.h"

namespace {

// The text as a text-mode stream writes it on this platform.
std::string native(const std::string& s)
{
#ifdef _WIN32
    std::string out;
    for (char ch : s) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
#else
    return s;
#endif
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(PendingFile, TheFileHoldsWhatWasWrittenOrIsAbsent)
{
    struct Case {
        const char* what;
        const char* old_text;   // a file left from before, or nullptr
        const char* text;       // written to the stream
        bool keep_empty;
        bool exists;            // afterwards
        long length;            // finish's result
        int lines;
    };
    const Case cases[] = {
        {"nothing written, no old file", nullptr, "", false, false, 0, 0},
        {"nothing written removes the old file", "Bond constants missing\n", "", false, false, 0, 0},
        {"nothing written, kept empty", "old line\n", "", true, true, 0, 0},
        {"two lines replace the old file", "old line\n", "first missing\nsecond missing\n", false, true, 29, 2},
        {"a line without its end", nullptr, "no end", true, true, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::ScratchDir dir("pending");
        if (c.old_text != nullptr)
            dir.write("voran.err", c.old_text);
        PendingFile p(dir.str().c_str(), "voran.err");
        ASSERT_NE(p.stream(), nullptr);
        std::fputs(c.text, p.stream());
        // A text-mode stream adds a carriage return to every line end on Windows.
        const long length = c.length + static_cast<long>(native(c.text).size() - std::string(c.text).size());
        EXPECT_EQ(p.finish(c.keep_empty), length);
        EXPECT_EQ(p.written(), length);
        EXPECT_EQ(p.lines(), c.lines);
        ASSERT_EQ(std::filesystem::exists(dir.file("voran.err")), c.exists);
        if (c.exists) {
            EXPECT_EQ(slurp(dir.file("voran.err")), native(c.text));
        }
        EXPECT_EQ(p.finish(false), -1);   // once only
    }
}

TEST(PendingFile, UnfinishedIsFinishedWhenItGoes)
{
    vxtest::ScratchDir dir("pending");
    dir.write("voran.err", "old\n");
    {
        PendingFile p(dir.str().c_str(), "voran.err");
        ASSERT_NE(p.stream(), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("voran.err")));
    {
        PendingFile p(dir.str().c_str(), "voran.err");
        std::fputs("a line\n", p.stream());
    }
    EXPECT_EQ(slurp(dir.file("voran.err")), native("a line\n"));
}

// A folder where the file cannot be made gives no stream, every time it is
// asked; a good folder afterwards works again.
TEST(PendingFile, AFolderThatCannotHoldTheFileGivesNoStream)
{
    vxtest::ScratchDir dir("pending");
    const std::string gone = dir.file("gone/deeper");
    for (int attempt = 0; attempt < 2; ++attempt) {
        PendingFile p(gone.c_str(), "voran.err");
        EXPECT_EQ(p.stream(), nullptr) << attempt;
        EXPECT_EQ(p.finish(true), -1);
    }
    std::filesystem::create_directories(gone);
    PendingFile p(gone.c_str(), "voran.err");
    ASSERT_NE(p.stream(), nullptr);
    std::fputs("x\n", p.stream());
    EXPECT_EQ(p.finish(false), static_cast<long>(native("x\n").size()));
    EXPECT_EQ(slurp(gone + "/voran.err"), native("x\n"));
}

#ifndef _WIN32
// A private work folder (the batch driver's): an empty finish after the file
// is gone leaves the folder alone, but lines written since are never left
// behind by the next empty finish, and the flag off removes as always.
TEST(PendingFile, APrivateFolderRemovesOnlyWhatItWrote)
{
    struct Step {
        const char* text;   // written to the stream
        bool exists;        // afterwards
    };
    const Step steps[] = {{"", false}, {"", false}, {"a missing row\n", true}, {"", false}, {"", false},
                          {"two\nlines\n", true}, {"", false}};
    vxtest::ScratchDir dir("pending");
    const bool saved = PendingFile::folder_is_private;
    PendingFile::folder_is_private = true;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.text);
        PendingFile p(dir.str().c_str(), "voran.err");
        ASSERT_NE(p.stream(), nullptr);
        std::fputs(st.text, p.stream());
        p.finish(false);
        EXPECT_EQ(std::filesystem::exists(dir.file("voran.err")), st.exists);
    }
    // Made behind its back, the file is left in a private folder...
    dir.write("voran.err", "old\n");
    {
        PendingFile p(dir.str().c_str(), "voran.err");
        p.finish(false);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("voran.err")));
    // ...and removed as always in a shared one.
    PendingFile::folder_is_private = false;
    {
        PendingFile p(dir.str().c_str(), "voran.err");
        p.finish(false);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("voran.err")));
    PendingFile::folder_is_private = saved;
}

// The folder goes after its check: the lines cannot be written, finish says
// so, and what was written is still counted (the set-up warns of it).
TEST(PendingFile, AFolderGoneAfterItsCheckLosesTheFileNotTheCount)
{
    vxtest::ScratchDir dir("pending");
    const std::string sub = dir.file("work");
    std::filesystem::create_directories(sub);
    { PendingFile checked(sub.c_str(), "voran.err"); }
    std::filesystem::remove_all(sub);
    PendingFile p(sub.c_str(), "voran.err");
    ASSERT_NE(p.stream(), nullptr);
    std::fputs("one\ntwo\n", p.stream());
    EXPECT_EQ(p.finish(false), -1);
    EXPECT_EQ(p.written(), 8);
    EXPECT_EQ(p.lines(), 2);
}
#endif

} // namespace
