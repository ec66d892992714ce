// The 3-D view under Wine: a structure read and fitted is drawn in each
// style with its element colours where the projection puts the atoms, the
// main window procedure's messages move and zoom the view, and frame rates.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/draw.h"
#include "graphics/primitives.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "graphics/display.h"
#include "shell/mainwin_win.h"
#include "graphics/mouse.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::count_hue;
using gui::data_file;
using gui::draw_and_read;
using gui::hue;
using gui::pump;
using gui::Frame;

// One main window for all the in-process view tests.
void ensure_main_window()
{
    if (gui::main_window_open())
        return;
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("view"));
    DragAcceptFiles(hwnd_main, TRUE);
}

// Window position of an atom in GL coordinates (y up).
bool project_atom(int i, int* x, int* y)
{
    GLint vp[4];
    GLdouble mv[16], pr[16], wx, wy, wz;
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    if (!gluProject(atoms[i].x, atoms[i].y, atoms[i].z, mv, pr, vp, &wx, &wy, &wz))
        return false;
    *x = static_cast<int>(std::lround(wx));
    *y = static_cast<int>(std::lround(wy));
    return true;
}

// True when the atom's colour is found within radius pixels of where it projects.
bool colour_near_atom(const Frame& p, int atom, int radius)
{
    int ax, ay;
    if (!project_atom(atom, &ax, &ay))
        return false;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = ax + dx, y = ay + dy;
            if (x >= 0 && y >= 0 && x < p.w && y < p.h && hue(p.at(x, y)) == atoms[atom].color)
                return true;
        }
    return false;
}

class ViewGui : public ::testing::Test {
protected:
    // The window, its context and the classes go, so that other suites can
    // start the program code afresh in this process.
    static void TearDownTestSuite() { gui::close_main_window(); }

    void SetUp() override
    {
        ensure_main_window();
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        vdwset = VdwSet{1, 1.0f, 0};
        ffterms.use_hbond = 0;
        empty_structure_tables();
        reset_dials();
    }
    void load_glycine()
    {
        // The extension is recognised without regard to case.
        const std::string path = data_file("graphics/GLYCINE.VRX");
        ASSERT_EQ(open_named_file(path.c_str()), 1);
        ASSERT_EQ(natom, 10);
        repaint_view();
    }
};

TEST_F(ViewGui, StylesDrawAtomsInTheirElementColours)
{
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        load_glycine();
    }
    ASSERT_EQ(atoms[1].color, COL_BLUE);
    ASSERT_EQ(atoms[2].color, COL_CYAN);
    ASSERT_EQ(atoms[4].color, COL_RED);

    struct Style {
        const char* name;
        DisplaySet set;
        int radius;   // pixel neighbourhood searched around each atom
        int nseen;    // the first nseen atoms of seen[] are in front where they project
        int seen[5];
    } styles[] = {
        {"stick", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 5, {1, 2, 3, 4, 7}},
        {"tubes", {0, 0, 0, 0, 0, 0, 1, 0, 0}, 3, 5, {1, 2, 3, 4, 7}},
        {"ballstick", {0, 0, 0, 0, 0, 0, 0, 1, 0}, 2, 5, {1, 2, 3, 4, 7}},
        // Space filling: the hydrogens above and below the plane hide N and
        // the CH2 carbon; the acid group is in front.
        {"cpk", {0, 1, 0, 0, 0, 0, 1, 0, 0}, 2, 3, {3, 4, 7}},
    };
    // The CPK spheres take their radii from the van der Waals table.
    for (int i = 1; i <= natom; ++i) {
        atoms[i].flags |= DF_CPK;
        vdwprm[atoms[i].type].radius = atoms[i].atnum == 1 ? 1.1f : 1.6f;
    }
    for (const Style& s : styles) {
        dispset = s.set;
        fit_view();
        const Frame p = draw_and_read();
        for (int k = 0; k < s.nseen; ++k)
            EXPECT_TRUE(colour_near_atom(p, s.seen[k], s.radius)) << s.name << " atom " << s.seen[k];
        EXPECT_GT(count_hue(p, COL_RED), 20) << s.name;
        EXPECT_GT(count_hue(p, COL_CYAN), 20) << s.name;
        EXPECT_GT(count_hue(p, COL_BLUE), 10) << s.name;
        // The corners are the background colour (black).
        EXPECT_EQ(hue(p.at(2, 2)), -1) << s.name;
        EXPECT_EQ(hue(p.at(p.w - 3, p.h - 3)), -1) << s.name;
        dirty = REDRAW_SCENE;
        repaint_view();
        Sleep(300);
        gui::screenshot(std::string("view_") + s.name);
    }
    for (auto& v : vdwprm)
        v = VdwPrm{};
}

