// Window procedure of the Compare text window (class "Compare"): the text of
// compare_text(), one line every 15 pixels in the system fixed font, white
// on black, scrolled by lines.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "analysis/compare.h"
#include "analysis/compare_win.h"
#include "ui/mainwin_win.h"

namespace {

constexpr int LINE_H = 15;
// Handlers may push this out of range freely, because set_scroll clamps it before the repaint.
int top_line = 0;   // lines scrolled off the top

// Whole lines only, so a client height of 100 gives 6. The floor of 1 keeps the page size above
// zero when the window is shrunk to nothing.
int page_lines(HWND window)
{
    RECT rc;
    GetClientRect(window, &rc);
    return std::max(1, static_cast<int>((rc.bottom - rc.top) / LINE_H));
}

void set_scroll(HWND window)
{
    // The pairs are numbered from 4, so the last one stands on line ncmppairs + 3, and the rest of
    // the 10 leaves room for the averages below it.
    const int total = ncmppairs + 10;
    const int page = page_lines(window);
    if (total <= page)
        top_line = 0;
    top_line = std::clamp(top_line, 0, std::max(0, total - page));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // With a page size set, Windows lets the thumb reach nMax - nPage + 1, which is total - page,
    // the same limit as the clamp above. For 30 lines and a page of 20, nMax is 29 and the last
    // position 10. A range of 0 hides the bar.
    si.nMax = total > page ? total - 1 : 0;
    si.nPage = static_cast<UINT>(page);
    si.nPos = top_line;
    SetScrollInfo(window, SB_VERT, &si, TRUE);
}

void paint_compare_text(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT rc;
    GetClientRect(window, &rc);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    const int page = page_lines(window);
    for (const CompareTextLine& l : compare_text()) {
        const int row = l.number - top_line;
        if (row < 1 || row > page)
            continue;
        TextOutA(dc, rc.left + 1, rc.top + 2 + LINE_H * (row - 1), l.text.c_str(), static_cast<int>(l.text.size()));
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

} // namespace

LRESULT CALLBACK compare_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        set_scroll(window);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        paint_compare_text(window);
        return 0;
    case WM_VSCROLL: {
        const int page = page_lines(window);
        switch (LOWORD(wparam)) {
        case SB_LINEUP: --top_line; break;
        case SB_LINEDOWN: ++top_line; break;
        case SB_PAGEUP: top_line -= std::max(1, page / 2); break;
        case SB_PAGEDOWN: top_line += std::max(1, page / 2); break;
        case SB_TOP: top_line = 0; break;
        case SB_BOTTOM: top_line = ncmppairs + 10; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top_line = HIWORD(wparam); break;
        default: return 0;
        }
        set_scroll(window);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_DESTROY:
        if (window == hwnd_compare)
            hwnd_compare = nullptr;
        return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

void open_compare_window()
{
    if (hwnd_compare == nullptr) {
        RECT rc;
        GetWindowRect(hwnd_main, &rc);
        // Messages reach compare_wndproc before this call returns and hwnd_compare is set, so the
        // handlers must work on their own window argument. The main window is the owner, so this
        // window stays above it and is destroyed with it.
        hwnd_compare = CreateWindowA("Compare", "Compare", WS_OVERLAPPEDWINDOW | WS_VSCROLL, rc.left + 40, rc.top + 60,
                                     320, 360, hwnd_main, nullptr, hinst, nullptr);
        if (hwnd_compare == nullptr)
            return;
        ShowWindow(hwnd_compare, SW_SHOWNORMAL);
    }
    // Opening starts at the first line again, whereas a plain refresh keeps the scroll position as
    // far as the new length allows.
    top_line = 0;
    refresh_compare_window();
}

void refresh_compare_window()
{
    if (hwnd_compare == nullptr)
        return;
    set_scroll(hwnd_compare);
    InvalidateRect(hwnd_compare, nullptr, TRUE);
    UpdateWindow(hwnd_compare);
}

void print_compare_results(HDC dc, int x, int y, int step)
{
    for (const ComparePrintLine& l : compare_print_lines(y, step))
        TextOutA(dc, x, l.y, l.text.c_str(), static_cast<int>(l.text.size()));
}
