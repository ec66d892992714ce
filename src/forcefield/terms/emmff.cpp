// evdw_mmff, evdw14_mmff, eqq_mmff and their gradient and Hessian-row
// routines. Reads: atoms (coordinates, types, charges, activity,
// neighbours, names), vdwpair.rad/eps, ffunits (vdw14scale, chg14scale,
// chg13scale), ffchoice (dielectric, ffparm), the partner tables and the
// metal-centre angles. Writes: atoms.energy, gradients.gvdw/gvdw14/gqq,
// hessrowx/y/z, the log.
#include "forcefield/terms/emmff.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/log.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "model/atoms.h"

namespace {

// With these buffers, at r = R* G is 1.07 R*, J is 1.12 R*^7, the ratio K is 1 and A equals eps,
// so the energy is exactly -eps. The slope there is not zero: 7 eps / R* (1/1.07 - 1/1.12), about
// 0.29 eps / R*, so the minimum lies slightly inside R*.
const double C7 = std::pow(1.07, 7);
const double DELTA = 1.07 - 1.0;
const double GAMMA = 1.12 - 1.0;

// The constants of the buffered 14-7 function that depend on the type pair
// alone, as vdw_radial forms them from R* and eps.
struct VdwConst {
    double dR;    // DELTA R*
    double gR7;   // GAMMA R*^7
    double kR7;   // 1.12 R*^7
    // The prefactor (1.07 R*)^7 eps, so that dividing by (r + 0.07 R*)^7 gives the whole repulsion
    // factor without calling pow in the loop. A zero eps makes it zero, and with it the energy and
    // both derivatives.
    double aR7;   // C7 eps R*^7
};

VdwConst vdw_const(double R, double eps)
{
    const double R2 = R * R, R7 = R2 * R2 * R2 * R;
    // The braces fill VdwConst by position, so this order must follow the order of its fields.
    return {DELTA * R, GAMMA * R7, 1.12 * R7, C7 * eps * R7};
}

// The radial functions, inlined into the pair loops. Each takes the
// reciprocals it needs from one division.
[[gnu::always_inline]] inline void vdw_radial(double r, const VdwConst& c, int order, Radial& out)
{
    // G and J are the two buffered denominators. With R* above zero both stay positive even at r =
    // 0, so this form remains finite there, unlike the gradient form below, which also divides by
    // r.
    const double G = r + c.dR;
    const double r2 = r * r, r6 = r2 * r2 * r2, r7 = r6 * r;
    const double J = r7 + c.gR7;
    const double inv = 1.0 / (J * G);
    // One division gives both reciprocals: inv is 1 / (J G), so multiplying by G leaves 1 / J and
    // multiplying by J leaves 1 / G.
    const double iJ = G * inv, iG = J * inv;
    const double iG2 = iG * iG, iG7 = iG2 * iG2 * iG2 * iG;
    const double K = c.kR7 * iJ;
    const double A = c.aR7 * iG7;   // the buffered repulsion factor
    out.e = A * (K - 2.0);
    if (order < 1)
        return;
    // dE/dr = A (-7 (K - 2) / G - 7 K r^6 / J)
    const double Kr = K * r6 * iJ;
    // A falls as G^-7, so its derivative is -7 A / G, while K has the derivative -7 K r^6 / J. The
    // product rule on A (K - 2) gives these two parts, and both are reused in the second
    // derivative.
    out.de = A * (-7.0 * (K - 2.0) * iG - 7.0 * Kr);
    if (order < 2)
        return;
    // d2E/dr2 = A (56 (K - 2) / G^2 + 98 K r^6 / (G J) + 98 K r^12 / J^2 - 42 K r^5 / J)
    out.d2e = A * (56.0 * (K - 2.0) * iG2 + 98.0 * Kr * iG + 98.0 * Kr * r6 * iJ - 42.0 * K * r2 * r2 * r * iJ);
}

// The energy and dE/dr / r of a pair r2 apart, for the gradient loop: the
// reciprocals of r, G and J from one division.
[[gnu::always_inline]] inline void vdw_grad_radial(double r2, const VdwConst& c, double& e, double& der)
{
    // r2 must be above zero: at r2 = 0 inv is infinite and rinv is 0 times infinity, a NaN that
    // reaches e as well as der.
    const double r = std::sqrt(r2);
    const double G = r + c.dR;
    const double r6 = r2 * r2 * r2;
    const double J = r6 * r + c.gR7;
    const double JG = J * G;
    const double inv = 1.0 / (JG * r);
    const double ir = JG * inv, rinv = r * inv;
    const double iJ = G * rinv, iG = J * rinv;
    const double iG2 = iG * iG, iG7 = iG2 * iG2 * iG2 * iG;
    const double K = c.kR7 * iJ;
    const double A = c.aR7 * iG7;
    e = A * (K - 2.0);
    // The final factor 1 / r turns dE/dr into the number that multiplies the difference vector of
    // the two atoms to give the Cartesian gradient, so no unit vector is needed.
    der = -7.0 * A * ((K - 2.0) * iG + K * r6 * iJ) * ir;
}

// Two lanes of double: vdw_grad_radial and qq_grad_radial for two pairs at
// once, lane by lane the same operations.
typedef double Lanes2 __attribute__((vector_size(16)));

// Keep this in step with vdw_grad_radial. A change to the formula in only one of them would make a
// pair's energy and gradient depend on whether it was handled alone or together with another pair.
[[gnu::always_inline]] inline void vdw_grad_radial2(const double r2in[2], const VdwConst& c0, const VdwConst& c1,
                                                    double e[2], double der[2])
{
    const Lanes2 r2 = {r2in[0], r2in[1]};
    // The vector type offers arithmetic operators but no square root, so the roots are taken one
    // lane at a time.
    const Lanes2 r = {std::sqrt(r2in[0]), std::sqrt(r2in[1])};
    // The two pairs may have different types and kinds, so the constants are gathered per lane
    // from two separate entries.
    const Lanes2 dR = {c0.dR, c1.dR}, gR7 = {c0.gR7, c1.gR7}, kR7 = {c0.kR7, c1.kR7}, aR7 = {c0.aR7, c1.aR7};
    const Lanes2 one = {1.0, 1.0}, two = {2.0, 2.0}, seven = {-7.0, -7.0};
    const Lanes2 G = r + dR;
    const Lanes2 r6 = r2 * r2 * r2;
    const Lanes2 J = r6 * r + gR7;
    const Lanes2 JG = J * G;
    const Lanes2 inv = one / (JG * r);
    const Lanes2 ir = JG * inv, rinv = r * inv;
    const Lanes2 iJ = G * rinv, iG = J * rinv;
    const Lanes2 iG2 = iG * iG, iG7 = iG2 * iG2 * iG2 * iG;
    const Lanes2 K = kR7 * iJ;
    const Lanes2 A = aR7 * iG7;
    const Lanes2 en = A * (K - two);
    const Lanes2 d = seven * A * ((K - two) * iG + K * r6 * iJ) * ir;
    e[0] = en[0];
    e[1] = en[1];
    der[0] = d[0];
    der[1] = d[1];
}

// qq holds the finished products of Coulomb factor, charges and scaling, one per lane. No scaling
// happens here, and both distances must be above zero.
[[gnu::always_inline]] inline void qq_grad_radial2(const double r2in[2], const double qq[2], double e[2],
                                                   double der[2])
{
    const Lanes2 r = {std::sqrt(r2in[0]), std::sqrt(r2in[1])};
    const Lanes2 q = {qq[0], qq[1]};
    const Lanes2 one = {1.0, 1.0}, buf = {0.05, 0.05};
    const Lanes2 b = r + buf;
    const Lanes2 inv = one / (b * r);
    const Lanes2 ib = r * inv, ir = b * inv;
    const Lanes2 en = q * ib;
    // d is dE/dr / r: the derivative of q / b is -q / b^2, that is -en / b, and ir supplies the
    // division by r.
    const Lanes2 d = -en * ib * ir;
    e[0] = en[0];
    e[1] = en[1];
    der[0] = d[0];
    der[1] = d[1];
}

[[gnu::always_inline]] inline void qq_radial(double r, double e, int order, Radial& out)
{
    // The buffer keeps the energy finite at contact: r = 0 gives 20 e. At r = 1.95 the denominator
    // is 2, so the energy is e / 2, the first derivative -e / 4 and the second e / 4.
    const double b = r + 0.05;
    out.e = e / b;
    if (order >= 1)
        out.de = -e / (b * b);
    if (order >= 2)
        out.d2e = 2.0 * e / (b * b * b);
}

[[gnu::always_inline]] inline void qq_grad_radial(double r2, double en, double& e, double& der)
{
    const double r = std::sqrt(r2);
    const double b = r + 0.05;
    // The buffered distance alone would allow r = 0, but the division by r needed for der does
    // not, so r2 must be positive.
    const double inv = 1.0 / (b * r);
    const double ib = r * inv, ir = b * inv;
    e = en * ib;
    der = -e * ib * ir;
}

// R* and eps of a type pair, straight from the matrices.
struct PairTable {
    // Borrowed pointers to the first row of each matrix, unset until load() runs. They hold only
    // while vdwpair keeps its storage.
    const float* rad;
    const float* eps;
    int cols;
    void load()
    {
        rad = vdwpair.rad[0].data();
        eps = vdwpair.eps[0].data();
        // The column count is taken from rad but also indexes eps, so both matrices must have the
        // same width and store their rows one after another.
        cols = vdwpair.rad.cols();
    }
    // Row ti, column tj of the flattened matrix. The arguments are force-field types, not the
    // local numbers used for consts.
    float r(int ti, int tj) const { return rad[ti * cols + tj]; }
    float e(int ti, int tj) const { return eps[ti * cols + tj]; }
};

// Supplies the pair loops with the 14-7 function. The constructor prepares constants for every
// pair of types present, so a pair in the loop costs one table lookup plus the radial function.
// One family serves both the normal and the 1-4 selections, because the pair kind picks the half
// of the table.
struct MmffVdw : PairFamily {
    static constexpr bool plannable = true;
    MarkStyle style = MARK_SPECIAL;
    double cut2 = VDWCUT * VDWCUT;
    SiteRule sites = SITES_NONE;
    double hsite = 1.0;
    PairTable t;
    const int* type;
    double scale14;
    // The atoms' types, and the same numbered 0..nt-1 in order of first
    // appearance with the constants of every pair of them (normal pairs,
    // then 1-4 pairs). Kept through a minimization run, whose atom types
    // and parameters stay as they are; made anew for every other call.
    struct Tables {
        // The run number under which the tables were made. Zero stands for no run, and tables made
        // under it are not reused by a later constructor.
        int run = 0;
        int natoms = -1;
        std::vector<int> types, local;
        int nt = 0;
        std::vector<VdwConst> consts;
    };
    // Shared ownership keeps the arrays alive for this object and its copies, even after a later
    // constructor replaces the kept tables. The raw pointers below point into them and depend on
    // it.
    std::shared_ptr<const Tables> tab;
    const int* local;
    const VdwConst* consts;
    int nt;

