// The one-dimensional search shared by the minimizers, their settings
// record and the callback interface every minimizer works through.
#pragma once

#include <functional>

// Energy and gradient of a flat vector of n variables: returns the energy at
// x and fills g (n doubles). The callback may move x by a rounding (the
// structure callbacks write the coordinates back), never by more.
using MinCallback = std::function<double(double* x, double* g)>;

// Tolerances of the line search; each minimizer fills its own before it
// starts and hands them to every search. A field that holds exactly 0 gets
// its default at the next search.
struct MinVar {
    double slopecut;   // largest |new / starting directional derivative| accepted (0.1)
    double stepmin;    // smallest step along the unit direction (1e-20)
    double stepmax;    // largest step along the unit direction (2.0)
    double anglemax;   // largest angle, degrees, between the direction and -g (180.0)
    int maxinterp;     // largest number of cubic interpolations per bracket (5)
    double hesscut;    // Hessian element cut-off of the truncated Newton stage; not read here
};

// Status codes of the search (the BFGS minimizer adds 5 and 6).
enum {
    LS_OK = 0,          // the slope test passed at a lower energy
    LS_RESTARTED = 1,   // restarted once from the best point (while searching)
    LS_UPHILL = 2,      // direction beyond anglemax (or a zero vector); nothing moved
    LS_FAILED_TWICE = 3,// the interpolation failed again after the restart
    LS_FAILED = 4,      // the interpolation failed; the best point found is returned
};

// Moves x along p until the directional derivative has dropped to slopecut
// of its start. f and g are the energy and gradient at x on entry and at the
// returned x on return (for every status). fmove, the previous iteration's
// energy decrease, sizes the first step; angle receives the angle between p
// and -g in degrees. status is the caller's status word (never pass 1 in).
// var holds the tolerances; its zero fields get their defaults.
void line_search(int n, double& f, double* g, double* x, const double* p, double fmove, double& angle, int& status,
                 const MinCallback& callback, MinVar& var);
