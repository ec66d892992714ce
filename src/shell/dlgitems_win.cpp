// Dialog-item access on real dialog controls, and the recent-file items of
// the File menu.
#include <windows.h>

#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "shell/mainwin_win.h"

void set_dlg_check(DlgHandle dlg, int id, int state)
{
    CheckDlgButton(static_cast<HWND>(dlg), id, state ? BST_CHECKED : BST_UNCHECKED);
}

void set_dlg_text(DlgHandle dlg, int id, const char* text)
{
    SetDlgItemTextA(static_cast<HWND>(dlg), id, text);
}

int get_dlg_text(DlgHandle dlg, int id, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    UINT n = GetDlgItemTextA(static_cast<HWND>(dlg), id, buffer, size);
    buffer[size - 1] = '\0';
    return static_cast<int>(n);
}

void build_recent_menu()
{
    if (hwnd_main == nullptr)
        return;
    HMENU file = GetSubMenu(GetMenu(hwnd_main), 0);
    if (file == nullptr)
        return;
    for (int e = 1; e <= NRECENT; ++e)
        DeleteMenu(file, CMD_RECENT_BASE + e, MF_BYCOMMAND);
    // Each insertion at the same place pushes the earlier ones down, so
    // inserting 4, 3, 2, 1 leaves them in the order 1..4.
    for (int e = NRECENT; e >= 1; --e)
        if (mrufiles[e].format != 0)
            InsertMenuA(file, RECENT_MENU_POS, MF_BYPOSITION | MF_STRING, CMD_RECENT_BASE + e, mrufiles[e].name);
}
