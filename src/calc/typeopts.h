// What the Input/Output Atom Types and Mark > Reset dialogs do: the type
// columns the native files read and write (ffchoice.filetypes, fftyped) and
// the marks and restraints of the structure that get cleared.
#pragma once

#include "ui/dlgitems.h"

// Control ids: the input column 105..109 and the output column 111..115,
// each in the order QFX, MM3, MMFF94, OPLS-AA, AMBER.
enum {
    ATYPE_IN_FIRST = 105, ATYPE_OUT_FIRST = 111, ATYPE_ROWS = 5,
    RESET_ALL = 101, RESET_PI = 102, RESET_HBOND = 103, RESET_COORD = 104, RESET_FIXDIST = 105,
    RESET_FIXTOR = 106, RESET_DRIVER = 107, RESET_SUBSTR = 108, RESET_CHARGE = 109, RESET_FIXANG = 110,
    RESET_FIXTYPE = 111,
};

// The force-field code of row 0..4 of either column.
int atomtype_row_code(int row);

// "ATOMTYPE": exactly the box of each column's current code is marked; a
// click sets the code at once. Only Dismiss (OK) closes it.
void atomtype_init(DlgHandle dlg);
int atomtype_command(DlgHandle dlg, int id);

// "RESET": each box toggles its choice; OK clears what the first marked
// choice names (in the order All, Pi Atoms, Hydrogen Bonds, Coordinated
// Atoms, Fixed Distances, Fixed Angles, Fixed Torsions, Atomic Charge,
// Dihedral Driver, Substructure Membership, Fixed Atom Type) and redraws;
// Cancel and the close box clear nothing. The choices are forgotten on
// closing.
void reset_init(DlgHandle dlg);
int reset_command(DlgHandle dlg, int id);
