// Compute > Auto Dock and Dynamic Dock in the running program on K+ in
// 18-crown-6: the "Dock Setup" dialog shows its defaults every time it
// opens, refuses a zero step count and keeps itself open, and CANCEL closes
// it; OK asks for the output file and runs. Dynamic Dock writes the start
// and the docked complex; Auto Dock shows the search progress window, whose
// Stop_Quit ends the run with its file written.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

using gui::item_text;
using gui::press;
using gui::set_item;

HWND wait_dialog(DWORD pid, const char* caption, DWORD ms = 10000)
{
    return gui::find_window(pid, "#32770", caption, ms);
}

int count_records(const std::string& path)
{
    const std::string text = gui::read_text(path);
    int n = 0;
    for (std::size_t at = text.find("{VRX"); at != std::string::npos; at = text.find("{VRX", at + 1))
        ++n;
    return n;
}

class DockProcess : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }

    HWND start(const char* name)
    {
        dir = gui::make_work_dir(name);
        HWND main = gui::start_main(prog, "\"" + gui::data_file("search/crown18_6_k.vrx") + "\"", dir);
        if (main == nullptr)
            return nullptr;
        if (!gui::wait_for([&] { return gui::window_text(main).find("crown") != std::string::npos; }, 15000))
            return nullptr;
        gui::send_command(main, CMD_FF_MMFF94);
        return main;
    }

    // Opens the dialog with the command and checks the default fields.
    HWND open_dialog(HWND main, int cmd)
    {
        gui::send_command(main, cmd);
        HWND dlg = wait_dialog(prog.pid, "Dock Setup");
        if (dlg == nullptr)
            return nullptr;
        EXPECT_TRUE(gui::wait_for([&] { return item_text(dlg, 114) == "5"; }, 5000));
        EXPECT_EQ(item_text(dlg, 109), "  1.00");
        EXPECT_EQ(item_text(dlg, 110), " 15.00");
        EXPECT_EQ(item_text(dlg, 111), "  3.00");
        EXPECT_EQ(item_text(dlg, 112), "  0.50");
        EXPECT_EQ(item_text(dlg, 113), "  0.20");
        return dlg;
    }

    gui::Program prog;
    std::string dir;
};

TEST_F(DockProcess, DialogChecksAndDynamicDockRun)
{
    HWND main = start("dock_dynamic");
    ASSERT_NE(main, nullptr);

    HWND dlg = open_dialog(main, CMD_AUTO_DOCK);
    ASSERT_NE(dlg, nullptr);
    gui::screenshot("dock_dialog");
    set_item(dlg, 114, "0");
    set_item(dlg, 109, "2");
    press(dlg, IDOK);
    HWND box = wait_dialog(prog.pid, "Dock Setup", 5000);
    // The message box has the dialog's caption: the one that is not the dialog.
    ASSERT_TRUE(gui::wait_for(
        [&] {
            for (HWND w = FindWindowA("#32770", "Dock Setup"); w != nullptr;
                 w = FindWindowExA(nullptr, w, "#32770", "Dock Setup"))
                if (w != dlg) {
                    box = w;
                    return true;
                }
            return false;
        },
        5000));
    std::string box_text;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        box_text += gui::window_text(c) + "|";
    EXPECT_NE(box_text.find("You must enter the number of steps."), std::string::npos) << box_text;
    gui::screenshot("dock_refused");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(box); }, 5000));
    EXPECT_TRUE(IsWindowVisible(dlg)) << "the dialog stays open after a refusal";
    press(dlg, IDCANCEL);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 5000));

    // Reopened (from the other item) it shows the defaults again; OK runs.
    dlg = open_dialog(main, CMD_DYNAMIC_DOCK);
    ASSERT_NE(dlg, nullptr);
    press(dlg, IDOK);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", dir + "\\dyn.vrx"));
    HWND output = gui::find_window(prog.pid, "Output", "Dock", 15000);
    EXPECT_NE(output, nullptr) << "the run opens the Output window captioned Dock";
    // The start is written first, the docked complex at the end.
    ASSERT_TRUE(gui::wait_for([&] { return gui::file_exists(dir + "\\dyn.vrx"); }, 20000));
    Sleep(1500);
    gui::screenshot("dock_dynamic_running");
    ASSERT_TRUE(gui::wait_for([&] { return count_records(dir + "\\dyn.vrx") == 2; }, 240000))
        << "the run did not end";
    Sleep(500);
    gui::screenshot("dock_dynamic_done");
    const std::string log = gui::read_text(dir + "\\voran.out");
    EXPECT_NE(log.find("Docking\n   Step         T            E     Lowest E\n"), std::string::npos) << log;
}

TEST_F(DockProcess, AutoDockStopsFromItsProgressWindow)
{
    HWND main = start("dock_auto");
    ASSERT_NE(main, nullptr);
    HWND dlg = open_dialog(main, CMD_AUTO_DOCK);
    ASSERT_NE(dlg, nullptr);
    press(dlg, IDOK);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", dir + "\\auto.vrx"));
    HWND progress = gui::find_window(prog.pid, "#32770", "KQFX Running", 30000);
    ASSERT_NE(progress, nullptr) << "no progress window";
    Sleep(2000);
    gui::screenshot("dock_auto_running");
    HWND b = GetDlgItem(progress, 100);   // Stop_Quit
    RECT r;
    GetClientRect(b, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    for (int k = 0; k < 40 && IsWindow(progress); ++k) {
        PostMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(b, WM_LBUTTONUP, 0, at);
        gui::wait_for([&] { return !IsWindow(progress); }, 3000);
    }
    EXPECT_FALSE(IsWindow(progress)) << "Stop_Quit did not end the run";
    EXPECT_GE(count_records(dir + "\\auto.vrx"), 1);
    Sleep(500);
    gui::screenshot("dock_auto_stopped");
}

} // namespace
