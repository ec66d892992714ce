// The pi calculation's two option dialogs, "PISELECT" (which atoms carry a
// pi mark) and "QFXOPT" (SCF kind, start, planar switch, multiplicity),
// through the portable dialog-item seam: what each dialog shows when it
// opens and what each of its controls does. The window code (piopts_dlg.cpp)
// only runs the dialogs and closes them when these say so.
#pragma once

#include "ui/dlgitems.h"

// Control ids of both dialogs.
enum {
    PISEL_ALL = 101,
    PISEL_SELECTED = 102,
    QFXOPT_RHF = 101,
    QFXOPT_UHF = 102,
    QFXOPT_MULT = 103,
    QFXOPT_HUCKEL = 105,
    QFXOPT_FULLSCF = 106,
    QFXOPT_NONPLANAR = 108,
    QFXOPT_PLANAR = 109,
    DLG_OK = 1,
    DLG_CANCEL = 2,
};

// What a dialog does after a command.
enum DlgAction { DLG_STAY = 0, DLG_CLOSE = 1 };

// "PISELECT": its mode (0 all, 1 selected) starts at 0 on every opening.
struct PiSelectDialog {
    int mode = 0;
};
void piselect_init(DlgHandle dlg, PiSelectDialog& d);
// OK closes and marks pi atoms by the mode (all: perceive the whole
// structure; selected: add the mark to the selected atoms that can carry
// one); Cancel closes without change.
DlgAction piselect_command(DlgHandle dlg, PiSelectDialog& d, int id);

// "QFXOPT": the radios show pistuf, the multiplicity box "1".
void qfxopt_init(DlgHandle dlg);
// Radios change pistuf at once. OK reads the multiplicity box (more than 1
// is stored in pistuf.mult) and stays open with an error box when the
// structure has pi atoms but no more of them than that multiplicity. CANCEL (and the
// close box) puts the options back to RHF, full SCF, planar, multiplicity 1.
DlgAction qfxopt_command(DlgHandle dlg, int id);