TEST_F(ViewGui, BackgroundLabelsHighlightsAndHydrogenBonds)
{
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        load_glycine();
    }
    const RGB255 keep = bgcolor;
    bgcolor = RGB255{20, 40, 200};
    init_gl_state(hwnd_main);
    Frame p = draw_and_read();
    EXPECT_EQ(p.at(3, 3)[0], 20);
    EXPECT_EQ(p.at(3, 3)[1], 40);
    EXPECT_EQ(p.at(3, 3)[2], 200);
    bgcolor = keep;
    init_gl_state(hwnd_main);

    const int white_before = count_hue(draw_and_read(), COL_WHITE);
    labelmode = LBL_NUMBER;
    const int white_labels = count_hue(draw_and_read(), COL_WHITE);
    EXPECT_GT(white_labels, white_before + 50);
    labelmode = LBL_BONDSONLY;

    hilite.atom = 4;
    p = draw_and_read();
    int x, y;
    ASSERT_TRUE(project_atom(4, &x, &y));
    EXPECT_EQ(hue(p.at(x, y)), COL_WHITE);
    hilite.atom = 0;

    // A water dimer: H of one (QFX 21) near a lone pair carrier of the other.
    empty_structure_tables();
    const double pts[][3] = {{0, 0, 0}, {0.96, 0, 0}, {-0.3, 0.8, 0}, {2.9, 0, 0}, {3.3, 0.5, 0}, {3.3, -0.5, 0}};
    const int types[] = {6, 21, 20, 6, 20, 20};
    const int nums[] = {8, 1, 0, 8, 0, 0};
    for (int k = 0; k < 6; ++k) {
        ++natom;
        Atom& a = atoms[natom];
        a.x = pts[k][0];
        a.y = pts[k][1];
        a.z = pts[k][2];
        a.type_qfx = a.type = types[k];
        a.atnum = nums[k];
        a.substr = 1;
    }
    make_bond(1, 2, 1);
    make_bond(1, 3, 1);
    make_bond(4, 5, 1);
    make_bond(4, 6, 1);
    rebuild_bond_list();
    color_atoms();
    fit_view();
    ffterms.use_hbond = 0;
    EXPECT_EQ(count_hue(draw_and_read(), COL_YELLOW), 0);
    ffterms.use_hbond = 1;
    hbondopt = 1;
    EXPECT_GT(count_hue(draw_and_read(), COL_YELLOW), 20);
    ffterms.use_hbond = 0;
}

TEST_F(ViewGui, MonoRedGreenAndSideBySideStereo)
{
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        load_glycine();
    }
    std::vector<double> x0;
    for (int i = 1; i <= natom; ++i)
        x0.push_back(atoms[i].x);

    stereoset.stereo = 1;
    Frame p = draw_and_read();
    int left = 0, right = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (hue(p.at(x, y)) == COL_RED)
                (x < p.w / 2 ? left : right)++;
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NEAR(atoms[i].x, x0[i - 1], 1e-12) << i;

    stereoset.stereo = 0;
    stereoset.redgreen = 1;
    p = draw_and_read();
    EXPECT_GT(count_hue(p, COL_RED), 20);
    EXPECT_GT(count_hue(p, COL_GREEN), 20);
    EXPECT_EQ(count_hue(p, COL_CYAN), 0);   // the bonds take the eye colours
    for (int i = 1; i <= natom; ++i)
        EXPECT_NEAR(atoms[i].x, x0[i - 1], 1e-12) << i;
    dirty = REDRAW_SCENE;
    repaint_view();
    Sleep(300);
    gui::screenshot("view_redgreen");
    stereoset.redgreen = 0;
}

