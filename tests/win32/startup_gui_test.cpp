// Start-up of the program under Wine: window classes, the main window and
// its OpenGL state, status bar, Output window, the start-up log, the
// screenshot, and the ways the process ends.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/mainwin_win.h"
#include "shell/program.h"
#include "shell/startup_win.h"
#include "win32/harness.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The window code itself, run inside the test process.
TEST(StartupInProcess, ClassesGlStateAndRegistrationFailure)
{
    std::string dir = gui::make_work_dir("inproc");
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    hinst = GetModuleHandleA(nullptr);

    ASSERT_EQ(register_classes(), 0);
    struct Class {
        const char* name;
        WNDPROC proc;
    } classes[] = {{"VRX9", main_wndproc}, {"Output", output_wndproc}, {"Plt1Ang", plot_wndproc},
                   {"Compare", compare_wndproc}};
    for (const Class& c : classes) {
        WNDCLASSA wc{};
        ASSERT_TRUE(GetClassInfoA(hinst, c.name, &wc)) << c.name;
        EXPECT_EQ(wc.lpfnWndProc, c.proc) << c.name;
        EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW), static_cast<UINT>(CS_HREDRAW | CS_VREDRAW)) << c.name;
    }
    WNDCLASSA main{};
    GetClassInfoA(hinst, "VRX9", &main);
    EXPECT_EQ(main.cbWndExtra, 4);
    EXPECT_STREQ(main.lpszMenuName, "VRX9");

    ASSERT_EQ(create_main_window(hinst, SW_SHOW), 1);
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    GLfloat v[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[0], 10.0f);
    EXPECT_FLOAT_EQ(v[1], 16.0f);
    EXPECT_FLOAT_EQ(v[2], 20.0f);
    EXPECT_FLOAT_EQ(v[3], 0.0f);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_FLOAT_EQ(v[0], 90.0f);
    GLint i = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &i);
    EXPECT_EQ(i, GL_LEQUAL);
    glGetIntegerv(GL_FOG_MODE, &i);
    EXPECT_EQ(i, GL_LINEAR);
    glGetIntegerv(GL_BLEND_DST, &i);
    EXPECT_EQ(i, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &i);
    EXPECT_EQ(i, GL_AMBIENT_AND_DIFFUSE);
    for (GLenum on : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_CULL_FACE, GL_NORMALIZE, GL_COLOR_MATERIAL,
                      GL_BLEND})
        EXPECT_TRUE(glIsEnabled(on)) << on;
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    glGetFloatv(GL_COLOR_CLEAR_VALUE, v);
    EXPECT_FLOAT_EQ(v[0] + v[1] + v[2] + v[3], 0.0f);

    // The width is 3/4 of the screen; the height is what the size message
    // found once the window was made 10 pixels lower than 9/10 of the screen.
    RECT rc;
    GetClientRect(hwnd_main, &rc);
    EXPECT_EQ(client_w, GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
    EXPECT_EQ(client_h, rc.bottom);
    EXPECT_EQ(client_min, client_w < client_h ? client_w : client_h);
    EXPECT_EQ(client_half_w, client_w / 2);

    // With the classes still registered a second start cannot register them:
    // the message box from the string table, and a failing exit code.
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        EXPECT_EQ(run_program(hinst, nullptr, "", SW_HIDE), -1);
        ASSERT_FALSE(boxes.captions().empty());
        EXPECT_EQ(boxes.captions()[0], "ERROR");
        EXPECT_EQ(boxes.texts()[0], "Error registering window class");
    }

    release_main_gl_context();
    DestroyWindow(hwnd_output);
    DestroyWindow(hwnd_main);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
    if (outfile != nullptr)
        std::fclose(outfile);
    outfile = nullptr;
}

