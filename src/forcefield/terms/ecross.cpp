// Kernels of the fixed distances, Urey-Bradley, angle-angle, stretch-torsion,
// improper torsions and harmonic impropers.
#include "forcefield/terms/ecross.h"

#include <cassert>
#include <cmath>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/improperprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/etor.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/termkit.h"
#include "model/atoms.h"

namespace {

// E = kk (r - r0)^2 for the pair (x0, x1); coincident atoms: energy, no force.
template <class T>
T pair_spring(const Vec<T>& a, const Vec<T>& b, double kk, double r0, Vec<T>* ga, Vec<T>* gb, double* shown)
{
    using std::sqrt;
    const Vec<T> d = a - b;
    const T r = sqrt(dot(d, d));
    const T dr = r - r0;
    // ga alone decides whether forces are wanted, so gb must be given whenever ga is.
    if (ga != nullptr) {
        // dE/da = 2 kk dr d/r = -dE/db
        const T s = val(r) == 0.0 ? T(0.0) : 2.0 * kk * dr / r;
        *ga = s * d;
        *gb = Vec<T>{-(*ga)[0], -(*ga)[1], -(*ga)[2]};
    }
    // Listings need the bare distance, so val() drops the derivative part when T carries one.
    if (shown != nullptr)
        *shown = val(r);
    return kk * dr * dr;
}

// Like the other term structs here, this one refers to the caller's columns and copies none of
// them. It is built for a single kernel call, so the columns must outlive that call.
struct FixDistTerm {
    static constexpr int N = 2;
    const FixDistances& fd;
    double unit;
    int nterm() const { return fd.n; }
    int atoms(int e, int at[N]) const
    {
        at[0] = fd.a[e];
        at[1] = fd.b[e];
        return 2;
    }
    int nshare(int) const { return 2; }
    // E = bondunit k (r - r0)^2
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        // The unit is folded into the force constant beforehand, so energy and force carry it
        // alike.
        en = pair_spring(x[0], x[1], unit * static_cast<double>(fd.k[e]), static_cast<double>(fd.r0[e]),
                         g != nullptr ? &g[0] : nullptr, g != nullptr ? &g[1] : nullptr, shown);
        return true;
    }
};

struct UreyTerm {
    static constexpr int N = 3;
    const UreyTerms& ut;
    double unit;
    int nterm() const { return ut.n; }
    int atoms(int e, int at[N]) const
    {
        // The centre is reported as an atom of the term although the spring joins the two ends.
        for (int k = 0; k < 3; ++k)
            at[k] = ut.atoms[e][k];
        return 3;
    }
    // Three, so the centre is counted in the sharing even though it feels no force.
    int nshare(int) const { return 3; }
    // E = ureyunit k (|a - c| - r0)^2; the centre takes no force
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        // Slots 0 and 2 are the ends, so the distance is 1,3 and not along a bond.
        en = pair_spring(x[0], x[2], unit * static_cast<double>(ut.k[e]), static_cast<double>(ut.r0[e]),
                         g != nullptr ? &g[0] : nullptr, g != nullptr ? &g[2] : nullptr, shown);
        // pair_spring does not touch the centre's slot, so it is cleared here; otherwise it would
        // hold whatever the caller's array held.
        if (g != nullptr)
            g[1] = {T(0.0), T(0.0), T(0.0)};
        return true;
    }
};

