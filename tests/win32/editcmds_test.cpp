// Remove LP and Delete Selected Atoms as the user reaches them: the program
// started on a file with lone pairs, the menu commands sent to its main
// window; the status bar counts the atoms. Ctrl+X stands for the command.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

using gui::data_file;

TEST(EditCommandsProcess, RemoveLonePairsThenDeleteTheSelection)
{
    const std::string dir = gui::make_work_dir("editcmds");
    gui::Program prog;
    HWND main = gui::start_main(prog, "\"" + data_file("files/lonepairs.vrx") + "\"", dir);
    ASSERT_NE(main, nullptr);
    HWND status = gui::find_child(main, "msctls_statusbar32");
    ASSERT_NE(status, nullptr);
    auto natom_is = [&](int n) {
        const std::string want = "Natom: " + std::to_string(n) + " ";
        return gui::wait_for([&] { return gui::window_text(status).find(want) != std::string::npos; }, 10000);
    };
    EXPECT_TRUE(natom_is(7)) << gui::window_text(status);

    // The water's two lone pairs go; the one on the ion (a halogen) stays.
    gui::send_command(main, CMD_REMOVE_LP);
    EXPECT_TRUE(natom_is(5)) << gui::window_text(status);
    // Nothing selected: nothing deleted.
    gui::send_command(main, CMD_DELETE_SELECTED);
    EXPECT_TRUE(natom_is(5)) << gui::window_text(status);
    gui::send_command(main, CMD_SELECT_ALL);
    gui::send_command(main, CMD_DELETE_SELECTED);
    EXPECT_TRUE(natom_is(0)) << gui::window_text(status);
    EXPECT_TRUE(IsWindow(main));

    gui::kill_program(prog);

    HACCEL acc = LoadAcceleratorsA(GetModuleHandleA(nullptr), "VRXWIN");
    ASSERT_NE(acc, nullptr);
    ACCEL a[16];
    const int n = CopyAcceleratorTableA(acc, a, 16);
    bool ctrl_x = false;
    for (int k = 0; k < n; ++k)
        if (a[k].key == 'X' && (a[k].fVirt & (FCONTROL | FVIRTKEY)) == (FCONTROL | FVIRTKEY))
            ctrl_x = a[k].cmd == CMD_DELETE_SELECTED;
    EXPECT_TRUE(ctrl_x);
}

} // namespace
