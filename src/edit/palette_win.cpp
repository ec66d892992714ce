// The palette windows: their buttons reach the tool modes, the periodic-table
// types and the metal types; the edits themselves are portable code.
#include "edit/palette_win.h"

#include "edit/drawtool.h"
#include "edit/newrot_dlg.h"
#include "edit/palette.h"
#include "edit/templates_win.h"
#include "graphics/primitives.h"
#include "model/toolstate.h"
#include "ui/abort.h"
#include "ui/mainwin_win.h"
#include "ui/status.h"

// Runs the modeless drawing-tool, element and metal palettes. Each handle here is null until
// open_palette stores its window, and WM_DESTROY sets it back to null, so a palette is open at
// most once. Closing posts IDCANCEL, which gives the close box and the Cancel button one way out
// through DestroyWindow. Drawing-tool commands open another palette or go to set_tool_mode, while
// the other two pass their ids on as element or type choices.
HWND hwnd_drawtool = nullptr;
HWND hwnd_ptbox = nullptr;
HWND hwnd_metalbox = nullptr;

namespace {

constexpr int ID_PT = 151;
constexpr int ID_METALS = 152;
// Same number as ID_METALS, but the two never meet: each is tested only in its own dialog's
// procedure.
constexpr int ID_OTHER_METAL = 152;   // "Other.." of the metals palette
constexpr int ID_TEMPLATE_FIRST = 7553;
constexpr int ID_TEMPLATE_LAST = 7558;

// Opens a palette from its template, or gives the open one the focus.
void open_palette(HWND& handle, const char* name, DLGPROC proc)
{
    if (!focus_open_palette(handle))
        show_new_palette(handle, CreateDialogA(hinst, name, hwnd_main, proc));
}

void forget(HWND dlg, HWND& handle) { forget_palette(dlg, handle); }

// A mode may have changed the atoms, so the title and status bar are brought up to date after it.
void after_edit()
{
    update_title();
    update_status_bar();
}

} // namespace

// IsWindow catches a handle whose window is already gone; false tells the caller to create a new
// one.
bool focus_open_palette(HWND handle)
{
    if (handle == nullptr || !IsWindow(handle))
        return false;
    SetFocus(handle);
    return true;
}

// A failed creation stores null, so the next attempt to open starts afresh.
void show_new_palette(HWND& handle, HWND made)
{
    handle = made;
    if (handle != nullptr)
        ShowWindow(handle, SW_SHOW);
}

// The comparison keeps a dialog being destroyed from clearing a handle that already names another
// window.
void forget_palette(HWND dlg, HWND& handle)
{
    if (handle == dlg)
        handle = nullptr;
}

void place_dialog_top_left(HWND dlg, int dy)
{
    POINT p = {1, 1};
    // SetWindowPos wants screen coordinates here, so the point just inside the main window's
    // client area is converted first. The zero sizes are ignored because of SWP_NOSIZE.
    ClientToScreen(hwnd_main, &p);
    SetWindowPos(dlg, nullptr, p.x, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void open_drawtool_dialog() { open_palette(hwnd_drawtool, "DRAWTOOL", drawtool_dlgproc); }
void open_ptbox_dialog() { open_palette(hwnd_ptbox, "PTBOX", ptbox_dlgproc); }
void open_metalbox_dialog() { open_palette(hwnd_metalbox, "METALBOX", metalbox_dlgproc); }

INT_PTR CALLBACK drawtool_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        place_dialog_top_left(dlg, 0);
        return TRUE;
    case WM_CLOSE:
        toolmode = TOOL_SELATOM;
        // Posted, not handled here, so the teardown runs in the IDCANCEL branch below.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_DESTROY:
        forget(dlg, hwnd_drawtool);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // Tested before job_running, so the palette can still be closed while a computation runs.
        if (id == IDCANCEL) {
            leave_drawing_tool();
            DestroyWindow(dlg);
            return TRUE;
        }
        // A running computation owns the atom table: no mode work now.
        if (job_running()) {
            MessageBeep(MB_ICONEXCLAMATION);
            return TRUE;
        }
        if (id == ID_PT || id == ID_METALS) {
            toolstate.pickkind = 0;
            set_rubber_line(0);
            if (id == ID_PT)
                open_ptbox_dialog();
            else
                open_metalbox_dialog();
            return TRUE;
        }
        // Both ends count, which makes six template buttons, 7553 to 7558.
        if (id >= ID_TEMPLATE_FIRST && id <= ID_TEMPLATE_LAST) {
            set_rubber_line(0);
            open_template_palette(id);
            return TRUE;
        }
        set_tool_mode(id);
        // The mode is set before its dialog opens; set_tool_mode itself only records this one.
        if (id == TOOL_ROTBOND)
            open_rotbond_dialog();
        after_edit();
        return TRUE;
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK ptbox_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        toolstate.pickkind = 0;
        toolstate.drawtype = 1;
        // Opening the palette already switches to element mode, before any element is chosen.
        toolmode = TOOL_ELEMENT;
        // Shifted down 30 pixels from the spot the drawing-tool palette takes.
        place_dialog_top_left(dlg, 30);
        return TRUE;
    case WM_CLOSE:
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_DESTROY:
        forget(dlg, hwnd_ptbox);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        toolstate.pickkind = 0;
        if (id == IDCANCEL) {
            DestroyWindow(dlg);
            return TRUE;
        }
        choose_palette_element(id);
        return TRUE;
    }
    default: return FALSE;
    }
}

INT_PTR CALLBACK metalbox_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE:
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_DESTROY:
        forget(dlg, hwnd_metalbox);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDCANCEL) {
            DestroyWindow(dlg);
            return TRUE;
        }
        // Consumed without choosing a type, so the palette stays open and the current type is
        // kept.
        if (id == ID_OTHER_METAL)
            return TRUE;
        // Only ids from 1001 up are passed on as types; lower ones, such as IDOK, are swallowed.
        if (id > 1000)
            choose_palette_type(id);
        return TRUE;
    }
    default: return FALSE;
    }
}
