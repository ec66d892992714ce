// The Output window (black text grid on the right of the screen), the
// status-bar text and the main window caption.
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <cstdlib>

#include "shell/mainwin_win.h"
#include "shell/outwin.h"
#include "shell/program.h"

namespace {
constexpr int kLineHeight = 15;
// Narrowest characters a line is drawn with before it is left to be cut at
// the window's edge.
constexpr int kNarrowestChar = 4;

// A fixed-pitch font as tall as the one selected in dc whose n characters
// take at most room pixels, selected into dc; nullptr (dc unchanged) when
// none is narrow enough. The caller deletes it after selecting the old one.
HFONT select_narrow_font(HDC dc, const char* text, int n, int room)
{
    TEXTMETRICA tm;
    if (n <= 0 || room <= 0 || !GetTextMetricsA(dc, &tm))
        return nullptr;
    for (int w = room / n; w >= kNarrowestChar; --w) {
        HFONT f = CreateFontA(tm.tmHeight, w, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
        if (f == nullptr)
            return nullptr;
        HGDIOBJ before = SelectObject(dc, f);
        SIZE size;
        if (GetTextExtentPoint32A(dc, text, n, &size) && size.cx <= room)
            return f;
        SelectObject(dc, before);
        DeleteObject(f);
    }
    return nullptr;
}
} // namespace

void draw_output_text(int line, const char* text)
{
    HDC dc = GetDC(hwnd_output);
    if (dc == nullptr) {
        if (outfile != nullptr) {
            std::fprintf(outfile, "output text hdc1 = null\n");
            std::fclose(outfile);
            outfile = nullptr;
        }
        std::exit(0);
    }
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    RECT r;
    GetClientRect(hwnd_output, &r);
    int y = r.top + 2 + kLineHeight * line;
    HFONT narrow = nullptr;
    if (y <= r.bottom) {
        // A line wider than the window is drawn in narrower characters, so
        // that it shows whole in the window's quarter of the screen.
        const int n = lstrlenA(text);
        const int room = r.right - r.left - 2;
        SIZE size;
        if (GetTextExtentPoint32A(dc, text, n, &size) && size.cx > room)
            narrow = select_narrow_font(dc, text, n, room);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, r.left + 1, y, text, n);
    }
    SelectObject(dc, old);
    if (narrow != nullptr)
        DeleteObject(narrow);
    ReleaseDC(hwnd_output, dc);
}

void paint_output_summary()
{
    char buf[128];
    for (int line = 0; line <= 33; ++line)
        if (format_output_line(line, buf, sizeof buf))
            draw_output_text(line, buf);
}

LRESULT CALLBACK output_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        paint_output_summary();
        EndPaint(window, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        hwnd_output = nullptr;
        return 0;
    case WM_CREATE:
    case WM_MOVE:
    case WM_SIZE:
    case WM_KEYDOWN:
    case WM_MOUSEMOVE:
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

void refresh_output_window()
{
    if (hwnd_output != nullptr) {
        InvalidateRect(hwnd_output, nullptr, TRUE);
        UpdateWindow(hwnd_output);
    }
    SetFocus(hwnd_main);
    SetCursor(wait_cursor);
}

void repaint_output_window()
{
    if (hwnd_output != nullptr)
        InvalidateRect(hwnd_output, nullptr, TRUE);
}

void print_progress(int step, double value, double energy)
{
    ProgressLine p = next_progress_line(step, value, energy);
    if (hwnd_output == nullptr)
        return;
    if (p.refresh) {
        refresh_output_window();
        draw_output_text(21, p.header);
    }
    draw_output_text(p.line, p.text);
}

void update_status_bar()
{
    char buf[512];
    format_status_bar(buf, sizeof buf);
    if (hwnd_status != nullptr)
        SendMessageA(hwnd_status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(buf));
}

void update_title()
{
    char buf[256];
    format_title(buf, sizeof buf);
    if (hwnd_main != nullptr)
        SetWindowTextA(hwnd_main, buf);
}
