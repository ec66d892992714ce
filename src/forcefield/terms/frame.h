// What the frame routines of the bonded terms share: the atom table's
// coordinates, activity and per-atom energies in the kernels' layout, the
// gradient rows of a family and the Hessian row buffers as kernel views.
// The buffers are kept between calls, so nothing is allocated per call once
// they have reached the structure's size.
#pragma once

#include <cstddef>

#include <vector>

#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/termviews.h"

// Coordinates of atoms 0..natom (row 0 zero). Inside a Hessian sweep the
// copy made when the sweep began.
Xyz frame_xyz();

// atoms.active of atoms 0..natom (row 0 inactive); inside a Hessian sweep
// the copy made when it began.
const int* frame_active();

// A Hessian sweep: the Hessian rows of many atoms at one geometry, with the
// structure, its term lists and its parameters left alone until it ends.
// While one is open the frame routines copy coordinates and activity once,
// not per row, and the row walks use indexes (atom to terms, atom to pair
// partners) built once per sweep. hess_sweep() is the open sweep's number
// (new for every sweep), 0 when none is open.
// Atoms of the structure (natom).
int frame_atoms();

// upper: the sweep runs the rows in ascending order, each once, and keeps
// only the columns from the row atom's own on (the upper triangle): a row
// routine may then leave the columns below its row out.
void begin_hess_sweep(bool upper = false);
void end_hess_sweep();
int hess_sweep();
bool hess_sweep_upper();
// A run of many evaluations of one structure (a minimization): its atoms,
// bonds, term lists and atom types stay as they are while it is open; the
// coordinates move, and charges may change. The pair loops that opt in then
// keep the pairs they visit (what the exclusion marks and the neighbour list
// decided) from one evaluation to the next. pair_plan_run() is the open
// run's number (new for every run), 0 when none is open.
void begin_pair_plan_run();
void end_pair_plan_run();
int pair_plan_run();
class PairPlanRun {
public:
    PairPlanRun() { begin_pair_plan_run(); }
    ~PairPlanRun() { end_pair_plan_run(); }
    PairPlanRun(const PairPlanRun&) = delete;
    PairPlanRun& operator=(const PairPlanRun&) = delete;
};

// For the term columns a row walk copies out of the lists: 1 when a copy
// made in sweep `made_in` with `have` entries does not serve for `n`
// entries now (always outside a sweep, where the lists may have changed);
// notes the open sweep in `made_in` for the copy about to be made.
bool remake_columns(int& made_in, std::size_t have, std::size_t n);

// A copy of atoms.energy of atoms 0..natom for a kernel to add into; the
// kernel's additions reach the atom table by frame_energy_store().
float* frame_energy_load();
void frame_energy_store();

// Rows 0..natom of a family's gradient array, zeroed, as kernel rows.
GradRows frame_grad_rows(WorkMatrix<double>& rows);

// hessrowx/y/z as kernel rows.
HessRowSet frame_hess_rows();

// Per-term listing scratch of a frame routine: value, shown value and
// counted flag per term, sized to n (kept between calls).
struct ListScratch {
    std::vector<double> each, shown;
    std::vector<int> counted;
    void size(int n)
    {
        const auto u = static_cast<std::size_t>(n > 0 ? n : 0);
        each.assign(u, 0.0);
        shown.assign(u, 0.0);
        counted.assign(u, 0);
    }
};