struct AngAngTerm {
    static constexpr int N = 5;
    const AngAngTerms& aa;
    double unit;
    int nterm() const { return aa.n; }
    // Slots 0, 1, 2 are the first angle and 3, 4 the ends of the second. The second angle's own
    // centre is not read: both angles must share the centre p[1], or eval() would measure the
    // wrong angle.
    int atoms(int e, int at[N]) const
    {
        const std::array<int, 4>& p = aa.angles[aa.angle1[e]];
        const std::array<int, 4>& q = aa.angles[aa.angle2[e]];
        at[0] = p[0];
        at[1] = p[1];
        at[2] = p[2];
        at[3] = q[0];
        at[4] = q[2];
        return 5;
    }
    int nshare(int) const { return 5; }
    // E = U k dt1 dt2;  dE/dx = U k DEG (dt2 dtheta1/dx + dt1 dtheta2/dx)
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double*) const
    {
        // The angles come back in radians, the reference angles are in degrees; DEG converts
        // between them.
        T t1, t2;
        Vec<T> g1[3], g2[3];
        // Both angles must be defined. If either one fails, the entry is dropped as a whole, since
        // the product needs both.
        if (!bend_angle(x[0], x[1], x[2], t1, g1) || !bend_angle(x[3], x[1], x[4], t2, g2))
            return false;
        // The product has a sign: with angles of 112 and 107 against references of 109.5 and 109,
        // d1 = 2.5, d2 = -2 and the energy is -5 k. It is zero when either angle sits at its
        // reference.
        const T d1 = t1 * DEG - static_cast<double>(aa.theta0[aa.angle1[e]]);
        const T d2 = t2 * DEG - static_cast<double>(aa.theta0[aa.angle2[e]]);
        const double k = unit * static_cast<double>(aa.k[e]);
        en = k * d1 * d2;
        if (g != nullptr) {
            // Each angle's slope carries the deviation of the other one. The extra DEG is there
            // because d1 and d2 are in degrees while g1 and g2 are derivatives of radians.
            const T f1 = edge_slope(t1, k * DEG * d2), f2 = edge_slope(t2, k * DEG * d1);
            g[0] = f1 * g1[0];
            g[2] = f1 * g1[2];
            g[3] = f2 * g2[0];
            g[4] = f2 * g2[2];
            // The centre belongs to both angles, so it collects both parts; the four ends get one
            // each.
            g[1] = f1 * g1[1] + f2 * g2[1];
        }
        return true;
    }
};

struct StrTorTerm {
    static constexpr int N = 4;
    const StrTorTerms& st;
    double unit;
    int nterm() const { return st.n; }
    int atoms(int e, int at[N]) const
    {
        // This test also protects eval(), which uses the bond number as an index into r0.
        if (st.bond[e] < 0)
            return 0;   // no reference length: no term
        // The torsion table is flat, with stride numbers to a row and the four atoms at the front
        // of it. The row offset is computed in long, not int.
        const int* r = st.torsions + static_cast<long>(st.torsion[e]) * st.stride;
        for (int k = 0; k < 4; ++k)
            at[k] = r[k];
        return 4;
    }
    int nshare(int) const { return 4; }
    // E = K dr F,  F = 1 + s3 cos 3 phi,  dr = |x3 - x2| - r0;
    // dE/dx = K (dr dF/dphi dphi/dx + F ddr/dx),  ddr/dx3 = cb/r = -ddr/dx2
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::cos;
        using std::sin;
        using std::sqrt;
        T phi;
        Vec<T> gp[4];
        // With no gradient asked for, gp stays unfilled and must not be read; the reads below sit
        // under the same test on g.
        if (!dihedral(x[0], x[1], x[2], x[3], phi, g != nullptr ? gp : nullptr))
            return false;
        // Three different indices are at work: s3 goes by torsion, r0 by bond and k by the entry
        // itself. Mixing them up would still compile.
        const double s3 = static_cast<double>(st.s3[st.torsion[e]]);
        const Vec<T> cb = x[2] - x[1];
        const T r = sqrt(dot(cb, cb));
        const T dr = r - st.r0[st.bond[e]];
        // With s3 = 1, F is 2 at phi = 0 and 0 at phi = 60 or 180, so a stretched central bond
        // costs nothing in a staggered torsion.
        const T f = T(1.0) + s3 * cos(3.0 * phi);
        const double k = unit * static_cast<double>(st.k[e]);
        en = k * dr * f;
        if (g != nullptr) {
            // The torsion part of the force: dF/dphi = -3 s3 sin 3 phi, scaled by k dr. It
            // vanishes when the bond is at its reference length.
            const T a = k * dr * (-3.0 * s3) * sin(3.0 * phi);
            for (int j = 0; j < 4; ++j)
                g[j] = a * gp[j];
            // The stretch part acts along the central bond, so it goes to the two middle atoms
            // alone, on top of their torsion part, and must come after the loop that assigns g.
            const Vec<T> rb = (k * f / r) * cb;
            g[2] = g[2] + rb;
            g[1] = g[1] - rb;
        }
        // The listing gets the cosine, not the angle; estrtor() rebuilds F from it.
        if (shown != nullptr)
            *shown = std::cos(val(phi));
        return true;
    }
};

