// File-menu commands: Read voran.bak reads the backup in the working
// directory whatever file was open before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "formats/vrx_support.h"
#include "graphics/view.h"
#include "files/commands.h"
#include "support/process_state.h"
#include "support/saved_value.h"

namespace {

using vrxtest::spit;

// Three atoms, the number the test expects in natom once the backup is read.
const char* const TRIATOMIC = "{VRX Three\nNA 3\nATOMTYPES 1\n"
                              "AT 1 N  -1.0 0.0 0.0 B 2 1 S 0\n"
                              "AT 2 C   0.0 0.0 0.0 B 1 1 3 1 S 0\n"
                              "AT 3 O   1.2 0.0 0.0 B 2 1 S 0\n}\n";

class FileCommands : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        // Starts from zero so that redraw bits found after the command were set during the test.
        dirty = 0;
    }
    void TearDown() override
    {
        vxtest::StateTest::TearDown();
        // Cleared after the base class has finished, so no redraw bits pass to the next test.
        dirty = 0;
    }
    // Taken when the fixture is built, before the test points workdir at its scratch folder.
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
};

TEST_F(FileCommands, ReadBackupReadsVoranBakOfTheWorkingDirectory)
{
    vrxtest::ScratchDir work;
    spit(work.file("voran.bak"), TRIATOMIC);
    std::snprintf(workdir, sizeof workdir, "%s", work.path().string().c_str());
    // Whatever was chosen last, in another directory and format.
    std::snprintf(indir, sizeof indir, "%s", "/nowhere");
    std::snprintf(inname, sizeof inname, "%s", "other.pdb");
    // Any code other than FMT_VRX would do: the format check below can then pass only if the
    // command sets infmt itself.
    infmt = FMT_VRX + 1;
    const CommandEntry* e = find_command(file_commands(), CMD_READ_BAK);
    // Stops the test before a null entry is used.
    ASSERT_NE(e, nullptr);
    e->run(CMD_READ_BAK);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(infmt, FMT_VRX);
    EXPECT_STREQ(inname, "voran.bak");
    EXPECT_EQ(std::string(indir), work.path().string());
    // Masking and comparing with the whole of REDRAW_ALL requires each of its bits, while other
    // bits in dirty are ignored.
    EXPECT_EQ(dirty & REDRAW_ALL, static_cast<unsigned>(REDRAW_ALL));
}

} // namespace
