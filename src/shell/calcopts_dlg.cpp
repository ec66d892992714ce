// Dialog procedures of the calculation options: each passes its buttons to
// the option routines and ends with the code they return.
#include "shell/calcopts_dlg.h"

#include <windows.h>

#include "../resources/resource.h"
#include "calc/elecopts.h"
#include "shell/metalopts.h"
#include "calc/typeopts.h"
#include "forcefield/ffield.h"
#include "shell/pathopts.h"
#include "ui/mainwin_win.h"
#include "ui/optdlg_win.h"
#include "ui/menu.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"

namespace {

using InitFn = void (*)(DlgHandle);
using CommandFn = int (*)(DlgHandle, int);

// Fixes OPT_STAY as the stay code for all the procedures below, so that they differ only in their
// init and command routines.
INT_PTR run_options(HWND dlg, UINT message, WPARAM wparam, InitFn init, CommandFn command)
{
    return run_option_dialog(dlg, message, wparam, init, command, OPT_STAY);
}

// Windows calls a dialog procedure with a fixed signature that has no room for the two routines,
// so each dialog needs a function of its own that names them. The macro writes that function.
#define OPTION_DLGPROC(name, init, command)                                            \
    INT_PTR CALLBACK name(HWND dlg, UINT message, WPARAM wparam, LPARAM)               \
    {                                                                                   \
        return run_options(dlg, message, wparam, init, command);                       \
    }

OPTION_DLGPROC(dielc_dlgproc, dielc_init, dielc_command)
OPTION_DLGPROC(dpdp_dlgproc, dpdp_init, dpdp_command)
OPTION_DLGPROC(solvmodel_dlgproc, solvmodel_init, solvmodel_command)
OPTION_DLGPROC(ts_bondorder_dlgproc, ts_bondorder_init, ts_bondorder_command)
OPTION_DLGPROC(atomtype_dlgproc, atomtype_init, atomtype_command)
OPTION_DLGPROC(reset_dlgproc, reset_init, reset_command)
OPTION_DLGPROC(reset_path_dlgproc, reset_path_init, reset_path_command)

int metal_for_dialog = 0;
// An InitFn gets only the dialog handle, while metal_init also needs the metal atom. This adapter
// takes the atom from metal_for_dialog, which must therefore be set before the dialog opens.
void metal_dialog_init(DlgHandle dlg) { metal_init(dlg, metal_for_dialog); }
OPTION_DLGPROC(metal_dlgproc, metal_dialog_init, metal_command)

void dielc_cmd(int) { open_dielectric_dialog(); }
void dpdp_cmd(int) { open_dpdp_dialog(); }
void gbsa_cmd(int) { open_solvation_model_dialog(); }
void metal_cmd(int) { mark_metal_coordination(); }
void ts_cmd(int) { open_ts_bond_dialog(); }
void atomtype_cmd(int) { open_atomtype_dialog(); }
void reset_cmd(int) { open_reset_marks_dialog(); }
void reset_path_cmd(int) { open_reset_path_dialog(); }

// The table's handlers take an int, which the small wrappers above drop before calling the open
// functions.
constexpr CommandEntry CALC_OPTION_COMMANDS[] = {
    {CMD_DIELC, dielc_cmd},       {CMD_DPDP, dpdp_cmd},
    {CMD_GBSA, gbsa_cmd},         {CMD_METAL_COORD, metal_cmd},
    {CMD_TS_BOND_ORDERS, ts_cmd}, {CMD_ATOM_TYPES_IO, atomtype_cmd},
    {CMD_MARK_RESET, reset_cmd},  {CMD_RESET_PATHS, reset_path_cmd},
};

} // namespace

// The call is modal and returns only when the dialog has ended. Its result is not needed here,
// since the buttons act through dielc_command while the dialog is open.
void open_dielectric_dialog() { DialogBoxA(hinst, "DIELC", hwnd_main, dielc_dlgproc); }

void open_dpdp_dialog() { DialogBoxA(hinst, "DPDP", hwnd_main, dpdp_dlgproc); }

void open_solvation_model_dialog()
{
    DialogBoxA(hinst, "SOLVMODEL", hwnd_main, solvmodel_dlgproc);
    // Read after the dialog has closed and from the setting itself, so the menu mark agrees with
    // use_gbsa whichever button ended the dialog.
    check_menu_item(CMD_GBSA, ffterms.use_gbsa == 1 ? 1 : 0);
}

void mark_metal_coordination()
{
    const int metal = find_selected_metal();
    if (metal == 0)
        return;
    // Set before DialogBoxA, which sends WM_INITDIALOG, and so reaches metal_dialog_init, before
    // it returns.
    metal_for_dialog = metal;
    DialogBoxA(hinst, "METAL", hwnd_main, metal_dlgproc);
    // The choice comes from metal_choice() and not from the dialog's end code, so this step runs
    // however the dialog was closed.
    apply_metal_coordination(metal, metal_choice());
    redraw_view();
}

void open_ts_bond_dialog()
{
    // Without a transition-state bond the dialog would open with no row to
    // fill in: say why instead.
    if (!has_ts_bonds()) {
        show_error("This structure has no transition-state bonds to give orders to.\n"
                   "They join atoms of the transition-state types (C*, C#, C$, C%, H*, B#, O#, N#, I%).",
                   "TS Bond Orders");
        return;
    }
    DialogBoxA(hinst, "TS_BONDORDER", hwnd_main, ts_bondorder_dlgproc);
}

void open_atomtype_dialog() { DialogBoxA(hinst, "ATOMTYPE", hwnd_main, atomtype_dlgproc); }

void open_reset_marks_dialog() { DialogBoxA(hinst, "RESET", hwnd_main, reset_dlgproc); }

void open_reset_path_dialog() { DialogBoxA(hinst, "RESET_PATH", hwnd_main, reset_path_dlgproc); }

CommandTable calc_option_commands() { return CALC_OPTION_COMMANDS; }