struct ImpTorTerm {
    static constexpr int N = 4;
    const ImpTorTerms& it;
    double unit;
    int nterm() const { return it.n; }
    int atoms(int e, int at[N]) const
    {
        // dihedral order o1, centre, o2, o3
        at[0] = it.atoms[e][1];
        // The list keeps the centre first. It is moved to the second place so that it is an end of
        // the dihedral's middle bond.
        at[1] = it.atoms[e][0];
        at[2] = it.atoms[e][2];
        at[3] = it.atoms[e][3];
        return 4;
    }
    int nshare(int) const { return 4; }
    // E = torsionunit sum_{n=1..3} Vn (1 + sn cos n phi)
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::cos;
        using std::sin;
        T phi;
        Vec<T> gp[4];
        if (!dihedral(x[0], x[1], x[2], x[3], phi, g != nullptr ? gp : nullptr))
            return false;
        // Energy and slope build up together over the three folds; the unit is applied once after
        // the loop, to en there and to de in the gradient. With V2 = 10, s2 = -1 and phi = 30
        // degrees, the n = 2 step adds 10 (1 - 0.5) = 5 to en and 20 sin 60 = 17.3 to de.
        en = T(0.0);
        T de(0.0);
        for (int n = 1; n <= 3; ++n) {
            const double v = static_cast<double>(it.v[n - 1][e]), s = static_cast<double>(it.s[n - 1][e]);
            en = en + v * (T(1.0) + s * cos(static_cast<double>(n) * phi));
            de = de - static_cast<double>(n) * v * s * sin(static_cast<double>(n) * phi);
        }
        en = unit * en;
        // One slope serves the four atoms, because phi is the sole route from the coordinates to
        // the energy.
        if (g != nullptr)
            for (int k = 0; k < 4; ++k)
                g[k] = (unit * de) * gp[k];
        if (shown != nullptr)
            *shown = std::fabs(val(phi)) * DEG;   // listed unsigned, 0..180
        return true;
    }
};

struct ImproperTerm {
    static constexpr int N = 4;
    const ImproperTerms& it;
    int nterm() const { return it.n; }
    int atoms(int e, int at[N]) const
    {
        // The atoms are taken in list order. current_imptor() and current_improp() hand out the
        // same atom table, but ImpTorTerm swaps the first two and this term does not, so the two
        // measure different dihedrals on one row.
        for (int k = 0; k < 4; ++k)
            at[k] = it.atoms[e][k];
        return 4;
    }
    int nshare(int) const { return 4; }
    // E = k D^2,  D = (phi - phi0 reduced into (-180, 180]) / DEG
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        T phi;
        Vec<T> gp[4];
        if (!dihedral(x[0], x[1], x[2], x[3], phi, g != nullptr ? gp : nullptr))
            return false;
        const T deg = phi * DEG;
        // The wrap is worked out on plain numbers and added as a constant, so derivatives of phi
        // pass through unchanged. With phi = 170 and phi0 = -170 the raw difference of 340 becomes
        // -20; the shift is -190 and deg + shift is -20.
        const double shift = torsion_deviation(val(deg), static_cast<double>(it.phi0[e])) - val(deg);
        // Dividing by DEG brings the deviation back to radians, so -20 degrees gives d = -0.349
        // and an energy of 0.122 k. The gradient below then needs no further conversion.
        const T d = (deg + shift) / DEG;
        const double k = static_cast<double>(it.k[e]);
        en = k * d * d;
        if (g != nullptr)
            for (int j = 0; j < 4; ++j)
                g[j] = (2.0 * k * d) * gp[j];
        // Signed degrees, unlike the unsigned angle that ImpTorTerm reports.
        if (shown != nullptr)
            *shown = val(deg);
        return true;
    }
};

} // namespace

