// Compute > Dynam in the running program: the "Dynamics" dialog shows its
// defaults and refuses a zero time step; OK runs the dynamics with the view
// redrawn as it goes (screenshot), Escape stops it, and the run leaves its
// step lines in voran.out and the restart files in the structure's folder.
// Mark > Fix Distance with nothing selected is refused with its box.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

// Written files are read with their Windows line ends as plain ones.
std::string read_file(const std::string& path) { return gui::read_text(path); }

bool exists(const std::string& path) { return gui::file_exists(path); }

using gui::item_text;
using gui::press;
using gui::set_item;

// The process's visible dialog with this caption.
HWND wait_dialog(DWORD pid, const char* caption, DWORD ms = 10000)
{
    return gui::find_window(pid, "#32770", caption, ms);
}

class DynamProcess : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(DynamProcess, DialogRunEscapeAndRestartFiles)
{
    // The structure is read from the work folder, so the restart files
    // that go beside it land there.
    const std::string dir = gui::make_work_dir("dynam");
    const std::string water = dir + "\\water8.sdf";
    ASSERT_TRUE(CopyFileA(gui::data_file("calc/water8.sdf").c_str(), water.c_str(), FALSE));
    HWND main = gui::start_main(prog, "\"" + water + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("water8") != std::string::npos; }, 15000))
        << gui::window_text(main);
    gui::send_command(main, CMD_FF_MMFF94);

    // A zero time step is refused and the dialog stays.
    gui::send_command(main, CMD_DYNAM);
    HWND dlg = wait_dialog(prog.pid, "Dynamics");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 102) == "10"; }, 5000));
    EXPECT_EQ(item_text(dlg, 103), "  1.00");
    EXPECT_EQ(item_text(dlg, 115), "300.00");
    EXPECT_EQ(item_text(dlg, 111), "1000.00");
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, 120), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    gui::screenshot("dynam_dialog");
    set_item(dlg, 103, "0");
    press(dlg, IDOK);
    HWND box = wait_dialog(prog.pid, "Dynamics Setup");
    ASSERT_NE(box, nullptr);
    std::string box_text;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        box_text += gui::window_text(c) + "|";
    EXPECT_NE(box_text.find("You must enter a time step value."), std::string::npos) << box_text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(box); }, 5000));
    EXPECT_TRUE(IsWindowVisible(dlg)) << "the dialog stays open after a refusal";

    // A 2 ps run with a short equilibration; stopped with Escape.
    set_item(dlg, 103, "1");
    set_item(dlg, 102, "2");
    set_item(dlg, 111, "100");
    press(dlg, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 5000));
    HWND output = gui::find_window(prog.pid, "Output", "Dynam", 10000);
    EXPECT_NE(output, nullptr) << "the run opens the Output window captioned Dynam";
    Sleep(3000);
    gui::Shot shot = gui::screenshot("dynam_running");
    EXPECT_TRUE(shot.ok());
    const bool finished_early = exists(dir + "\\dynam.rst");
    keybd_event(VK_ESCAPE, 0, 0, 0);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    ASSERT_TRUE(gui::wait_for([&] { return exists(dir + "\\dynam.rst"); }, 120000)) << "no restart file";
    ASSERT_TRUE(gui::wait_for([&] { return exists(dir + "\\dynam.str"); }, 10000));
    Sleep(500);
    gui::screenshot("dynam_after_escape");

    // The restart file: settings, then "dynam.str <step>" and 24 velocity rows.
    const std::string rst = read_file(dir + "\\dynam.rst");
    std::istringstream in(rst);
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    EXPECT_EQ(l1.rfind("2000 0 0 0 ", 0), 0u) << l1;
    int step = -1;
    char name[32] = {};
    ASSERT_EQ(std::sscanf(l3.c_str(), "%31s %d", name, &step), 2) << l3;
    EXPECT_STREQ(name, "dynam.str");
    std::printf("run stopped at step %d of 2000 (finished before Escape: %d)\n", step, finished_early ? 1 : 0);
    EXPECT_GT(step, 0);
    if (!finished_early) {
        EXPECT_LT(step, 2000) << "Escape did not stop the run";
    }

    // The run moved the atoms: leaving asks before the changes are lost.
    gui::BoxCloser boxes(prog.pid);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
    const std::string log = read_file(dir + "\\voran.out");
    EXPECT_NE(log.find("Step   TotE         PE        KE        T          Pres\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Starting MD Runtime"), std::string::npos);
    EXPECT_NE(log.find("\n 50  "), std::string::npos);
}

// Mark > Fix Distance with no atoms selected and no restraints: the box
// "You must select two atoms." and no dialog.
TEST_F(DynamProcess, FixDistanceWithoutASelectionIsRefused)
{
    const std::string dir = gui::make_work_dir("fixdist");
    HWND main = gui::start_main(prog, "\"" + gui::data_file("calc/water8.sdf") + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("water8") != std::string::npos; }, 15000));
    // Nothing selected and no restraints: refused with a box.
    gui::send_command(main, CMD_FIX_DISTANCE);
    HWND box = wait_dialog(prog.pid, "Fix Distance Setup");
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(box); }, 5000));
    EXPECT_EQ(FindWindowA("#32770", "Fix Distances"), nullptr);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

} // namespace
