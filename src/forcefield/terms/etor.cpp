// etor, etor_grad, etor_hess -- Fourier torsions and fixed-torsion restraints.
#include "forcefield/terms/etor.h"

#include <cmath>

#include <cassert>

#include "base/log.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/termkit.h"
#include "model/atoms.h"
#include "model/restraints.h"

// Evaluates the energy, gradient and Hessian row of Fourier torsions and of harmonic torsion
// restraints. Each kind is described by a small term struct whose eval gives one term's energy,
// gradient and angle; the kernels pass that struct to the shared drivers term_energy, term_grad
// and term_hess_row, so all three results rest on one formula. The frame routines at the end build
// views of the global lists, run the torsion and restraint kernels on the same accumulators and,
// in etor, print the listing. The flag behind the short-bond warning is state that lives on
// between calls of etor and etor_grad.
double torsion_deviation(double phi, double target)
{
    // fmod keeps the sign of its first argument and leaves |d| below 360, so a single correction
    // by one turn is enough. For phi = -170 and target = 170, d is -340 and becomes 20.
    double d = std::fmod(phi - target, 360.0);
    // The two tests are uneven on purpose of the half-open range: 180 stays 180, while -180
    // becomes 180.
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

namespace {

// Holds a reference to the list, not a copy, so the TorsionList must outlive the term.
struct TorTerm {
    static constexpr int N = 4;
    const TorsionList& tl;
    double unit;

    int nterm() const { return tl.n; }
    int atoms(int e, int at[N]) const
    {
        const int* r = tl.atoms + static_cast<long>(e) * tl.stride;
        for (int k = 0; k < 4; ++k)
            at[k] = r[k];
        return 4;
    }
    int nshare(int) const { return 4; }

    // E = torsionunit sum_n Vn (1 + sn cos n phi),  dE/dphi = -torsionunit sum_n n Vn sn sin n phi.
    // cos n phi and sin n phi come from cos phi and sin phi by the angle-sum
    // recurrences, so the angle itself is never formed.
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        // The highest fold with a barrier: the folds above it add nothing.
        int top = 0;
        // A zero fold below the highest one does not stop the scan: V1 = 0, V2 = 3 and V3..V6 = 0
        // give top = 2.
        for (int n = 1; n <= 6; ++n)
            if (tl.v[n - 1][e] != 0.0f)
                top = n;
        // A term with no barrier adds nothing; only the listing needs its angle.
        if (shown == nullptr) {
            // Energy and gradient are set to zero explicitly, because the caller receives true and
            // will use them. This path is left before the geometry is looked at.
            if (top == 0) {
                en = T(0.0);
                for (int k = 0; g != nullptr && k < 4; ++k)
                    g[k] = {T(0.0), T(0.0), T(0.0)};
                return true;
            }
        }
        Turn<T> t;
        Vec<T> gp[4];
        // gp receives the derivatives of the angle by the four positions and is requested only
        // when a gradient is wanted. A false result drops the whole term.
        if (!dihedral_turn(x[0], x[1], x[2], x[3], t, g != nullptr ? gp : nullptr))
            return false;
        double sum = 0.0, d1 = 0.0, d2 = 0.0;
        double cn = 1.0, sn = 0.0;   // cos and sin of n phi
        // At phi = 60 degrees the second pass has cn = -0.5 and sn = 0.866. With V2 = 2 and s2 =
        // -1 it adds 2 (1 + 0.5) = 3 to sum, 3.464 to d1 and -4 to d2.
        for (int n = 1; n <= top; ++n) {
            // The new cosine waits in c1 because the sine update on the next line still needs the
            // old cn.
            const double c1 = cn * t.c - sn * t.s;
            sn = sn * t.c + cn * t.s;
            cn = c1;
            const double v = static_cast<double>(tl.v[n - 1][e]);
            // The skip must come after the recurrence step, since the higher folds are built from
            // cn and sn of this one.
            if (v == 0.0)
                continue;
            const double s = static_cast<double>(tl.s[n - 1][e]);
            const double nv = static_cast<double>(n) * v * s;
            sum += v * (1.0 + s * cn);
            d1 -= nv * sn;
            d2 -= static_cast<double>(n) * nv * cn;
        }
        // lift takes a value together with its derivative by phi. The energy therefore goes in
        // with d1, and the slope below with d2, which is why second derivatives are summed here at
        // all.
        en = t.lift(unit * sum, unit * d1);
        if (g != nullptr) {
            const T de = t.lift(unit * d1, unit * d2);
            for (int k = 0; k < 4; ++k)
                g[k] = de * gp[k];
        }
        if (shown != nullptr)
            *shown = t.degrees();
        return true;
    }
};

// Restraint counterpart of TorTerm with the same members for the drivers. eval is const yet can
// still count through the nshort pointer, which may be null.
struct FixTorTerm {
    static constexpr int N = 4;
    const FixTorsions& ft;
    double unit;
    int* nshort;

    int nterm() const { return ft.n; }
    int atoms(int e, int at[N]) const
    {
        at[0] = ft.a[e];
        at[1] = ft.b[e];
        at[2] = ft.c[e];
        at[3] = ft.d[e];
        return at[0] == 0 ? 0 : 4;   // an entry whose first atom is 0 is unused
    }
    int nshare(int) const { return 4; }

    // E = 2 torsionunit d^2,  d = phi(deg) - target reduced into (-180, 180]
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::sqrt;
        const Vec<T> ba = x[1] - x[0], cb = x[2] - x[1], dc = x[3] - x[2];
        const Vec<T> t = cross(ba, cb), u = cross(cb, dc);
        // The cross products vanish when three consecutive atoms lie on a line, where the torsion
        // angle is undefined. The test uses plain values through val, so it is the same for every
        // T.
        if (std::sqrt(val(dot(t, t)) * val(dot(u, u))) <= 0.001)
            return false;
        if (std::sqrt(val(dot(cb, cb))) < 0.001) {
            if (nshort != nullptr)
                ++*nshort;
            return false;
        }
        T phi;
        Vec<T> gp[4];
        if (!dihedral(x[0], x[1], x[2], x[3], phi, g != nullptr ? gp : nullptr))
            return false;
        const T phideg = phi * DEG;
        // the whole turns removed are constants: d has the derivative of phi
        const double shift = torsion_deviation(val(phideg), ft.target[e]) - val(phideg);
        const T d = phideg + shift;
        en = 2.0 * unit * d * d;
        // The slope of the energy per degree is 4 unit d; the factor DEG turns it into a slope by
        // the unscaled phi, which is what gp is the derivative of.
        if (g != nullptr)
            for (int k = 0; k < 4; ++k)
                g[k] = (4.0 * unit * d * DEG) * gp[k];
        if (shown != nullptr)
            *shown = val(phideg);
        return true;
    }
};

} // namespace