// The kernels take coordinates, parameters, unit and activity as arguments and touch no shared
// lists themselves; the frame routines further down gather those and pass them in. The three
// kernels of a term share one struct, so energy, gradient and Hessian row come from a single
// eval().
double efixdist_energy_kernel(Xyz xyz, const FixDistances& fd, double bondunit, const int* active,
                              float* atom_energy, double* each, double* r, int* counted)
{
    return term_energy(FixDistTerm{fd, bondunit}, xyz, active, atom_energy, each, r, counted);
}
double efixdist_grad_kernel(Xyz xyz, const FixDistances& fd, double bondunit, const int* active, GradRows g,
                            double vir[3])
{
    return term_grad(FixDistTerm{fd, bondunit}, xyz, active, g, vir);
}
void efixdist_hess_kernel(Xyz xyz, int i, const FixDistances& fd, double bondunit, HessRowSet h)
{
    // The Hessian row is for atom i and, unlike the energy and gradient, takes no activity array.
    term_hess_row(FixDistTerm{fd, bondunit}, xyz, i, h);
}

double eurey_energy_kernel(Xyz xyz, const UreyTerms& ut, double ureyunit, const int* active, float* atom_energy,
                           double* each, double* r, int* counted)
{
    return term_energy(UreyTerm{ut, ureyunit}, xyz, active, atom_energy, each, r, counted);
}
double eurey_grad_kernel(Xyz xyz, const UreyTerms& ut, double ureyunit, const int* active, GradRows g,
                         double vir[3])
{
    return term_grad(UreyTerm{ut, ureyunit}, xyz, active, g, vir);
}
void eurey_hess_kernel(Xyz xyz, int i, const UreyTerms& ut, double ureyunit, HessRowSet h)
{
    term_hess_row(UreyTerm{ut, ureyunit}, xyz, i, h);
}

double eaa_energy_kernel(Xyz xyz, const AngAngTerms& aa, double angangunit, const int* active, float* atom_energy,
                         double* each, int* counted)
{
    // The null stands for the value to show: an angle-angle term has two angles, and its eval()
    // reports neither.
    return term_energy(AngAngTerm{aa, angangunit}, xyz, active, atom_energy, each, nullptr, counted);
}
double eaa_grad_kernel(Xyz xyz, const AngAngTerms& aa, double angangunit, const int* active, GradRows g,
                       double vir[3])
{
    return term_grad(AngAngTerm{aa, angangunit}, xyz, active, g, vir);
}
void eaa_hess_kernel(Xyz xyz, int i, const AngAngTerms& aa, double angangunit, HessRowSet h)
{
    term_hess_row(AngAngTerm{aa, angangunit}, xyz, i, h);
}

double estrtor_energy_kernel(Xyz xyz, const StrTorTerms& st, double strtorunit, const int* active,
                             float* atom_energy, double* each, double* cosphi, int* counted)
{
    return term_energy(StrTorTerm{st, strtorunit}, xyz, active, atom_energy, each, cosphi, counted);
}
double estrtor_grad_kernel(Xyz xyz, const StrTorTerms& st, double strtorunit, const int* active, GradRows g,
                           double vir[3])
{
    return term_grad(StrTorTerm{st, strtorunit}, xyz, active, g, vir);
}
void estrtor_hess_kernel(Xyz xyz, int i, const StrTorTerms& st, double strtorunit, HessRowSet h)
{
    term_hess_row(StrTorTerm{st, strtorunit}, xyz, i, h);
}

double eimptor_energy_kernel(Xyz xyz, const ImpTorTerms& it, double torsionunit, const int* active,
                             float* atom_energy, double* each, double* phi, int* counted)
{
    return term_energy(ImpTorTerm{it, torsionunit}, xyz, active, atom_energy, each, phi, counted);
}
double eimptor_grad_kernel(Xyz xyz, const ImpTorTerms& it, double torsionunit, const int* active, GradRows g,
                           double vir[3])
{
    return term_grad(ImpTorTerm{it, torsionunit}, xyz, active, g, vir);
}
void eimptor_hess_kernel(Xyz xyz, int i, const ImpTorTerms& it, double torsionunit, HessRowSet h)
{
    term_hess_row(ImpTorTerm{it, torsionunit}, xyz, i, h);
}

