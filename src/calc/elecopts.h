// What the Dielc, DP_DP and Use GB/SA Solvent Model dialogs do to the
// electrostatics and solvation settings that the next calculation reads
// (ffchoice.dielectric/dielc_user/elecmode, the ffterms switches, gbsa).
// The dialog procedures only forward their controls here.
#pragma once

#include "ui/dlgitems.h"

// Result of a dialog's command handler: stay open, or end with this code.
constexpr int OPT_STAY = -1;

// Control ids of the three dialogs.
enum {
    DIELC_EDIT = 101, DIELC_DEFAULT = 102,
    DPDP_CHARGES = 101, DPDP_DIPOLES = 102,
    SOLV_STILL = 101, SOLV_HCT = 102, SOLV_SOLVENT = 105, SOLV_INTERNAL = 106,
};

// "DIELC": the edit shows the dielectric constant; Default gives back the
// value of the chosen force field's parameter file (1.5 for QFX and MM3,
// 1.0 otherwise) and lets the file set it again; OK keeps a value above 0
// as the user's own. Cancel (close box, Escape) does nothing.
void dielc_init(DlgHandle dlg);
int dielc_command(DlgHandle dlg, int id);

// "DPDP": charge-charge or bond dipole-dipole electrostatics, at the click.
// Only OK closes it.
void dpdp_init(DlgHandle dlg);
int dpdp_command(DlgHandle dlg, int id);

// "SOLVMODEL": Still or HCT radii and the two dielectric constants; OK turns
// GB/SA solvation on (Still when no method was chosen), Cancel turns it off.
void solvmodel_init(DlgHandle dlg);
int solvmodel_command(DlgHandle dlg, int id);
