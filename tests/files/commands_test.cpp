// File-menu commands through the dispatcher: Read voran.bak reads the backup
// in the working directory whatever file was open before; the recent-file
// items read their entry and do nothing for an empty one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "files/vrx_support.h"
#include "graphics/view.h"
#include "shell/commands.h"
#include "shell/dlgitems.h"

namespace {

using vrxtest::spit;

const char* const TRIATOMIC = "{VRX Three\nNA 3\nATOMTYPES 1\n"
                              "AT 1 N  -1.0 0.0 0.0 B 2 1 S 0\n"
                              "AT 2 C   0.0 0.0 0.0 B 1 1 3 1 S 0\n"
                              "AT 3 O   1.2 0.0 0.0 B 2 1 S 0\n}\n";

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        vrxtest::reset_structure_state();
        reset_recent_files();
        saved_workdir = workdir;
        dirty = 0;
    }
    void TearDown() override
    {
        std::snprintf(workdir, sizeof workdir, "%s", saved_workdir.c_str());
        reset_recent_files();
        empty_structure_tables();
        headless::clear();
        dirty = 0;
    }
    std::string saved_workdir;
};

TEST_F(FileCommands, ReadBackupReadsVoranBakOfTheWorkingDirectory)
{
    vrxtest::ScratchDir work;
    spit(work.file("voran.bak"), TRIATOMIC);
    std::snprintf(workdir, sizeof workdir, "%s", work.path().string().c_str());
    // Whatever was chosen last, in another directory and format.
    std::snprintf(indir, sizeof indir, "%s", "/nowhere");
    std::snprintf(inname, sizeof inname, "%s", "other.pdb");
    infmt = FMT_VRX + 1;
    ASSERT_EQ(run_portable_command(CMD_READ_BAK), 1);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(infmt, FMT_VRX);
    EXPECT_STREQ(inname, "voran.bak");
    EXPECT_EQ(std::string(indir), work.path().string());
    EXPECT_EQ(dirty & REDRAW_ALL, static_cast<unsigned>(REDRAW_ALL));
}

TEST_F(FileCommands, RecentItemReadsItsEntry)
{
    vrxtest::ScratchDir files;
    spit(files.file("three.vrx"), TRIATOMIC);
    RecentFile& r = mrufiles[3];
    std::snprintf(r.name, sizeof r.name, "%s", "three.vrx");
    std::snprintf(r.dir, sizeof r.dir, "%s", files.path().string().c_str());
    r.format = FMT_VRX;

    // Entry 1 is empty: nothing is read and nothing asks for a redraw.
    std::snprintf(inname, sizeof inname, "%s", "before.vrx");
    ASSERT_EQ(run_portable_command(CMD_RECENT1), 1);
    EXPECT_STREQ(inname, "before.vrx");
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(dirty, 0u);

    ASSERT_EQ(run_portable_command(CMD_RECENT3), 1);
    EXPECT_STREQ(inname, "three.vrx");
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(dirty & REDRAW_ALL, static_cast<unsigned>(REDRAW_ALL));
}

} // namespace
