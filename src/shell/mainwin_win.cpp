// Window classes, the main window with its status bar and OpenGL context,
// the initial OpenGL state, the Output and plot windows and the message loop.
#include "shell/mainwin_win.h"

#include <commctrl.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "../resources/resource.h"
#include "ui/abort.h"
#include "ui/msgbox.h"
#include "shell/outwin.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/commands_win.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/view.h"

HINSTANCE hinst = nullptr;
HWND hwnd_main = nullptr;
HWND hwnd_status = nullptr;
HWND hwnd_output = nullptr;
HWND hwnd_plot = nullptr;
HWND hwnd_compare = nullptr;
HWND hwnd_modeless = nullptr;
HGLRC hglrc_main = nullptr;
int ncolors = 256;
HCURSOR wait_cursor = nullptr;
int fontlists = 0;
RECT plot_rect{};

namespace {
RECT last_size{};   // client size last seen by init_gl_state / resize_viewport
}

int register_classes()
{
    bgcolor = RGB255{0, 0, 0};
    load_color_settings();

    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = main_wndproc;
    wc.cbWndExtra = 4;
    wc.hInstance = hinst;
    wc.hIcon = LoadIconA(hinst, "VRXWIN");
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = CreateSolidBrush(RGB(bgcolor.r, bgcolor.g, bgcolor.b));
    wc.lpszMenuName = "VRX9";
    wc.lpszClassName = "VRX9";
    if (!RegisterClassA(&wc))
        return -1;

    WNDCLASSA oc{};
    oc.style = CS_HREDRAW | CS_VREDRAW;
    oc.hInstance = hinst;
    oc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

    oc.lpfnWndProc = output_wndproc;
    oc.lpszMenuName = "Output";
    oc.lpszClassName = "Output";
    if (!RegisterClassA(&oc))
        return -1;

    oc.lpfnWndProc = plot_wndproc;
    oc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    oc.lpszMenuName = "PLT1ANG";
    oc.lpszClassName = "Plt1Ang";
    if (!RegisterClassA(&oc))
        return -1;

    oc.lpfnWndProc = compare_wndproc;
    oc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    oc.lpszMenuName = "Compare";
    oc.lpszClassName = "Compare";
    if (!RegisterClassA(&oc))
        return -1;
    return 0;
}

int set_pixel_format(HDC dc)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 32;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int fmt = ChoosePixelFormat(dc, &pfd);
    if (fmt == 0) {
        MessageBoxA(nullptr, "ChoosePixelFormat failed", "Error", MB_OK);
        return 0;
    }
    if (!SetPixelFormat(dc, fmt, &pfd)) {
        MessageBoxA(nullptr, "SetPixelFormat failed", "Error", MB_OK);
        return 0;
    }
    return 1;
}

void init_gl_state(HWND window)
{
    GetClientRect(window, &last_size);

    glClearColor(bgcolor.r / 255.0f, bgcolor.g / 255.0f, bgcolor.b / 255.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat model_ambient[] = {0.6f, 0.6f, 0.6f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);

    const GLfloat light0_pos[] = {10.0f, 16.0f, 20.0f, 0.0f};
    const GLfloat light1_pos[] = {0.0f, 0.0f, -10.0f, 0.0f};
    const GLfloat light1_diffuse[] = {0.6f, 0.6f, 0.6f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light0_pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT1, GL_POSITION, light1_pos);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1_diffuse);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);

    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 90.0f);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Linear fog whose range follows the fitted view box; before the first
    // fit the box is empty, so the range is 0..0. Fog is switched on by the
    // molecule drawing, not here.
    const GLfloat fog_colour[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glFogf(GL_FOG_DENSITY, 0.1f);
    glFogf(GL_FOG_START, 10.0f * viewstate.box_max[2]);
    glFogf(GL_FOG_END, 20.0f * viewstate.box_min[2]);
    glHint(GL_FOG_HINT, GL_NICEST);

    glLoadIdentity();
    make_bitmap_font();
    fontlists = make_windows_font("Arial", 18);
}

