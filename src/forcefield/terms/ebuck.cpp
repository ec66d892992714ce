// evdw_buck, evdw14_buck and their gradient and Hessian-row routines.
// Reads: atoms (coordinates, types, atomic numbers, activity, neighbours,
// names), vdwpair (rad, eps, disp, rad14, eps14), ffunits (a-, b-,
// c-expterm, vdw14scale), ffchoice.ffparm, the partner tables, the
// high-coordination triples. Writes: atoms.energy, gradients.gvdw/gvdw14,
// hessrowx/y/z, the log; under MM3 also mm3hbtypes.
#include "forcefield/terms/ebuck.h"

#include <cmath>

#include "base/log.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/emm3.h"
#include "forcefield/terms/frame.h"
#include "model/atoms.h"

namespace {

constexpr double CLOSE_CONTACT = 10000.0;   // a pair above this gets an error line

struct Buck : PairFamily {
    MarkStyle style = MARK_FULL;
    double cut2 = VDWCUT * VDWCUT;
    SiteRule sites = ffchoice.ffparm == FF_MM3 ? SITES_BY_ELEMENT : SITES_BY_TYPE;
    double hsite = hsite_factor();
    BuckConst k{ffunits.aexpterm, ffunits.bexpterm, ffunits.cexpterm};
    double scale14 = ffunits.vdw14scale != 0.0 ? ffunits.vdw14scale : 1.0;
    int cols = vdwpair.rad.cols();
    std::vector<int> type;
    MM3HBTable hb;   // under MM3 its hydrogen-bond pairs are evdw_mm3hb's

    Buck()
    {
        hb.build();
        type.assign(static_cast<std::size_t>(natom + 1), 0);
        for (int i = 1; i <= natom; ++i)
            type[i] = atoms[i].type;
    }
    void params(int i, int j, PairKind kind, double& R, double& eps, double& n) const
    {
        const int a = type[i], b = type[j];
        if (kind == PAIR_14) {
            R = vdwpair.rad14[a][b];
            eps = vdwpair.eps14[a][b] / scale14;
            n = 1.0;
        } else {
            R = vdwpair.rad[a][b];
            eps = vdwpair.eps[a][b];
            n = vdwpair.disp[a][b];
        }
    }
    void radial(int i, int j, PairKind kind, double r, int order, Radial& out) const
    {
        double R, eps, n;
        params(i, j, kind, R, eps, n);
        buck_radial(r, R, eps, n, k, order, out);
    }
    bool skip_pair(int i, int j, PairKind kind) const { return kind == PAIR_NORMAL && hb.pair(i, j); }
    void note(int i, int j, double e) const
    {
        if (e > CLOSE_CONTACT)
            pair_warning(WARN_CLOSE_CONTACT, i, j, e);
    }
    void list(int i, int j, PairKind kind, double r, double e) const
    {
        if (e >= -0.1 && e <= 0.1)
            return;
        double R, eps, n;
        params(i, j, kind, R, eps, n);
        log_line("VDW: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %8.4f\n", atoms[i].name, i, atoms[j].name, j, r,
                 R, eps, e);
    }
};

// The MM3 table: every pair inside the cut-off in one walk (ordinary, 1-4
// and hydrogen-bond pairs in atom order), each with its energy and with
// R and eps as used (1-4 eps divided by the 1-4 scale, hydrogen-bond eps
// by the dielectric constant); lines of hydrogen-bond type pairs end in HB.
struct Mm3Listing : Buck {
    bool skip_pair(int, int, PairKind) const { return false; }
};

void list_mm3()
{
    log_line("\nVDW Terms - MM3 Buckingham Potential\n");
    log_line("          At1        At2    Rik    Radius     Eps          Evdw\n");
    Mm3Listing f;
    PairContext& cx = pair_context();
    cx.begin(f.style, f.sites, f.hsite);
    // An image beyond the nearest (a box below twice the cut-off) is a plain
    // Buckingham pair, as the energy takes it.
    auto nearest = [&](int i, int j, const double* d) {
        const double* x = cx.sites.xyz.data();
        double n[3] = {x[3 * i] - x[3 * j], x[3 * i + 1] - x[3 * j + 1], x[3 * i + 2] - x[3 * j + 2]};
        if (cx.image.on)
            cx.image.apply(n);
        return std::fabs(n[0] - d[0]) + std::fabs(n[1] - d[1]) + std::fabs(n[2] - d[2]) < 1e-9;
    };
    visit_home_pairs(f, SELECT_ALL, cx, natom, [&](int i, int j, PairKind kind, const double* d, double r2) {
        const double r = std::sqrt(r2);
        double R = 0.0, eps = 0.0, n = 0.0, e = 0.0;
        if (kind != PAIR_14 && f.hb.pair(i, j) && nearest(i, j, d)) {
            if (!mm3hb_pair_energy(i, j, d, R, eps, e))
                return;
        } else {
            f.params(i, j, kind, R, eps, n);
            Radial p;
            buck_radial(r, R, eps, n, f.k, 0, p);
            e = p.e;
        }
        log_line(is_mm3_hbond_types(i, j) != 0 ? "VDW_MM3: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %8.4f   HB\n"
                                                : "VDW_MM3: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %8.4f\n",
                 atoms[i].name, i, atoms[j].name, j, r, R, eps, e);
    });
}

double energy(PairSelect sel)
{
    Buck f;
    bool list = printlevel != 0;
    if (list && ffchoice.ffsel == FF_MM3) {
        // one MM3 table for all the pairs, written with the ordinary pairs
        if (sel == SELECT_NOT14)
            list_mm3();
        list = false;
    }
    if (list && sel == SELECT_NOT14) {
        log_line("\nVDW Terms - Buckingham Potential\n");
        log_line("      At1        At2    Rik    Radius     Eps          Evdw\n");
    }
    float* ae = frame_energy_load();
    const double e = pair_energy(f, sel, natom, ae, list);
    frame_energy_store();
    return e;
}

} // namespace

