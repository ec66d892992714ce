// The common body of the option dialogs: WM_INITDIALOG goes to the dialog's
// init routine, each button to its command routine, which returns the stay
// code to keep the dialog open or the code the dialog ends with.
#pragma once

#include <windows.h>

inline INT_PTR run_option_dialog(HWND dlg, UINT message, WPARAM wparam, void (*init)(void*),
                                 int (*command)(void*, int), int stay)
{
    switch (message) {
    case WM_INITDIALOG:
        init(dlg);
        return TRUE;
    case WM_COMMAND: {
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int r = command(dlg, LOWORD(wparam));
        if (r != stay)
            EndDialog(dlg, r);
        return TRUE;
    }
    default:
        return FALSE;
    }
}
