// What the Dynamics dialog does to the run settings (dynset) and the
// continuation switch. The dialog procedure (shell/dynam_dlg.cpp) only
// forwards here; the native tests drive the same routines through the
// headless controls.
#pragma once

#include "ui/dlgitems.h"

// Control ids of the dialog.
enum {
    DYN_RUNTIME = 102,
    DYN_TIMESTEP = 103,
    DYN_EQUILTIME = 111,
    DYN_BATHTEMP = 112,
    DYN_INITTEMP = 115,
    DYN_HEATTRANSFER = 116,
    DYN_VISCOSITY = 119,
    DYN_SAMPLE = 120,
    DYN_SAMPLETIME = 122,
    DYN_DEFAULTS = 123,
    DYN_RESTART = 124,
};

// Result of dynam_command: stay open, or end with this code (1 OK, 0 Cancel).
constexpr int DYN_DLG_STAY = -1;

// On opening: the continuation switch off, the default settings stored and
// shown, the snapshot box unchecked.
void dynam_init(DlgHandle dlg);

// A button of the dialog. OK reads and checks the fields in order; the
// first refusal shows its message ("Dynamics Setup") and keeps the dialog
// open, the fields read before it keep their new values. With snapshots on,
// the output file is chosen at OK; a cancelled choice, or an existing file
// the user does not want touched, turns the snapshots off. RestartMD sets
// the continuation switch and ends with OK without reading anything. With
// no atoms OK ends at once.
int dynam_command(DlgHandle dlg, int id);

// The menu command after the dialog: nothing for Cancel; with no atoms (and
// no continuation) a message and no run; otherwise open_output("Dynam")
// and the run. Returns the last step done, or -1 when nothing ran.
int dynamics_after_dialog(int result, void (*open_output)(const char* caption));
