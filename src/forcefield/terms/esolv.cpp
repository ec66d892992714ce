// GB/SA solvation energy, gradient and Hessian row.
// Reads: atoms, gbsa, gbsawork (radii, surface coefficients, Still volumes
// and sums, HCT scales, Born radii), count13/partners13. Writes:
// energies through the return value, gradients.gsolv, dbrad, Hessian rows.
#include "forcefield/terms/esolv.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/gbsaprm.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/cellgrid.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "model/atoms.h"

namespace {

// Sums a surface term per atom and a screened charge term per pair, both depending on the Born
// radii, and differentiates them in two stages. solv_energy first calls born_radii, then adds the
// energies and, for a gradient, the part of dE/dx at fixed radii into gradients.gsolv and dE/dB
// into dbrad. born_radii_grad turns dbrad into further coordinate gradients, so it has to run
// after the whole pair walk. esolv_hess does not call born_radii: it reads gbsawork.rborn as an
// earlier call left it.
constexpr double FOUR_PI = 12.566370614359172;
constexpr double PI = 3.141592653589793;
constexpr double PROBE = 1.4;

bool lone_pair(int a) { return atoms[a].type_qfx == 20; }
bool charged(int a) { return atoms[a].charge != 0.0 && !lone_pair(a); }
// A radius the terms can use: positive and finite (a Still sum that is not
// negative gives none).
bool usable(int a) { return !lone_pair(a) && gbsawork.rborn[a] > 0.0 && std::isfinite(gbsawork.rborn[a]); }

double polar_k()
{
    return -GB_ELECTRIC * (1.0 / gbsa.internal_dielectric - 1.0 / gbsa.solvent_dielectric);
}

// d points from b to a, which is why callers add a slope times d to the first atom and subtract it
// from the second. No periodic image is taken.
double dist2(int a, int b, double d[3])
{
    d[0] = atoms[a].x - atoms[b].x;
    d[1] = atoms[a].y - atoms[b].y;
    d[2] = atoms[a].z - atoms[b].z;
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Non-polar energy of atom i and, when dedb is set, dE/dB_i.
double nonpolar(int i, double* dedb)
{
    const double R = gbsawork.rsolv[i], B = gbsawork.rborn[i];
    // The term falls with the sixth power of R / B: an atom with R = 2 and B = 4 keeps 1/64 of its
    // full surface energy.
    const double ratio = R / B;
    const double r3 = ratio * ratio * ratio;
    const double e = FOUR_PI * gbsawork.asolv[i] * (R + PROBE) * (R + PROBE) * r3 * r3;
    // B enters only as B^-6, so the derivative is -6 e / B.
    if (dedb != nullptr)
        *dedb = -6.0 * e / B;
    return e;
}

// Walks the polar pairs (i <= j) and hands each to visit(i, j, d, r2).
template <class Visit>
void polar_pairs(Visit&& visit)
{
    const double cut2 = QQCUT * QQCUT;
    for (int i = 1; i <= natom; ++i) {
        if (!charged(i) || !usable(i))
            continue;
        // Starting at j = i includes the self pair, whose r2 is 0. All pairs of one i come in
        // succession, and the row sums of solv_energy depend on that.
        for (int j = i; j <= natom; ++j) {
            if (!charged(j) || !usable(j))
                continue;
            // A pair is dropped only when both atoms are inactive; the self pair of an inactive
            // atom goes with it.
            if (atoms[i].active == 0 && atoms[j].active == 0)
                continue;
            double d[3];
            const double r2 = dist2(i, j, d);
            if (!(r2 < cut2))
                continue;
            visit(i, j, d, r2);
        }
    }
}

double solv_energy(bool listing, bool grad)
{
    GbsaArrays& w = gbsawork;
    double total = 0.0;
    if (listing)
        std::fprintf(outfile, "\nSolvation Energy\n");
    // Must come before anything below, since usable(), the surface term and the pair term all read
    // rborn.
    born_radii();
    if (listing) {
        std::fprintf(outfile, "\n Born Radii of Atoms\n");
        int col = 0;
        for (int i = 1; i <= natom; ++i) {
            // Five radii to a line: columns 0 to 3 leave the line open and column 4 ends it. Seven
            // atoms give one full line and two entries, which the check after the loop closes.
            std::fprintf(outfile, col < 4 ? "%-3d %-8.4f   " : "%-3d %-8.4f\n", i, w.rborn[i]);
            col = (col + 1) % 5;
        }
        if (col != 0)
            std::fprintf(outfile, "\n");
        std::fprintf(outfile, "\nSolvation Surface Term\n");
    }
    for (int i = 1; i <= natom; ++i) {
        if (!usable(i))
            continue;
        double dedb = 0.0;
        const double e = nonpolar(i, grad ? &dedb : nullptr);
        total += e;
        if (grad)
            dbrad[static_cast<std::size_t>(i)] += dedb;
        if (listing)
            std::fprintf(outfile, "Atom %-3d  %-8.4f\n", i, e);
    }
    if (listing)
        std::fprintf(outfile, "\nSolvation Polar Term  and Total Energy\n");
    const double k = polar_k();
    int row = 0;
    double rowsum = 0.0;
    // Row 0 means that no pair has been met yet. The line shows the sum for one i and the running
    // total up to the end of that row, so it is called when i changes and once more after the
    // walk.
    auto flush_row = [&]() {
        if (listing && row != 0)
            std::fprintf(outfile, "Atom  %-3d   %-8.4f %-8.4f\n", row, rowsum, total);
    };
    polar_pairs([&](int i, int j, const double* d, double r2) {
        if (i != row) {
            flush_row();
            row = i;
            rowsum = 0.0;
        }
        const double bi = w.rborn[i], bj = w.rborn[j];
        const double P = bi * bj;
        // For the self pair Q = 1 and f = B_i, so with the half below its energy is k q^2 / (2
        // B_i). At long range Q vanishes and f tends to r.
        const double Q = std::exp(-0.25 * r2 / P);
        const double f2 = r2 + P * Q;
        const double f = std::sqrt(f2);
        double e = k * atoms[i].charge * atoms[j].charge / f;
        if (i == j)
            e *= 0.5;
        total += e;
        rowsum += e;
        if (!grad)
            return;
        if (i != j) {
            // dE/dr / r = -E (1 - Q/4) / f^2
            const double a = -e * (1.0 - 0.25 * Q) / f2;
            for (int c = 0; c < 3; ++c) {
                gradients.gsolv[i][c] += a * d[c];
                gradients.gsolv[j][c] -= a * d[c];
            }
        }
        // dE/dP with P = B_i B_j; the self pair has P = B_i^2.
        const double G = -Q * e * (0.5 + 0.125 * r2 / P) / f2;
        // The product rule on P = B_i B_j. For the self pair both lines add to the same atom,
        // giving 2 B_i G = -e / B_i, the derivative of k q^2 / (2 B_i).
        dbrad[static_cast<std::size_t>(i)] += bj * G;
        dbrad[static_cast<std::size_t>(j)] += bi * G;
    });
    flush_row();
    return total;
}

// Carries dE/dB_i to the coordinates through the Still sum G_i, as dE/dB times dB/dG times dG/dr
// for each atom k that adds to the sum.
void still_chain()
{
    GbsaArrays& w = gbsawork;
    std::vector<int> mark(static_cast<std::size_t>(natom) + 1, 0);
    for (int i = 1; i <= natom; ++i) {
        if (!usable(i) || dbrad[static_cast<std::size_t>(i)] == 0.0)
            continue;
        // The stamp is the atom number i itself, so marks left by earlier atoms never match and
        // the array needs no clearing. Atom i, its bonded neighbours (bond order 9 aside) and its
        // 1-3 partners are left out of the loop below.
        mark[static_cast<std::size_t>(i)] = i;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] != 0 && atoms[i].bo[s] != 9)
                mark[static_cast<std::size_t>(atoms[i].iat[s])] = i;
        for (int s = 0; s < count13[static_cast<std::size_t>(i)]; ++s)
            mark[static_cast<std::size_t>(partners13[s][i])] = i;
        const double bi = w.rborn[i];
        if (!(bi < GB_BORN_MAX))
            continue;   // held at the largest radius: no derivative
        // The derivative of B = -GB_ELECTRIC / (2 G), written in terms of B.
        const double dbdg = 2.0 * bi * bi / GB_ELECTRIC;
        // Runs over all k, not just k > i: this pass carries B_i alone, and what atom i does to
        // B_k is added in the pass for k.
        for (int k = 1; k <= natom; ++k) {
            if (mark[static_cast<std::size_t>(k)] == i || lone_pair(k))
                continue;
            double d[3];
            const double r2 = dist2(i, k, d);
            if (r2 == 0.0)
                continue;
            const double q = r2 / ((w.rsolv[i] + w.rsolv[k]) * (w.rsolv[i] + w.rsolv[k]));
            double ccf = 1.0, wr = 0.0;
            // Close pairs are damped. With q p5 = 0.5, th is pi/2, h is 0.5 and ccf is 0.25. At q
            // p5 = 1 ccf reaches 1 and its slope 0, so it joins the undamped branch smoothly.
            if (!(q > 1.0 / gbsa.p5)) {
                const double th = q * gbsa.p5 * PI;
                const double h = 0.5 * (1.0 - std::cos(th));
                ccf = h * h;
                wr = h * 2.0 * std::sin(th) * gbsa.p5 * PI * q;   // r dCCF/dr
            }
            // dG/dr / r = P4 V (r CCF' - 4 CCF) / r^6
            const double g = dbrad[static_cast<std::size_t>(i)] * dbdg * gbsa.p4 * w.vsolv[k] * (wr - 4.0 * ccf) /
                             (r2 * r2 * r2);
            for (int c = 0; c < 3; ++c) {
                gradients.gsolv[i][c] += g * d[c];
                gradients.gsolv[k][c] -= g * d[c];
            }
        }
    }
}

