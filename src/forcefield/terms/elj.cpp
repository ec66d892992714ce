// evdw_lj, evdw14_lj, eqq and their gradient and Hessian-row routines.
// Reads: atoms (coordinates, types, charges, activity, neighbours, names),
// vdwpair.rad/eps, ffunits (vdw14scale, chg14scale), ffchoice (dielectric,
// ffparm), the partner tables, the periodic box's minimum image. Writes:
// atoms.energy, gradients.gvdw/gvdw14/gqq, hessrowx/y/z, the log.
#include "forcefield/terms/elj.h"

#include "base/log.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "model/atoms.h"

namespace {

struct Lj : PairFamily {
    MarkStyle style = MARK_PLAIN;
    double cut2 = VDWCUT * VDWCUT;
    SiteRule sites = SITES_NONE;
    double hsite = 1.0;
    const float* rad = vdwpair.rad[0].data();
    const float* eps = vdwpair.eps[0].data();
    int cols = vdwpair.rad.cols();
    double scale14 = ffunits.vdw14scale != 0.0 ? ffunits.vdw14scale : 1.0;
    std::vector<int> type;

    Lj()
    {
        type.assign(static_cast<std::size_t>(natom + 1), 0);
        for (int i = 1; i <= natom; ++i)
            type[i] = atoms[i].type;
    }
    void params(int i, int j, PairKind k, double& R, double& e) const
    {
        const int at = type[i] * cols + type[j];
        R = rad[at];
        e = eps[at];
        if (k == PAIR_14)
            e /= scale14;
    }
    void radial(int i, int j, PairKind k, double r, int order, Radial& out) const
    {
        double R, e;
        params(i, j, k, R, e);
        lj_radial(r, R, e, order, out);
    }
    bool listed() const { return true; }
    void list(int i, int j, PairKind k, double r, double e) const
    {
        double R, ep;
        params(i, j, k, R, ep);
        log_line("VDW: %-4d - %-4d %-8.3f %-8.3f %-8.3f = %8.4f\n", i, j, r, R, ep, e);
    }
};

struct Coulomb : PairFamily {
    MarkStyle style = MARK_PLAIN;
    double cut2 = QQCUT * QQCUT;
    SiteRule sites = SITES_NONE;
    double hsite = 1.0;
    double D = ffchoice.dielectric > 0.0 ? ffchoice.dielectric : 1.0;
    double f = COULOMB * (1.0 / D);
    double s14 = charge14_factor();
    std::vector<double> q;

    Coulomb()
    {
        q.assign(static_cast<std::size_t>(natom + 1), 0.0);
        for (int i = 1; i <= natom; ++i)
            q[i] = atoms[i].charge;
    }
    bool skip(int i) const { return q[i] == 0.0; }
    void radial(int i, int j, PairKind k, double r, int order, Radial& out) const
    {
        const double e = f * q[i] * q[j] * (k == PAIR_14 ? s14 : 1.0);
        out.e = e / r;
        if (order >= 1)
            out.de = -e / (r * r);
        if (order >= 2)
            out.d2e = 2.0 * e / (r * r * r);
    }
    void list(int i, int j, PairKind, double r, double e) const
    {
        log_line("QQ: %2s(%-3d)- %2s(%-3d)   %-8.3f  %-8.3f   %-8.3f = %8.4f\n", atoms[i].name, i, atoms[j].name, j,
                 q[i], q[j], r, e);
    }
};

double lj_energy(PairSelect sel)
{
    Lj f;
    const bool list = printlevel != 0;
    if (list && sel == SELECT_NOT14) {
        log_line("\nVDW Terms - Lennard-Jones Potential\n");
        log_line("     At1   At2    Rik    Radius     Eps       Evdw\n");
    }
    float* ae = frame_energy_load();
    const double e = pair_energy(f, sel, natom, ae, list);
    frame_energy_store();
    return e;
}

} // namespace

void lj_radial(double r, double R, double eps, int order, Radial& out)
{
    const double t = R * R / (r * r), t3 = t * t * t, t6 = t3 * t3;
    out.e = eps * (t6 - 2.0 * t3);
    if (order >= 1)
        out.de = -12.0 * eps * (t6 - t3) / r;
    if (order >= 2)
        out.d2e = 12.0 * eps * (13.0 * t6 - 7.0 * t3) / (r * r);
}

double evdw_lj() { return lj_energy(SELECT_NOT14); }
double evdw14_lj() { return lj_energy(SELECT_ONLY14); }

double evdw_lj_grad(double vir[3])
{
    Lj f;
    return pair_gradient(f, SELECT_NOT14, natom, frame_grad_rows(gradients.gvdw), vir);
}

double evdw14_lj_grad(double vir[3])
{
    Lj f;
    return pair_gradient(f, SELECT_ONLY14, natom, frame_grad_rows(gradients.gvdw14), vir);
}

void evdw_lj_hess(int i)
{
    pair_hess_row(row_family<Lj>(), SELECT_NOT14, natom, i, frame_hess_rows());
}

void evdw14_lj_hess(int i)
{
    pair_hess_row(row_family<Lj>(), SELECT_ONLY14, natom, i, frame_hess_rows());
}

double eqq()
{
    Coulomb f;
    const bool list = printlevel != 0;
    if (list) {
        log_line("\nCharge-Charge Interactions : Diele = %7.3f\n", f.D);
        log_line("      At1      At2      q1        q2         Rik          Eqq\n");
    }
    float* ae = frame_energy_load();
    const double e = pair_energy(f, SELECT_ALL, natom, ae, list);
    frame_energy_store();
    return e;
}

double eqq_grad(double vir[3])
{
    Coulomb f;
    return pair_gradient(f, SELECT_ALL, natom, frame_grad_rows(gradients.gqq), vir);
}

void eqq_hess(int i)
{
    pair_hess_row(row_family<Coulomb>(), SELECT_ALL, natom, i, frame_hess_rows());
}
