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

bool hidden(int i) { return (atoms[i].flags & DF_HIDDEN) != 0; }

SCROLLINFO scroll_of(HWND w)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(w, SB_VERT, &si);
    return si;
}

// Next Structure reads a third copy from the Open dialog: it becomes Str 2,
// the second copy is hidden, the ranges follow, and Calculate pairs Str 1
// with the third copy. Reset drops the pairs, Hide All and Show All hide and
// show the structures other than Str 1, the Compare window's scroll bar
// steps through a list longer than the window, and Dismiss erases both
// other structures.
TEST(CompareWindow, NextStructureStepsToAThirdAndThePairsFollow)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("compare_next"));
    const std::string file = gui::data_file("graphics/glycine.vrx");
    ASSERT_EQ(open_named_file(file.c_str()), 1);
    const int n = natom;
    ASSERT_GT(n, 3);
    ASSERT_EQ(read_structure_file(1), 1);
    ASSERT_EQ(natom, 2 * n);
    for (int i = n + 1; i <= natom; ++i)
        atoms[i].x += 7.5;
    cmpmode = CMP_MODE_ALL;
    run_command(hwnd_main, CMD_COMPARE);
    HWND dlg = nullptr;
    ASSERT_TRUE(gui::wait_for([&] { return (dlg = FindWindowA("#32770", "Compare")) != nullptr; }, 5000));
    press(dlg, 101);
    ASSERT_EQ(ncmppairs, n);
    EXPECT_EQ(cmppairs[1][1], n + 1);

    // Next Structure: the file chosen as the user would.
    bool chosen = false;
    gui::act_with([&] { press(dlg, 103); },
                  [&] { chosen = gui::fill_file_dialog(GetCurrentProcessId(), "Open", file); });
    ASSERT_TRUE(chosen);
    ASSERT_EQ(natom, 3 * n);
    EXPECT_EQ(ncmppairs, 0) << "the old pairs are dropped";
    char range1[32], range2[32];
    std::snprintf(range1, sizeof range1, "%d - %d", 1, n);
    std::snprintf(range2, sizeof range2, "%d - %d", 2 * n + 1, 3 * n);
    EXPECT_EQ(item_text(dlg, 114), range1);
    EXPECT_EQ(item_text(dlg, 121), range2);
    for (int i = 1; i <= 3 * n; ++i)
        EXPECT_EQ(hidden(i), i > n && i <= 2 * n) << "atom " << i;
    for (int i = 2 * n + 1; i <= natom; ++i)
        atoms[i].y -= 6.0;
    gui::pump();
    gui::screenshot("compare_third");

    press(dlg, 101);   // Calculate: Str 1 against the third copy
    ASSERT_EQ(ncmppairs, n);
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(cmppairs[k][0], k);
        EXPECT_EQ(cmppairs[k][1], 2 * n + k) << "pair " << k;
    }
    char first[64] = "", want[64];
    SendDlgItemMessageA(dlg, 135, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    std::snprintf(want, sizeof want, "%-ld - %-ld   %-8.3f", 1L, static_cast<long>(2 * n + 1), 0.0);
    EXPECT_STREQ(first, want);
    EXPECT_EQ(item_text(dlg, 134).rfind("0.000", 0), 0u) << "the same structure fits exactly";

    // The scroll bar over ncmppairs + 10 lines in a window of a few lines.
    ASSERT_NE(hwnd_compare, nullptr);
    SetWindowPos(hwnd_compare, HWND_TOP, 620, 40, 300, 130, SWP_SHOWWINDOW);
    gui::pump();
    SCROLLINFO si = scroll_of(hwnd_compare);
    const int page = static_cast<int>(si.nPage);
    ASSERT_GT(page, 1);
    ASSERT_LT(page, n + 10);
    EXPECT_EQ(si.nMax, n + 10 - 1);
    EXPECT_EQ(si.nPos, 0);
    const struct {
        int code;
        int pos;
    } steps[] = {{SB_LINEDOWN, 1}, {SB_PAGEDOWN, 1 + page / 2}, {SB_LINEUP, page / 2},
                 {SB_BOTTOM, n + 10 - page}, {SB_LINEDOWN, n + 10 - page}, {SB_TOP, 0}, {SB_LINEUP, 0}};
    for (const auto& st : steps) {
        SendMessageA(hwnd_compare, WM_VSCROLL, MAKEWPARAM(st.code, 0), 0);
        EXPECT_EQ(scroll_of(hwnd_compare).nPos, st.pos) << "scroll code " << st.code;
    }
    SendMessageA(hwnd_compare, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    gui::pump();
    gui::screenshot("compare_scrolled");

    // Reset drops the pairs; Hide All and Show All.
    press(dlg, 102);
    EXPECT_EQ(ncmppairs, 0);
    for (int k = 1; k <= n; ++k)
        EXPECT_EQ(cmppairs[k][0] + cmppairs[k][1], 0) << k;
    press(dlg, 104);   // Show All
    for (int i = 1; i <= natom; ++i)
        EXPECT_FALSE(hidden(i)) << i;
    press(dlg, 105);   // Hide All
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(hidden(i), i > n) << i;
    press(dlg, 104);
    for (int i = 1; i <= natom; ++i)
        EXPECT_FALSE(hidden(i)) << i;

    // Dismiss erases both other structures, the third one too.
    press(dlg, IDCANCEL);
    gui::pump();
    EXPECT_EQ(natom, n);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(atoms[i].substr & ~1u, 0u) << "atom " << i << " is of another structure";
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
