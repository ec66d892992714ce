// What the DOCK dialog does to the docking settings (dockset), and the Auto
// Dock and Dynamic Dock commands after it. The dialog procedure
// (shell/dock_dlg.cpp) only forwards here; the native tests drive the same
// routines through the headless controls.
#pragma once

#include "search/dock.h"
#include "ui/dlgitems.h"

// Control ids of the dialog.
enum {
    DOCK_DISPLACEMENT = 109,
    DOCK_BASEANGLE = 110,
    DOCK_STARTTEMP = 111,
    DOCK_COOLING = 112,
    DOCK_ECHANGE = 113,
    DOCK_NOCHANGE = 114,
};

// Result of dock_command: stay open, or end with this code (1 OK, 0 Cancel).
constexpr int DOCK_DLG_STAY = -1;

// The two commands.
enum { DOCK_AUTO = 1, DOCK_DYNAMIC = 2 };

// On opening: dockset back to its defaults, shown in the fields.
void dock_init(DlgHandle dlg);

// A button of the dialog. OK reads and checks the fields in the order 114,
// 109, 110, 111, 112, 113, storing each value that passes; the first
// refusal shows its message ("Dock Setup") and keeps the dialog open.
int dock_command(DlgHandle dlg, int id);

// The command after the dialog: nothing for Cancel; with no atoms a message;
// otherwise the output file is chosen (a cancelled choice runs nothing),
// open_output("Dock") and the run of that kind, whose failure is shown.
// Returns the run's outcome (ran 0 when nothing ran).
DockOutcome dock_after_dialog(int kind, int result, void (*open_output)(const char* caption));
