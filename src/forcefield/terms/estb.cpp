// estb, estb_grad, estb_hess -- stretch-bend cross term.
#include "forcefield/terms/estb.h"

#include <cassert>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/termkit.h"
#include "model/atoms.h"

namespace {

// Couples the bending of an angle to the stretching of its two bonds, with one formula serving
// energy, gradient and Hessian row. The frame routines collect the tables into an StbTerms through
// current_strbnd and pass it to a kernel, which wraps it with the energy unit in this struct and
// gives it to the matching term_* driver. The struct keeps only a reference and StbTerms only
// pointers, so the tables and the file's static columns must stay unchanged until the kernel
// returns.
struct StbTerm {
    static constexpr int N = 3;
    const StbTerms& st;
    double unit;

    int nterm() const { return st.n; }
    // The angle entry has four slots and only the first three are used; the second is the vertex,
    // which eval takes as x[1].
    int atoms(int e, int at[N]) const
    {
        const std::array<int, 4>& a = st.angles[st.angle[e]];
        at[0] = a[0];
        at[1] = a[1];
        at[2] = a[2];
        return 3;
    }
    int nshare(int) const { return 3; }

    // E = U dtheta S,  dtheta = theta(deg) - theta0,  S = k1 (r1 - r01) + k2 (r2 - r02)
    // dE/dx = U (S DEG dtheta/dx + dtheta dS/dx),  dS/da = k1 u/r1,  dS/dc = k2 v/r2,  dS/db = -(dS/da + dS/dc)
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::sqrt;
        T theta;
        Vec<T> gt[3];
        // The memo is asked only when a gradient is wanted, and a hit supplies both theta and gt.
        // Otherwise bend_angle computes them, and if it fails the term is abandoned before en is
        // set.
        const bool known = g != nullptr && bend_angle_memo<T>().find(st.angle[e], x, theta, gt);
        if (!known && !bend_angle(x[0], x[1], x[2], theta, g != nullptr ? gt : nullptr))
            return false;
        const Vec<T> u = x[0] - x[1], v = x[2] - x[1];
        const T r1 = sqrt(dot(u, u)), r2 = sqrt(dot(v, v));
        // A negative bond index means no bond entry. Its constant and reference length become 0,
        // so that side adds nothing and r0 is not read at a negative index.
        const double k1 = st.bond1[e] >= 0 ? static_cast<double>(st.k1[e]) : 0.0;
        const double k2 = st.bond2[e] >= 0 ? static_cast<double>(st.k2[e]) : 0.0;
        const double r01 = st.bond1[e] >= 0 ? st.r0[st.bond1[e]] : 0.0;
        const double r02 = st.bond2[e] >= 0 ? st.r0[st.bond2[e]] : 0.0;
        // With k1 = k2 = 0.12, r1 0.05 too long and r2 0.01 too short, s is 0.0048; an angle 5
        // degrees too wide then gives 0.024 times unit. The sign changes if either factor does.
        const T s = k1 * (r1 - r01) + k2 * (r2 - r02);
        const T dth = theta * DEG - static_cast<double>(st.theta0[st.angle[e]]);
        en = unit * dth * s;
        if (g != nullptr) {
            const Vec<T> sa = (k1 / r1) * u, sc = (k2 / r2) * v;
            // theta is in radians but dth in degrees, so the slope by theta needs the factor DEG.
            // fs is the slope by s.
            const T ft = edge_slope(theta, unit * s * DEG), fs = unit * dth;
            g[0] = ft * gt[0] + fs * sa;
            g[2] = ft * gt[2] + fs * sc;
            // Moving all three atoms together leaves the energy unchanged, so the vertex takes
            // minus the sum of the end gradients.
            for (int k = 0; k < 3; ++k)
                g[1][k] = -(g[0][k] + g[2][k]);
        }
        if (shown != nullptr)
            *shown = val(theta) * DEG;
        return true;
    }
};

} // namespace