// Does for the HCT radii what still_chain does for the Still ones. Bonded and 1-3 atoms are not
// left out here; only atom i itself and lone pairs are.
void hct_chain()
{
    GbsaArrays& w = gbsawork;
    for (int i = 1; i <= natom; ++i) {
        if (!usable(i) || dbrad[static_cast<std::size_t>(i)] == 0.0)
            continue;
        const double rho = w.rsolv[i] + gbsa.offset;
        const double bi = w.rborn[i];
        if (!(bi > rho) || !(bi < GB_BORN_MAX))
            continue;   // held at either bound: no derivative
        const double dbdi = 0.5 * bi * bi;   // B = 1 / (1/rho - I/2)
        for (int j = 1; j <= natom; ++j) {
            if (j == i || lone_pair(j))
                continue;
            double d[3];
            const double r = std::sqrt(dist2(i, j, d));
            const double H = (w.rsolv[j] + gbsa.offset) * w.shct[j];
            // When rho is at least r + H, the scaled sphere of j lies wholly inside atom i and
            // contributes nothing, as with rho = 1.5, r = 1 and H = 0.4.
            if (!(rho < r + H))
                continue;
            const double U = r + H;
            // The lower limit L is the larger of rho and r - H, and depends on r only in the
            // second case. With rho = 1.5 and H = 1, r = 3 gives L = 2 and dL = 1, while r = 2
            // gives L = 1.5 and dL = 0. The upper limit U moves with r in both.
            const bool moving = r - H > rho;
            const double L = moving ? r - H : rho;
            const double dL = moving ? 1.0 : 0.0;
            const double L2 = L * L, U2 = U * U, L3 = L2 * L, U3 = U2 * U;
            const double dT = -dL / L2 + 1.0 / U2 + 0.25 * (1.0 / U2 - 1.0 / L2) + 0.25 * r * (-2.0 / U3 + 2.0 * dL / L3) -
                              0.5 / (r * r) * std::log(L / U) + 0.5 / r * (dL / L - 1.0 / U) -
                              0.25 * H * H / (r * r) * (1.0 / L2 - 1.0 / U2) +
                              0.25 * H * H / r * (-2.0 * dL / L3 + 2.0 / U3);
            const double g = dbrad[static_cast<std::size_t>(i)] * dbdi * dT / r;
            for (int c = 0; c < 3; ++c) {
                gradients.gsolv[i][c] += g * d[c];
                gradients.gsolv[j][c] -= g * d[c];
            }
        }
    }
}

} // namespace

