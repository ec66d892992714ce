// The Connolly Surface and Surface Area commands' dialogs, "CONNOLLY" and
// "DOTSURF", through the portable dialog-item seam: what each shows when it
// opens, what its controls do, and the computation and result box after OK.
// The window code (surface_dlg.cpp) only runs the dialogs.
#pragma once

#include "ui/dlgitems.h"

enum {
    CONNOLLY_VDW = 102,        // "VDW Area and Volume"
    CONNOLLY_ACCESSIBLE = 103, // "Accessible Area and Excluded Volume"
    CONNOLLY_CONTACT = 104,    // "Contact-Reentrant Area and Volume"
    CONNOLLY_PROBE = 106,      // "Probe Size:"
    DOTSURF_POINTS = 106,      // "Points per Atom:"
    DOTSURF_ITERATIONS = 108,  // "Iterations:"
};

// CONNOLLY: the kind's radio checked, the probe shown "%5.3f".
void connolly_init(DlgHandle dlg);
// Radios set surfkind; OK (1) reads the probe (0 or less, or no number,
// gives 1.4) and returns true; Cancel (2) redraws and returns true.
bool connolly_command(DlgHandle dlg, int id);
// After OK: the surface of surfkind and proberad, then the "Area and
// Volume" box (or the reason the surface could not be made).
void connolly_report();

// DOTSURF: 500 points per atom and 10 iterations set and shown.
void dotsurf_init(DlgHandle dlg);
// OK (1) reads both fields (5 characters at most; 0 or less, or no number,
// gives 10) and returns true; Cancel (2) redraws and returns true.
bool dotsurf_command(DlgHandle dlg, int id);
// After OK: the random-point area of every atom, the "Surface Area" box and
// the same text in the log. The atoms' own dot marks are kept.
void dotsurf_report();