    MmffVdw()
    {
        t.load();
        // eps is divided by this scale, so an unset value of 0 is read as 1 and leaves the depth
        // unchanged. A scale of 2 halves the 1-4 depth.
        scale14 = ffunits.vdw14scale != 0.0 ? ffunits.vdw14scale : 1.0;
        static std::shared_ptr<const Tables> kept;
        const int run = pair_plan_run();
        // Reuse needs a running minimization, the same run number and the same atom count. Types
        // are not compared, so a change of atom types or parameters within one run would go
        // unnoticed.
        if (run == 0 || !kept || kept->run != run || kept->natoms != natom)
            kept = make_tables(run);
        tab = kept;
        type = tab->types.data();
        local = tab->local.data();
        consts = tab->consts.data();
        nt = tab->nt;
    }
    std::shared_ptr<const Tables> make_tables(int run) const
    {
        auto m = std::make_shared<Tables>();
        m->run = run;
        m->natoms = natom;
        // Atoms count from 1, so slot 0 is padding and an atom number indexes the arrays directly.
        m->types.assign(static_cast<std::size_t>(natom + 1), 0);
        m->local.assign(static_cast<std::size_t>(natom + 1), 0);
        std::vector<int> distinct;
        for (int i = 1; i <= natom; ++i) {
            const int ti = atoms[i].type;
            m->types[static_cast<std::size_t>(i)] = ti;
            const auto at = std::find(distinct.begin(), distinct.end(), ti);
            // For a type not met before, the search ends at distinct.end(), and the distance to it
            // is the index that the push_back below will fill. The distance must be taken first,
            // since push_back may invalidate the iterator. Types 1, 5, 1, 6 become 0, 1, 0, 2 with
            // nt = 3.
            m->local[static_cast<std::size_t>(i)] = static_cast<int>(at - distinct.begin());
            if (at == distinct.end())
                distinct.push_back(ti);
        }
        const int n = static_cast<int>(distinct.size());
        m->nt = n;
        // Two blocks of n by n entries, normal pairs first. Both orders of a pair are stored, so a
        // lookup need not sort its two atoms.
        m->consts.resize(2 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
        for (int k = 0; k < 2; ++k)
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b) {
                    const int ta = distinct[static_cast<std::size_t>(a)], tb = distinct[static_cast<std::size_t>(b)];
                    double eps = t.e(ta, tb);
                    if (k == 1)
                        eps /= scale14;
                    // This index layout must match radial() and pair_const(). With n = 3, the pair
                    // of local types 0 and 2 is entry 2 as a normal pair and entry (1 * 3 + 0) * 3
                    // + 2 = 11 as a 1-4 pair.
                    m->consts[static_cast<std::size_t>((k * n + a) * n + b)] = vdw_const(t.r(ta, tb), eps);
                }
        return m;
    }
    // Reads R* and eps from the matrices rather than from consts, which no longer hold them
    // separately. The 1-4 division must stay the same as in make_tables, or the listing would show
    // a depth the energy did not use.
    void params(int i, int j, PairKind k, double& R, double& eps) const
    {
        R = t.r(type[i], type[j]);
        eps = t.e(type[i], type[j]);
        if (k == PAIR_14)
            eps /= scale14;
    }
    void radial(int i, int j, PairKind k, double r, int order, Radial& out) const
    {
        const int kk = k == PAIR_14 ? 1 : 0;
        vdw_radial(r, consts[static_cast<std::size_t>((kk * nt + local[i]) * nt + local[j])], order, out);
    }
    void grad_radial(int i, int j, PairKind k, double r2, double& e, double& der) const
    {
        vdw_grad_radial(r2, pair_const(i, j, k), e, der);
    }
    void grad_radial2(int i, const RunPair& p, const RunPair& q, double e[2], double der[2]) const
    {
        // Both pairs share atom i, and each brings its own partner, kind and squared distance.
        const double r2[2] = {p.r2, q.r2};
        vdw_grad_radial2(r2, pair_const(i, p.j, p.kind), pair_const(i, q.j, q.kind), e, der);
    }
    const VdwConst& pair_const(int i, int j, PairKind k) const
    {
        const int kk = k == PAIR_14 ? 1 : 0;
        return consts[static_cast<std::size_t>((kk * nt + local[i]) * nt + local[j])];
    }
    void list(int i, int j, PairKind k, double r, double e) const
    {
        double R, eps;
        params(i, j, k, R, eps);
        log_line("VDW: %-4d - %-4d %-8.3f %-8.3f %-8.3f = %8.4f\n", i, j, r, R, eps, e);
    }
};

double dielectric()
{
    // Zero or a negative value falls back to 1, which also keeps the reciprocal in MmffQq::f
    // finite.
    return ffchoice.dielectric > 0.0 ? ffchoice.dielectric : 1.0;
}

struct MmffQq : PairFamily {
    static constexpr bool plannable = true;
    MarkStyle style = MARK_METALANG;
    double cut2 = QQCUT * QQCUT;
    SiteRule sites = SITES_BY_TYPE;
    double hsite = hsite_factor();
    double f = COULOMB_MMFF * (1.0 / dielectric());
    double s14 = charge14_factor();
    // Used as it stands, with no fallback: a scale of 0 removes the metal 1-3 interaction, whereas
    // a 0 for vdw14scale is read as 1.
    double s13 = ffunits.chg13scale;
    std::vector<double> q;