void buck_radial(double r, double R, double eps, double n, const BuckConst& k, int order, Radial& out)
{
    const double p2 = R * R / (r * r), p6 = p2 * p2 * p2;
    if (p2 >= BUCK_SWITCH) {
        const double K = (k.a * std::exp(-k.b / 2.0) - 64.0 * n * k.c) / 4096.0;
        out.e = K * eps * p6 * p6;
        if (order >= 1)
            out.de = -12.0 * out.e / r;
        if (order >= 2)
            out.d2e = 156.0 * out.e / (r * r);
        return;
    }
    const double x = k.a * std::exp(-k.b * r / R);
    out.e = eps * (x - n * k.c * p6);
    if (order >= 1)
        out.de = eps * (6.0 * n * k.c * p6 / r - (k.b / R) * x);
    if (order >= 2)
        out.d2e = eps * ((k.b / R) * (k.b / R) * x - 42.0 * n * k.c * p6 / (r * r));
}

double evdw_buck() { return energy(SELECT_NOT14); }
double evdw14_buck() { return energy(SELECT_ONLY14); }

double evdw_buck_grad(double vir[3])
{
    Buck f;
    return pair_gradient(f, SELECT_NOT14, natom, frame_grad_rows(gradients.gvdw), vir);
}

double evdw14_buck_grad(double vir[3])
{
    Buck f;
    return pair_gradient(f, SELECT_ONLY14, natom, frame_grad_rows(gradients.gvdw14), vir);
}

void evdw_buck_hess(int i)
{
    pair_hess_row(row_family<Buck>(), SELECT_NOT14, natom, i, frame_hess_rows());
}

void evdw14_buck_hess(int i)
{
    pair_hess_row(row_family<Buck>(), SELECT_ONLY14, natom, i, frame_hess_rows());
}
