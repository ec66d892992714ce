// Start-up: the command-line file name, the program directory and the
// start-up log written by init_program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless.h"
#include "shell/program.h"
#include "base/filestate.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

// Each test feeds start-up code a command line and compares what comes out of it. The first three
// call the parsers directly with caller-owned buffers and check cutting, quote removal and the
// buffer bound. The last sets a headless command line and runs init_program in a scratch
// directory, then reads back the log file it leaves there, the title and the window caption.
TEST(CommandLine, FileNameIsCutAndUnquoted)
{
    // 91 characters plus the terminator fill the 92-byte buffer used below.
    const std::string s91(91, 'a');
    struct Case {
        std::string cmdline, expected;
    } cases[] = {
        {"", ""},
        {"mol.vrx", "mol.vrx"},
        {"\"C:\\My Files\\mol.vrx\"", "C:\\My Files\\mol.vrx"},
        {"a\"b\"c", "abc"},
        {s91 + "bcdef", s91},                                 // cut at 91
        {"\"" + std::string(90, 'x') + "\"tail", std::string(90, 'x')},   // quotes within the 91 dropped
        {std::string(89, 'y') + "\"\"zz", std::string(89, 'y')},           // the cut counts the quotes
    };
    // The cut comes before the quotes are dropped. In the last case 89 y's and two quotes use up
    // the 91 characters, so the zz is lost and 89 y's remain.
    for (const Case& c : cases) {
        char out[92];
        command_line_file_name(c.cmdline.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.expected) << c.cmdline;
    }
}

TEST(CommandLine, ProgramDirectory)
{
    // The program path ends at the first blank unless it is quoted, leading blanks are skipped,
    // and the directory loses its final backslash. A bare program name gives an empty string.
    struct Case {
        const char* cmdline;
        const char* expected;
    } cases[] = {
        {"C:\\Programs\\Voranex\\voranex.exe file.vrx", "C:\\Programs\\Voranex"},
        {"\"C:\\Program Files\\Voranex\\voranex.exe\" \"a b.vrx\"", "C:\\Program Files\\Voranex"},
        {"voranex.exe", ""},
        {"  Z:\\v.exe", "Z:"},
    };
    for (const Case& c : cases) {
        char out[264];
        program_dir_from_command_line(c.cmdline, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.cmdline;
    }
}

TEST(CommandLine, OverlongProgramPathIsBounded)
{
    // The directory part is 600 characters against a 264-byte buffer. The test fixes just the
    // bound, not which text survives.
    std::string path = "\"" + std::string(600, 'p') + "\\prog.exe\"";
    char out[264];
    program_dir_from_command_line(path.c_str(), out, sizeof out);
    EXPECT_LT(std::string(out).size(), sizeof out);
}

TEST(InitProgram, WritesTheStartupLogAndTitle)
{
    const vxtest::ScratchDir dir("init_program");
    // init_program sets the whole start-up state and the program's directories.
    const vxtest::StateGuard state;
    const vxtest::SavedValue keep_workdir(workdir);
    const vxtest::SavedValue keep_progdir(progdir);
    headless::set_command_line("\"C:\\Voranex\\bin\\voranex.exe\" x.vrx");

    {
        // The log is opened relative to the current directory, so the change of directory must
        // cover init_program.
        const vxtest::CurrentDirectory here(dir.path());
        init_program();
        ASSERT_NE(outfile, nullptr);
        // Closing flushes the buffered text to disk; reading the log before this could find it
        // empty or partial.
        std::fclose(outfile);
        outfile = nullptr;
    }

    std::stringstream text;
    {
        std::ifstream log(dir.path() / "voran.out");
        text << log.rdbuf();
    }
    // The 14 is the length of C:\Voranex\bin, the directory taken from the quoted program path set
    // above.
    const std::string expect = "Outfile: " + dir.str() + "\nVrxwindir: C:\\Voranex\\bin 14\n";
    EXPECT_EQ(text.str(), expect);
    EXPECT_STREQ(title, "Untitled");
    EXPECT_EQ(headless::last("title").text, "VORANEX v 9.30     Untitled");
}

} // namespace
