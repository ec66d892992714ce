// The Force Field menu in the program's own window, run in this process:
// the check mark moves with the choice, and QFX refills hydrogens and lone
// pairs while the other force fields leave the atoms alone. (Under Wine a
// menu cannot be read from another process, so this runs in-process.)
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "../resources/resource.h"
#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "harness.h"
#include "inprocess.h"
#include "model/atoms.h"
#include "shell/mainwin_win.h"
#include "base/status.h"

namespace {

bool checked(int id) { return (GetMenuState(GetMenu(hwnd_main), id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

// The status bar's text as the window shows it.
std::string status_bar()
{
    char bar[512] = "";
    SendMessageA(hwnd_status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(bar));
    return bar;
}

TEST(ForceFieldMenu, CheckMovesAndQfxKeepsTheMolecule)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("ffmenu"));
    ::testing::internal::CaptureStdout();
    clear_parameters();
    show_status(read_parameter(gui::host_to_windows(std::string(VX_TEST_DATA) + "/../../data/qfxconst.prm").c_str()));
    ::testing::internal::GetCapturedStdout();
    const int saved_sel = ffchoice.ffsel, saved_elec = ffchoice.elecmode;

    ASSERT_EQ(open_named_file(gui::data_file("graphics/glycine.vrx").c_str()), 1);
    ASSERT_EQ(natom, 10);
    EXPECT_TRUE(checked(CMD_FF_QFX));

    SendMessageA(hwnd_main, WM_COMMAND, CMD_FF_MM3, 0);
    EXPECT_TRUE(checked(CMD_FF_MM3));
    EXPECT_FALSE(checked(CMD_FF_QFX));
    // The status bar names the field chosen, though no atom changed.
    EXPECT_EQ(status_bar().rfind("Force Field: MM3 ", 0), 0u) << status_bar();
    EXPECT_EQ(ffchoice.ffsel, FF_MM3);
    EXPECT_EQ(ffchoice.elecmode, ELEC_DPDP);
    EXPECT_EQ(natom, 10);

    // Back to QFX: MM3 took no atom out, so there is nothing to re-add; a
    // lone pair the structure never had is not made (the switch there and
    // back gives the same molecule).
    SendMessageA(hwnd_main, WM_COMMAND, CMD_FF_QFX, 0);
    EXPECT_TRUE(checked(CMD_FF_QFX));
    EXPECT_FALSE(checked(CMD_FF_MM3));
    EXPECT_EQ(ffchoice.elecmode, ELEC_QQ);
    EXPECT_EQ(natom, 10);

    EXPECT_EQ(status_bar().rfind("Force Field: QFX ", 0), 0u) << status_bar();

    SendMessageA(hwnd_main, WM_COMMAND, CMD_FF_OPLSAA, 0);
    EXPECT_TRUE(checked(CMD_FF_OPLSAA));
    EXPECT_FALSE(checked(CMD_FF_QFX));
    EXPECT_EQ(status_bar().rfind("Force Field: OPLSAA ", 0), 0u) << status_bar();
    EXPECT_EQ(natom, 10);
    SendMessageA(hwnd_main, WM_COMMAND, CMD_FF_QFX, 0);

    ffchoice.ffsel = saved_sel;
    ffchoice.elecmode = saved_elec;
    gui::close_main_window();
    clear_parameters();
}

} // namespace