// The radii arrays of this calculation exist (the set-up made them).
bool arrays_ready()
{
    // One entry more than there are atoms, because index 0 is unused. The Still and HCT arrays are
    // demanded only for their own method.
    const std::size_t n = static_cast<std::size_t>(natom) + 1;
    return gbsawork.rborn.size() >= n && gbsawork.rsolv.size() >= n && gbsawork.asolv.size() >= n &&
           (gbsa.method != GB_STILL || (gbsawork.vsolv.size() >= n && gbsawork.gpol.size() >= n)) &&
           (gbsa.method != GB_HCT || gbsawork.shct.size() >= n);
}

double esolv()
{
    if (!arrays_ready())
        return 0.0;
    return solv_energy(printlevel != 0 && outfile != nullptr, false);
}

double esolv_grad(double* /*vir*/)
{
    if (!arrays_ready() || dbrad.size() < static_cast<std::size_t>(natom) + 1)
        return 0.0;
    // The energy pass and the chain rule both accumulate with +=, so leftovers of an earlier call
    // would be counted again.
    for (int i = 0; i <= natom; ++i) {
        dbrad[static_cast<std::size_t>(i)] = 0.0;
        for (int c = 0; c < 3; ++c)
            gradients.gsolv[i][c] = 0.0;
    }
    const double e = solv_energy(false, true);
    born_radii_grad();
    return e;
}

