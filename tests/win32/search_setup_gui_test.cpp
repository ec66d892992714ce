// Compute > Distance Geometry Search and Compute > Deterministic Search in
// the running program on n-butane: each menu item asks for the result file,
// whose name names the job and whose folder takes its files; each set-up
// dialog then opens with its defaults, its comparison radios switch, a refused energy
// window (or no torsion to scan) keeps it open with its message, Setup Bonds
// lists, deletes and refills the torsions, and OK / Run Fastscan runs the
// search to its end with the sorted results and the population report.
// Screenshots: dg_setup, fastscan_setup, fastscan_bonds, dg_after_search,
// fastscan_after_search.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

using gui::item_text;
using gui::press;
using gui::set_item;

bool checked(HWND dlg, int id) { return SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

int list_count(HWND dlg, int id) { return static_cast<int>(SendMessageA(GetDlgItem(dlg, id), LB_GETCOUNT, 0, 0)); }

HWND wait_dialog(DWORD pid, const char* caption, DWORD ms = 10000)
{
    return gui::find_window(pid, "#32770", caption, ms);
}

// A visible window of the process with this caption other than the dialog
// (a message box captioned like the dialog that raised it).
HWND other_window(DWORD pid, const char* caption, HWND dialog)
{
    HWND found = nullptr;
    gui::wait_for([&] {
        for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
            DWORD p = 0;
            GetWindowThreadProcessId(w, &p);
            if (p == pid && w != dialog && IsWindowVisible(w) && gui::window_text(w) == caption)
                found = w;
        }
        return found != nullptr;
    }, 10000);
    return found;
}

std::string close_box(HWND box)
{
    std::string text;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        text += gui::window_text(c) + "|";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    gui::wait_for([&] { return !IsWindow(box); }, 5000);
    return text;
}

bool menu_enabled(int id)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "VRX9");
    if (menu == nullptr)
        return false;
    const UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
    DestroyMenu(menu);
    return state != static_cast<UINT>(-1) && (state & MF_GRAYED) == 0;
}

class SearchSetupGui : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    // Starts the program on a copy of butane in a fresh folder, MMFF94 chosen.
    HWND start(const char* tag)
    {
        dir = gui::make_work_dir(tag);
        const std::string copy = dir + "\\butane.sdf";
        if (!CopyFileA(gui::data_file("kqfx/butane.sdf").c_str(), copy.c_str(), FALSE))
            return nullptr;
        HWND main = gui::start_main(prog, "\"" + copy + "\"", dir);
        if (main == nullptr ||
            !gui::wait_for([&] { return gui::window_text(main).find("butane") != std::string::npos; }, 15000))
            return nullptr;
        gui::send_command(main, CMD_FF_MMFF94);
        return main;
    }
    // The menu command, then its result file chosen in the Save dialog, in a
    // fresh folder other than the structure's: the job is named after the file.
    bool choose_command(HWND main, int id, const char* job)
    {
        runs = gui::make_work_dir(std::string(job) + "_runs");
        gui::send_command(main, id);
        return gui::fill_file_dialog(prog.pid, "Save As", runs + "\\" + job + ".vrx");
    }
    // The end of a search: its message, the result files in the chosen folder.
    void expect_finished(const char* shot, const std::string& job)
    {
        HWND done = wait_dialog(prog.pid, "KQFX Run", 300000);
        ASSERT_NE(done, nullptr) << "the search did not end";
        EXPECT_NE(close_box(done).find("Kqfx job " + job + " is finished."), std::string::npos);
        Sleep(1500);
        gui::screenshot(shot);
        EXPECT_TRUE(gui::file_exists(runs + "\\" + job + "_1.vrx"));
        EXPECT_TRUE(gui::file_exists(runs + "\\" + job + "_2.vrx"));
        EXPECT_TRUE(gui::file_exists(runs + "\\" + job + ".pkm"));
        EXPECT_FALSE(gui::file_exists(runs + "\\" + job + ".tmp"));
        EXPECT_FALSE(gui::file_exists(dir + "\\" + job + "_1.vrx")) << "nothing goes to the last save folder";
    }
    gui::Program prog;
    std::string dir, runs;
};