double eimprop_energy_kernel(Xyz xyz, const ImproperTerms& it, const int* active, float* atom_energy,
                             double* each, double* phi, int* counted)
{
    // No unit is passed, so the force constants of this term must already be in energy per square
    // radian.
    return term_energy(ImproperTerm{it}, xyz, active, atom_energy, each, phi, counted);
}
double eimprop_grad_kernel(Xyz xyz, const ImproperTerms& it, const int* active, GradRows g, double vir[3])
{
    return term_grad(ImproperTerm{it}, xyz, active, g, vir);
}
void eimprop_hess_kernel(Xyz xyz, int i, const ImproperTerms& it, HessRowSet h)
{
    term_hess_row(ImproperTerm{it}, xyz, i, h);
}

// ---------------------------------------------------------------------------
// Frame routines over the shared lists: ureys, angangs, strtors, impropers.

namespace {

// The term structs returned below point into these buffers, so such a struct holds until its maker
// next refills them. They live at file scope to outlast the call that fills them.
std::vector<int> aa1buf, aa2buf, sttorbuf, stbondbuf, impsbuf[3];
std::vector<float> impvbuf[3];
// One scratch serves the four listings below. A routine must size it before its kernel runs and
// print from it before another one reuses it.
ListScratch crosslist;

UreyTerms current_urey()
{
    // These lists already have the layout the kernel wants, so the struct points straight at them
    // and nothing is copied.
    return UreyTerms{ureys.data(), urey_k.data(), urey_r0.data(), nurey};
}

AngAngTerms current_angang()
{
    // The kernel reads separate columns, while the list keeps both angle numbers of an entry
    // together; hence the split into two buffers.
    const auto n = static_cast<std::size_t>(nangang);
    // Within a Hessian sweep the columns made for its first row stand.
    static int made_in = 0;
    // The size of the first buffer stands for both, so the two must be resized together.
    if (remake_columns(made_in, aa1buf.size(), n)) {
        aa1buf.resize(n);
        aa2buf.resize(n);
        for (std::size_t p = 0; p < n; ++p) {
            aa1buf[p] = angangs[p].angle1;
            aa2buf[p] = angangs[p].angle2;
        }
    }
    // The pointers are taken after the resize, which may move the storage.
    return AngAngTerms{aa1buf.data(), aa2buf.data(), angang_k.data(), nangang, angles.a.data(), angle_theta0.data()};
}

StrTorTerms current_strtor()
{
    const auto n = static_cast<std::size_t>(nstrtor);
    static int made_in = 0;   // as in current_angang
    if (remake_columns(made_in, sttorbuf.size(), n)) {
        sttorbuf.resize(n);
        stbondbuf.resize(n);
        for (std::size_t p = 0; p < n; ++p) {
            sttorbuf[p] = strtors[p].torsion;
            stbondbuf[p] = strtors[p].bond;
        }
    }
    // Element 2 of torsion_sign belongs to the threefold term, the s3 of the kernel. The torsion
    // pointer starts as null with a stride of 4 and is set below if there are torsions.
    StrTorTerms st{sttorbuf.data(), stbondbuf.data(), strtor_k.data(), nstrtor, nullptr, 4,
                   torsion_sign[2].data(), bond_r0.data()};
    // With no torsions there is no first row to take an address from, so the table is left null.
    if (ntors > 0) {
        st.torsions = torsions[0].data();
        st.stride = torsions.cols();
    }
    return st;
}

// The improper list's V1..V3 and phase signs as the kernel's columns.
ImpTorTerms current_imptor()
{
    const auto n = static_cast<std::size_t>(impropers.nimptor);
    ImpTorTerms it{impropers.t.data(), impropers.nimptor, {}, {}};
    static int made_in = 0;   // as in current_angang
    // Asked once, before the loop, and the answer covers the six columns. Inside the loop it would
    // see impvbuf[0] already resized and could leave the later columns unfilled.
    const bool make = remake_columns(made_in, impvbuf[0].size(), n);
    for (std::size_t k = 0; k < 3; ++k) {
        if (make) {
            impvbuf[k].resize(n);
            impsbuf[k].resize(n);
            for (std::size_t r = 0; r < n; ++r) {
                // A row holds V1, V2, V3 and then their signs, so column k pairs with column k +
                // 3: V2 is at 1 and its sign at 4.
                impvbuf[k][r] = impropers.v[r][k];
                // The cast cuts off a fraction, so the signs must be stored as whole numbers.
                impsbuf[k][r] = static_cast<int>(impropers.v[r][k + 3]);
            }
        }
        // Set on each call, even when the columns are kept, because the struct itself is new.
        it.v[k] = impvbuf[k].data();
        it.s[k] = impsbuf[k].data();
    }
    return it;
}

ImproperTerms current_improp()
{
    // The constants must run parallel to the atom rows, as both are read with the same index. A
    // build with NDEBUG drops these checks.
    assert(improper_k.size() >= static_cast<std::size_t>(impropers.nimptor));
    assert(improper_phi0.size() >= static_cast<std::size_t>(impropers.nimptor));
    return ImproperTerms{impropers.t.data(), impropers.nimptor, improper_k.data(), improper_phi0.data()};
}

// A null tells the kernel not to record that column. With the listing on, crosslist.size() must
// have run first, or the pointers would lead to too little storage.
double* list_each(bool list) { return list ? crosslist.each.data() : nullptr; }
double* list_shown(bool list) { return list ? crosslist.shown.data() : nullptr; }
int* list_counted(bool list) { return list ? crosslist.counted.data() : nullptr; }

// Angle a-b-c in degrees for the listings (0 when degenerate).
double listed_angle(Xyz xyz, int a, int b, int c)
{
    auto at = [xyz](int n) { return Vec<double>{xyz[n][0], xyz[n][1], xyz[n][2]}; };
    const Vec<double> xa = at(a), xb = at(b), xc = at(c);
    double theta = 0.0;
    // The typed null asks bend_angle for the angle without its derivatives.
    return bend_angle(xa, xb, xc, theta, static_cast<Vec<double>*>(nullptr)) ? theta * DEG : 0.0;
}

} // namespace

