// Mark > Metal Coord and Mark > TS Bond Orders: coordinated bonds between a
// metal and its selected ligands with the metal's electron-count bits, and
// the partial bond orders of transition-state bonds (tsbonds). The dialog
// procedures ("METAL", "TS_BONDORDER") only forward their controls here.
#pragma once

#include "ui/dlgitems.h"

// Control ids of the two dialogs.
enum {
    METAL_NAME = 102, METAL_CHARGE = 104,
    METAL_SATURATED = 105, METAL_LOW_SPIN = 106, METAL_HIGH_SPIN = 107, METAL_SQUARE_PLANAR = 108,
    METAL_OVER_18 = 109,
    TS_LABEL1 = 103, TS_EDIT1 = 106,   // rows 1..3: labels 103..105, edits 106..108
};

// Electron-count choices of the METAL dialog, 0 for none.
enum { METAL_NONE = 0, METAL_CHOICE_SATURATED = 1, METAL_CHOICE_LOW_SPIN, METAL_CHOICE_HIGH_SPIN,
       METAL_CHOICE_SQUARE_PLANAR, METAL_CHOICE_OVER_18 };

// The metal bits (besides AF_COORD) of a choice.
unsigned metal_choice_bits(int choice);

// The metal of the selection: the first selected atom, in selection order,
// whose QFX type is a metal. 0 after telling the user that nothing is
// selected or that no selected atom is a metal.
int find_selected_metal();

// The METAL dialog of a metal atom: its name, an empty charge, no choice.
// The radio buttons set the choice; OK takes a typed charge; both OK and
// Cancel end it (the choice made counts either way).
void metal_init(DlgHandle dlg, int metal);
int metal_command(DlgHandle dlg, int id);
// The choice made in the dialog last opened.
int metal_choice();

// Marks the metal with AF_COORD and the bits of the choice, and toggles the
// coordinated bonds to the other selected atoms: a ligand without a bond to
// the metal gets one of order 9 and AF_COORD; a coordinated bond already
// there goes. An ordinary bond to the metal is kept as it is. The bond list
// is rebuilt.
void apply_metal_coordination(int metal, int choice);

// Rows of the TS_BONDORDER dialog: up to three tsbonds entries (0..11) found
// in the structure, in atom order. Returns the count; a fourth row due is
// reported ("Too many TS Bonds") and ends the search.
int find_ts_rows(int entry[3]);
// Whether the structure holds a bond between atoms of the transition-state
// types that the dialog gives rows to; nothing is shown.
bool has_ts_bonds();
// The row label of a tsbonds entry 0..11 ("C*1 - C*2", ...).
const char* ts_entry_label(int entry);

// The dialog: rows found on opening with their stored orders; OK stores each
// row's order (0 outside 0.0001 .. 1.0); Cancel stores nothing.
void ts_bondorder_init(DlgHandle dlg);
int ts_bondorder_command(DlgHandle dlg, int id);