TEST_F(ViewGui, WindowMessages)
{
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        load_glycine();
    }
    // Size: the client width is rounded up to a multiple of 4.
    RECT wr, cr;
    GetWindowRect(hwnd_main, &wr);
    GetClientRect(hwnd_main, &cr);
    const int extra_w = (wr.right - wr.left) - cr.right, extra_h = (wr.bottom - wr.top) - cr.bottom;
    SetWindowPos(hwnd_main, nullptr, 0, 0, 801 + extra_w, 600 + extra_h, SWP_NOZORDER | SWP_NOMOVE);
    pump();
    GetClientRect(hwnd_main, &cr);
    if (cr.right == 801) {
        EXPECT_EQ(client_w, 804);
        EXPECT_EQ(client_h, cr.bottom);
    }
    SendMessageA(hwnd_main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_EQ(client_w, (cr.right + 3) & ~3);
    const int w_before = client_w;
    SendMessageA(hwnd_main, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(client_w, w_before);
    EXPECT_EQ(dirty, 0u);

    // The wheel: one step of 0.1 per message whatever the delta.
    zoom = 1.0f;
    SendMessageA(hwnd_main, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_FLOAT_EQ(zoom, 0.9f);
    SendMessageA(hwnd_main, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    SendMessageA(hwnd_main, WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 0);
    EXPECT_FLOAT_EQ(zoom, 1.1f);
    EXPECT_EQ(dirty, 0u);   // the tail drew the frame
    zoom = 1.0f;

    // A right drag turns the atoms; the release ends the drag.
    const double x1 = atoms[1].x, z1 = atoms[1].z, y1 = atoms[1].y;
    SendMessageA(hwnd_main, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(dragging, 1);
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(100 + client_half_w / 2, 100));
    EXPECT_DOUBLE_EQ(viewstate.dials[1], (client_half_w / 2) / static_cast<double>(client_half_w));
    EXPECT_GT(std::fabs(atoms[1].x - x1), 0.1);
    EXPECT_NEAR(atoms[1].y, y1, 1e-12);
    EXPECT_NEAR(std::hypot(atoms[1].x, atoms[1].z), std::hypot(x1, z1), 1e-9);
    SendMessageA(hwnd_main, WM_RBUTTONUP, 0, MAKELPARAM(100 + client_half_w / 2, 100));
    EXPECT_EQ(dragging, 0);

    // A left-button drag alone moves nothing.
    const double xl = atoms[1].x;
    SendMessageA(hwnd_main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 90));
    SendMessageA(hwnd_main, WM_LBUTTONUP, 0, MAKELPARAM(250, 90));
    EXPECT_DOUBLE_EQ(atoms[1].x, xl);
    EXPECT_EQ(dragging, 0);

    // Shift turns about z; Ctrl moves.
    const double zz = atoms[1].z;
    SendMessageA(hwnd_main, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(100, 100));
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_RBUTTON | MK_SHIFT, MAKELPARAM(160, 100));
    EXPECT_NEAR(atoms[1].z, zz, 1e-12);
    EXPECT_LT(viewstate.dials[2], 0.0);
    SendMessageA(hwnd_main, WM_RBUTTONUP, 0, 0);
    const double yc = atoms[1].y;
    SendMessageA(hwnd_main, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, MAKELPARAM(100, 100));
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_RBUTTON | MK_CONTROL, MAKELPARAM(100, 100 - client_half_h / 4));
    EXPECT_NEAR(atoms[1].y - yc, static_cast<int>(client_h * 0.25) / 150.0, 0.02);
    SendMessageA(hwnd_main, WM_RBUTTONUP, 0, 0);

    // Ctrl + middle drag selects the atoms inside the box, all of them here.
    fit_view();
    repaint_view();
    dirty = REDRAW_SCENE;
    repaint_view();
    SendMessageA(hwnd_main, WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL, MAKELPARAM(1, 1));
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_MBUTTON | MK_CONTROL, MAKELPARAM(client_w - 2, client_h - 2));
    SendMessageA(hwnd_main, WM_MOUSEMOVE, MK_MBUTTON | MK_CONTROL, MAKELPARAM(client_w - 1, client_h - 1));
    int nsel = 0;
    for (int i = 1; i <= natom; ++i)
        nsel += selected[i] != 0;
    EXPECT_EQ(nsel, natom);
    SendMessageA(hwnd_main, WM_MBUTTONUP, 0, 0);
    // Hovering switches the rubber band off again.
    SendMessageA(hwnd_main, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(get_rubber_box(), 0);
    for (int i = 1; i <= natom; ++i)
        selected[i] = 0;
}

// Builds an HDROP of the given files, as the shell hands it over.
HDROP make_drop(const std::vector<std::string>& files)
{
    size_t chars = 1;
    for (const std::string& f : files)
        chars += f.size() + 1;
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + chars);
    auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = FALSE;
    char* p = reinterpret_cast<char*>(df) + sizeof(DROPFILES);
    for (const std::string& f : files) {
        std::memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    *p = '\0';
    GlobalUnlock(mem);
    return static_cast<HDROP>(mem);
}

