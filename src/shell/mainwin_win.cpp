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

// The status bar lives below the client area, in a strip of the main window's
// frame. An OpenGL window's client area may show nothing painted by GDI
// there, its children included (Wine's OpenGL hides them under the view), so
// the status bar control sits just below the client area, where it is
// clipped away, and keeps the texts and parts; the strip shows them: the
// control paints itself into the frame's device context.
int status_strip_h = 0;          // height of the strip; 0 before the control exists
WNDPROC status_bar_proc = nullptr;   // the control's own window procedure

// Rectangle of the strip in the main window's coordinates (its window DC's).
RECT status_strip_rect()
{
    RECT win, client;
    GetWindowRect(hwnd_main, &win);
    GetClientRect(hwnd_main, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd_main, &origin);
    const int left = origin.x - win.left, top = origin.y - win.top + client.bottom;
    return RECT{left, top, left + client.right, top + status_strip_h};
}

LRESULT CALLBACK status_bar_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const LRESULT r = CallWindowProcA(status_bar_proc, window, message, wparam, lparam);
    switch (message) {
    case WM_SETTEXT:
    case WM_SIZE:
    case SB_SETTEXTA:
    case SB_SETTEXTW:
    case SB_SETPARTS:
    case SB_SIMPLE:
        paint_status_strip();
        break;
    default: break;
    }
    return r;
}

} // namespace

void paint_status_strip()
{
    if (hwnd_main == nullptr || hwnd_status == nullptr || status_strip_h <= 0 || IsIconic(hwnd_main))
        return;
    const RECT strip = status_strip_rect();
    HDC dc = GetWindowDC(hwnd_main);
    if (dc == nullptr)
        return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, strip.left, strip.top, strip.right, strip.bottom);
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    SetViewportOrgEx(dc, strip.left, strip.top, nullptr);
    SendMessageA(hwnd_status, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    RestoreDC(dc, saved);
    ReleaseDC(hwnd_main, dc);
}

int status_strip_height() { return status_strip_h; }

void place_status_bar()
{
    if (hwnd_status == nullptr)
        return;
    RECT client;
    GetClientRect(hwnd_main, &client);
    MoveWindow(hwnd_status, 0, client.bottom, client.right, status_strip_h, FALSE);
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
    // A device context of its own: the plot primitives take the window's DC
    // for every pen step, and a line is drawn from where the last step left
    // the pen, which a shared DC forgets between the calls.
    oc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    if (!RegisterClassA(&oc))
        return -1;
    oc.style = CS_HREDRAW | CS_VREDRAW;

    oc.lpfnWndProc = compare_wndproc;
    oc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    oc.lpszMenuName = "Compare";
    oc.lpszClassName = "Compare";
    if (!RegisterClassA(&oc))
        return -1;
    return 0;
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

    hwnd_status = CreateWindowExA(0, STATUSCLASSNAMEA, "Ready", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CCS_BOTTOM,
                                  0, 0, 0, 0, hwnd_main,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUSBAR)), instance, nullptr);
    if (hwnd_status != nullptr) {
        RECT sr;
        GetWindowRect(hwnd_status, &sr);
        status_strip_h = sr.bottom - sr.top;
        if (status_strip_h <= 0)
            status_strip_h = GetSystemMetrics(SM_CYMENU) + 4;
        // Placed by place_status_bar from now on, not by the control itself.
        SetWindowLongPtrA(hwnd_status, GWL_STYLE, GetWindowLongPtrA(hwnd_status, GWL_STYLE) | CCS_NORESIZE);
        status_bar_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd_status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(status_bar_subclass)));
        // The frame takes the strip: the client area, and with it the view, ends above it.
        SetWindowPos(hwnd_main, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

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

void open_output_window(const char* caption)
{
    if (hwnd_output == nullptr) {
        int sw = GetSystemMetrics(SM_CXSCREEN);
        int sh = GetSystemMetrics(SM_CYSCREEN);
        hwnd_output = CreateWindowA("Output", caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, sw * 3 / 4, 0, sw / 4,
                                    sh, hwnd_main, nullptr, hinst, nullptr);
    } else {
        SetWindowTextA(hwnd_output, caption);   // the caption names the run
    }
    SetFocus(hwnd_output);
    ShowWindow(hwnd_output, SW_SHOWNORMAL);
    // Opening the Output window starts a new run: a pending Escape is
    // forgotten, and so is one pressed before it (to close a menu or a
    // dialog), which the key state keeps until the next query.
    set_abort_flag(0);
    GetAsyncKeyState(VK_ESCAPE);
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
