// The torsion scans in the running program: Compute > Dihedral Driver on a
// structure whose file carries its driven torsion (the DDRIVE dialog shows
// it, refuses a step of 0, runs and plots the energy curve); Compute > Rot_E
// refuses a step of 0 and plots its curve; Analyze > Dihed Map reads a
// two-torsion driver file back and draws the contour map and the energy
// surface (screenshots of each plot).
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

// The texts of a message box's controls, joined.
std::string box_text(HWND box)
{
    std::string t;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        t += gui::window_text(c) + "|";
    return t;
}

// Dark (drawn) pixels inside the plot window's client area.
int drawn_pixels(HWND plot)
{
    RECT r;
    GetClientRect(plot, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ClientToScreen(plot, &tl);
    ClientToScreen(plot, &br);
    const gui::Shot shot = gui::screenshot("plot_probe");
    RECT sr{tl.x, tl.y, br.x, br.y};
    const int white = shot.count(sr, RGB(255, 255, 255), 8);
    return static_cast<int>((sr.right - sr.left) * (sr.bottom - sr.top)) - white;
}

class ScansProcess : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(ScansProcess, DriverRotEAndDihedMapPlot)
{
    const std::string dir = gui::make_work_dir("scans");
    HWND main = gui::start_main(prog, "\"" + gui::data_file("scans/butane_drive.vrx") + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("butane") != std::string::npos; }, 15000))
        << gui::window_text(main);
    gui::send_command(main, CMD_FF_MMFF94);

    // The driver: the file's torsion in row 1; a step of 0 is refused.
    gui::send_command(main, CMD_DIHED_DRIVER);
    HWND dlg = wait_dialog(prog.pid, "Dihedral Driver");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 100) == "1 2 3 4"; }, 5000)) << item_text(dlg, 100);
    EXPECT_EQ(item_text(dlg, 105), "-180");
    EXPECT_EQ(item_text(dlg, 106), "180");
    EXPECT_EQ(item_text(dlg, 107), "30");
    gui::screenshot("ddrive_dialog");
    set_item(dlg, 107, "0");
    press(dlg, IDOK);
    HWND box = wait_dialog(prog.pid, "Dihedral Driver Setup");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box_text(box).find("You must input a step for angle 1."), std::string::npos) << box_text(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(box); }, 5000));
    EXPECT_TRUE(IsWindowVisible(dlg));
    set_item(dlg, 107, "30");
    press(dlg, IDOK);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", dir + "\\drive.vrx"));
    HWND plot = gui::find_window(prog.pid, "Plt1Ang", "One Angle Plot", 120000);
    ASSERT_NE(plot, nullptr);
    Sleep(1000);
    EXPECT_GT(drawn_pixels(plot), 500);
    gui::screenshot("ddrive_one_angle_plot");
    const std::string out = gui::read_text(dir + "\\drive.vrx");
    int titles = 0;
    for (std::size_t p = 0; (p = out.find("{VRX #dihd", p)) != std::string::npos; ++p)
        ++titles;
    EXPECT_EQ(titles, 13);

    // Rot_E about the first two selected atoms (C1-C2): a step of 0 is refused.
    gui::send_command(main, CMD_SELECT_ALL);
    gui::send_command(main, CMD_ROT_E);
    dlg = wait_dialog(prog.pid, "Rot_E");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 102) == "10"; }, 5000));
    EXPECT_EQ(item_text(dlg, 104), "400");
    set_item(dlg, 102, "0");
    press(dlg, IDOK);
    box = wait_dialog(prog.pid, "Rot_E");
    ASSERT_TRUE(gui::wait_for([&] {
        box = gui::find_window(prog.pid, "#32770", "Rot_E", 100);
        return box != nullptr && box != dlg;
    }, 5000));
    EXPECT_NE(box_text(box).find("The step size must be above 0."), std::string::npos) << box_text(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(box); }, 5000));
    set_item(dlg, 102, "15");
    set_item(dlg, 104, "360");
    press(dlg, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(plot) == "RotE" || !IsWindow(dlg); }, 30000));
    Sleep(1500);
    gui::screenshot("rot_e_plot");

    // Dihed Map of a two-torsion run: contours, then the surface.
    gui::send_command(main, CMD_DIHED_MAP);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Open", gui::data_file("scans/dipeptide_drive.vrx")));
    HWND opts = wait_dialog(prog.pid, "Plot Options", 20000);
    ASSERT_NE(opts, nullptr);
    EXPECT_EQ(SendMessageA(GetDlgItem(opts, 100), BM_GETCHECK, 0, 0), BST_CHECKED);
    press(opts, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(opts); }, 5000));
    plot = gui::find_window(prog.pid, "Plt1Ang", nullptr, 5000);
    ASSERT_NE(plot, nullptr);
    Sleep(1500);
    EXPECT_GT(drawn_pixels(plot), 500);
    gui::screenshot("dihed_map_contours");
    gui::send_command(main, CMD_DIHED_MAP);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Open", gui::data_file("scans/dipeptide_drive.vrx")));
    opts = wait_dialog(prog.pid, "Plot Options", 20000);
    ASSERT_NE(opts, nullptr);
    press(opts, 101);
    press(opts, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(opts); }, 5000));
    Sleep(1500);
    EXPECT_GT(drawn_pixels(plot), 500);
    gui::screenshot("dihed_map_surface");

    // The plot window closes from its File menu.
    PostMessageA(plot, WM_COMMAND, CMD_PLOT_EXIT, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(plot); }, 5000));
    gui::BoxCloser boxes(prog.pid);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

