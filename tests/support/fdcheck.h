// Finite-difference checks shared by every energy term's tests: the
// gradient against central differences of the energy, Hessian rows against
// central differences of the gradient, and the invariances (no net force
// under translation, no net torque under rotation) of a gradient.
//
// Coordinates are flat: atom i (1..n) at x[3i..3i+2], slot 0 unused; a
// gradient has the same layout.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace fdcheck {

using Coords = std::vector<double>;

// Energy at the coordinates.
using EnergyFn = std::function<double(const Coords& x)>;
// Gradient at the coordinates into g (resized by the caller to x's size); returns the energy.
using GradFn = std::function<double(const Coords& x, Coords& g)>;
// The three Hessian rows of atom i (by x_i, y_i, z_i), each laid out like a gradient.
using HessRowFn = std::function<void(const Coords& x, int i, std::array<Coords, 3>& rows)>;

// Largest disagreement found and where: atom, coordinate (0..2), and for
// Hessian checks the row coordinate of the row atom.
struct Mismatch {
    double max_abs = 0.0;   // largest |analytic - numeric|
    double scale = 0.0;     // largest |numeric| of the check
    double max_rel = 0.0;   // max_abs / max(1, scale): the error against the size of what was checked
    int atom = 0;
    int coord = 0;
    int row = -1;
    std::string where() const;
};

// Analytic gradient against (E(x + h) - E(x - h)) / 2h for every coordinate.
Mismatch gradient_vs_energy(const Coords& x, const EnergyFn& energy, const GradFn& grad, double h = 1e-5);

// Hessian rows of atom i against (g(x_i + h) - g(x_i - h)) / 2h.
Mismatch hessian_row_vs_gradient(const Coords& x, int i, const GradFn& grad, const HessRowFn& hess,
                                 double h = 1e-5);

// The same for every atom 1..n; the worst row wins.
Mismatch hessian_vs_gradient(const Coords& x, const GradFn& grad, const HessRowFn& hess, double h = 1e-5);

// Length of the net force sum_i g_i (0 for a translation-invariant energy).
double net_force(const Coords& g);

// Length of the net torque sum_i x_i x g_i (0 for a rotation-invariant energy).
double net_torque(const Coords& x, const Coords& g);

// Largest |g| component, to scale the invariance figures.
double max_component(const Coords& g);

// Rotates every atom by the angle (radians) about an axis through the origin.
Coords rotated(const Coords& x, const std::array<double, 3>& axis, double angle);

// Moves every atom by t.
Coords translated(const Coords& x, const std::array<double, 3>& t);

// The virial against the derivative of the energy by a scaling of the
// periodic box is not checked: nothing has a periodic box yet. What a
// gradient routine adds to the virial can be compared with this: per axis
// c, sum_i x_ic g_ic, which for a translation-invariant term equals the
// derivative of E(s x) by the scaling s of that axis at s = 1.
std::array<double, 3> virial_of_gradient(const Coords& x, const Coords& g);

} // namespace fdcheck
