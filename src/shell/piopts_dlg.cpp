// The pi option dialogs: the window side of shell/piopts.h.
#include "shell/piopts_dlg.h"

#include <windows.h>

#include "../resources/resource.h"
#include "shell/piopts.h"
#include "ui/mainwin_win.h"

namespace {

// The box is modal, so one instance at file scope serves every opening; WM_INITDIALOG hands it to
// piselect_init, and each later command works on the same object.
PiSelectDialog piselect;

INT_PTR CALLBACK piselect_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        piselect_init(dlg, piselect);
        return TRUE;
    case WM_COMMAND: {
        // The low word is the control id. It also becomes the result of EndDialog, so the box ends
        // with the id of the button that closed it.
        const int id = LOWORD(wparam);
        if (piselect_command(dlg, piselect, id) == DLG_CLOSE)
            EndDialog(dlg, id);
        return TRUE;
    }
    // The close box takes the Cancel path first and then ends the box whatever that call returns.
    case WM_CLOSE:
        piselect_command(dlg, piselect, DLG_CANCEL);
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK qfxopt_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        qfxopt_init(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (qfxopt_command(dlg, id) == DLG_CLOSE)
            EndDialog(dlg, id);
        return TRUE;
    }
    case WM_CLOSE:
        // Closing must go through DLG_CANCEL, because that command is what puts the options back;
        // EndDialog alone would leave changed radios in force.
        qfxopt_command(dlg, DLG_CANCEL);
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

void pi_atoms_command(int) { open_pi_select_dialog(); }
void qfx_pi_calc_command(int) { open_qfx_options_dialog(); }

constexpr CommandEntry PI_DIALOG_COMMANDS[] = {
    {CMD_PI_ATOMS, pi_atoms_command},
    {CMD_QFX_PI_CALC, qfx_pi_calc_command},
};

} // namespace

void open_pi_select_dialog() { DialogBoxA(hinst, "PISELECT", hwnd_main, piselect_dlgproc); }

void open_qfx_options_dialog() { DialogBoxA(hinst, "QFXOPT", hwnd_main, qfxopt_dlgproc); }

CommandTable pi_dialog_commands() { return PI_DIALOG_COMMANDS; }