double eurey()
{
    const UreyTerms ut = current_urey();
    const bool list = printlevel != 0;
    // Sizing comes before the kernel call, since the kernel writes into these arrays by entry
    // number.
    if (list)
        crosslist.size(ut.n);
    // The load supplies the buffer the kernel adds its shares to, and the store after it passes
    // the result back; the kernel call has to sit between them.
    float* share = frame_energy_load();
    const double total = eurey_energy_kernel(frame_xyz(), ut, ffunits.ureyunit, frame_active(), share,
                                             list_each(list), list_shown(list), list_counted(list));
    frame_energy_store();
    if (list) {
        log_line("\nUreyBrad Terms \n");
        log_line("             At1      At2      At3     Angle     Thet0   Tconst      Ebend\n");
        for (int e = 0; e < ut.n; ++e) {
            const auto u = static_cast<std::size_t>(e);
            // Entries the kernel did not count have no valid numbers to print.
            if (crosslist.counted[u] == 0)
                continue;
            const std::array<int, 3>& a = ut.atoms[e];
            // The Angle and Thet0 columns hold the 1,3 distance and its reference. The constant is
            // printed without ureyunit, which the energy does include.
            log_line("Ureybrad: %2s(%-3d)- %2s(%-3d)- %2s(%-3d)  %-8.3f  %-8.3f %-8.4f = %-8.4f\n", atoms[a[0]].name,
                     a[0], atoms[a[1]].name, a[1], atoms[a[2]].name, a[2], crosslist.shown[u],
                     static_cast<double>(ut.r0[e]), static_cast<double>(ut.k[e]), crosslist.each[u]);
        }
    }
    return total;
}

double eurey_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.gurey);
    return eurey_grad_kernel(frame_xyz(), current_urey(), ffunits.ureyunit, frame_active(), g, vir);
}

void eurey_hess(int i)
{
    // Atom numbers run from 1 to natom, so 0 is not a valid row.
    assert(i >= 1 && i <= natom);
    eurey_hess_kernel(frame_xyz(), i, current_urey(), ffunits.ureyunit, frame_hess_rows());
}