double estb_energy_kernel(Xyz xyz, const StbTerms& st, double strbndunit, const int* active, float* atom_energy,
                          double* each, double* theta, int* counted)
{
    return term_energy(StbTerm{st, strbndunit}, xyz, active, atom_energy, each, theta, counted);
}

double estb_grad_kernel(Xyz xyz, const StbTerms& st, double strbndunit, const int* active, GradRows g,
                        double vir[3])
{
    return term_grad(StbTerm{st, strbndunit}, xyz, active, g, vir);
}

void estb_hess_kernel(Xyz xyz, int i, const StbTerms& st, double strbndunit, HessRowSet h)
{
    term_hess_row(StbTerm{st, strbndunit}, xyz, i, h);
}

// ---------------------------------------------------------------------------
// Frame routines: strbnds with strbnd_k1/k2, angle_theta0 and bond_r0.

namespace {

// Static because the StbTerms handed out points into these vectors. A later call that resizes them
// can leave an earlier StbTerms dangling.
std::vector<int> stbangle, stbbond1, stbbond2;
ListScratch stblist;

// Only the three index columns are copied out of strbnds; constants, angles and reference values
// are pointed to in place.
StbTerms current_strbnd()
{
    const auto n = static_cast<std::size_t>(nstrbnd);
    // Within a Hessian sweep the columns made for its first row stand.
    static int made_in = 0;
    if (remake_columns(made_in, stbangle.size(), n)) {
        stbangle.resize(n);
        stbbond1.resize(n);
        stbbond2.resize(n);
        for (std::size_t e = 0; e < n; ++e) {
            stbangle[e] = strbnds[e].angle;
            stbbond1[e] = strbnds[e].b1;
            stbbond2[e] = strbnds[e].b2;
        }
    }
    return StbTerms{stbangle.data(),  stbbond1.data(),     stbbond2.data(), strbnd_k1.data(), strbnd_k2.data(),
                    nstrbnd,          angles.a.data(),     angle_theta0.data(), bond_r0.data()};
}

} // namespace

double estb()
{
    const StbTerms st = current_strbnd();
    const bool list = printlevel != 0;
    // Sized before the kernel call, which receives pointers into these arrays when listing and
    // null otherwise.
    if (list)
        stblist.size(st.n);
    float* share = frame_energy_load();
    const double total =
        estb_energy_kernel(frame_xyz(), st, ffunits.strbndunit, frame_active(), share,
                           list ? stblist.each.data() : nullptr, list ? stblist.shown.data() : nullptr,
                           list ? stblist.counted.data() : nullptr);
    frame_energy_store();
    if (list && st.n > 0) {
        log_line("\nStretch-Bend Terms\n");
        log_line("          At1     At2    At3      Angle     Anat   StbnCst1   StbnCst2  Estb\n");
        for (int e = 0; e < st.n; ++e) {
            const auto u = static_cast<std::size_t>(e);
            // Terms the kernel did not count have no line in the listing.
            if (stblist.counted[u] == 0)
                continue;
            const std::array<int, 4>& a = st.angles[st.angle[e]];
            log_line("StrBnd: %2s(%-3d)-%2s(%-3d)-%2s(%-3d) : %-8.3f %-8.3f %-8.3f %-8.3f = %-8.4f\n",
                     atoms[a[0]].name, a[0], atoms[a[1]].name, a[1], atoms[a[2]].name, a[2], stblist.shown[u],
                     static_cast<double>(st.theta0[st.angle[e]]), static_cast<double>(st.k1[e]),
                     static_cast<double>(st.k2[e]), stblist.each[u]);
        }
    }
    return total;
}

double estb_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.gstrbnd);
    return estb_grad_kernel(frame_xyz(), current_strbnd(), ffunits.strbndunit, frame_active(), g, vir);
}

void estb_hess(int i)
{
    // Atom numbers start at 1, so 0 is not a valid row.
    assert(i >= 1 && i <= natom);
    estb_hess_kernel(frame_xyz(), i, current_strbnd(), ffunits.strbndunit, frame_hess_rows());
}
