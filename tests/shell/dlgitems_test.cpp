// Message boxes and dialog items through the headless seam, the text-to-number
// conversions, work-file removal and the recent-files list with its menu.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "ui/dlgitems.h"
#include "base/fileio.h"
#include "files/recentfiles.h"
#include "ui/msgbox.h"
#include "support/scratch_dir.h"

namespace {

// Two distinct dialogs for the headless controls.
int dialog_a, dialog_b;
// The addresses of two separate ints serve as handles, so they are non-null and unequal; the ints
// themselves are never read here.
DlgHandle const DLG_A = &dialog_a;
DlgHandle const DLG_B = &dialog_b;

// Messages and controls are kept outside the fixture, so SetUp empties both before the counts
// below can mean anything, and TearDown empties the controls again for whatever test runs next.
class DlgItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::clear();
        headless::clear_controls();
    }
    void TearDown() override { headless::clear_controls(); }
};

TEST_F(DlgItems, MessageBoxesAreShownThroughTheSeam)
{
    show_error("Trying to delete main structure. This is not allowed.", "Error");
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text, "Trying to delete main structure. This is not allowed.");
    EXPECT_EQ(headless::last("error").caption, "Error");

    // Scripted answers are used up in order: the first ask_erase gets 0, the second gets 1.
    headless::script_answers({0, 1});
    EXPECT_EQ(ask_erase("This will erase all current structures.\n Are you sure you want to do this?\n"), 0);
    EXPECT_EQ(ask_erase("again"), 1);
    EXPECT_EQ(headless::count("question"), 2);
    EXPECT_EQ(headless::last("question").caption, "Erase");
}

TEST_F(DlgItems, TextToInt)
{
    // Leading blanks and tabs are skipped, one sign is accepted, and the number ends at the first
    // character that is not a digit. So "3.9" gives 3, and "- 3" gives 0 because a blank follows
    // the sign. Values outside int are held at INT_MAX or INT_MIN instead of wrapping.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12}, {"abc", 0},      {" -7", -7},          {"+5", 5},          {"", 0},
        {"\t42", 42},  {"- 3", 0},      {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"3.9", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dlg_text_to_int(c.text), c.value) << c.text;
        set_dlg_text(DLG_A, 110, c.text);
        EXPECT_EQ(get_dlg_int(DLG_A, 110), c.value) << c.text;
    }
}

TEST_F(DlgItems, TextToDouble)
{
    // Here a fraction and an exponent belong to the number. Results that are not finite become 0:
    // 1e999 lies beyond the largest double, about 1.8e308. "0x10" gives 0, not 16, as hexadecimal
    // is not read.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"3.5x", 3.5}, {"abc", 0.0}, {" -2e3", -2000.0}, {"1.5E-3", 0.0015}, {"", 0.0},
        {"nan", 0.0},  {"inf", 0.0}, {"1e999", 0.0},     {"0x10", 0.0},      {".25", 0.25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dlg_text_to_double(c.text), c.value) << c.text;
        set_dlg_text(DLG_B, 111, c.text);
        EXPECT_EQ(get_dlg_double(DLG_B, 111), c.value) << c.text;
    }
}

TEST_F(DlgItems, OnlyTheFirst254CharactersAreConverted)
{
    // The text is 300 characters long and would read as 1e299. Its first 254 characters are the 1
    // and 253 zeros, hence 1e253.
    std::string digits = "1" + std::string(299, '0');
    set_dlg_text(DLG_A, 5, digits.c_str());
    EXPECT_DOUBLE_EQ(get_dlg_double(DLG_A, 5), 1e253);
}

TEST_F(DlgItems, TextAndChecksOfControls)
{
    set_dlg_text(DLG_A, 7, "hello world");
    // Six bytes hold five characters and the terminator. The result counts the 5 characters
    // copied, not the 11 in the control.
    char buf[6];
    EXPECT_EQ(get_dlg_text(DLG_A, 7, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "hello");
    // buf still holds "hello" here, so the empty string afterwards shows that a call with nothing
    // to copy still writes the terminator.
    EXPECT_EQ(get_dlg_text(DLG_B, 7, buf, sizeof buf), 0);   // another dialog's control
    EXPECT_STREQ(buf, "");

    set_dlg_check(DLG_A, 8, 1);
    EXPECT_EQ(headless::control_check(DLG_A, 8), 1);
    set_dlg_check(DLG_A, 8, 0);
    EXPECT_EQ(headless::control_check(DLG_A, 8), 0);

    // The 0 is a gap among the ids and does not end the walk: 103 after it is cleared by the first
    // call.
    const int ids[] = {101, 0, 102, 103};
    for (int id : {101, 102, 103})
        set_dlg_check(DLG_A, id, 1);
    EXPECT_EQ(check_radio(DLG_A, ids, 102, 4), 102);
    EXPECT_EQ(headless::control_check(DLG_A, 101), 0);
    EXPECT_EQ(headless::control_check(DLG_A, 102), 1);
    EXPECT_EQ(headless::control_check(DLG_A, 103), 0);
    EXPECT_EQ(check_radio(DLG_A, ids, 103, 2), 103);   // only the first two ids are touched
    // 102 keeps its check from the call before, and 103 stays unchecked although it is returned:
    // both stand beyond the two ids covered.
    EXPECT_EQ(headless::control_check(DLG_A, 102), 1);
    EXPECT_EQ(headless::control_check(DLG_A, 103), 0);
}

class RemoveFile : public ::testing::Test {
protected:
    void touch(const std::string& name) { scratch_.write(name, "x"); }
    vxtest::ScratchDir scratch_{"remove"};
    // Bound to the result of scratch_.path(), so scratch_ must stay declared above it: members are
    // initialised in declaration order.
    const std::filesystem::path& dir_ = scratch_.path();
};

TEST_F(RemoveFile, ByDirectoryAndName)
{
    touch("tmp.dis");
    EXPECT_EQ(remove_file(dir_.string().c_str(), "tmp.dis"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "tmp.dis"));
    EXPECT_NE(remove_file(dir_.string().c_str(), "tmp.dis"), 0);   // missing: not removed, not reported
}

TEST_F(RemoveFile, EmptyDirectoryMeansTheCurrentOne)
{
    touch("voran.err");
    const vxtest::CurrentDirectory here(dir_);
    EXPECT_EQ(remove_file("", "voran.err"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "voran.err"));
}

TEST_F(RemoveFile, APathTooLongToBuildRemovesNothing)
{
    touch("a");
    std::string longname = std::string(600, 'a');
    EXPECT_EQ(remove_file(dir_.string().c_str(), longname.c_str()), -1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "a"));
}

