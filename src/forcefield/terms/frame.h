// What the frame routines of the bonded terms share: the atom table's
// coordinates, activity and per-atom energies in the kernels' layout, the
// gradient rows of a family and the Hessian row buffers as kernel views.
// The buffers are kept between calls, so nothing is allocated per call once
// they have reached the structure's size.
#pragma once

#include <vector>

#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/termviews.h"

// Coordinates of atoms 0..natom (row 0 zero).
Xyz frame_xyz();

// atoms.active of atoms 0..natom (row 0 inactive).
const int* frame_active();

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