    MmffQq()
    {
        q.assign(static_cast<std::size_t>(natom + 1), 0.0);
        // The charges are copied at construction, so a charge changed later is not seen by this
        // object.
        for (int i = 1; i <= natom; ++i)
            q[i] = atoms[i].charge;
    }
    // A charge of exactly zero makes each product e() zero, so leaving the atom out changes
    // neither energy nor derivatives. Small charges are still counted.
    bool skip(int i) const { return q[i] == 0.0; }
    double e(int i, int j, PairKind k) const
    {
        // A pair has one kind, so at most one scale applies. The energy and derivatives are linear
        // in this product, so scaling it here scales them all alike.
        double e = f * q[i] * q[j];
        if (k == PAIR_14)
            e *= s14;
        else if (k == PAIR_METAL13)
            e *= s13;
        return e;
    }
    void radial(int i, int j, PairKind k, double r, int order, Radial& out) const
    {
        qq_radial(r, e(i, j, k), order, out);
    }
    void grad_radial(int i, int j, PairKind k, double r2, double& en, double& der) const
    {
        qq_grad_radial(r2, e(i, j, k), en, der);
    }
    void grad_radial2(int i, const RunPair& p, const RunPair& r, double en[2], double der[2]) const
    {
        const double r2[2] = {p.r2, r.r2};
        const double qq[2] = {e(i, p.j, p.kind), e(i, r.j, r.kind)};
        qq_grad_radial2(r2, qq, en, der);
    }
    void list(int i, int j, PairKind, double r, double e) const
    {
        // The charges are printed unscaled, so for a 1-4 or metal pair the printed energy also
        // contains a scale factor that the line does not show.
        log_line("QQ: %2s(%-3d)- %2s(%-3d)   %-8.3f  %-8.3f   %-8.3f = %8.4f\n", atoms[i].name, i, atoms[j].name, j,
                 q[i], q[j], r, e);
    }
};

void vdw_header()
{
    log_line("\nVDW Terms - MMFF Buffered 14-7 Potential\n");
    log_line("     At1   At2    Rik    Radius     Eps       Evdw\n");
}

double vdw_energy(PairSelect sel)
{
    MmffVdw f;
    const bool list = printlevel != 0;
    // Only the normal pairs print the heading. The 1-4 lines have the same columns and carry no
    // heading of their own.
    if (list && sel == SELECT_NOT14)
        vdw_header();
    // The per-atom shares gather in this float array during the loop, so the load must come before
    // it and the store after it.
    float* ae = frame_energy_load();
    const double e = pair_energy(f, sel, natom, ae, list);
    frame_energy_store();
    return e;
}

} // namespace

