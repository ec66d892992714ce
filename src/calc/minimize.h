// Energy minimization: the driver that minimizes the current structure, the
// memoryless BFGS minimizer and the truncated Newton minimizer. Both
// minimizers work on a flat vector of variables through callbacks (energy
// and gradient; Hessian), so they run on any smooth function as on the
// structure.
#pragma once

#include <functional>
#include <string>

#include "calc/linesearch.h"
#include "calc/sparsehess.h"

// Minimizer methods (minmethod, calc/calc.h).
enum {
    MIN_BFGS = 1,        // "Steepest Descent": BFGS to a gradient RMS of 0.1
    MIN_TNCG = 2,        // "Newton-Raphson ": truncated Newton to 0.0001
    MIN_BFGS_TNCG = 3,   // "SD then NR": BFGS to 0.5, then truncated Newton
    MIN_BLOCK_NR = 4,    // "Block Diagonal NR": the stages of MIN_BFGS_TNCG
};

// BFGS status codes beyond the line search's.
enum {
    MIN_ITERATING = 5,
    MIN_NO_DECREASE = 6,
};

// The energy below which a minimization stage stops as a structure that
// collapses without bound (charges falling onto each other): the lower of
// lowest and the start energy, less 100 kcal/mol per atom (10,000 at least).
// A structure that starts low, as a large solvated system does, still
// minimizes.
double min_energy_floor(double lowest, double start, int n);
// Set by a minimizer that stopped at that floor; cleared when it starts.
extern bool minrunaway;

// The early stops of a running conformer search, read by both minimizers
// while quietflag is set and a search runs. BFGS, between iterations 50 and
// 185 with ecut on: stop when the energy is at least
// emin + ewindow + (20 - 0.1 i) (times 1.3333 with hbond on). Truncated
// Newton: no iteration when the start lies more than 2000 above emin; with
// ecut on, stop once an even iteration moved the energy by 1e-6 or less.
struct SearchStop {
    int running = 0;        // 1 while a search minimizes its structures
    int ecut = 0;           // the search's Ecut switch
    int hbond = 0;          // the search's Hbond switch
    double emin = 0.0;      // lowest energy the search has found
    double ewindow = 0.0;   // the search's energy window
};
extern SearchStop searchstop;

// How a minimization runs, handed to the minimizers by their caller: the
// method (MIN_*), whether it writes its report lines to the log, the early
// stops of a running search, and the coordinate factor of the variables
// (the BFGS gradient RMS is |g| scale / sqrt(n / 3)). Progress, redraws and
// Escape go through the seam (ui/status.h, ui/redraw.h, ui/abort.h).
struct MinSettings {
    int method = MIN_BFGS_TNCG;
    int quiet = 0;          // 1: no report lines (a search minimizing many structures)
    SearchStop stop;        // read only while quiet
    double scale = 1.0;     // the driver sets its stage's own
    // Called by the truncated Newton minimizer with its current point every
    // second iteration (null: nothing): the structure's driver saves it.
    std::function<void(const double* x)> checkpoint;
};

// The program's current settings: minmethod, quietflag and searchstop.
MinSettings min_settings();

// Hessian of the variables x into h, elements below hesscut left out where
// the callback can. False when the store would pass h.budget; the truncated
// Newton minimizer then raises the cut-off and asks again.
using MinHessian = std::function<bool(double* x, SparseHessian& h, double hesscut)>;

// Memoryless BFGS with the line search. rms is the target gradient RMS on
// entry, the final one on return; the RMS is |g| settings.scale / sqrt(n / 3).
// Stops converged (status 0), after three iterations without a decrease
// (MIN_NO_DECREASE), on the abort flag (polled every fifth iteration) or
// after 100,000 iterations. x returns the lowest point reached, and the
// callback's last call was at it. Returns the status: 0 converged, 2-4 the
// line search's, MIN_ITERATING, MIN_NO_DECREASE.
int minimize_bfgs(int n, int& iterations, double* x, double& f, double& rms, const MinCallback& callback,
                  const MinSettings& settings = MinSettings{});