double eaa()
{
    const AngAngTerms aa = current_angang();
    const Xyz xyz = frame_xyz();
    const bool list = printlevel != 0;
    if (list)
        crosslist.size(aa.n);
    float* share = frame_energy_load();
    const double total =
        eaa_energy_kernel(xyz, aa, ffunits.angangunit, frame_active(), share, list_each(list), list_counted(list));
    frame_energy_store();
    if (list) {
        log_line("\nAngle-Angle Interactions\n");
        log_line("             Angle 1                     Angle2          Thet1     Thet0      Thet2    Thet0   Const"
                 "         Eaa\n");
        for (int p = 0; p < aa.n; ++p) {
            const auto u = static_cast<std::size_t>(p);
            if (crosslist.counted[u] == 0)
                continue;
            const std::array<int, 4>& s = aa.angles[aa.angle1[p]];
            const std::array<int, 4>& t = aa.angles[aa.angle2[p]];
            // Both angles are printed around b, the centre of the first, just as the kernel
            // computes them.
            const int a = s[0], b = s[1], c = s[2], d = t[0], e = t[2];
            // The kernel reports no angles for this term, so they are worked out again here from
            // the same coordinates.
            log_line("AA: %2s(%-3d)- %2s(%-3d)- %2s(%-3d) %2s(%-3d)- %2s(%-3d)- %2s(%-3d): %-8.3f %-8.3f - %-8.3f "
                     "%-8.3f %-8.3f = %8.4f\n",
                     atoms[a].name, a, atoms[b].name, b, atoms[c].name, c, atoms[d].name, d, atoms[b].name, b,
                     atoms[e].name, e, listed_angle(xyz, a, b, c), static_cast<double>(aa.theta0[aa.angle1[p]]),
                     listed_angle(xyz, d, b, e), static_cast<double>(aa.theta0[aa.angle2[p]]),
                     static_cast<double>(aa.k[p]), crosslist.each[u]);
        }
    }
    return total;
}

double eaa_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.gaa);
    return eaa_grad_kernel(frame_xyz(), current_angang(), ffunits.angangunit, frame_active(), g, vir);
}

void eaa_hess(int i)
{
    assert(i >= 1 && i <= natom);
    eaa_hess_kernel(frame_xyz(), i, current_angang(), ffunits.angangunit, frame_hess_rows());
}

double estrtor()
{
    const StrTorTerms st = current_strtor();
    const Xyz xyz = frame_xyz();
    const bool list = printlevel != 0;
    if (list)
        crosslist.size(st.n);
    float* share = frame_energy_load();
    const double total = estrtor_energy_kernel(xyz, st, ffunits.strtorunit, frame_active(), share, list_each(list),
                                               list_shown(list), list_counted(list));
    frame_energy_store();
    // Unlike the other listings here, the heading is left out when there are no entries.
    if (list && st.n > 0) {
        log_line("\nStretch-Torsion Terms\n");
        log_line("          At1     At2    At3     At4     Angle     Dr   StrTorConst    Phi3   Estb\n");
        for (int e = 0; e < st.n; ++e) {
            const auto u = static_cast<std::size_t>(e);
            if (crosslist.counted[u] == 0)
                continue;
            const int t = st.torsion[e];
            // The same row lookup as in StrTorTerm::atoms; r[1] and r[2] are the ends of the
            // central bond.
            const int* r = st.torsions + static_cast<long>(t) * st.stride;
            const double c = crosslist.shown[u];
            const double* pb = xyz[r[1]];
            const double* pc = xyz[r[2]];
            const double rbc = std::sqrt((pc[0] - pb[0]) * (pc[0] - pb[0]) + (pc[1] - pb[1]) * (pc[1] - pb[1]) +
                                         (pc[2] - pb[2]) * (pc[2] - pb[2]));
            // Uses cos 3 phi = 4 c^3 - 3 c, so the angle itself is not needed. For c = 0.5 (60
            // degrees) this is 0.5 - 1.5 = -1, and F = 1 - s3.
            const double f = 1.0 + st.s3[t] * (4.0 * c * c * c - 3.0 * c);
            // The Angle column is the cosine and Phi3 is F. The bond index is valid here because
            // entries without a bond yield no term and were passed over above.
            log_line("StrTor: %2s(%-3d)-%2s(%-3d)-%2s(%-3d)-%2s(%-3d) : %-8.3f %-8.3f %-8.3f %-8.3f = %-8.4f\n",
                     atoms[r[0]].name, r[0], atoms[r[1]].name, r[1], atoms[r[2]].name, r[2], atoms[r[3]].name, r[3], c,
                     rbc - st.r0[st.bond[e]], static_cast<double>(st.k[e]), f, crosslist.each[u]);
        }
    }
    return total;
}

