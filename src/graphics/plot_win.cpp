// The angle-plot window (class "Plt1Ang"): the energy curve of a one-angle
// scan, the contour map or wire surface of a two-angle driver run, printing,
// the Plot Options and Contours dialogs.
#include <windows.h>

#include "../resources/resource.h"
#include "base/log.h"
#include "graphics/draw.h"
#include "graphics/plot_win.h"
#include "graphics/plots.h"
#include "graphics/print_win.h"
#include "model/anglemap.h"
#include "model/atoms.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"

namespace {

// Shows the current angle plot in its window and runs the dialogs that shape it. The shared
// plotstate says what to draw: the dialogs and the window procedure write it, and
// draw_current_plot reads it, turns the energy map into a list of plot operations and hands that
// list to replay. Painting and printing both go through draw_current_plot, so the page and the
// window get the same operations. The two-angle grid is rebuilt from the driven torsions at each
// draw and checked against the map before anything is drawn.
constexpr const char* CONTOUR_RANGE =
    "There is no range in either the X or Y axis. Please check that the starting and ending angles and step size";

// Feeds the operations in list order to the drawing primitives; order matters because a colour
// holds for what follows and a DRAW starts where the last pen operation ended. A pen code of -1
// moves, 1 draws.
void replay(const PlotOps& ops)
{
    for (const PlotOp& op : ops) {
        switch (op.kind) {
        case PlotOp::COLOUR: set_colour(op.x); break;
        case PlotOp::MOVE: plot_pen2d(-1, op.x, op.y); break;
        case PlotOp::DRAW: plot_pen2d(1, op.x, op.y); break;
        case PlotOp::TEXT: draw_gdi_text(op.x, op.y, op.text.c_str()); break;
        case PlotOp::BALL: break;   // the view's inset only
        }
    }
}

INT_PTR CALLBACK plotsurface_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        CheckRadioButton(dlg, 100, 102, 100);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100:
        case 101:
        case 102:
            // Button ids 100 to 102 become styles 1 to 3, so id 101 gives 2, the surface.
            plotstate.style = LOWORD(wparam) - 99;
            CheckRadioButton(dlg, 100, 102, LOWORD(wparam));
            return TRUE;
        case IDOK:
            // Style is still 0 when no button was clicked; the dialog opened with button 100
            // checked, so OK then means style 1.
            if (plotstate.style == 0)
                plotstate.style = 1;
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        return TRUE;   // the close box is ignored
    default:
        return FALSE;
    }
}

void show_levels(HWND dlg)
{
    SetScrollPos(GetDlgItem(dlg, 101), SB_CTL, plotstate.levels, TRUE);
    SetDlgItemInt(dlg, 125, static_cast<UINT>(plotstate.levels), FALSE);
}

INT_PTR CALLBACK contours_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetScrollRange(GetDlgItem(dlg, 101), SB_CTL, 5, 20, FALSE);
        show_levels(dlg);
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
        switch (LOWORD(wparam)) {
        case SB_LINEUP:
        case SB_PAGEUP: plotstate.levels = plotstate.levels < 20 ? plotstate.levels + 1 : 20; break;
        case SB_LINEDOWN:
        case SB_PAGEDOWN: plotstate.levels = plotstate.levels > 5 ? plotstate.levels - 1 : 5; break;
        case SB_TOP: plotstate.levels = 20; break;
        case SB_BOTTOM: plotstate.levels = 5; break;
        // Other scroll codes, such as dragging the thumb, leave the level count alone; show_levels
        // then puts the thumb back on it.
        default: break;
        }
        show_levels(dlg);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            // Level changes are stored as they are made, so leaving the dialog only has to redraw
            // the plot with them.
            if (hwnd_plot != nullptr) {
                InvalidateRect(hwnd_plot, nullptr, TRUE);
                UpdateWindow(hwnd_plot);
            }
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // The close box takes the same path as the cancel command, so it redraws the plot too.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void draw_current_plot()
{
    if (plotstate.kind == 1) {
        replay(angle_plot_ops(anglemap, title, plotstate.atoms));
        return;
    }
    if (plotstate.kind != 2)
        return;
    const PlotGrid g = plot_grid_from_fixtor();
    // A grid that fails the check draws nothing and shows no message here, since this runs on each
    // repaint.
    if (!check_plot_grid(g, anglemap.nmap, CONTOUR_RANGE).empty())
        return;
    if (plotstate.style == 1)
        replay(contour_map_ops(anglemap, g, plotstate.levels, title));
    else if (plotstate.style == 2)
        replay(energy_surface_ops(anglemap, g, plotstate.levels));
}

void repaint_plot()
{
    if (hwnd_plot == nullptr)
        return;
    InvalidateRect(hwnd_plot, nullptr, TRUE);
    UpdateWindow(hwnd_plot);
}

int open_plotsurface_dialog()
{
    plotstate.style = 0;
    const INT_PTR r = DialogBoxA(hinst, "PLOTSURFACE", hwnd_main, plotsurface_dlgproc);
    // Only IDOK counts as acceptance; a cancel gives 0 and a dialog that cannot be created gives
    // -1, and both return 0.
    if (r == IDOK && plotstate.style == 3)
        log_line("%s", dump_plot_points(anglemap).c_str());
    return r == IDOK ? 1 : 0;
}

std::string check_current_grid() { return check_plot_grid(plot_grid_from_fixtor(), anglemap.nmap, CONTOUR_RANGE); }

bool current_grid_lacks_range()
{
    const PlotGrid g = plot_grid_from_fixtor();
    // A negative size marks a step that misses its final angle, which check_plot_grid reports with
    // its own message, so it is not counted as a missing range.
    return g.size1 >= 0 && g.size2 >= 0 && (g.size1 < 2 || g.size2 < 2);
}

void report_missing_range(int style)
{
    if (style == 1)
        show_error(CONTOUR_RANGE, "ERROR");
    else if (style == 2)
        show_error("No range in angle1 or angle2. Check input file", "Plot Error");
}

LRESULT CALLBACK plot_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        plotstate.levels = 10;
        return 0;
    case WM_SIZE: {
        RECT r;
        GetClientRect(window, &r);
        plot_rect = r;
        // Invalidates the whole client area, not just the strip a resize uncovers, so the full
        // plot is redrawn for the new rectangle.
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // This pair validates the update region, without which WM_PAINT would keep coming; the
        // plot itself is drawn afterwards.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        // The window's own DC keeps its mapping: the primitives give pixels.
        HDC dc = GetDC(window);
        SetMapMode(dc, MM_TEXT);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        ReleaseDC(window, dc);
        if (window == hwnd_plot)
            draw_current_plot();
        return 0;
    }
    case WM_CLOSE:
        // DestroyWindow delivers WM_DESTROY before it returns, so hwnd_plot is already null when
        // the kind is cleared.
        DestroyWindow(window);
        plotstate.kind = 0;
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CMD_PLOT_PRINT:
            // Style 3 only lists points in the log and has no drawing to print.
            if (plotstate.kind == 1 || (plotstate.kind == 2 && plotstate.style != 3))
                print_plot(window, draw_current_plot);
            return 0;
        case CMD_PLOT_EXIT:
            DestroyWindow(window);
            return 0;
        case CMD_PLOT_CONTOURS:
            DialogBoxA(hinst, "CONTOURS", GetActiveWindow(), contours_dlgproc);
            return 0;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        // Another window of this class being destroyed must not clear the handle of the current
        // plot.
        if (window == hwnd_plot)
            hwnd_plot = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
