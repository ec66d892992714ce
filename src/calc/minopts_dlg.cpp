// The Minimizer Options and Print Level dialogs. Each choice takes effect
// when its button is clicked; the dialogs keep nothing of their own.
#include "calc/minopts_dlg.h"

#include <windows.h>

#include "../resources/resource.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/minimize.h"
#include "ui/mainwin_win.h"

namespace {

// The two dialogs share the values 101 and 102, which is harmless because each dialog procedure
// tests only its own ids. The method ids must stay consecutive and in MIN_* order, since the code
// converts between them by subtraction.
enum {
    ID_STEEPEST = 100,   // MIN_BFGS .. MIN_BLOCK_NR in id order
    ID_BLOCK_NR = 103,
    ID_MINIMAL = 101,
    ID_FULL = 102,
};

void check_method(HWND dlg)
{
    // Button 102 stands for 102 - 100 + 1 = 3, MIN_BFGS_TNCG. Setting all four buttons clears the
    // previous choice; a minmethod outside 1 to 4 leaves them all unchecked.
    for (int id = ID_STEEPEST; id <= ID_BLOCK_NR; ++id)
        CheckDlgButton(dlg, id, minmethod == id - ID_STEEPEST + MIN_BFGS ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR CALLBACK minim_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        check_method(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id >= ID_STEEPEST && id <= ID_BLOCK_NR) {
            minmethod = id - ID_STEEPEST + MIN_BFGS;
            check_method(dlg);
            return TRUE;
        }
        // Cancel closes just as OK does: minmethod was already set by the click and is not put
        // back.
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

void check_level(HWND dlg)
{
    CheckDlgButton(dlg, ID_MINIMAL, printlevel == 0 ? BST_CHECKED : BST_UNCHECKED);
    // Any nonzero printlevel shows as full, though a click on that button stores 1.
    CheckDlgButton(dlg, ID_FULL, printlevel == 0 ? BST_UNCHECKED : BST_CHECKED);
}

INT_PTR CALLBACK printout_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        check_level(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == ID_MINIMAL || id == ID_FULL) {
            printlevel = id == ID_MINIMAL ? 0 : 1;
            check_level(dlg);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    // FALSE hands the message to the dialog manager for its default processing.
    return FALSE;
}

void minimizer_command(int) { open_minimizer_dialog(); }
void printout_command(int) { open_printout_dialog(); }

constexpr CommandEntry CALC_DIALOG_COMMANDS[] = {
    {CMD_MINIMIZER, minimizer_command},
    {CMD_PRINTOUT, printout_command},
};

} // namespace

// Modal: the call returns only after EndDialog, and its result is dropped because the choice is
// already in minmethod.
void open_minimizer_dialog() { DialogBoxA(hinst, "MINIM", hwnd_main, minim_dlgproc); }

void open_printout_dialog() { DialogBoxA(hinst, "PRINTOUT", hwnd_main, printout_dlgproc); }

CommandTable calc_dialog_commands() { return CALC_DIALOG_COMMANDS; }