double etor_energy_kernel(Xyz xyz, const TorsionList& tl, double torsionunit, const int* active,
                          float* atom_energy, double* each, double* phi, int* counted)
{
    return term_energy(TorTerm{tl, torsionunit}, xyz, active, atom_energy, each, phi, counted);
}

double etor_grad_kernel(Xyz xyz, const TorsionList& tl, double torsionunit, const int* active, GradRows g,
                        double vir[3])
{
    return term_grad(TorTerm{tl, torsionunit}, xyz, active, g, vir);
}

void etor_hess_kernel(Xyz xyz, int i, const TorsionList& tl, double torsionunit, HessRowSet h)
{
    term_hess_row(TorTerm{tl, torsionunit}, xyz, i, h);
}

double efixtor_energy_kernel(Xyz xyz, const FixTorsions& ft, double torsionunit, const int* active,
                             float* atom_energy, double* each, double* phi, int* counted, int* nshort)
{
    return term_energy(FixTorTerm{ft, torsionunit, nshort}, xyz, active, atom_energy, each, phi, counted);
}

double efixtor_grad_kernel(Xyz xyz, const FixTorsions& ft, double torsionunit, const int* active, GradRows g,
                           double vir[3], int* nshort)
{
    return term_grad(FixTorTerm{ft, torsionunit, nshort}, xyz, active, g, vir);
}

void efixtor_hess_kernel(Xyz xyz, int i, const FixTorsions& ft, double torsionunit, HessRowSet h, int* nshort)
{
    term_hess_row(FixTorTerm{ft, torsionunit, nshort}, xyz, i, h);
}

// ---------------------------------------------------------------------------
// Frame routines: torsions with torsion_v/torsion_sign, then fixtor.

namespace {

// Per-term results passed from the energy kernels to the listing loops of etor; they are sized
// only when a listing is printed.
ListScratch torlist, fixtorlist;
bool short_bond_logged = false;   // the restraint warning of the current episode is out

// Builds a view without copying: the pointers refer to the global tables and go stale if those are
// reallocated, so each frame routine asks for a fresh one.
TorsionList current_torsions()
{
    TorsionList tl{};
    tl.n = ntors;
    tl.stride = 4;
    // With no torsions the table may be empty, so row 0 is not touched and atoms stays null; n = 0
    // keeps it from being read.
    if (ntors > 0) {
        assert(!torsions.empty() && torsions.rows() >= ntors);
        tl.atoms = torsions[0].data();
        tl.stride = torsions.cols();
    }
    for (std::size_t k = 0; k < 6; ++k) {
        assert(torsion_v[k].size() >= static_cast<std::size_t>(ntors));
        tl.v[k] = torsion_v[k].data();
        tl.s[k] = torsion_sign[k].data();
    }
    return tl;
}

// The braces fill the struct by position, so their order has to follow the members of FixTorsions.
FixTorsions current_fixtor()
{
    return FixTorsions{fixtor.a, fixtor.b, fixtor.c, fixtor.d, fixtor.target, fixtor.count};
}

// A restraint whose central bond has (nearly) no length is skipped; the log
// says so once, not at every call of a minimizer loop, until a call finds
// none again.
void note_short_bonds(int nshort)
{
    if (nshort > 0 && !short_bond_logged)
        log_line("Rcb close to 0 in fix tor: the restraint is left out\n");
    // A call without short bonds arms the warning again. Counts of 2, 3, 0 and 1 in four
    // successive calls log at the first and the fourth.
    short_bond_logged = nshort > 0;
}

} // namespace

