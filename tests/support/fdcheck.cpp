// Central-difference checks of energy-term gradients and Hessian rows.
#include "support/fdcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fdcheck {

namespace {

// Keeps a running maximum over successive calls. Only a strictly larger error moves the recorded
// position, so of equal errors the first one met stays, and with no error at all atom stays 0.
void note(Mismatch& m, double analytic, double numeric, int atom, int coord, int row)
{
    const double abs = std::fabs(analytic - numeric);
    if (abs > m.max_abs) {
        m.max_abs = abs;
        m.atom = atom;
        m.coord = coord;
        m.row = row;
    }
    m.scale = std::max(m.scale, std::fabs(numeric));
    // Worked out again on each call, since scale can still grow after the largest error was found.
    // An error of 0.002 gives 4e-5 at scale 50, but stays 0.002 at scale 0.1, where the floor of 1
    // applies.
    m.max_rel = m.max_abs / std::max(1.0, m.scale);
}

// Slot 0 takes three numbers too: 12 doubles mean 3 atoms. An empty vector gives -1, so the loops
// from 1 don't run.
int atom_count(const Coords& x) { return static_cast<int>(x.size() / 3) - 1; }

} // namespace

std::string Mismatch::where() const
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "max abs %.3g (rel %.3g of %.3g) at atom %d coord %d row %d", max_abs, max_rel,
                  scale, atom, coord, row);
    return buf;
}

Mismatch gradient_vs_energy(const Coords& x, const EnergyFn& energy, const GradFn& grad, double h)
{
    // Zeroed first, so a gradient routine that adds into g works as well as one that overwrites
    // it.
    Coords g(x.size(), 0.0);
    grad(x, g);
    Mismatch m;
    Coords p = x;
    for (int i = 1; i <= atom_count(x); ++i) {
        for (int c = 0; c < 3; ++c) {
            const double keep = p[3 * i + c];
            p[3 * i + c] = keep + h;
            const double ep = energy(p);
            p[3 * i + c] = keep - h;
            const double em = energy(p);
            // Put back from the copy, not by adding h, so no rounding builds up and only one
            // coordinate is ever displaced.
            p[3 * i + c] = keep;
            note(m, g[3 * i + c], (ep - em) / (2.0 * h), i, c, -1);
        }
    }
    return m;
}

Mismatch hessian_row_vs_gradient(const Coords& x, int i, const GradFn& grad, const HessRowFn& hess, double h)
{
    std::array<Coords, 3> rows;
    for (Coords& r : rows)
        r.assign(x.size(), 0.0);
    hess(x, i, rows);
    Mismatch m;
    Coords p = x, gp(x.size()), gm(x.size());
    for (int q = 0; q < 3; ++q) {   // row coordinate of atom i
        const double keep = p[3 * i + q];
        p[3 * i + q] = keep + h;
        // Cleared before each call, else an adding routine would carry over the gradient of the
        // previous q.
        std::fill(gp.begin(), gp.end(), 0.0);
        grad(p, gp);
        p[3 * i + q] = keep - h;
        std::fill(gm.begin(), gm.end(), 0.0);
        grad(p, gm);
        p[3 * i + q] = keep;
        // One pair of gradients checks a whole row, as moving q of atom i changes the gradient on
        // every atom j. The recorded atom and coord are thus the column's j and c, while row is q.
        for (int j = 1; j <= atom_count(x); ++j)
            for (int c = 0; c < 3; ++c)
                note(m, rows[q][3 * j + c], (gp[3 * j + c] - gm[3 * j + c]) / (2.0 * h), j, c, q);
    }
    return m;
}

Mismatch hessian_vs_gradient(const Coords& x, const GradFn& grad, const HessRowFn& hess, double h)
{
    Mismatch worst;
    for (int i = 1; i <= atom_count(x); ++i) {
        const Mismatch m = hessian_row_vs_gradient(x, i, grad, hess, h);
        // Taken before worst is replaced, which would lose the larger scale of an earlier row.
        // Errors 0.001 at scale 80, then 0.004 at scale 20, end as 0.004 at scale 80, max_rel
        // 5e-5.
        const double scale = std::max(worst.scale, m.scale);
        if (m.max_abs > worst.max_abs)
            worst = m;
        worst.scale = scale;
        worst.max_rel = worst.max_abs / std::max(1.0, scale);
    }
    return worst;
}

double net_force(const Coords& g)
{
    double f[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i <= atom_count(g); ++i)
        for (int c = 0; c < 3; ++c)
            f[c] += g[3 * i + c];
    return std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
}

// Taken about the origin; when the net force is zero, any other point gives the same torque.
double net_torque(const Coords& x, const Coords& g)
{
    double t[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i <= atom_count(x); ++i) {
        const double* r = &x[3 * i];
        const double* f = &g[3 * i];
        t[0] += r[1] * f[2] - r[2] * f[1];
        t[1] += r[2] * f[0] - r[0] * f[2];
        t[2] += r[0] * f[1] - r[1] * f[0];
    }
    return std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
}

double max_component(const Coords& g)
{
    double m = 0.0;
    // Starts at 3 to pass over the unused slot 0.
    for (std::size_t k = 3; k < g.size(); ++k)
        m = std::max(m, std::fabs(g[k]));
    return m;
}

Coords rotated(const Coords& x, const std::array<double, 3>& axis, double angle)
{
    // The axis may have any length except zero, which would divide by zero here.
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double u[3] = {axis[0] / n, axis[1] / n, axis[2] / n};
    const double c = std::cos(angle), s = std::sin(angle);
    Coords out = x;
    for (int i = 1; i <= atom_count(x); ++i) {
        // Points into x, not out, so all three components are computed from the unrotated
        // position. A quarter turn about z takes (1, 0, 0) to (0, 1, 0).
        const double* r = &x[3 * i];
        const double ud = u[0] * r[0] + u[1] * r[1] + u[2] * r[2];
        const double cr[3] = {u[1] * r[2] - u[2] * r[1], u[2] * r[0] - u[0] * r[2], u[0] * r[1] - u[1] * r[0]};
        for (int k = 0; k < 3; ++k)   // Rodrigues
            out[3 * i + k] = r[k] * c + cr[k] * s + u[k] * ud * (1.0 - c);
    }
    return out;
}

Coords translated(const Coords& x, const std::array<double, 3>& t)
{
    Coords out = x;
    for (int i = 1; i <= atom_count(x); ++i)
        for (int k = 0; k < 3; ++k)
            out[3 * i + k] += t[k];
    return out;
}

std::array<double, 3> virial_of_gradient(const Coords& x, const Coords& g)
{
    std::array<double, 3> v{0.0, 0.0, 0.0};
    // With a zero net gradient the sum doesn't depend on the origin: x of 0 and 2 with gradients
    // -3 and 3 give 6, and so do x of 1 and 3.
    for (int i = 1; i <= atom_count(x); ++i)
        for (int c = 0; c < 3; ++c)
            v[c] += x[3 * i + c] * g[3 * i + c];
    return v;
}

} // namespace fdcheck
