// Compute > Dihedral Driver, Compute > Rot_E and Analyze > Dihed Map: what
// the dialogs DDRIVE and ROT_E do, and the commands around the scans of
// search/scans.h (files chosen through the seam, messages, the plot). The
// dialog procedures (shell/scans_dlg.cpp) only forward here; the native
// tests drive the same routines through the headless controls.
#pragma once

#include "ui/dlgitems.h"

// Control ids of DDRIVE.
enum {
    DD_ATOMS1 = 100,
    DD_CURRENT1 = 104,
    DD_START1 = 105,
    DD_FINAL1 = 106,
    DD_STEP1 = 107,
    DD_ATOMS2 = 108,
    DD_CURRENT2 = 112,
    DD_START2 = 113,
    DD_FINAL2 = 114,
    DD_STEP2 = 115,
    DD_LAST = 132,
    DD_ORIGINAL = 133,
    DD_NEXT = 145,
    DD_OUTQUERY = 155,
};
// Control ids of ROT_E.
enum { RE_STEP = 102, RE_TOTAL = 104, RE_OUTQUERY = 105 };

// Result of a dialog command: stay open, or end with this code.
constexpr int SCAN_DLG_STAY = -1;
// DDRIVE ends with 1 (OK: run the driver), 0 (Cancel) or DD_NEXT (the
// first torsion is kept; the user selects the second).

// DDRIVE on opening: 0 when it is refused (box shown; the dialog closes),
// otherwise the rows are shown and 1 returned.
int ddrive_init(DlgHandle dlg);
int ddrive_command(DlgHandle dlg, int id);

// ROT_E.
int rot_e_init(DlgHandle dlg);   // 1
int rot_e_command(DlgHandle dlg, int id);

// The driver run after OK: the structure file (and, with Output Query, the
// table file) are chosen, the grid runs and the map is plotted.
void run_dihedral_driver();
// Compute > Rot_E before its dialog: the selection check; 1 when the
// dialog may open (the output-query switch is then cleared).
int rot_e_precheck();
// The scan after OK.
void run_rot_e();
// Analyze > Dihed Map: a driver's structure file read back and plotted.
void show_dihedral_map();
