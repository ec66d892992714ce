// Shared buffers of the bonded-term frame routines.
#include "forcefield/terms/frame.h"

#include <cassert>

#include "model/atoms.h"

namespace {

// Each of the three buffers holds natom + 1 entries so that atom numbers index it directly; a
// refill overwrites what earlier returned pointers show and may move the storage.
std::vector<double> xyzbuf;
std::vector<int> activebuf;
std::vector<float> energybuf;
int sweep_open = 0;   // number of the open sweep, 0 when none
int sweep_count = 0;
bool sweep_upper = false;   // the open sweep keeps the columns from its row on only
int plan_run_open = 0;   // number of the open pair-plan run, 0 when none
int plan_run_count = 0;

} // namespace

void begin_hess_sweep(bool upper)
{
    // Closing any sweep first makes the two calls below refill their buffers; with one still open
    // they would return the old copies.
    sweep_open = 0;
    sweep_upper = upper;
    frame_xyz();
    frame_active();
    if (++sweep_count <= 0)
        sweep_count = 1;
    sweep_open = sweep_count;
}

void end_hess_sweep() { sweep_open = 0; }

int frame_atoms() { return natom; }

int hess_sweep() { return sweep_open; }

// sweep_upper keeps its value after a sweep ends, so it counts only while one is open.
bool hess_sweep_upper() { return sweep_open != 0 && sweep_upper; }

void begin_pair_plan_run()
{
    // A new number makes visit_planned_pairs rebuild plans kept from an earlier run.
    if (++plan_run_count <= 0)
        plan_run_count = 1;
    plan_run_open = plan_run_count;
}

void end_pair_plan_run() { plan_run_open = 0; }

int pair_plan_run() { return plan_run_open; }

bool remake_columns(int& made_in, std::size_t have, std::size_t n)
{
    // Columns made in sweep 3 with 12 entries serve 12 entries in sweep 3, but not in sweep 4.
    // Outside a sweep made_in becomes 0, which matches no later sweep.
    if (sweep_open != 0 && made_in == sweep_open && have == n)
        return false;
    made_in = sweep_open;
    return true;
}

Xyz frame_xyz()
{
    if (sweep_open != 0)
        return Xyz{xyzbuf.data(), 3};
    xyzbuf.assign(static_cast<std::size_t>(natom + 1) * 3, 0.0);
    for (int i = 1; i <= natom; ++i) {
        // Atom 2 fills elements 6 to 8.
        xyzbuf[3 * i] = atoms[i].x;
        xyzbuf[3 * i + 1] = atoms[i].y;
        xyzbuf[3 * i + 2] = atoms[i].z;
    }
    return Xyz{xyzbuf.data(), 3};
}

const int* frame_active()
{
    if (sweep_open != 0)
        return activebuf.data();
    activebuf.assign(static_cast<std::size_t>(natom + 1), 0);
    for (int i = 1; i <= natom; ++i)
        activebuf[i] = atoms[i].active;
    return activebuf.data();
}

float* frame_energy_load()
{
    energybuf.assign(static_cast<std::size_t>(natom + 1), 0.0f);
    for (int i = 1; i <= natom; ++i)
        energybuf[i] = atoms[i].energy;
    return energybuf.data();
}

// Overwrites the table's energies, so changes made there since frame_energy_load() are lost.
void frame_energy_store()
{
    assert(energybuf.size() >= static_cast<std::size_t>(natom + 1));
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = energybuf[i];
}

GradRows frame_grad_rows(WorkMatrix<double>& rows)
{
    assert(!rows.empty() && rows.rows() > natom);
    for (int i = 0; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            rows[i][c] = 0.0;
    return GradRows{rows[0].data(), rows.cols()};
}

HessRowSet frame_hess_rows()
{
    // Unlike the gradient rows, these are not zeroed here.
    assert(!hessrowx.empty() && hessrowx.rows() > natom);
    return HessRowSet{{hessrowx[0].data(), hessrowx.cols()},
                      {hessrowy[0].data(), hessrowy.cols()},
                      {hessrowz[0].data(), hessrowz.cols()}};
}
