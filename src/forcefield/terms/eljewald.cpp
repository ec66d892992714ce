// evdw_lj_ewald and its gradient and Hessian-row routines.
// Reads: atoms (coordinates, types, charges, activity, neighbours),
// vdwpair.rad/eps, ffunits.vdw14scale, the Ewald system of eqqewald, the
// partner tables, the periodic box. Writes: atoms.energy,
// gradients.gvdw/gvdw14/gqq, hessrowx/y/z.
#include "forcefield/terms/eljewald.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/erfn.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/eqqewald.h"
#include "forcefield/terms/ewaldsum.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "model/atoms.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The single pass; false (nothing done) when the listed walk does not hold
// every pair: no box, or a cut-off above half an edge.
bool one_pass(float* atom_energy, std::vector<double>* g, double vir[3], LjEwaldTotals& out)
{
    const EwaldSystem* s = eqq_ewald_system();
    const double qcut = s != nullptr ? s->cut : 0.0;
    const double cut = std::max(VDWCUT, qcut);
    PairContext& cx = pair_context();
    cx.begin(MARK_PLAIN, SITES_NONE, 1.0);
    if (cx.image.needs_images(cut) || !cx.list_ready(natom, cut))
        return false;

    const float* rad = vdwpair.rad[0].data();
    const float* eps = vdwpair.eps[0].data();
    const int cols = vdwpair.rad.cols();
    const double scale14 = ffunits.vdw14scale != 0.0 ? ffunits.vdw14scale : 1.0;
    const double vcut2 = VDWCUT * VDWCUT, qcut2 = qcut * qcut;
    const double alpha = s != nullptr ? s->alpha : 0.0;
    const double two_a_sqrtpi = 2.0 * alpha / std::sqrt(kPi);
    const double qscale = s != nullptr ? s->scale : 0.0;
    const int* act = cx.active.data();
    const NeighbourList& list = cx.list;
    double* gr = g != nullptr ? g->data() : nullptr;
    std::vector<int> type(static_cast<std::size_t>(natom) + 1, 0);
    std::vector<double> q(static_cast<std::size_t>(natom) + 1, 0.0);
    for (int i = 1; i <= natom; ++i) {
        type[i] = atoms[i].type;
        q[i] = atoms[i].charge;
    }
    auto add = [&](int i, int j, const double* d, double a) {
        for (int k = 0; k < 3; ++k) {
            const double gk = a * d[k];
            if (gr != nullptr) {
                gr[3 * i + k] += gk;
                gr[3 * j + k] -= gk;
            }
            if (vir != nullptr)
                vir[k] += d[k] * gk;
        }
    };
    const bool deriv = g != nullptr || vir != nullptr;
    for (int i = 1; i < natom; ++i) {
        cx.marks.mark(i);
        const double qi = q[i];
        for (int n = list.start[i]; n < list.start[i + 1]; ++n) {
            const int j = list.pair[n];
            double d[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
            cx.image.apply(d);
            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (!(r2 < vcut2) && !(r2 < qcut2))
                continue;
            const double r = std::sqrt(r2);
            // Lennard-Jones: as the Lennard-Jones rows take the pair.
            const PairKind kind = cx.marks.kind(i, j);
            if (r2 < vcut2 && kind != PAIR_EXCLUDED && (act[i] != 0 || act[j] != 0)) {
                if (r2 < COINCIDENT_R2) {
                    pair_warning(WARN_COINCIDENT, i, j, r);
                } else {
                    const int at = type[i] * cols + type[j];
                    Radial p;
                    lj_radial(r, rad[at], kind == PAIR_14 ? eps[at] / scale14 : eps[at], deriv ? 1 : 0, p);
                    (kind == PAIR_14 ? out.vdw14 : out.vdw) += p.e;
                    if (atom_energy != nullptr) {
                        atom_energy[i] = static_cast<float>(atom_energy[i] + p.e);
                        atom_energy[j] = static_cast<float>(atom_energy[j] + p.e);
                    }
                    if (deriv)
                        add(i, j, d, p.de / r);
                }
            }
            // Screened charges: every listed pair, excluded ones too (their
            // bare Coulomb term is taken off by the corrections).
            const double qq = qscale * qi * q[j];
            if (qq == 0.0 || !(r2 < qcut2) || r2 <= 0.0)
                continue;
            const double ec = erfc_fn(alpha * r);
            out.qq += qq * ec / r;
            if (deriv) {
                const double dedr = -qq * (ec / r2 + two_a_sqrtpi * std::exp(-alpha * alpha * r2) / r);
                add(i, j, d, dedr / r);
            }
        }
    }
    if (s != nullptr)
        out.qq += eqq_ewald_rest(*s, gr, vir);
    return true;
}

} // namespace

LjEwaldTotals evdw_lj_ewald()
{
    LjEwaldTotals e;
    // A listing is written by the separate rows, which have the tables.
    bool done = false;
    if (printlevel == 0) {
        float* ae = frame_energy_load();
        done = one_pass(ae, nullptr, nullptr, e);
        frame_energy_store();
    }
    if (!done) {
        e.vdw = evdw_lj();
        e.vdw14 = evdw14_lj();
        e.qq = eqq_ewald();
    }
    return e;
}

LjEwaldTotals evdw_lj_ewald_grad(double vir[3])
{
    LjEwaldTotals e;
    std::vector<double> g(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
    if (one_pass(nullptr, &g, vir, e)) {
        for (int i = 0; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gradients.gvdw[i][c] = gradients.gvdw14[i][c] = 0.0;
                gradients.gqq[i][c] = i == 0 ? 0.0 : g[3 * static_cast<std::size_t>(i) + c];
            }
    } else {
        e.vdw = evdw_lj_grad(vir);
        e.vdw14 = evdw14_lj_grad(vir);
        e.qq = eqq_ewald_grad(vir);
        for (int i = 0; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gradients.gqq[i][c] += gradients.gvdw[i][c] + gradients.gvdw14[i][c];
                gradients.gvdw[i][c] = gradients.gvdw14[i][c] = 0.0;
            }
    }
    return e;
}

void evdw_lj_ewald_hess(int a)
{
    evdw_lj_hess(a);
    evdw14_lj_hess(a);
    eqq_ewald_hess(a);
}