TEST_F(ViewGui, DroppedFilesOpenTheFirst)
{
    ASSERT_EQ(natom, 0);
    const std::string first = data_file("graphics/glycine.vrx");
    const std::string second = data_file("files/several.vrx");
    SendMessageA(hwnd_main, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({first, second, second})), 0);
    EXPECT_EQ(natom, 10);
    EXPECT_NE(gui::window_text(hwnd_main).find("Glycine"), std::string::npos) << gui::window_text(hwnd_main);
    EXPECT_EQ(dirty, 0u);

    // A name longer than 125 characters is refused, not cut.
    std::string longname = data_file("graphics/") + std::string(130, 'x') + ".vrx";
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        SendMessageA(hwnd_main, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({longname})), 0);
        ASSERT_FALSE(boxes.texts().empty());
        EXPECT_NE(boxes.texts()[0].find("too long"), std::string::npos) << boxes.texts()[0];
    }
    EXPECT_EQ(natom, 10);
}

// Builds n carbon atoms in chains along x on a cubic grid, bonded in each chain.
void build_lattice(int n)
{
    empty_structure_tables();
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
    for (int k = 0; k < n; ++k) {
        ++natom;
        Atom& a = atoms[natom];
        a.x = 1.5 * (k % side);
        a.y = 1.5 * ((k / side) % side);
        a.z = 1.5 * (k / (side * side));
        a.atnum = 6;
        a.type_qfx = a.type = 1;
        a.color = COL_CYAN;
        a.substr = 1;
        if (k % side != 0) {
            a.iat[0] = natom - 1;
            a.bo[0] = 1;
            atoms[natom - 1].iat[1] = natom;
            atoms[natom - 1].bo[1] = 1;
        }
    }
    rebuild_bond_list();
}

// Frames per second under the software renderer; the figures are printed
// for the record. A frame must stay linear in the atom count: four times the
// atoms may not take much more than four times as long.
TEST_F(ViewGui, FrameRates)
{
    struct Case {
        int atoms;
        int style;   // 0 stick, 1 ball-and-stick
        double fps;
    } cases[] = {{5000, 0, 0}, {19000, 0, 0}, {5000, 1, 0}, {19000, 1, 0}};
    for (Case& c : cases) {
        build_lattice(c.atoms);
        dispset = c.style == 0 ? DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0} : DisplaySet{0, 0, 0, 0, 0, 0, 0, 1, 0};
        fit_view();
        draw_and_read();
        const int frames = c.style == 0 ? 10 : 4;
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            draw_frame();
            glFinish();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        c.fps = frames / s;
        std::printf("frame rate: %d atoms, %s: %.2f frames/s\n", c.atoms, c.style == 0 ? "stick" : "ball-and-stick",
                    c.fps);
        RecordProperty((std::to_string(c.atoms) + (c.style == 0 ? "_stick_fps" : "_ballstick_fps")).c_str(),
                       std::to_string(c.fps));
    }
    // 3.8 times the atoms: allow 2.5 times the per-atom cost before calling it superlinear.
    EXPECT_GT(cases[1].fps * 3.8 * 2.5, cases[0].fps);
    EXPECT_GT(cases[3].fps * 3.8 * 2.5, cases[2].fps);
    empty_structure_tables();
}

class ViewProcess : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(ViewProcess, CommandLineFileIsFittedAndDrawn)
{
    const std::string dir = gui::make_work_dir("viewcmd");
    gui::BoxCloser boxes;
    HWND main = gui::start_main(prog, "\"" + data_file("graphics/glycine.vrx") + "\"", dir);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Glycine") != std::string::npos; }, 15000))
        << gui::window_text(main);
    Sleep(1500);
    gui::Shot shot = gui::screenshot("view_cmdline");
    ASSERT_TRUE(shot.ok());
    RECT win;
    GetWindowRect(main, &win);
    RECT view{win.left + 5, win.top + 30, win.right - 5, win.bottom - 40};
    EXPECT_GT(shot.count(view, RGB(0, 255, 255), 60), 30);   // carbon
    EXPECT_GT(shot.count(view, RGB(255, 0, 0), 60), 30);     // oxygen
    EXPECT_GT(shot.count(view, RGB(0, 0, 255), 60), 10);     // nitrogen
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

} // namespace