// Non-white pixels of the plot window's client area in the strip where the
// contour map lists its levels (from x = 880 of the 1024 plot units).
int legend_pixels(HWND plot, const char* shot)
{
    RECT r;
    GetClientRect(plot, &r);
    POINT tl{r.left + (r.right - r.left) * 880 / 1024, r.top}, br{r.right, r.bottom};
    ClientToScreen(plot, &tl);
    ClientToScreen(plot, &br);
    const gui::Shot s = gui::screenshot(shot);
    RECT sr{tl.x, tl.y, br.x, br.y};
    return static_cast<int>((sr.right - sr.left) * (sr.bottom - sr.top)) - s.count(sr, RGB(255, 255, 255), 8);
}

// Contours > Contours on the map of a two-torsion run: the dialog shows
// the level count (10 at first), its scroll bar moves it within 5..20, and
// Exit repaints the map with that many levels (the legend lists each).
TEST_F(ScansProcess, ContoursDialogSetsTheLevelCountAndRepaintsTheMap)
{
    const std::string dir = gui::make_work_dir("scans_contours");
    HWND main = gui::start_main(prog, "", dir);
    ASSERT_NE(main, nullptr);
    gui::send_command(main, CMD_FF_MMFF94);
    gui::send_command(main, CMD_DIHED_MAP);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Open", gui::data_file("scans/dipeptide_drive.vrx")));
    HWND opts = wait_dialog(prog.pid, "Plot Options", 20000);
    ASSERT_NE(opts, nullptr);
    press(opts, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(opts); }, 5000));
    HWND plot = gui::find_window(prog.pid, "Plt1Ang", nullptr, 5000);
    ASSERT_NE(plot, nullptr);
    Sleep(1500);
    const int legend10 = legend_pixels(plot, "contours_10");

    // The dialog as the plot window's menu opens it; the scroll bar's
    // notifications as its arrows and ends send them.
    auto open_contours = [&]() -> HWND {
        PostMessageA(plot, WM_COMMAND, CMD_PLOT_CONTOURS, 0);
        return wait_dialog(prog.pid, "Contours");
    };
    HWND dlg = open_contours();
    ASSERT_NE(dlg, nullptr);
    HWND bar = GetDlgItem(dlg, 101);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(item_text(dlg, 108), "Contours 5-20");
    EXPECT_EQ(item_text(dlg, 125), "10");
    auto scroll = [&](int code) {
        SendMessageA(dlg, WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(bar));
        return item_text(dlg, 125);
    };
    const struct {
        int code;
        const char* shown;
    } steps[] = {{SB_LINEUP, "11"},   {SB_PAGEUP, "12"},    {SB_LINEDOWN, "11"}, {SB_PAGEDOWN, "10"},
                 {SB_THUMBTRACK, "10"}, {SB_TOP, "20"},     {SB_LINEUP, "20"},   {SB_BOTTOM, "5"},
                 {SB_LINEDOWN, "5"},  {SB_PAGEDOWN, "5"}};
    for (const auto& st : steps) {
        EXPECT_EQ(scroll(st.code), st.shown) << "scroll code " << st.code;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), std::stoi(st.shown)) << "scroll code " << st.code;
    }
    gui::screenshot("contours_dialog");
    press(dlg, IDCANCEL);   // Exit
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 5000));
    Sleep(1000);
    const int legend5 = legend_pixels(plot, "contours_5");

    // The count is kept for the next opening; 20 levels list four times as many entries.
    dlg = open_contours();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(item_text(dlg, 125), "5");
    bar = GetDlgItem(dlg, 101);
    EXPECT_EQ(scroll(SB_TOP), "20");
    // The close box ends the dialog as Exit does.
    PostMessageA(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 5000));
    Sleep(1000);
    const int legend20 = legend_pixels(plot, "contours_20");
    std::printf("legend pixels: %d at 5 levels, %d at 10, %d at 20\n", legend5, legend10, legend20);
    // The legend's title is drawn at every count: compare what the extra
    // levels add (5 more entries from 5 to 10, 15 more from 5 to 20; the
    // pale colours of the upper levels leave fewer pixels).
    EXPECT_GT(legend5, 50);
    EXPECT_GT(legend10 - legend5, 5 * 150);
    EXPECT_GT(legend20 - legend5, 2 * (legend10 - legend5));

    PostMessageA(plot, WM_COMMAND, CMD_PLOT_EXIT, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(plot); }, 5000));
    gui::BoxCloser boxes(prog.pid);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

