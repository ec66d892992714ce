// The main window procedure: size, paint, close, file drops, mouse drags,
// hover and the wheel, and the menu commands, with the common tail that
// redraws, retitles and refreshes the status bar when anything asked for it.
#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../resources/resource.h"
#include "edit/drawtool.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "base/filestate.h"
#include "graphics/pick.h"
#include "graphics/primitives.h"
#include "graphics/queries.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "ui/abort.h"
#include "shell/commands.h"
#include "shell/cmdguard.h"
#include "shell/commands_win.h"
#include "shell/mainwin_win.h"
#include "graphics/mouse.h"
#include "shell/mousedrag_win.h"
#include "ui/msgbox.h"
#include "shell/outwin.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "forcefield/ffield.h"
#include "model/toolstate.h"

namespace {

constexpr int DROP_NAME_CHARS = 125;   // longest dropped file name taken

// Ends the process after the main window was closed.
[[noreturn]] void close_program()
{
    save_settings();
    release_main_gl_context();
    if (hwnd_main != nullptr)
        DestroyWindow(hwnd_main);
    if (outfile != nullptr) {
        std::fclose(outfile);
        outfile = nullptr;
    }
    std::exit(0);
}

void store_mouse(LPARAM lparam)
{
    set_mouse_x(GET_X_LPARAM(lparam));
    set_mouse_y(GET_Y_LPARAM(lparam));
}

void store_anchor(LPARAM lparam)
{
    set_anchor_x(GET_X_LPARAM(lparam));
    set_anchor_y(GET_Y_LPARAM(lparam));
    store_mouse(lparam);
}

// What the hover picks in each drawing-tool mode.
int hover_pick(int x, int y, int out[4])
{
    switch (toolmode) {
    case TOOL_SELATOM:
    case TOOL_DRAW:
    case TOOL_BUILD:
    case TOOL_MOVE:
    case TOOL_IN:
    case TOOL_OUT:
    case TOOL_QUERY:
    case TOOL_ELEMENT:
    case 151:   // the palette's periodic-table button
        return pick_atom(2, x, y, out);
    case TOOL_ADDBOND:
    case TOOL_SELBOND: return pick_bond(2, x, y, out);
    case TOOL_DELETE: return pick_atom_or_bond(2, x, y, out);
    default: return PICKED_NOTHING;
    }
}

// Hover: highlights the atom or bond under the mouse for the current
// drawing-tool mode, or the query label there.
void hover(LPARAM lparam)
{
    set_rubber_box(0);
    store_mouse(lparam);
    const int x = get_mouse_x(), y = get_mouse_y() - viewstate.square_y0;
    int out[4] = {0, 0, 0, 0};
    const int picked = hover_pick(x, y, out);
    if (picked == PICKED_NOTHING && hilite.atom != 0) {
        hilite.atom = 0;
        hilite.query_atom = -1;
        dirty |= REDRAW_SCENE;
    } else if (picked == PICKED_NOTHING && hilite.is_bond != 0) {
        hilite.is_bond = 0;
        hilite.bond_a = 0;
        hilite.bond_b = 0;
        hilite.query_atom = -1;
        dirty |= REDRAW_SCENE;
    } else if (picked == PICKED_ATOM && out[0] != hilite.atom) {
        hilite.is_bond = 0;
        hilite.bond_a = 0;
        hilite.bond_b = 0;
        hilite.query_atom = -1;
        hilite.atom = out[0];
        dirty |= REDRAW_SCENE;
    } else if (picked == PICKED_BOND && (out[0] != hilite.bond_a || out[1] != hilite.bond_b)) {
        // Both atoms compared: two bonds from one atom are different bonds.
        hilite.atom = 0;
        hilite.query_atom = -1;
        hilite.is_bond = 1;
        hilite.bond_a = out[0];
        hilite.bond_b = out[1];
        dirty |= REDRAW_SCENE;
    }
    if (picked == PICKED_NOTHING && hilite.atom == 0 && hilite.is_bond == 0 && viewqueries.count != -1 &&
        (toolstate.pickkind == 2 || toolstate.pickkind == 4)) {
        int index = -1;
        hilite.query_atom = pick_query_at(x, y, &index) == 1 ? index : -1;
        dirty |= REDRAW_SCENE;
    }
    set_rubber_box(0);
    dragging = 0;
    ReleaseCapture();
    if (get_rubber_line() == 1)
        dirty |= REDRAW_SCENE;
}

void drop_files(HDROP drop)
{
    char name[DROP_NAME_CHARS + 1] = "";
    const UINT len = DragQueryFileA(drop, 0, nullptr, 0);
    if (len > DROP_NAME_CHARS) {
        // A cut name would open another file or none; say so instead.
        show_error("The dropped file's name is too long to open (more than 125 characters).", "File Setup");
    } else if (len > 0) {
        DragQueryFileA(drop, 0, name, sizeof name);
        std::snprintf(inname, sizeof inname, "%s", name);
        if (open_named_file(name) == 1)
            dirty |= REDRAW_ALL;
    }
    DragFinish(drop);
}

} // namespace

