// Display styles, the dot surface, the Dials panel and the abort poll under
// Wine, in-process: each style command changes the picture and the View menu
// check, the dots appear and go, the panel's bars turn the atoms, and a long
// job polling for Escape stops on it while commands that would change the
// structure under it are refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "analysis/dotsurface.h"
#include "files/dispatch.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/dials_dlg.h"
#include "graphics/draw.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "ui/abort.h"
#include "shell/commands_win.h"
#include "graphics/display.h"
#include "shell/mainwin_win.h"
#include "graphics/mouse.h"
#include "shell/program.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::count_drawn;
using gui::count_hue;
using gui::data_file;
using gui::draw_and_read;
using gui::Frame;
using gui::hue;
using gui::menu_greyed;
using gui::pump;
using gui::show_and_shoot;

bool checked(int id) { return (GetMenuState(GetMenu(hwnd_main), id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

void command(int id) { SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

class StylesDials : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window("styles"); }
    static void TearDownTestSuite()
    {
        if (hwnd_dials != nullptr)
            DestroyWindow(hwnd_dials);
        hwnd_dials = nullptr;
        if (gui::close_main_window())
            free_dot_surface();
    }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        saved_vdw = vdwprm;
        gui::reset_display();
        vdwset = VdwSet{1, 1.0f, 0};
        dotset = DotSettings{1, 1, 0.25f, 500, 10, 0};
        cpk_refit = 0;
        set_abort_flag(0);
        free_dot_surface();
        empty_structure_tables();
        reset_dials();
        {
            gui::BoxCloser boxes(GetCurrentProcessId());
            ASSERT_EQ(open_named_file(data_file("graphics/glycine.vrx").c_str()), 1);
        }
        ASSERT_EQ(natom, 10);
        // The sphere and dot radii come from the van der Waals table.
        for (int i = 1; i <= natom; ++i)
            if (vdwprm[atoms[i].type].radius <= 0.0f)
                vdwprm[atoms[i].type].radius = atoms[i].atnum == 1 ? 1.1f : 1.6f;
        check_style_menu(hwnd_main, CMD_STICK);
        check_style_menu(hwnd_main, CMD_DOTS);
        repaint_view();
    }
    void TearDown() override
    {
        while (job_running())
            end_job();
        vdwprm = saved_vdw;
        free_dot_surface();
        dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
        stereoset = StereoSet{};
        check_menu(hwnd_main, CMD_REDGREEN, 0);
        check_style_menu(hwnd_main, CMD_STICK);
        check_style_menu(hwnd_main, CMD_DOTS);
        substr.cur = -1;
    }
    decltype(vdwprm) saved_vdw{};
};

TEST_F(StylesDials, WorkingStyleItemsAreEnabled)
{
    for (int id : {CMD_CONTROL_PANEL, CMD_STICK, CMD_BALL_STICK, CMD_TUBES, CMD_CPK, CMD_DOTS, CMD_REDGREEN, CMD_RIBBON,
                   CMD_BACKBONE, CMD_PLUTO})
        EXPECT_FALSE(menu_greyed(id)) << id;
}

TEST_F(StylesDials, EachStyleCommandChangesThePictureAndTheCheck)
{
    struct Case {
        int id;
        int check;   // the View item that carries the check afterwards
        const char* shot;
    } cases[] = {
        {CMD_BALL_STICK, CMD_BALL_STICK, "style_ballstick"},
        {CMD_TUBES, CMD_TUBES, "style_tubes"},
        {CMD_CPK, CMD_CPK, "style_cpk"},   // CPK draws with tubes, but the check is its own
        {CMD_STICK, CMD_STICK, "style_stick"},
    };
    const int styles[] = {CMD_STICK, CMD_BALL_STICK, CMD_PLUTO, CMD_TUBES, CMD_BACKBONE, CMD_CPK};
    Frame last = draw_and_read();
    int last_drawn = count_drawn(last);
    EXPECT_GT(last_drawn, 100);
    for (const Case& c : cases) {
        command(c.id);
        EXPECT_EQ(dirty, 0u) << c.shot;   // the command's tail drew the frame
        for (int s : styles)
            EXPECT_EQ(checked(s), s == c.check) << c.shot << " item " << s;
        const Frame f = draw_and_read();
        const int drawn = count_drawn(f);
        EXPECT_NE(drawn, last_drawn) << c.shot;
        EXPECT_GT(count_hue(f, COL_RED), 20) << c.shot;
        EXPECT_GT(count_hue(f, COL_CYAN), 20) << c.shot;
        std::printf("%s: %d drawn pixels, red %d, cyan %d\n", c.shot, drawn, count_hue(f, COL_RED),
                    count_hue(f, COL_CYAN));
        show_and_shoot(c.shot);
        last_drawn = drawn;
    }
    EXPECT_EQ(dispset.vdw, 0);
    EXPECT_EQ(cpk_refit, 0);   // stick after CPK refitted

    // Red-green stereo: the check and two eye colours; back to mono.
    command(CMD_REDGREEN);
    EXPECT_TRUE(checked(CMD_REDGREEN));
    EXPECT_EQ(stereoset.redgreen, 1);
    Frame f = draw_and_read();
    EXPECT_GT(count_hue(f, COL_GREEN), 20);
    EXPECT_EQ(count_hue(f, COL_CYAN), 0);
    command(CMD_REDGREEN);
    EXPECT_FALSE(checked(CMD_REDGREEN));
    EXPECT_GT(count_hue(draw_and_read(), COL_CYAN), 20);
}

TEST_F(StylesDials, DotSurfaceAppearsAndGoes)
{
    const Frame before = draw_and_read();
    const int cyan0 = count_hue(before, COL_CYAN), red0 = count_hue(before, COL_RED);
    const int grey0 = count_hue(before, COL_GREY), blue0 = count_hue(before, COL_BLUE);

    command(CMD_DOTS);
    EXPECT_EQ(dispset.dots, 1);
    EXPECT_TRUE(checked(CMD_DOTS));
    EXPECT_TRUE(checked(CMD_STICK));   // the bond style stays
    ASSERT_GT(dotsurf.ndots, 500);
    const Frame with = draw_and_read();
    const int cyan1 = count_hue(with, COL_CYAN), red1 = count_hue(with, COL_RED);
    const int grey1 = count_hue(with, COL_GREY), blue1 = count_hue(with, COL_BLUE);
    std::printf("dots: %d dots; cyan %d -> %d, red %d -> %d, grey %d -> %d, blue %d -> %d\n", dotsurf.ndots, cyan0,
                cyan1, red0, red1, grey0, grey1, blue0, blue1);
    // Element colours: carbon cyan, oxygen red, hydrogen grey, nitrogen blue.
    EXPECT_GT(cyan1, cyan0 + 100);
    EXPECT_GT(red1, red0 + 100);
    EXPECT_GT(grey1, grey0 + 100);
    EXPECT_GT(blue1, blue0 + 20);
    show_and_shoot("dots_on");

    // Turning the view turns the dots with the atoms.
    SendMessageA(hwnd_main, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(100 + client_half_w / 3, 140));
    SendMessageA(hwnd_main, WM_RBUTTONUP, 0, MAKELPARAM(100 + client_half_w / 3, 140));
    ASSERT_NE(viewstate.dials[1], 0.0);
    // Every dot still lies on the sphere of some atom.
    int off = 0;
    for (int k = 1; k <= dotsurf.ndots; ++k) {
        double best = 1e9;
        for (int i = 1; i <= natom; ++i) {
            const double d =
                std::hypot(dotsurf.x[k] - atoms[i].x, dotsurf.y[k] - atoms[i].y, dotsurf.z[k] - atoms[i].z);
            best = std::min(best, std::fabs(d - vdwprm[atoms[i].type].radius));
        }
        off += best > 1e-3;
    }
    EXPECT_EQ(off, 0);
    show_and_shoot("dots_turned");

    // Off again: the picture is the turned stick picture without dots.
    dispset.dots = 0;
    const Frame bare = draw_and_read();
    dispset.dots = 1;
    command(CMD_DOTS);
    EXPECT_EQ(dispset.dots, 0);
    EXPECT_FALSE(checked(CMD_DOTS));
    EXPECT_EQ(dotsurf.ndots, 0);
    const Frame after = draw_and_read();
    for (int c : {COL_CYAN, COL_RED, COL_GREY, COL_BLUE})
        EXPECT_EQ(count_hue(after, c), count_hue(bare, c)) << c;
    EXPECT_LT(count_hue(after, COL_GREY), grey1 - 1000);
    show_and_shoot("dots_off");
}

TEST_F(StylesDials, DialsPanelTurnsAndMovesTheAtoms)
{
    command(CMD_CONTROL_PANEL);
    ASSERT_NE(hwnd_dials, nullptr);
    EXPECT_TRUE(IsWindowVisible(hwnd_dials));
    EXPECT_EQ(gui::window_text(GetDlgItem(hwnd_dials, 119)), "180");
    HWND rx = GetDlgItem(hwnd_dials, 105);
    EXPECT_EQ(GetScrollPos(rx, SB_CTL), 180);
    // A second Control Panel keeps the one panel.
    const HWND first = hwnd_dials;
    command(CMD_CONTROL_PANEL);
    EXPECT_EQ(hwnd_dials, first);

    // One page right on Rx: 5 degrees about x; x is unchanged, the distance
    // from the x axis too.
    const double x1 = atoms[1].x, y1 = atoms[1].y, z1 = atoms[1].z;
    SendMessageA(hwnd_dials, WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), reinterpret_cast<LPARAM>(rx));
    EXPECT_EQ(viewstate.dial_angles[0], 185);
    EXPECT_EQ(GetScrollPos(rx, SB_CTL), 185);
    EXPECT_EQ(gui::window_text(GetDlgItem(hwnd_dials, 119)), "185");
    EXPECT_DOUBLE_EQ(atoms[1].x, x1);
    EXPECT_NEAR(std::hypot(atoms[1].y, atoms[1].z), std::hypot(y1, z1), 1e-9);
    const double turned = std::atan2(atoms[1].z, atoms[1].y) - std::atan2(z1, y1);
    EXPECT_NEAR(std::remainder(turned, 2 * std::numbers::pi), -5.0 * std::numbers::pi / 180.0, 1e-9);

    // The thumb dragged to 90: a further turn of -95 degrees.
    SendMessageA(hwnd_dials, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 90), reinterpret_cast<LPARAM>(rx));
    EXPECT_EQ(gui::window_text(GetDlgItem(hwnd_dials, 119)), "90");
    const double turned2 = std::atan2(atoms[1].z, atoms[1].y) - std::atan2(z1, y1);
    EXPECT_NEAR(std::remainder(turned2, 2 * std::numbers::pi), 90.0 * std::numbers::pi / 180.0, 1e-9);
    show_and_shoot("dials_panel");

    // Tx one line right: a hundredth of the box extent along x.
    HWND tx = GetDlgItem(hwnd_dials, 102);
    const int e = static_cast<int>(viewstate.box_max[0] - viewstate.box_min[0]);
    const double xa = atoms[2].x;
    SendMessageA(hwnd_dials, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(tx));
    EXPECT_NEAR(atoms[2].x - xa, e * 0.01, 1e-9);

    // The scale bar: the dial zoom is refitted away, the picture keeps its size.
    HWND scale = GetDlgItem(hwnd_dials, 101);
    const float box = viewstate.box_max[0];
    SendMessageA(hwnd_dials, WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), reinterpret_cast<LPARAM>(scale));
    EXPECT_EQ(GetScrollPos(scale, SB_CTL), 20);   // trunc(2.0) x 10
    EXPECT_FLOAT_EQ(viewstate.zoom_factor, 1.0f);
    EXPECT_NEAR(viewstate.box_max[0], box, 1e-4);
    // Reset Scale puts the wheel zoom back to 1.
    zoom = 1.5f;
    SendMessageA(hwnd_dials, WM_COMMAND, MAKEWPARAM(118, 0), 0);
    EXPECT_FLOAT_EQ(zoom, 1.0f);
    EXPECT_EQ(GetScrollPos(scale, SB_CTL), 100);
    EXPECT_EQ(gui::window_text(GetDlgItem(hwnd_dials, 125)), " 1.00");

    // During a computation the bars are refused.
    {
        JobScope job;
        const double yb = atoms[3].y;
        SendMessageA(hwnd_dials, WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), reinterpret_cast<LPARAM>(rx));
        EXPECT_DOUBLE_EQ(atoms[3].y, yb);
        EXPECT_EQ(viewstate.dial_angles[0], 90);
    }

    // Closing ends the panel and any substructure motion.
    substr.cur = 0;
    SendMessageA(hwnd_dials, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_EQ(hwnd_dials, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(substr.cur, -1);
}

// A long job as the computations run it: work, then poll for Escape.
struct PollResult {
    int polls = 0;
    bool escape_seen = false;
};

PollResult run_polling_job(DWORD limit_ms)
{
    PollResult r;
    JobScope job;
    const DWORD start = GetTickCount();
    while (get_abort_flag() == 0 && GetTickCount() - start < limit_ms) {
        Sleep(5);
        char key = 0;
        poll_abort(&key);
        ++r.polls;
        r.escape_seen = r.escape_seen || key == 27;
    }
    return r;
}

struct Intruder {
    HWND main;
    int natom_seen[2];
    BOOL delivered[2];
};

// From another thread, as a dialog or another program would: two commands
// that change the structure, then Escape.
DWORD WINAPI intrude(void* arg)
{
    auto* in = static_cast<Intruder*>(arg);
    Sleep(300);
    DWORD_PTR res = 0;
    in->delivered[0] = SendMessageTimeoutA(in->main, WM_COMMAND, MAKEWPARAM(CMD_READ_BAK, 0), 0, SMTO_NORMAL, 5000,
                                           &res) != 0;
    in->natom_seen[0] = natom;
    in->delivered[1] = SendMessageTimeoutA(in->main, WM_COMMAND, MAKEWPARAM(CMD_ERASE_ALL, 0), 0, SMTO_NORMAL, 5000,
                                           &res) != 0;
    in->natom_seen[1] = natom;
    Sleep(200);
    keybd_event(VK_ESCAPE, 0, 0, 0);
    Sleep(30);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    return 0;
}

TEST_F(StylesDials, EscapeStopsAJobAndStructureCommandsWait)
{
    // A backup with another structure, which Read voran.bak would load.
    ASSERT_TRUE(CopyFileA(data_file("files/one.vrx").c_str(),
                          (std::string(workdir) + "\\voran.bak").c_str(), FALSE));
    GetAsyncKeyState(VK_ESCAPE);   // forget any earlier press
    Intruder in{hwnd_main, {-1, -1}, {FALSE, FALSE}};
    PollResult r;
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        HANDLE t = CreateThread(nullptr, 0, intrude, &in, 0, nullptr);
        r = run_polling_job(20000);
        WaitForSingleObject(t, 10000);
        CloseHandle(t);
        EXPECT_TRUE(boxes.captions().empty()) << boxes.captions()[0];   // Erase asked nothing
    }
    EXPECT_EQ(get_abort_flag(), 1);
    EXPECT_TRUE(r.escape_seen);
    std::printf("job stopped after %d polls\n", r.polls);
    // Both commands reached the window inside the job's polls, and were refused.
    EXPECT_TRUE(in.delivered[0]);
    EXPECT_TRUE(in.delivered[1]);
    EXPECT_EQ(in.natom_seen[0], 10);
    EXPECT_EQ(in.natom_seen[1], 10);
    EXPECT_EQ(natom, 10);

    // Once the job is over the same command runs: the test would see a change.
    command(CMD_READ_BAK);
    EXPECT_EQ(natom, 6);

    // The press was seen once: the next poll sees nothing.
    set_abort_flag(0);
    char key = 'x';
    poll_abort(&key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(get_abort_flag(), 0);
}

TEST_F(StylesDials, PollDispatchesOnlyMouseButtons)
{
    pump();
    dragging = 0;
    PostMessageA(hwnd_main, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(hwnd_main, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
    InvalidateRect(hwnd_main, nullptr, FALSE);
    char key = 0;
    JobScope job;
    poll_abort(&key);
    EXPECT_EQ(dragging, 1);   // the button press reached the window
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, hwnd_main, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_TRUE(GetUpdateRect(hwnd_main, nullptr, FALSE));   // the paint waits
    EXPECT_EQ(poll_abort(&key), 0);   // nothing more to dispatch

    // A drag inside the job moves the dials only; the atoms wait.
    const double x1 = atoms[1].x;
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(50 + client_half_w / 2, 50));
    EXPECT_NE(viewstate.dials[1], 0.0);
    EXPECT_DOUBLE_EQ(atoms[1].x, x1);
    redraw_view();
    EXPECT_DOUBLE_EQ(atoms[1].x, x1);
    SendMessageA(hwnd_main, WM_RBUTTONUP, 0, 0);
    end_job();
    redraw_view();
    EXPECT_GT(std::fabs(atoms[1].x - x1), 0.1);
    begin_job();   // the scope ends the mark
    pump();
}

} // namespace
