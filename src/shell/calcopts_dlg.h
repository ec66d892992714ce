// The option dialogs around the calculations and the menu commands that open
// them (window build only).
#pragma once

#include "base/cmdtable.h"

// Options > Dielc, Options > DP_DP, Compute > Use GB/SA Solvent Model (the
// menu item is checked while GB/SA solvation is on).
void open_dielectric_dialog();
void open_dpdp_dialog();
void open_solvation_model_dialog();
// Mark > Metal Coord and Mark > TS Bond Orders.
void mark_metal_coordination();
void open_ts_bond_dialog();
// Options > Input/Output Atom Types, Mark > Reset, Options > Reset Default Paths.
void open_atomtype_dialog();
void open_reset_marks_dialog();
void open_reset_path_dialog();

CommandTable calc_option_commands();