void resize_viewport()
{
    RECT r;
    GetClientRect(hwnd_main, &r);
    glViewport(0, 0, r.right, r.bottom);
    if (last_size.right > r.right || last_size.bottom > r.bottom)
        PostMessageA(hwnd_main, WM_PAINT, 0, 0);
    last_size = r;
    // The same rounding as the size message: the width stays a multiple of 4.
    client_w = (r.right + 3) & ~3;
    client_h = r.bottom;
    derive_client_sizes();

    // The dial zoom gain follows the window; a zoom dial already turned keeps
    // its effect by scaling with the gain.
    ViewState& v = viewstate;
    if (client_min != v.fit_client_min && client_min > 0) {
        const float old_gain = v.zoom_gain;
        v.zoom_gain = (v.diameter + 1000.0f) * 0.236f / client_min - 1.0f;
        v.fit_client_min = client_min;
        if (v.dials[3] > 0.0 && v.zoom_gain != 0.0f) {
            v.dials[3] *= old_gain / v.zoom_gain;
            if (v.dials[3] > 1.0)
                v.dials[3] = 1.0;
        }
    }
}

int create_main_window(HINSTANCE instance, int show)
{
    int sw = GetSystemMetrics(SM_CXSCREEN);
    int sh = GetSystemMetrics(SM_CYSCREEN);
    client_w = sw * 3 / 4;
    client_h = sh * 9 / 10;
    derive_client_sizes();
    set_drawing_area(0);

    RECT r{0, 0, client_w, client_h};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
    // OpenGL windows must clip their children, or the view paints over the status bar.
    hwnd_main = CreateWindowA("VRX9", "VORANEX v9.2", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, r.right - r.left,
                              r.bottom - r.top - 10, nullptr, nullptr, instance, nullptr);
    if (hwnd_main == nullptr)
        return 0;

    hwnd_status = CreateWindowExA(0, STATUSCLASSNAMEA, "Ready",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP | CCS_BOTTOM, 0, 0, 0, 0,
                                  hwnd_main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUSBAR)), instance,
                                  nullptr);

    wait_cursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));

    HDC dc = GetDC(hwnd_main);
    set_pixel_format(dc);
    hglrc_main = wglCreateContext(dc);
    wglMakeCurrent(dc, hglrc_main);
    init_gl_state(hwnd_main);

    ncolors = 256;
    open_output_window("Output");
    ShowWindow(hwnd_main, show);
    UpdateWindow(hwnd_main);
    init_program();
    check_style_menu(hwnd_main, CMD_STICK);
    if (dispset.vdw)
        check_style_menu(hwnd_main, CMD_CPK);
    if (dispset.dots)
        check_style_menu(hwnd_main, CMD_DOTS);
    return 1;
}

void release_main_gl_context()
{
    HGLRC rc = wglGetCurrentContext();
    HDC dc = wglGetCurrentDC();
    wglMakeCurrent(nullptr, nullptr);
    if (rc != nullptr)
        wglDeleteContext(rc);
    if (dc != nullptr)
        ReleaseDC(hwnd_main, dc);
    hglrc_main = nullptr;
}

void open_output_window(const char* caption)
{
    if (hwnd_output == nullptr) {
        int sw = GetSystemMetrics(SM_CXSCREEN);
        int sh = GetSystemMetrics(SM_CYSCREEN);
        hwnd_output = CreateWindowA("Output", caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, sw * 3 / 4, 0, sw / 4,
                                    sh, hwnd_main, nullptr, hinst, nullptr);
    }
    SetFocus(hwnd_output);
    ShowWindow(hwnd_output, SW_SHOWNORMAL);
    // Opening the Output window starts a new run: a pending Escape is forgotten.
    set_abort_flag(0);
}

void open_plot_window(const char* caption)
{
    if (hwnd_plot == nullptr) {
        int w = GetSystemMetrics(SM_CXSCREEN) * 9 / 10;
        int h = GetSystemMetrics(SM_CYSCREEN) * 9 / 10;
        hwnd_plot = CreateWindowA("Plt1Ang", caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, w, h, hwnd_main,
                                  nullptr, hinst, nullptr);
        plot_rect = RECT{0, 0, w, h};
    }
    HDC dc = GetDC(hwnd_plot);
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, 1024, 1024, nullptr);
    SetViewportExtEx(dc, 1, -1, nullptr);
    ReleaseDC(hwnd_plot, dc);
    SetFocus(hwnd_plot);
    ShowWindow(hwnd_plot, SW_SHOWNORMAL);
}

int run_message_loop(HACCEL accel)
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (TranslateAcceleratorA(hwnd_main, accel, &msg))
            continue;
        if (hwnd_modeless != nullptr && IsDialogMessageA(hwnd_modeless, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
