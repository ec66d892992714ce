// Docking: the relative placement of the substructures of the current
// structure (a guest merged as a substructure beside its host) searched by
// random rigid-body moves scored with the force-field energy. Auto Dock is a
// Monte Carlo search whose passes end in a minimization and the conformer
// bookkeeping of the KQFX search; Dynamic Dock is a Metropolis simulated
// annealing without minimization that keeps the lowest arrangement. Both are
// portable: the user is reached through the seam (messages, abort polling,
// the search progress window, the Output window).
#pragma once

#include <string>

// The settings of the DOCK dialog.
struct DockSet {
    float displacement;   // Angstrom scale of the translations
    float baseangle;      // degrees, scale of the rotations
    float starttemp;      // start temperature (kcal/mol, as the Metropolis test reads it)
    float cooling;        // cooling decrement of Dynamic Dock
    float echange;        // energy change per cycle below which a cycle counts as no change
    int nochange;         // no-change cycles that end Dynamic Dock once it is cold
};
extern DockSet dockset;

// The defaults: 1.0, 15.0, 3.0, 0.5, 0.2 and 5.
void reset_dock_settings();

// The box over the atoms of substructure k (its bit set in the membership
// mask), k from 0 to 31: minima and maxima of x, y, z; with no atom the x
// minimum and maximum are both 0. box = {xmin, ymin, zmin, xmax, ymax, zmax}.
void get_substructure_box(int k, float box[6]);

// The docking box: the cube [lo, lo + size] on each axis. size is the
// largest per-axis sum of the extents of the substructures in use; lo the
// smallest coordinates over them. Substructures whose x extent is zero (a
// single atom) are left out of both.
struct DockBox {
    float lo[3];
    float size;
};
DockBox compute_dock_box();

// Substructures that the moves displace: every substructure in use with
// members, except substructure 0 (the host) while another one has members.
// Returns their number and fills list[0..31].
int docking_groups(int list[32]);

// What a run did, for the command that ran it and for the tests.
struct DockOutcome {
    int ran = 0;              // 1 when the set-up succeeded and moves were made
    double start_energy = 0;  // energy of the starting structure
    double best_energy = 0;   // lowest energy kept (minimized for Auto Dock)
    long moves = 0;           // rigid-body moves made (each one energy evaluation)
    long accepted = 0;        // of them, accepted by the Metropolis test
    int minimized = 0;        // Auto Dock: minimizations
    int stored = 0;           // Auto Dock: conformers written to the output file
    double final_temperature = 0;   // Dynamic Dock: temperature at the end
    bool stopped = false;     // ended by Escape or by the progress window's Stop
    std::string message, caption;   // a failure to show, else empty
};

// The runs, writing to outdir\outname (outfmt); the structure keeps the
// lowest-energy arrangement found when they end, Escape and Stop included.
DockOutcome run_auto_dock();
DockOutcome run_dynamic_dock();

// Writes a status line to the log and refreshes the Output window on the
// first call of a run (step 5) and every fifteenth call after it.
void print_dock_status(int step, double temperature);

// Called after every move is decided (accepted or undone), for tests that
// watch the run; nullptr by default.
extern void (*dock_move_observer)();
