// The Minimizer Options and Print Level dialogs run in this process: a
// driver thread reads the checks the dialog opened with, clicks buttons and
// closes it; the settings change at the click and stay after Cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "base/log.h"
#include "calc/calc.h"
#include "calc/minopts_dlg.h"
#include "harness.h"
#include "inprocess.h"

namespace {

// The dialog once shown: the window exists before WM_INITDIALOG has set
// its buttons, and a click then would be lost.
HWND wait_dialog(const char* caption)
{
    HWND w = nullptr;
    gui::wait_for([&] { return (w = FindWindowA("#32770", caption)) != nullptr && IsWindowVisible(w); }, 5000);
    return w;
}

void click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

TEST(MinimizerOptions, MethodChangesAtTheClickAndCancelKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("minopts"));
    minmethod = 3;   // the start-up method
    bool opened_sd_nr = false, others_clear = false, groups_clear = false, block_checked = false, sd_clear = false;
    int method_at_click = 0, method_after_groups = 0;
    std::thread driver([&] {
        HWND dlg = wait_dialog("Minimizer Options");
        if (dlg == nullptr)
            return;
        opened_sd_nr = checked(dlg, 102);
        others_clear = !checked(dlg, 100) && !checked(dlg, 101) && !checked(dlg, 103);
        groups_clear = !checked(dlg, 107) && !checked(dlg, 108);
        click(dlg, 103);   // Block Diagonal NR
        method_at_click = minmethod;
        block_checked = checked(dlg, 103);
        sd_clear = !checked(dlg, 102);
        gui::screenshot("minimizer_options");
        click(dlg, 107);   // All Atoms: nothing a calculation reads
        method_after_groups = minmethod;
        click(dlg, IDCANCEL);
    });
    open_minimizer_dialog();
    driver.join();
    EXPECT_TRUE(opened_sd_nr);
    EXPECT_TRUE(others_clear);
    EXPECT_TRUE(groups_clear);
    EXPECT_EQ(method_at_click, 4);
    EXPECT_TRUE(block_checked);
    EXPECT_TRUE(sd_clear);
    EXPECT_EQ(method_after_groups, 4);
    EXPECT_EQ(minmethod, 4) << "Cancel keeps the method chosen";

    // Opened again it shows the method now in force.
    bool shows_block = false;
    std::thread again([&] {
        HWND dlg = wait_dialog("Minimizer Options");
        if (dlg == nullptr)
            return;
        shows_block = checked(dlg, 103) && !checked(dlg, 102);
        click(dlg, 100);   // Steepest Descent
        click(dlg, IDOK);
    });
    open_minimizer_dialog();
    again.join();
    EXPECT_TRUE(shows_block);
    EXPECT_EQ(minmethod, 1);
    minmethod = 3;
    gui::close_main_window();
}

TEST(PrintLevel, BoxesSetTheLevelAndUncheckEachOther)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("printout"));
    printlevel = 0;
    bool opened_minimal = false, full_checked = false, minimal_clear = false;
    int level_at_click = -1;
    std::thread driver([&] {
        HWND dlg = wait_dialog("Print Level");
        if (dlg == nullptr)
            return;
        opened_minimal = checked(dlg, 101) && !checked(dlg, 102);
        click(dlg, 102);   // Full Printout
        level_at_click = printlevel;
        full_checked = checked(dlg, 102);
        minimal_clear = !checked(dlg, 101);
        gui::screenshot("print_level");
        click(dlg, IDOK);
    });
    open_printout_dialog();
    driver.join();
    EXPECT_TRUE(opened_minimal);
    EXPECT_EQ(level_at_click, 1);
    EXPECT_TRUE(full_checked);
    EXPECT_TRUE(minimal_clear);
    EXPECT_EQ(printlevel, 1);

    bool shows_full = false;
    std::thread again([&] {
        HWND dlg = wait_dialog("Print Level");
        if (dlg == nullptr)
            return;
        shows_full = checked(dlg, 102) && !checked(dlg, 101);
        click(dlg, 101);
        SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);   // Escape / close box
    });
    open_printout_dialog();
    again.join();
    EXPECT_TRUE(shows_full);
    EXPECT_EQ(printlevel, 0);
    gui::close_main_window();
}

} // namespace