double etor()
{
    const TorsionList tl = current_torsions();
    const FixTorsions ft = current_fixtor();
    const Xyz xyz = frame_xyz();
    const int* active = frame_active();
    const bool list = printlevel != 0;
    if (list) {
        torlist.size(tl.n);
        fixtorlist.size(ft.n);
    }
    // Both energy kernels get this same array for the per-atom shares, so the store has to wait
    // until the second one has run.
    float* share = frame_energy_load();
    int nshort = 0;
    double total = etor_energy_kernel(xyz, tl, ffunits.torsionunit, active, share,
                                      list ? torlist.each.data() : nullptr, list ? torlist.shown.data() : nullptr,
                                      list ? torlist.counted.data() : nullptr);
    total += efixtor_energy_kernel(xyz, ft, ffunits.torsionunit, active, share,
                                   list ? fixtorlist.each.data() : nullptr,
                                   list ? fixtorlist.shown.data() : nullptr,
                                   list ? fixtorlist.counted.data() : nullptr, &nshort);
    frame_energy_store();
    note_short_bonds(nshort);
    if (list) {
        log_line("\nTorsion Terms\n");
        log_line("        At1      At2      At3      At4       Types          Angle     V1      V2        V3         "
                 "Etor\n");
        for (int e = 0; e < tl.n; ++e) {
            const auto u = static_cast<std::size_t>(e);
            // A term that was not counted has no energy or angle to print.
            if (torlist.counted[u] == 0)
                continue;
            const int* r = tl.atoms + static_cast<long>(e) * tl.stride;
            const int a = r[0], b = r[1], c = r[2], d = r[3];
            // Only V1 to V3 are printed, while the energy column holds all six folds, so it need
            // not follow from the three shown.
            log_line("Tor:  %2s(%-3d)- %2s(%-3d)- %2s(%-3d)- %2s(%-3d)    %d %d %d %d     %8.2f    %-8.3f %-8.3f "
                     "%-8.3f = %-8.4f\n",
                     atoms[a].name, a, atoms[b].name, b, atoms[c].name, c, atoms[d].name, d, atoms[a].type,
                     atoms[b].type, atoms[c].type, atoms[d].type, torlist.shown[u], static_cast<double>(tl.v[0][e]),
                     static_cast<double>(tl.v[1][e]), static_cast<double>(tl.v[2][e]), torlist.each[u]);
        }
        for (int e = 0; e < ft.n; ++e) {
            const auto u = static_cast<std::size_t>(e);
            if (fixtorlist.counted[u] == 0)
                continue;
            const int a = ft.a[e], b = ft.b[e], c = ft.c[e], d = ft.d[e];
            // The constant 2.0 stands in the V1 column because a restraint's energy is 2
            // torsionunit d^2.
            log_line("FxTor:  %2s(%-3d)- %2s(%-3d)- %2s(%-3d)- %2s(%-3d)  %8.2f    %-8.3f                   = "
                     "%-8.4f\n",
                     atoms[a].name, a, atoms[b].name, b, atoms[c].name, c, atoms[d].name, d, fixtorlist.shown[u],
                     2.0, fixtorlist.each[u]);
        }
    }
    return total;
}

double etor_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.gtor);
    const Xyz xyz = frame_xyz();
    const int* active = frame_active();
    int nshort = 0;
    // Both kernels receive the same rows and virial, so gtor holds torsions and restraints
    // together.
    const double total = etor_grad_kernel(xyz, current_torsions(), ffunits.torsionunit, active, g, vir) +
                         efixtor_grad_kernel(xyz, current_fixtor(), ffunits.torsionunit, active, g, vir, &nshort);
    note_short_bonds(nshort);
    return total;
}

void etor_hess(int i)
{
    assert(i >= 1 && i <= natom);
    const Xyz xyz = frame_xyz();
    const HessRowSet h = frame_hess_rows();
    etor_hess_kernel(xyz, i, current_torsions(), ffunits.torsionunit, h);
    // With a null counter the Hessian neither logs short bonds nor changes the warning state; the
    // restraint is still skipped.
    efixtor_hess_kernel(xyz, i, current_fixtor(), ffunits.torsionunit, h, nullptr);
}
