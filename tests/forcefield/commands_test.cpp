// The force-field option commands through the dispatcher: Use External
// Charges, Added Constants (chosen or cancelled) and Standard Constants, with
// their check marks and the parameter set each leaves loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "forcefield/ffsupport.h"
#include "forcefield/setup/commands.h"
#include "platform/headless_menu.h"
#include "support/saved_value.h"

namespace {


// Runs a command from its subsystem's own table; fails when the table lacks it.
void run(int id)
{
    const CommandEntry* e = find_command(forcefield_commands(), id);
    ASSERT_NE(e, nullptr) << id;
    e->run(id);
}

class ForceFieldCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::reset_ff_state();
        headless::clear();
        headless::clear_menu_checks();
        addconst_dir[0] = addconst_name[0] = '\0';
    }
    void TearDown() override
    {
        fftest::reset_ff_state();
        addconst_dir[0] = addconst_name[0] = '\0';
    }
    // A set read from the test file, standing for whatever was loaded before.
    static void load_test_set()
    {
        ::testing::internal::CaptureStdout();
        read_parameter(fftest::data_path("all_keywords.prm").c_str());
        ::testing::internal::GetCapturedStdout();
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
};

TEST_F(ForceFieldCommands, ExternalChargesToggleWithTheirMark)
{
    for (int want : {1, 0, 1}) {
        run(CMD_EXT_CHARGES);
        EXPECT_EQ(extcharges, want);
        EXPECT_EQ(headless::menu_check(CMD_EXT_CHARGES), want);
    }
}

TEST_F(ForceFieldCommands, AddedConstantsTakeTheChosenFile)
{
    std::snprintf(indir, sizeof indir, "%s", "C:\\prm");
    std::snprintf(inname, sizeof inname, "%s", "mine.prm");
    headless::script_answers({0});
    run(CMD_ADDED_CONSTANTS);
    EXPECT_EQ(addconst, 0);
    EXPECT_STREQ(addconst_name, "");
    EXPECT_EQ(headless::menu_check(CMD_ADDED_CONSTANTS), -1);

    headless::script_answers({1});
    run(CMD_ADDED_CONSTANTS);
    EXPECT_EQ(addconst, 1);
    EXPECT_STREQ(addconst_dir, "C:\\prm");
    EXPECT_STREQ(addconst_name, "mine.prm");
    EXPECT_EQ(headless::menu_check(CMD_ADDED_CONSTANTS), 1);
    EXPECT_EQ(headless::menu_check(CMD_STD_CONSTANTS), 0);
}

TEST_F(ForceFieldCommands, StandardConstantsReloadTheStandardFile)
{
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    load_parameter_file("mm3.prm");
    ::testing::internal::GetCapturedStdout();
    const int fresh_bonds = bondprm.count, fresh_angles = angleprm.count;
    ASSERT_GT(fresh_bonds, 0);

    fftest::reset_ff_state();
    load_test_set();
    ffchoice.ffparm = FF_MM3;
    addconst = 1;
    ::testing::internal::CaptureStdout();
    run(CMD_STD_CONSTANTS);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(addconst, 0);
    EXPECT_EQ(headless::menu_check(CMD_ADDED_CONSTANTS), 0);
    // Cleared first: the rows of the earlier set are not kept beside the new ones.
    EXPECT_EQ(bondprm.count, fresh_bonds);
    EXPECT_EQ(angleprm.count, fresh_angles);
}

TEST_F(ForceFieldCommands, StandardConstantsKeepASetWithoutAStandardFile)
{
    load_test_set();
    const int bonds = bondprm.count;
    ffchoice.ffparm = 0;
    addconst = 1;
    run(CMD_STD_CONSTANTS);
    EXPECT_EQ(addconst, 0);
    EXPECT_EQ(bondprm.count, bonds);
}

// Every force field with a standard file ships it in the program directory.
TEST(StandardParameterFile, ShippedForEveryForceField)
{
    for (int ff : {FF_QFX, FF_MM3, FF_MMFF94, FF_AMBER, FF_OPLSAA, FF_OPLSUA, FF_MM2TEST}) {
        const char* file = standard_parameter_file(ff);
        ASSERT_NE(file, nullptr) << ff;
        EXPECT_TRUE(std::filesystem::exists(std::string(VX_TEST_DATA) + "/../../data/" + file)) << file;
    }
    EXPECT_EQ(standard_parameter_file(0), nullptr);
}

} // namespace
