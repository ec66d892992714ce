// The POVRAY dialog run in this process: a driver thread picks Ball and
// Stick, changes the colour of the first atom row and presses OK, and the
// scene written afterwards carries those choices.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "files/dispatch.h"
#include "base/filestate.h"
#include "graphics/povray.h"
#include "graphics/povray_dlg.h"
#include "harness.h"
#include "inprocess.h"
#include "model/atoms.h"
#include "shell/mainwin_win.h"

namespace {

// Drives a modal dialog from a second thread, because open_povray_dialog holds the test thread
// until the dialog closes. The helpers find a dialog by caption and send it the notifications its
// controls would send. The driver stores what it reads in strings captured by reference, and the
// test checks them only after the join. The output folder, file name and defaults must be set
// before the dialog opens.
HWND wait_dialog(const char* caption)
{
    HWND w = nullptr;
    gui::wait_for([&] { return (w = FindWindowA("#32770", caption)) != nullptr; }, 5000);
    return w;
}

void press(HWND dlg, int id)
{
    // Sending returns only once the dialog procedure has handled the click, so text read next
    // already reflects it.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void choose_row(HWND dlg, int list, int row)
{
    // LB_SETCURSEL raises no LBN_SELCHANGE itself, so the notification follows by hand.
    SendDlgItemMessageA(dlg, list, LB_SETCURSEL, row, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, list)));
}

std::string dlg_text(HWND dlg, int id)
{
    char t[64] = "";
    GetDlgItemTextA(dlg, id, t, sizeof t);
    return t;
}

TEST(PovrayDialog, ChoicesReachTheScene)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("povray"));
    ASSERT_EQ(open_named_file(gui::data_file("graphics/glycine.vrx").c_str()), 1);
    const std::string dir = gui::make_work_dir("povray_out");
    std::snprintf(outdir, sizeof outdir, "%s", dir.c_str());
    std::snprintf(outname, sizeof outname, "%s", "gly.pov");
    set_povray_defaults();

    std::string atom_factor, first_row, colour_before, colour_after;
    std::thread driver([&] {
        HWND dlg = wait_dialog("POVRAY");
        // Without a dialog the strings stay empty and the checks below fail.
        if (dlg == nullptr)
            return;
        press(dlg, 102);                       // Ball and Stick
        atom_factor = dlg_text(dlg, 105);
        char row[16] = "";
        SendDlgItemMessageA(dlg, 111, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
        first_row = row;
        choose_row(dlg, 111, 0);
        colour_before = dlg_text(dlg, 112);
        // Change opens the colour list; choose Yellow (127) and OK.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(114, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 114)));
        // Change was posted because a send would hold this thread until the handler returned, and
        // this thread must answer the colour list.
        HWND col = wait_dialog("Background Color");
        if (col != nullptr) {
            choose_row(col, 107, 127);
            gui::screenshot("povray_colour");
            press(col, IDOK);
        }
        // The new colour name is read only after the list has gone, or after three seconds.
        gui::wait_for([&] { return FindWindowA("#32770", "Background Color") == nullptr; }, 3000);
        colour_after = dlg_text(dlg, 112);
        gui::screenshot("povray_dialog");
        press(dlg, IDOK);
    });
    const int result = open_povray_dialog();
    driver.join();

    EXPECT_EQ(result, 1);
    EXPECT_EQ(atom_factor, "   0.20");
    EXPECT_EQ(first_row, "N");
    EXPECT_EQ(colour_before, "MediumBlue");
    EXPECT_EQ(colour_after, "Yellow");
    EXPECT_EQ(povset.ballstick, 1);

    std::ifstream in(dir + "\\gly.pov");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    // Row 0 was N, so its texture must carry Yellow instead of MediumBlue.
    EXPECT_NE(s.find("#declare Texture_N        = texture {\n                            pigment {color Yellow}\n"),
              std::string::npos);
    // The dialog's 0.20 reappears here with three decimals.
    EXPECT_NE(s.find("#declare Radius_Scale     = 0.200;\n"), std::string::npos);
    EXPECT_NE(s.find("cylinder {"), std::string::npos);
    // Keeps these choices from reaching later tests in the same process.
    set_povray_defaults();
    gui::close_main_window();
}

} // namespace