TEST_F(SearchSetupGui, DistGeomSetupRefusesABadWindowThenRuns)
{
    HWND main = start("dgsetup");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(menu_enabled(CMD_DG_SEARCH));
    ASSERT_TRUE(choose_command(main, CMD_DG_SEARCH, "dgjob"));
    HWND dlg = wait_dialog(prog.pid, "DistGeom Setup");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 103) == "3.000000"; }, 5000)) << item_text(dlg, 103);
    EXPECT_EQ(item_text(dlg, 102), "dgjob");
    EXPECT_TRUE(checked(dlg, 104));
    EXPECT_FALSE(checked(dlg, 105));
    press(dlg, 105);
    ASSERT_TRUE(gui::wait_for([&] { return checked(dlg, 105) && !checked(dlg, 104); }, 5000));
    press(dlg, 104);
    ASSERT_TRUE(gui::wait_for([&] { return checked(dlg, 104) && !checked(dlg, 105); }, 5000));
    Sleep(300);
    gui::screenshot("dg_setup");

    set_item(dlg, 103, "abc");
    press(dlg, 108);
    HWND box = other_window(prog.pid, "DistGeom Setup", dlg);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(close_box(box).find("The energy window must be a number of kcal/mol from 0 to 1000"), std::string::npos);
    EXPECT_TRUE(IsWindowVisible(dlg)) << "a refused window keeps the dialog open";

    set_item(dlg, 103, "3");
    press(dlg, 108);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 10000));
    expect_finished("dg_after_search", "dgjob");
}

TEST_F(SearchSetupGui, FastscanSetupChoosesTorsionsThenRuns)
{
    HWND main = start("fastscan");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(menu_enabled(CMD_DETERMINISTIC_SEARCH));
    ASSERT_TRUE(choose_command(main, CMD_DETERMINISTIC_SEARCH, "scanjob"));
    HWND dlg = wait_dialog(prog.pid, "Fastscan Setup");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 105) == "5"; }, 5000)) << item_text(dlg, 105);
    EXPECT_EQ(item_text(dlg, 102), "scanjob");
    EXPECT_EQ(item_text(dlg, 103), "3.000000");
    EXPECT_EQ(item_text(dlg, 104), "0");
    EXPECT_TRUE(checked(dlg, 106));
    press(dlg, 107);
    ASSERT_TRUE(gui::wait_for([&] { return checked(dlg, 107) && !checked(dlg, 106); }, 5000));
    press(dlg, 106);
    ASSERT_TRUE(gui::wait_for([&] { return checked(dlg, 106); }, 5000));

    // No torsion yet: refused, the dialog stays.
    press(dlg, 108);
    HWND box = other_window(prog.pid, "Fastscan Setup", dlg);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(close_box(box).find("No torsions to scan. Choose them with Setup Bonds"), std::string::npos);
    EXPECT_TRUE(IsWindowVisible(dlg));

    press(dlg, 109);
    HWND bonds = wait_dialog(prog.pid, "Setup Bonds");
    ASSERT_NE(bonds, nullptr);
    Sleep(300);
    EXPECT_EQ(list_count(bonds, 100), 0);
    press(bonds, 101);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 100) == 1; }, 5000));
    EXPECT_EQ(item_text(bonds, 111), "1");
    EXPECT_EQ(item_text(bonds, 113), "5");
    Sleep(300);
    gui::screenshot("fastscan_bonds");
    SendMessageA(GetDlgItem(bonds, 100), LB_SETCURSEL, 0, 0);
    SendMessageA(bonds, WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(bonds, 100)));
    press(bonds, 103);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 100) == 0; }, 5000));
    EXPECT_EQ(item_text(bonds, 111), "0");
    press(bonds, 101);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 100) == 1; }, 5000));
    press(bonds, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(bonds); }, 5000));
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 104) == "1"; }, 5000)) << item_text(dlg, 104);
    EXPECT_EQ(item_text(dlg, 105), "5");
    gui::screenshot("fastscan_setup");

    press(dlg, 108);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 10000));
    expect_finished("fastscan_after_search", "scanjob");
}

} // namespace
