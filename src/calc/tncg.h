// Pieces of the truncated Newton minimizer (tncg, calc/minimize.h): the
// preconditioners of its conjugate-gradient Newton steps and the column
// index of the sparse upper triangle they use.
#pragma once

#include <vector>

#include "calc/sparsehess.h"

enum {
    PRECOND_DIAGONAL = 5,   // z = r / |diagonal|
    PRECOND_SGS = 6,        // symmetric Gauss-Seidel, relaxation 1
    PRECOND_ICHOL = 7,      // incomplete Cholesky with a growing diagonal shift
};

// Column index of a sparse upper triangle: column j's elements are
// crow/cpos[cstart[j]..cend[j]) (row, position in hval), rows ascending.
struct SparseColumns {
    std::vector<int> cstart, cend, crow, cpos;
};
void index_sparse_columns(const SparseHessian& h, SparseColumns& cols);

// The incomplete Cholesky factor of the last factorisation: inverted pivots,
// one factor element per stored element, and whether it succeeded.
struct IncompleteCholesky {
    std::vector<double> f;
    std::vector<double> l;
    SparseColumns cols;
    bool ok = false;
    double shift = 0.0;   // the diagonal shift that succeeded
    std::vector<int> slot;         // scratch of the factorisation
    std::vector<double> li, lc;    // scratch of the factorisation
    std::vector<char> same3;       // scratch of the factorisation: by atom
    std::vector<double> dinv;    // scratch of the Gauss-Seidel sweeps: 1 / diagonal
};

// z := M^-1 r for the preconditioner kind. k = 0 (the first call of a Newton
// step) factorises for PRECOND_ICHOL; when every shift up to 2.048 fails, the
// diagonal preconditioner serves for that step and the log says so. A zero
// diagonal element counts as 1.
void precondition(int kind, int k, const SparseHessian& h, const double* r, double* z, IncompleteCholesky& ic);
