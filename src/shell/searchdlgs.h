// What the set-up dialogs of the distance-geometry and deterministic
// searches do to the search settings (kqfxset): "DistGeom Setup",
// "Fastscan Setup" and its "Setup Bonds" list of torsions. The dialog
// procedures (shell/searchdlgs_dlg.cpp) only forward here; the native tests
// drive the same routines through the headless controls.
#pragma once

#include <string>
#include <vector>

#include "ui/dlgitems.h"

// --- "DistGeom Setup" (KQFXSPE) ----------------------------------------------
// Input folder from the output folder, the search defaults, the moments
// comparison, the job named after the output file.
void distgeom_setup_init(DlgHandle dlg);
// -1 to stay open (a radio button, or a refused energy window, told), 1 OK
// (the result and work files named), 0 Cancel.
int distgeom_setup_command(DlgHandle dlg, int id);

// --- "Fastscan Setup" (FASTSCAN) ------------------------------------------------
// As above, and the dihedral queries emptied.
void fastscan_setup_init(DlgHandle dlg);
// -1 to stay open, 1 Run Fastscan, 0 Cancel. Setup Bonds (109) is opened
// by the window side, which then calls fastscan_setup_show_counts.
int fastscan_setup_command(DlgHandle dlg, int id);
// The number of torsions (104) and 5 raised to it (105).
void fastscan_setup_show_counts(DlgHandle dlg);
// "5^n" as the dialog shows it; 5 for none, and "more than 10^19" past 5^27.
std::string combination_count_text(int ntorsions);

// --- "Setup Bonds" (SETUP_DIHED) ----------------------------------------------
struct DihedSetupWork {
    std::vector<std::string> rows;   // list 100, one "%d %d %d %d" per dihedral query
    int selected = -1;
};
extern DihedSetupWork dihed_setup;
void dihed_setup_init(DlgHandle dlg);
void dihed_setup_select(int row);
// -1 to stay open (the window side copies rows into list 100 afterwards),
// else the dialog's result (1 OK, 0 Cancel).
int dihed_setup_command(DlgHandle dlg, int id);