LRESULT CALLBACK main_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        fit_view();
        check_menu(window, ffmenu_id, 1);
        check_menu(window, 8050, hbondopt == 1 ? 1 : 0);
        // The drawing-tool palette opens with the window.
        PostMessageA(window, WM_COMMAND, CMD_DRAW, 0);
        break;
    case WM_DESTROY:
        release_main_gl_context();
        PostQuitMessage(0);
        break;
    case WM_MOVE:
        break;
    case WM_NCCALCSIZE: {
        // The status bar's strip is part of the frame, below the client area.
        const LRESULT r = DefWindowProcA(window, message, wparam, lparam);
        RECT* client =
            wparam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] : reinterpret_cast<RECT*>(lparam);
        const int strip = status_strip_height();
        client->bottom -= strip < client->bottom - client->top ? strip : client->bottom - client->top;
        return r;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
        const LRESULT r = DefWindowProcA(window, message, wparam, lparam);
        paint_status_strip();
        return r;
    }
    case WM_SIZE: {
        if (wparam == SIZE_MINIMIZED)
            break;
        RECT r;
        GetClientRect(window, &r);
        client_h = r.bottom;
        client_w = (r.right + 3) & ~3;
        derive_client_sizes();
        // The square drawing region follows the window, or clicks and picks
        // would land where the first window size put them.
        set_drawing_area(0);
        place_status_bar();
        // The frame taking the status bar's strip sizes the window before its
        // OpenGL context exists: nothing to draw yet.
        if (hglrc_main == nullptr)
            return 0;
        dirty |= REDRAW_RESIZE;
        redraw_view();
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        dirty |= REDRAW_SCENE;
        repaint_view();
        EndPaint(window, &ps);
        return 0;
    }
    case WM_CLOSE:
        if (!ask_leave_changed_structure())
            return 0;
        close_program();
    case WM_COMMAND:
        // A computation's message poll may deliver a command while it runs;
        // one that would change the structure under it waits until it ends.
        if (job_running() && command_changes_atoms(LOWORD(wparam))) {
            MessageBeep(MB_ICONEXCLAMATION);
            return 0;
        }
        if (!run_command(window, LOWORD(wparam)))
            return DefWindowProcA(window, message, wparam, lparam);
        break;
    case WM_KEYDOWN:
        break;
    case WM_MOUSEMOVE:
        if (dragging == 0) {
            hover(lparam);
        } else if (wparam & (MK_RBUTTON | MK_MBUTTON | MK_SHIFT)) {
            set_rubber_box(0);
            const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
            mouse_drag(static_cast<unsigned>(wparam), x - get_mouse_x(), y - get_mouse_y());
            set_mouse_x(x);
            set_mouse_y(y);
        }
        break;
    case WM_LBUTTONDOWN:
        store_anchor(lparam);
        break;
    case WM_LBUTTONUP:
        // The drawing tool requests its own redraws: no common tail here.
        dragging = 0;
        store_mouse(lparam);
        draw_tool_click(get_mouse_x(), get_mouse_y() - viewstate.square_y0);
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        store_anchor(lparam);
        dragging = 1;
        SetCapture(window);
        break;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        dragging = 0;
        ReleaseCapture();
        break;
    case WM_MOUSEWHEEL: {
        const int steps = GET_WHEEL_DELTA_WPARAM(wparam) < 0 ? -1 : 1;
        zoom = static_cast<float>(static_cast<double>(zoom) + steps * 0.1);
        dirty |= REDRAW_SCENE;
        break;
    }
    case WM_DROPFILES:
        drop_files(reinterpret_cast<HDROP>(wparam));
        break;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
    // The Force Field menu names the field the status bar names, whoever chose it.
    sync_force_field_mark();
    if (dirty != 0) {
        redraw_view();
        update_title();
        update_status_bar();
    }
    return 0;
}