void mmff_vdw_radial(double r, double R, double eps, int order, Radial& out)
{
    // Forms the constants anew at each call, which suits single pairs. The pair loops go through
    // the tables of MmffVdw instead.
    vdw_radial(r, vdw_const(R, eps), order, out);
}

void mmff_qq_radial(double r, double e, int order, Radial& out) { qq_radial(r, e, order, out); }

double evdw_mmff() { return vdw_energy(SELECT_NOT14); }
double evdw14_mmff() { return vdw_energy(SELECT_ONLY14); }

double evdw_mmff_grad(double vir[3])
{
    MmffVdw f;
    // The selection and the gradient array belong together: the normal pairs go to gvdw and the
    // 1-4 pairs to gvdw14. Mixing them would put forces in the wrong table row.
    return pair_gradient(f, SELECT_NOT14, natom, frame_grad_rows(gradients.gvdw), vir);
}

double evdw14_mmff_grad(double vir[3])
{
    MmffVdw f;
    return pair_gradient(f, SELECT_ONLY14, natom, frame_grad_rows(gradients.gvdw14), vir);
}

void evdw_mmff_hess(int i)
{
    // Called per atom, so the family comes from row_family: a MmffVdw constructed here would,
    // outside a minimization run, rebuild the type tables over all atoms for a single row.
    pair_hess_row(row_family<MmffVdw>(), SELECT_NOT14, natom, i, frame_hess_rows());
}

void evdw14_mmff_hess(int i)
{
    pair_hess_row(row_family<MmffVdw>(), SELECT_ONLY14, natom, i, frame_hess_rows());
}

double eqq_mmff()
{
    MmffQq f;
    const bool list = printlevel != 0;
    if (list) {
        log_line("\nCharge-Charge Interactions\n");
        log_line("      At1      At2      q1        q2         Rik          Eqq\n");
    }
    float* ae = frame_energy_load();
    // One pass takes all kinds together, since MmffQq::e applies the 1-4 and metal scales pair by
    // pair. The van der Waals term instead needs two passes for its two totals.
    const double e = pair_energy(f, SELECT_ALL, natom, ae, list);
    frame_energy_store();
    return e;
}

double eqq_mmff_grad(double vir[3])
{
    MmffQq f;
    return pair_gradient(f, SELECT_ALL, natom, frame_grad_rows(gradients.gqq), vir);
}

void eqq_mmff_hess(int i)
{
    pair_hess_row(row_family<MmffQq>(), SELECT_ALL, natom, i, frame_hess_rows());
}
