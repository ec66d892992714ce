// File-menu commands: Read voran.bak reads the backup in the working
// directory whatever file was open before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "files/vrx_support.h"
#include "graphics/view.h"
#include "files/commands.h"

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
        saved_workdir = workdir;
        dirty = 0;
    }
    void TearDown() override
    {
        std::snprintf(workdir, sizeof workdir, "%s", saved_workdir.c_str());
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
    const CommandEntry* e = find_command(file_commands(), CMD_READ_BAK);
    ASSERT_NE(e, nullptr);
    e->run(CMD_READ_BAK);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(infmt, FMT_VRX);
    EXPECT_STREQ(inname, "voran.bak");
    EXPECT_EQ(std::string(indir), work.path().string());
    EXPECT_EQ(dirty & REDRAW_ALL, static_cast<unsigned>(REDRAW_ALL));
}

} // namespace
