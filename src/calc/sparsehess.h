// The sparse Cartesian Hessian: the upper triangle of the second derivatives
// of the steric energy, row by row, with the atom pairs below a cut-off left
// out. Assembled one row atom at a time from the Hessian-row drivers.
#pragma once

#include <cstdint>
#include <vector>

// Row r (a coordinate, 0..n-1) holds its off-diagonal elements at positions
// hinit[r]..hstop[r]-1 of hindex (the column, always above r) and hval; the
// columns ascend within a row. The store grows as it is filled, so its
// memory follows the elements kept, never the budget.
struct SparseHessian {
    std::vector<double> hdiag;
    std::vector<int> hinit, hstop;
    std::vector<int> hindex;
    std::vector<double> hval;
    std::int64_t budget = 0;   // most elements the store may take; 0 = no limit

    int size() const { return static_cast<int>(hdiag.size()); }
    // Every row empty and the diagonal zero, for n coordinates.
    void clear(int n);
    // Appends an element (row r's columns in ascending order). False when the
    // budget is reached; nothing is appended then.
    bool append(int column, double value)
    {
        if (count() >= store_cap())
            return false;
        hindex.push_back(column);
        hval.push_back(value);
        return true;
    }
    // Most elements the store takes: the budget, and never past the int
    // positions of hinit/hstop.
    std::int64_t store_cap() const
    {
        constexpr std::int64_t most = 2147483647 - 1;
        return budget > 0 && budget < most ? budget : most;
    }
    std::int64_t count() const { return static_cast<std::int64_t>(hval.size()); }
};

// Element budget for N atoms: the whole upper triangle of the 3N coordinates
// below 300 atoms, two thirds of it below 800, a tenth of it from 800 on.
// Wide arithmetic: 3N (3N - 1) leaves 32 bits from 15,448 atoms on.
std::int64_t hessian_budget(std::int64_t natoms);

// Assembles the Hessian of the current coordinates over all 3 natom
// coordinates (x, y, z of atom i at 3(i-1)..3(i-1)+2): every switched-on
// term's rows, an atom pair kept when atom j > i is active and its largest
// element magnitude is at least hesscut; an inactive atom has empty rows and
// a zero diagonal. Needs the work arrays of a set-up calculation. Returns
// false (the store then holds the rows of the atoms before) when the next
// atom's rows would take the store past h.budget.
bool assemble_hessian(SparseHessian& h, double hesscut);

// The Hessian callback of the minimizers on the structure: writes the
// variables x (the active atoms' coordinates, in atom order) into the atoms,
// assembles with the budget of natom atoms, and keeps only the rows and
// columns of the active atoms. False when the budget was exceeded.
bool eval_hessian(double* x, SparseHessian& h, double hesscut);