double estrtor_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.gstrtor);
    return estrtor_grad_kernel(frame_xyz(), current_strtor(), ffunits.strtorunit, frame_active(), g, vir);
}

void estrtor_hess(int i)
{
    assert(i >= 1 && i <= natom);
    estrtor_hess_kernel(frame_xyz(), i, current_strtor(), ffunits.strtorunit, frame_hess_rows());
}

double eimptor()
{
    const ImpTorTerms it = current_imptor();
    const bool list = printlevel != 0;
    if (list)
        crosslist.size(it.n);
    float* share = frame_energy_load();
    const double total = eimptor_energy_kernel(frame_xyz(), it, ffunits.torsionunit, frame_active(), share,
                                               list_each(list), list_shown(list), list_counted(list));
    frame_energy_store();
    if (list) {
        log_line("\nImproper Torsion Terms\n");
        log_line("        At1      At2      At3      At4       Types          Angle     V1      V2        V3         "
                 "Etor\n");
        for (int e = 0; e < it.n; ++e) {
            const auto u = static_cast<std::size_t>(e);
            if (crosslist.counted[u] == 0)
                continue;
            // listed in the dihedral's order: o1, centre, o2, o3
            const std::array<int, 4>& r = it.atoms[e];
            const int a = r[1], b = r[0], c = r[2], d = r[3];
            // The V values are printed as stored, without torsionunit and without their signs, so
            // the energy cannot be recomputed from the line alone.
            log_line("ImpTor:  %2s(%-3d)- %2s(%-3d)- %2s(%-3d)- %2s(%-3d)    %d %d %d %d     %8.3f    %-8.3f %-8.3f "
                     "%-8.3f = %-8.4f\n",
                     atoms[a].name, a, atoms[b].name, b, atoms[c].name, c, atoms[d].name, d, atoms[a].type,
                     atoms[b].type, atoms[c].type, atoms[d].type, crosslist.shown[u], static_cast<double>(it.v[0][e]),
                     static_cast<double>(it.v[1][e]), static_cast<double>(it.v[2][e]), crosslist.each[u]);
        }
    }
    return total;
}

double eimptor_grad(double vir[3])
{
    // eimprop_grad uses this same array, so the two kinds of improper term are not kept apart in
    // it.
    const GradRows g = frame_grad_rows(gradients.gimp);
    return eimptor_grad_kernel(frame_xyz(), current_imptor(), ffunits.torsionunit, frame_active(), g, vir);
}

void eimptor_hess(int i)
{
    assert(i >= 1 && i <= natom);
    eimptor_hess_kernel(frame_xyz(), i, current_imptor(), ffunits.torsionunit, frame_hess_rows());
}

double eimprop()
{
    float* share = frame_energy_load();
    // The three nulls switch off the recording of term energies, angles and counts, which would
    // have no reader.
    const double total =
        eimprop_energy_kernel(frame_xyz(), current_improp(), frame_active(), share, nullptr, nullptr, nullptr);
    frame_energy_store();
    return total;   // the term has no listing
}

double eimprop_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.gimp);
    return eimprop_grad_kernel(frame_xyz(), current_improp(), frame_active(), g, vir);
}

void eimprop_hess(int i)
{
    assert(i >= 1 && i <= natom);
    // No columns are rebuilt for this row: current_improp() points straight at the stored lists.
    eimprop_hess_kernel(frame_xyz(), i, current_improp(), frame_hess_rows());
}