// Analyze > Dihed Map on a two-torsion run whose first angle was held at one
// value (no range along it): each plot style says so in its own box, the
// surface with "No range in angle1 or angle2. Check input file" captioned
// "Plot Error", the contour map with its "ERROR" box; neither draws.
TEST_F(ScansProcess, DihedMapWithoutRangeSaysSoForEachStyle)
{
    const std::string dir = gui::make_work_dir("scans_norange");
    HWND main = gui::start_main(prog, "", dir);
    ASSERT_NE(main, nullptr);
    const struct {
        int button;
        const char* caption;
        const char* text;
    } styles[] = {
        {101, "Plot Error", "No range in angle1 or angle2. Check input file"},
        {100, "ERROR", "There is no range in either the X or Y axis."},
    };
    for (const auto& st : styles) {
        SCOPED_TRACE(st.caption);
        gui::send_command(main, CMD_DIHED_MAP);
        ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Open", gui::data_file("scans/dipeptide_norange.vrx")));
        HWND opts = wait_dialog(prog.pid, "Plot Options", 20000);
        ASSERT_NE(opts, nullptr) << "the map is refused before its style is chosen";
        press(opts, st.button);
        press(opts, IDOK);
        HWND box = wait_dialog(prog.pid, st.caption, 10000);
        ASSERT_NE(box, nullptr);
        EXPECT_NE(box_text(box).find(st.text), std::string::npos) << box_text(box);
        if (st.button == 101)
            gui::screenshot("dihed_map_no_range");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(box); }, 5000));
        Sleep(500);
        EXPECT_EQ(wait_dialog(prog.pid, st.caption, 1000), nullptr) << "one box per choice";
        HWND plot = gui::find_window(prog.pid, "Plt1Ang", nullptr, 5000);
        ASSERT_NE(plot, nullptr);
        EXPECT_LT(drawn_pixels(plot), 50) << "nothing drawn";
    }
    gui::BoxCloser boxes(prog.pid);
    PostMessageA(main, WM_CLOSE, 0, 0);
    gui::wait_exit(prog, 20000);
}

} // namespace