class StartupProcess : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(StartupProcess, WindowsLogAndScreenshot)
{
    std::string dir = gui::make_work_dir("start");
    HWND main = gui::start_main(prog, "", dir);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(gui::wait_for([&] { return gui::window_text(main) == "VORANEX v 9.30     Untitled"; }, 10000))
        << gui::window_text(main);

    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, sw * 3 / 4);
    RECT adj{0, 0, sw * 3 / 4, sh * 9 / 10};
    AdjustWindowRect(&adj, WS_OVERLAPPEDWINDOW, TRUE);
    RECT win;
    GetWindowRect(main, &win);
    EXPECT_EQ(win.bottom - win.top, (adj.bottom - adj.top) - 10);
    EXPECT_EQ(win.right - win.left, adj.right - adj.left);
    if (sw == 1280 && sh == 1024) {
        // The window is 10 pixels lower than the adjusted rectangle, so the
        // client area loses them: 960 x 911.
        EXPECT_EQ(client.right, 960);
        EXPECT_EQ(adj.bottom - adj.top - (win.bottom - win.top), 10);
    }

    HWND status = gui::find_child(main, "msctls_statusbar32");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(GetDlgCtrlID(status), 2);
    EXPECT_EQ(gui::window_text(status), "Ready");

    HWND output = gui::find_window(prog.pid, "Output", "Output", 10000);
    ASSERT_NE(output, nullptr);
    RECT orc;
    GetWindowRect(output, &orc);
    EXPECT_EQ(orc.left, sw * 3 / 4);
    EXPECT_EQ(orc.top, 0);
    EXPECT_EQ(orc.right - orc.left, sw / 4);
    EXPECT_EQ(orc.bottom - orc.top, sh);
    EXPECT_EQ(GetWindow(output, GW_OWNER), main);

    const std::string log = read_file(dir + "\\voran.out");
    EXPECT_EQ(log.rfind("Outfile: " + dir.substr(0, dir.size()), 0), 0u) << log;
    std::string exe = gui::program_path();
    std::string exedir = exe.substr(0, exe.find_last_of('\\'));
    EXPECT_NE(log.find("Vrxwindir: " + exedir + " " + std::to_string(exedir.size()) + "\r\n"), std::string::npos)
        << log;

    // The drawing-tool palette opens with the window, at its client's top-left.
    HWND tools = gui::find_window(prog.pid, "#32770", "Tools", 10000);
    ASSERT_NE(tools, nullptr);
    RECT trc;
    GetWindowRect(tools, &trc);
    POINT corner{1, 1};
    ClientToScreen(main, &corner);
    EXPECT_EQ(trc.left, corner.x);
    EXPECT_EQ(trc.top, corner.y);

    Sleep(500);
    gui::Shot shot = gui::screenshot("startup");
    ASSERT_TRUE(shot.ok());
    RECT view{trc.right + 10, win.top + 60, win.left + 600, win.top + 600};
    RECT text{orc.left, orc.top, orc.right, orc.top + 400};
    // The empty view beside the palette shows the black background; the
    // Output window shows its white summary text on black.
    EXPECT_GT(shot.count(view, RGB(0, 0, 0), 8), (view.right - view.left) * (view.bottom - view.top) * 9 / 10);
    EXPECT_GT(shot.count(text, RGB(255, 255, 255), 40), 200);

    // The status bar has room of its own: its strip lies below the client
    // area, so the view never covers it, and shows the text on the face colour.
    RECT strip;
    GetWindowRect(status, &strip);
    POINT client_bottom{0, client.bottom};
    ClientToScreen(main, &client_bottom);
    EXPECT_EQ(strip.top, client_bottom.y);
    EXPECT_EQ(strip.right - strip.left, client.right);
    EXPECT_GT(strip.bottom - strip.top, 10);
    EXPECT_LE(strip.bottom, win.bottom);
    const int strip_area = (strip.right - strip.left) * (strip.bottom - strip.top);
    const RECT words{strip.left, strip.top, strip.left + 200, strip.bottom};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_GT(shot.count(strip, face, 8), strip_area / 2);
    const int ready_ink = shot.count(words, RGB(0, 0, 0), 80);
    EXPECT_GT(ready_ink, 10);

    // A new text shows at once, without a redraw of the view.
    const char* longer = "Natom: 8888888888888888";
    SendMessageA(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longer));
    Sleep(300);
    gui::Shot after = gui::screenshot("startup_status_text");
    ASSERT_TRUE(after.ok());
    EXPECT_GT(after.count(strip, face, 8), strip_area / 2);
    EXPECT_GT(after.count(words, RGB(0, 0, 0), 80), ready_ink * 2);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

TEST_F(StartupProcess, FileExitEndsWithCodeZero)
{
    std::string dir = gui::make_work_dir("exit");
    HWND main = gui::start_main(prog, "\"some file.vrx\"", dir);
    ASSERT_NE(main, nullptr);
    gui::send_command(main, 1250);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

} // namespace