class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override { reset_recent_files(); }
    void TearDown() override
    {
        // The list is global. The menu is rebuilt after the reset so that it follows the emptied
        // list.
        reset_recent_files();
        build_recent_menu();
    }
    // add_recent_file takes no arguments: it reads the file from indir, inname and infmt, which
    // must therefore be set first.
    static void open(const char* dir, const char* name, int fmt)
    {
        std::snprintf(indir, sizeof indir, "%s", dir);
        std::snprintf(inname, sizeof inname, "%s", name);
        infmt = fmt;
        add_recent_file();
    }
    // Gives each entry as name@dir:format. Entries count from 1 and the vector from 0, so
    // names()[2] is entry 3.
    static std::vector<std::string> names()
    {
        std::vector<std::string> v;
        for (int e = 1; e <= NRECENT; ++e)
            v.push_back(std::string(mrufiles[e].name) + "@" + mrufiles[e].dir + ":" + std::to_string(mrufiles[e].format));
        return v;
    }
};

TEST_F(RecentFiles, StartState)
{
    for (int e = 1; e <= NRECENT; ++e) {
        EXPECT_STREQ(mrufiles[e].name, "...");
        EXPECT_STREQ(mrufiles[e].dir, "...");
        EXPECT_EQ(mrufiles[e].format, 0);
    }
}

TEST_F(RecentFiles, FiveFilesLeaveTheLastFourNewestFirst)
{
    for (const char* n : {"a.vrx", "b.vrx", "c.pdb", "d.vrx", "e.sdf"})
        open("C:\\mol", n, 7);
    EXPECT_EQ(names(), (std::vector<std::string>{"e.sdf@C:\\mol:7", "d.vrx@C:\\mol:7", "c.pdb@C:\\mol:7",
                                                 "b.vrx@C:\\mol:7"}));
    auto menu = headless::recent_menu();
    ASSERT_EQ(menu.size(), 4u);
    // Menu ids follow the entry number: entry 1 has 1221 and entry 4 has 1224.
    EXPECT_EQ(menu[0], std::make_pair(1221, std::string("e.sdf")));
    EXPECT_EQ(menu[3], std::make_pair(1224, std::string("b.vrx")));
}

TEST_F(RecentFiles, ReopeningAnEntryOnlyUpdatesItsFormat)
{
    for (const char* n : {"a.vrx", "b.vrx", "c.vrx"})
        open("D:\\x", n, 7);
    open("D:\\x", "a.vrx", 11);   // entry 3
    // The list was c, b, a. Name and directory both match entry 3, so it stays in its place and
    // its format goes from 7 to 11.
    EXPECT_EQ(names()[2], "a.vrx@D:\\x:11");
    EXPECT_EQ(names()[0], "c.vrx@D:\\x:7");
    open("D:\\y", "a.vrx", 7);    // same name, other directory: a new entry
    EXPECT_EQ(names()[0], "a.vrx@D:\\y:7");
    EXPECT_EQ(names()[3], "a.vrx@D:\\x:11");
    open("D:\\x", "A.VRX", 7);    // names are compared with their case
    EXPECT_EQ(names()[0], "A.VRX@D:\\x:7");
}

TEST_F(RecentFiles, EntriesWithoutAFormatHaveNoMenuItem)
{
    open("E:\\", "one.vrx", 7);
    // Written straight into the list, past add_recent_file, so the menu has to be rebuilt by hand.
    // The format of 0 marks the entry as unused, whatever its name says.
    std::snprintf(mrufiles[2].name, sizeof mrufiles[2].name, "ghost.vrx");
    mrufiles[2].format = 0;
    build_recent_menu();
    auto menu = headless::recent_menu();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0], std::make_pair(1221, std::string("one.vrx")));
}

} // namespace