void born_radii_grad()
{
    if (gbsa.method == GB_STILL)
        still_chain();
    else if (gbsa.method == GB_HCT)
        hct_chain();
}

void esolv_hess(int i)
{
    if (!arrays_ready() || !charged(i) || !usable(i))
        return;
    const HessRowSet h = frame_hess_rows();
    const HessRows* rows[3] = {&h.x, &h.y, &h.z};
    const double k = polar_k();
    // Inside a Hessian sweep the partners come from a grid of the charged
    // atoms with a radius made at its first row (coordinates, charges and
    // radii stay the same through a sweep): the atoms of the cells around
    // atom i, ascending, so the sum runs in the same order.
    static std::vector<int> cand;
    bool by_grid = false;
    if (const int sweep = hess_sweep(); sweep != 0) {
        static CellGrid grid;
        static int grid_sweep = 0;
        static int grid_atoms = -1;
        // A new sweep or a changed atom count rebuilds the grid; within one sweep moved atoms
        // would go unnoticed.
        if (grid_sweep != sweep || grid_atoms != natom) {
            std::vector<double> xyz(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
            std::vector<char> keep(static_cast<std::size_t>(natom) + 1, 0);
            for (int a = 1; a <= natom; ++a) {
                xyz[3 * static_cast<std::size_t>(a)] = atoms[a].x;
                xyz[3 * static_cast<std::size_t>(a) + 1] = atoms[a].y;
                xyz[3 * static_cast<std::size_t>(a) + 2] = atoms[a].z;
                keep[static_cast<std::size_t>(a)] = charged(a) && usable(a) ? 1 : 0;
            }
            grid.build(natom, xyz.data(), QQCUT, keep.data());
            grid_sweep = sweep;
            grid_atoms = natom;
        }
        const double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        grid.near(p, cand);
        by_grid = true;
    }
    const int nl = by_grid ? static_cast<int>(cand.size()) : natom;
    for (int n = 0; n < nl; ++n) {
        const int l = by_grid ? cand[static_cast<std::size_t>(n)] : n + 1;
        // The self pair is skipped because its energy is constant while the radii are held.
        if (l == i || !charged(l) || !usable(l))
            continue;
        double d[3];
        const double r2 = dist2(i, l, d);
        if (!(r2 < QQCUT * QQCUT) || r2 <= 0.0)
            continue;
        const double r = std::sqrt(r2);
        const double A = k * atoms[i].charge * atoms[l].charge;
        const double P = gbsawork.rborn[i] * gbsawork.rborn[l];
        const double Q = std::exp(-0.25 * r2 / P);
        const double f = std::sqrt(r2 + P * Q);
        // f1 and f2 are the first and second derivatives of f by r; f2 is not the squared f of
        // solv_energy. e1 and e2 are the same derivatives of A / f.
        const double f1 = (1.0 - 0.25 * Q) * r / f;
        const double f2 = Q * 0.125 * r2 / (P * f) - f1 * f1 / f + f1 / r;
        const double e1 = -A * f1 / (f * f);
        const double e2 = -A * (f2 - 2.0 * f1 * f1 / f) / (f * f);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // Along the pair axis the block reduces to e2, across it to e1 / r. The partner
                // takes the negative, so the blocks of a row sum to zero over the atoms.
                const double v = (a == b ? e1 / r : 0.0) + (e2 - e1 / r) * d[a] * d[b] / r2;
                add_hess((*rows[a])[i][b], v);
                add_hess((*rows[a])[l][b], -v);
            }
    }
}
