// The Compare dialog and Compare window, and the Connolly Surface dialog,
// run in this process: Analyze > Compare over a structure and a moved copy
// of it lists every pair at distance 0 and opens the Compare window; the
// Connolly dialog's OK gives the box with the area and volume of the
// surface the computation gives for the same spheres.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "../resources/resource.h"
#include "analysis/analysis.h"
#include "analysis/compare.h"
#include "analysis/surface.h"
#include "base/filestate.h"
#include "files/dispatch.h"
#include "graphics/surface_dlg.h"
#include "harness.h"
#include "inprocess.h"
#include "model/atoms.h"
#include "shell/commands_win.h"
#include "shell/mainwin_win.h"

namespace {

void press(HWND dlg, int id)
{
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

std::string item_text(HWND dlg, int id)
{
    char t[256] = "";
    GetDlgItemTextA(dlg, id, t, sizeof t);
    return t;
}

TEST(CompareWindow, OpensFromTheMenuAndListsEveryPair)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("compare"));
    ASSERT_EQ(open_named_file(gui::data_file("graphics/glycine.vrx").c_str()), 1);
    const int n = natom;
    ASSERT_GT(n, 3);
    // The same structure read again as a second substructure, then moved.
    ASSERT_EQ(read_structure_file(1), 1);
    ASSERT_EQ(natom, 2 * n);
    for (int i = n + 1; i <= natom; ++i)
        atoms[i].x += 7.5, atoms[i].y -= 2.0;
    cmpmode = CMP_MODE_ALL;

    run_command(hwnd_main, CMD_COMPARE);
    HWND dlg = nullptr;
    ASSERT_TRUE(gui::wait_for([&] { return (dlg = FindWindowA("#32770", "Compare")) != nullptr; }, 5000));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 107), BST_CHECKED);
    EXPECT_EQ(item_text(dlg, 124), "None Selected");
    char range1[32], range2[32];
    std::snprintf(range1, sizeof range1, "%d - %d", 1, n);
    std::snprintf(range2, sizeof range2, "%d - %d", n + 1, 2 * n);
    EXPECT_EQ(item_text(dlg, 114), range1);
    EXPECT_EQ(item_text(dlg, 121), range2);

    press(dlg, 101);   // Calculate
    EXPECT_EQ(SendDlgItemMessageA(dlg, 135, LB_GETCOUNT, 0, 0), n);
    char first[64] = "";
    SendDlgItemMessageA(dlg, 135, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    char want[64];
    std::snprintf(want, sizeof want, "%-ld - %-ld   %-8.3f", 1L, static_cast<long>(n + 1), 0.0);
    EXPECT_STREQ(first, want);
    EXPECT_EQ(item_text(dlg, 132).rfind("0.000", 0), 0u);
    EXPECT_EQ(item_text(dlg, 134).rfind("0.000", 0), 0u);
    // The Compare window opened with the same list.
    ASSERT_NE(hwnd_compare, nullptr);
    EXPECT_TRUE(IsWindowVisible(hwnd_compare));
    EXPECT_EQ(gui::class_name(hwnd_compare), "Compare");
    const std::vector<CompareTextLine> text = compare_text();
    ASSERT_EQ(static_cast<int>(text.size()), n + 4);
    EXPECT_EQ(text[2].text, want);
    SetWindowPos(hwnd_compare, HWND_TOP, 620, 40, 300, 330, SWP_SHOWWINDOW);
    gui::pump();
    gui::screenshot("compare_window");

    // Dismiss closes both and erases the second structure.
    press(dlg, IDCANCEL);
    gui::pump();
    EXPECT_EQ(hwnd_compare, nullptr);
    EXPECT_EQ(FindWindowA("#32770", "Compare"), nullptr);
    EXPECT_EQ(natom, n);
    gui::close_main_window();
}

TEST(ConnollyDialog, OkGivesTheAreaAndVolumeBox)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("connolly"));
    ASSERT_EQ(open_named_file(gui::data_file("graphics/glycine.vrx").c_str()), 1);
    std::string box_text, box_caption;
    int text_pixels = 0;
    std::thread driver([&] {
        HWND dlg = nullptr;
        if (!gui::wait_for([&] { return (dlg = FindWindowA("#32770", "Connolly Surface")) != nullptr; }, 5000))
            return;
        press(dlg, 104);   // Contact-Reentrant
        SetDlgItemTextA(dlg, 106, "1.4");
        gui::screenshot("connolly_dialog");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
        HWND box = nullptr;
        if (!gui::wait_for([&] { return (box = FindWindowA("#32770", "Area and Volume")) != nullptr; }, 10000))
            return;
        box_caption = "Area and Volume";
        box_text = item_text(box, 0xFFFF);
        // The box paints after it shows: the picture is taken once the GUI
        // thread has no paint left for it and the message's text is dark on
        // the screen.
        HWND msg = GetDlgItem(box, 0xFFFF);
        for (int tries = 0; tries < 20 && text_pixels < 40; ++tries) {
            gui::wait_for(
                [&] {
                    DWORD_PTR res = 0;
                    SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &res);
                    return IsWindowVisible(box) && !GetUpdateRect(box, nullptr, FALSE) &&
                           (msg == nullptr || !GetUpdateRect(msg, nullptr, FALSE));
                },
                2000);
            Sleep(100);
            const gui::Shot shot = gui::screenshot("connolly_result");
            RECT r{};
            GetWindowRect(msg != nullptr ? msg : box, &r);
            text_pixels = shot.count(r, RGB(0, 0, 0), 90);
        }
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(run_connolly_surface(), 1);
    driver.join();
    EXPECT_EQ(surfkind, SURF_CONTACT);
    std::vector<Vec3> c;
    std::vector<double> r;
    double p = 0.0;
    ASSERT_TRUE(surface_spheres(SURF_CONTACT, 1.4, c, r, p));
    const SurfaceMeasure m = analytic_surface(c, r, p);
    EXPECT_GT(m.area, 50.0);
    char want[200];
    std::snprintf(want, sizeof want, "Area:    %8.3f Square Ang\nVolume:  %8.3f Cubic Ang\n",
                  static_cast<float>(m.area), static_cast<float>(m.volume));
    EXPECT_EQ(box_text, want);
    EXPECT_GE(text_pixels, 40);   // the screenshot shows the text
    reset_surface_settings();
    gui::close_main_window();
}

} // namespace