// Truncated Newton: preconditioned conjugate-gradient Newton steps on the
// sparse Hessian, with the line search. A direction that does not point
// downhill is replaced by steepest descent, and a search that gains nothing
// along the Newton direction is tried once more along steepest descent.
// Stops at a gradient RMS of target or below (|g| / sqrt(n / 3)), when the
// energy stops falling, after four failed searches in a row that gained
// nothing, 1000 iterations, or on the abort flag (polled every second
// iteration). x returns the lowest point reached, and the callback's last
// call was at it.
void tncg(int n, int& iterations, double* x, double& f, double target, const MinCallback& callback,
          const MinHessian& hessian, const MinSettings& settings = MinSettings{});

// Why a minimization that did not converge stopped.
enum MinStop {
    MIN_STOP_NONE = 0,        // converged (or nothing to move)
    MIN_STOP_LIMIT,           // the iteration limit of a stage was reached
    MIN_STOP_ESCAPE,          // Escape or Stop
    MIN_STOP_RUNAWAY,         // the energy fell without bound
    MIN_STOP_NO_DECREASE,     // the first stage found no lower energy far from a minimum
    MIN_STOP_UNCHANGING,      // the energy stopped falling above the gradient target
    MIN_STOP_OVERFLOW,        // energy or gradient not finite
    MIN_STOP_AT_CUTOFF,       // the energy stopped falling with a pair at the van der Waals cut-off
};

// What a minimization of the structure reached.
struct MinResult {
    double energy = 0.0;      // final steric energy
    double grms = 0.0;        // final gradient RMS, kcal/mol/A
    int bfgs_iterations = 0;
    int tn_iterations = 0;
    int pi_passes = 0;        // minimization passes, each after a pi cycle (0 without a pi system)
    bool pi_settled = false;  // with a pi system: the last pi calculation, at the final geometry, left the
                              // bond orders and the pi energy where the one before the last pass had them
    bool aborted = false;     // stopped by the abort flag
    double target = 0.0;      // gradient RMS the method counts as converged
    bool converged = false;   // the gradient RMS reached the target, not aborted, energy bounded
    bool overflow = false;    // energy or gradient not finite or beyond MAX_ENERGY: a failed calculation
    int stop = MIN_STOP_NONE; // why it stopped short (MinStop), set when not converged
};

// A short sentence for the user on why a minimization stopped short and
// what to do next ("" for MIN_STOP_NONE).
const char* min_stop_text(int stop);

// Atoms of aromatic rings without a pi mark under a force field that then
// minimizes the ring without the pi calculation (QFX, MM3 and MM2-Test);
// 0 under any other force field.
int aromatic_atoms_without_pi();

// What a minimization does to the aromatic rings of count unmarked atoms
// under the loaded force field, and what to do instead: the one text the
// log and vxcalc give ("" when count is 0).
std::string aromatic_without_pi_note(int count);

// Energies and gradient RMS beyond this (kcal/mol) are no result: atoms on
// top of each other or thrown apart. Doubles keep 16 digits, so such a sum
// holds nothing of the terms that matter.
constexpr double MAX_ENERGY = 1e20;
// True when e is not finite or beyond MAX_ENERGY.
bool energy_overflows(double e);

// Writes to the log whether the minimization converged, the gradient RMS
// reached against its target and the iterations; or that it failed.
void log_min_result(const MinResult& r);

// Minimizes the steric energy of the current structure after a set-up
// calculation by settings.method: the active atoms move. Clears the abort
// flag first; Escape stops it with the lowest structure reached in the atoms.
MinResult minimize_structure(const MinSettings& settings);

// The structure callback: x holds the active atoms' coordinates in atom order.
double eval_energy(double* x, double* g);
