// The in-process side of the GUI test harness: the main window set up and
// torn down around a suite, the message pump, the display reset, and the
// frames read back from OpenGL for pixel checks.
#include "win32/inprocess.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/draw.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "graphics/display.h"
#include "shell/mainwin_win.h"
#include "shell/program.h"
#include "win32/harness.h"
#include "base/status.h"

namespace gui {

// PeekMessageA returns zero once the queue is empty, so this returns instead of blocking as a
// GetMessage loop would. Messages that a handler posts while it runs are picked up in the same
// call.
void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool main_window_open() { return hwnd_main != nullptr && IsWindow(hwnd_main); }

void open_main_window(const char* work_name)
{
    if (main_window_open())
        return;
    const std::string dir = make_work_dir(work_name);
    SetCurrentDirectoryA(dir.c_str());
    hinst = GetModuleHandleA(nullptr);
    // A suite that ran before may have left the classes registered.
    WNDCLASSA wc{};
    // Registering a class name twice fails, so finding VRX9 skips register_classes altogether.
    if (!GetClassInfoA(hinst, "VRX9", &wc)) {
        ASSERT_EQ(register_classes(), 0);
    }
    hwnd_output = nullptr;
    ASSERT_EQ(create_main_window(hinst, SW_SHOW), 1);
    pump();
}

bool close_main_window()
{
    if (hwnd_main == nullptr)
        return false;
    // The context goes while its window still exists; the windows follow, because a class cannot
    // be unregistered while a window of it is left.
    release_main_gl_context();
    if (hwnd_output != nullptr)
        DestroyWindow(hwnd_output);
    DestroyWindow(hwnd_main);
    hwnd_main = hwnd_output = hwnd_status = nullptr;
    pump();
    for (const char* c : {"VRX9", "Output", "Plt1Ang", "Compare"})
        UnregisterClassA(c, hinst);
    if (outfile != nullptr)
        std::fclose(outfile);
    // Cleared so that a later close does not call fclose on the same stream again.
    outfile = nullptr;
    empty_structure_tables();
    return true;
}

void use_main_context() { wglMakeCurrent(GetDC(hwnd_main), hglrc_main); }

void reset_display()
{
    dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
    stereoset = StereoSet{};
    labelmode = LBL_BONDSONLY;
    hilite = Hilite{0, 0, 0, 0, -1};
    zoom = 1.0f;
    viewstate.margin = 0.3f;
}

void show_and_shoot(const std::string& name)
{
    dirty = REDRAW_SCENE;
    repaint_view();
    pump();
    Sleep(300);
    screenshot(name);
}

Frame draw_and_read()
{
    RECT r;
    GetClientRect(hwnd_main, &r);
    glDrawBuffer(GL_BACK);
    draw_frame();
    Frame f;
    f.w = r.right;
    f.h = r.bottom;
    f.rgb.resize(3 * f.w * f.h);
    glReadBuffer(GL_BACK);
    // The default alignment of 4 pads rows: at width 101 a row has 303 bytes but GL would step
    // 304, overrunning the 3*w*h buffer and breaking the offsets in Frame::at.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, f.w, f.h, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
    return f;
}

// Channels are judged relative to the brightest one, so shading keeps the class: (200,40,30) and
// (100,20,15) both give red. Below 40 everything is background. Magenta (200,0,200) passes no test
// and gives -2.
int hue(const unsigned char* c)
{
    const int r = c[0], g = c[1], b = c[2];
    const int hi = std::max(r, std::max(g, b));
    if (hi < 40)
        return -1;
    auto high = [hi](int v) { return v > hi * 0.6; };
    auto low = [hi](int v) { return v < hi * 0.35; };
    if (high(r) && low(g) && low(b))
        return COL_RED;
    if (high(b) && low(r) && low(g))
        return COL_BLUE;
    if (high(g) && high(b) && low(r))
        return COL_CYAN;
    if (high(r) && high(g) && low(b))
        return COL_YELLOW;
    if (high(g) && low(r) && low(b))
        return COL_GREEN;
    // Nearly equal channels have no hue: (150,140,135) is grey, (210,205,200) white.
    if (std::abs(r - g) < 20 && std::abs(g - b) < 20)
        return hi > 200 ? COL_WHITE : COL_GREY;
    return -2;
}

int count_hue(const Frame& f, int colour)
{
    int n = 0;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            n += hue(f.at(x, y)) == colour;
    return n;
}

// Pixels of class -2 count too, so blended or unlisted colours are included.
int count_drawn(const Frame& f)
{
    int n = 0;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            n += hue(f.at(x, y)) != -1;
    return n;
}

// For an id the menu does not hold, GetMenuState returns -1 with every bit set, which reads as
// greyed here.
bool menu_greyed(int id) { return (GetMenuState(GetMenu(hwnd_main), id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

void project_on_frame(double x, double y, double z, double* wx, double* wy)
{
    GLint vp[4];
    GLdouble pr[16], wz;
    const GLdouble mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Viewport and projection come from the current context, so draw_and_read has to run first.
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    gluProject(x, y, z, mv, pr, vp, wx, wy, &wz);
}

void open_main_window_with_qfx(const char* work_name)
{
    // open_main_window keeps a window that is already open and would then skip the new working
    // directory.
    if (main_window_open())
        close_main_window();
    ASSERT_NO_FATAL_FAILURE(open_main_window(work_name));
    ::testing::internal::CaptureStdout();
    // data_file starts below tests/data, so the two steps up lead to the top-level data folder.
    // This has to precede the load.
    std::snprintf(progdir, sizeof progdir, "%s", data_file("../../data").c_str());
    clear_parameters();
    show_status(load_parameter_file("qfxconst.prm"));
    copy_qfx_types();
    ::testing::internal::GetCapturedStdout();
    lptype = 20;
}

void act_with(const std::function<void()>& act, std::function<void()> drive)
{
    struct Ctx {
        std::function<void()> f;
        static DWORD WINAPI run(void* self)
        {
            static_cast<Ctx*>(self)->f();
            return 0;
        }
    } ctx{std::move(drive)};
    // The thread starts before act, since act may sit in a modal dialog that only drive can close.
    // ctx lives on this stack frame, hence the wait before returning.
    HANDLE t = CreateThread(nullptr, 0, Ctx::run, &ctx, 0, nullptr);
    act();
    WaitForSingleObject(t, 30000);
    CloseHandle(t);
}

void command_with(int id, std::function<void()> drive)
{
    // Sent to a window of the calling thread, the message runs its handler directly, so act lasts
    // as long as the command does.
    act_with([id] { SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }, std::move(drive));
}

void click_now(HWND dlg, int id)
{
    // The button's handle goes in lParam, as in a real BN_CLICKED notification.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

} // namespace gui
