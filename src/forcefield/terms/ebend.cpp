// ebend, ebend_grad, ebend_hess -- angle bending (ordinary and in-plane
// angles, polynomial and Fourier forms) with the fixed-angle restraints.
#include "forcefield/terms/ebend.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "base/vec3.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/termkit.h"
#include "model/atoms.h"
#include "model/restraints.h"

namespace {

// E(delta) = U k delta^2 (1 + c3 delta + c4 delta^2 + c5 delta^3 + c6 delta^4), delta in degrees;
// returns E and dE/ddelta in de.
template <class T>
T bend_poly(const AngleUnits& u, double k, const T& delta, T& de)
{
    const T d2 = delta * delta;
    const T f = T(1.0) + u.cubic * delta + u.quartic * d2 + u.pentic * d2 * delta + u.sextic * d2 * d2;
    const T df = u.cubic + 2.0 * u.quartic * delta + 3.0 * u.pentic * d2 + 4.0 * u.sextic * d2 * delta;
    de = u.unit * k * (2.0 * delta * f + d2 * df);
    return u.unit * k * d2 * f;
}

// y = |eu + ev|^2 of the unit bond vectors eu = (a - b)/|a - b| and
// ev = (c - b)/|c - b| (cos theta = y/2 - 1, and y is 0 at a straight angle)
// with its gradient by a, b and c. Unlike the angle's own gradient it stays
// smooth through the straight angle, where the angle's direction of bending
// is not defined, in any orientation.
template <class T>
bool straightness(const Vec<T>& a, const Vec<T>& b, const Vec<T>& c, T& y, Vec<T>* gy)
{
    using std::sqrt;
    const Vec<T> u = a - b, v = c - b;
    const T lu = sqrt(dot(u, u)), lv = sqrt(dot(v, v));
    if (val(lu) == 0.0 || val(lv) == 0.0)
        return false;
    const Vec<T> eu = (T(1.0) / lu) * u, ev = (T(1.0) / lv) * v;
    const Vec<T> w = eu + ev;
    y = dot(w, w);
    if (gy != nullptr) {
        const T wu = dot(eu, w), wv = dot(ev, w);
        for (int k = 0; k < 3; ++k) {
            gy[0][k] = 2.0 * (w[k] - wu * eu[k]) / lu;
            gy[2][k] = 2.0 * (w[k] - wv * ev[k]) / lv;
            gy[1][k] = -(gy[0][k] + gy[2][k]);
        }
    }
    return true;
}

// Below this y (angles above about 170 degrees) a bend whose reference angle
// is 180 degrees is taken through y.
constexpr double STRAIGHT_Y = 0.03;

// (pi - theta)^2 as a series in y = 4 sin^2((pi - theta)/2): the series of
// asin^2, sum 2 y^n / (n^2 C(2n, n)), with its derivative. Eight terms hold
// it to 1e-13 for y below STRAIGHT_Y.
template <class T>
T straight_deviation2(const T& y, T& dy)
{
    static const double a[8] = {1.0, 1.0 / 12.0, 1.0 / 90.0, 1.0 / 560.0, 1.0 / 3150.0, 1.0 / 16632.0,
                                1.0 / 84084.0, 1.0 / 411840.0};
    T s = T(0.0), ds = T(0.0);
    for (int n = 7; n >= 0; --n) {
        s = s * y + a[n];
        ds = ds * y + static_cast<double>(n + 1) * a[n];
    }
    dy = ds;
    return s * y;
}

struct BendTerm {
    static constexpr int N = 4;
    const BendAngles& ang;
    const AngleUnits& u;

    int nterm() const { return ang.n; }
    int atoms(int e, int at[N]) const
    {
        for (int k = 0; k < 4; ++k)
            at[k] = ang.atoms[e][k];
        return inplane(e) ? 4 : 3;
    }
    int nshare(int) const { return 3; }
    bool inplane(int e) const { return ang.inplane != nullptr && ang.inplane[e] != 0 && ang.atoms[e][3] != 0; }

    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::sqrt;
        T theta;
        if (!inplane(e)) {
            // Ordinary angle a-b-c.
            Vec<T> gt[3];
            T de;   // dE/dtheta (radians)
            T y;
            Vec<T> gy[3];
            if (ang.kind[e] != 1 || static_cast<double>(ang.theta0[e]) == 180.0) {
                if (!straightness(x[0], x[1], x[2], y, g != nullptr ? gy : nullptr))
                    return false;
            }
            if (ang.kind[e] != 1) {
                // E = U kf (c0 + sum_n cn cos n theta) = U kf sum_n cn T_n(cos theta)
                // (Chebyshev), a smooth function of the coordinates at any angle.
                const std::array<float, 7>& c = ang.fourier_c[e];
                const T cs = 0.5 * y - 1.0;
                T tp = T(1.0), tc = cs, dp = T(0.0), dc = T(1.0);
                en = T(static_cast<double>(c[0])) + static_cast<double>(c[1]) * cs;
                T dedc = T(static_cast<double>(c[1]));
                for (int n = 2; n <= 6; ++n) {
                    const T tn = 2.0 * cs * tc - tp, dn = 2.0 * tc + 2.0 * cs * dc - dp;
                    en = en + static_cast<double>(c[n]) * tn;
                    dedc = dedc + static_cast<double>(c[n]) * dn;
                    tp = tc;
                    tc = tn;
                    dp = dc;
                    dc = dn;
                }
                const double f = u.unit * static_cast<double>(ang.fourier_k[e]);
                en = f * en;
                if (g != nullptr)
                    for (int k = 0; k < 3; ++k)
                        g[k] = (0.5 * f * dedc) * gy[k];
                if (shown != nullptr)
                    *shown = 2.0 * std::acos(std::min(1.0, std::sqrt(val(y)) / 2.0)) * DEG;
                return true;
            }
            if (static_cast<double>(ang.theta0[e]) == 180.0 && val(y) < STRAIGHT_Y) {
                // Reference 180 degrees near the straight angle: with the
                // deviation D = 180 - theta (degrees) and S = D^2,
                // E = U k (S - c3 S^1.5 + c4 S^2 - c5 S^2.5 + c6 S^3), through y.
                T dsy;
                const T s2 = (DEG * DEG) * straight_deviation2(y, dsy);
                const T sd = sqrt(s2);
                const double uk = u.unit * static_cast<double>(ang.k[e]);
                en = uk * (s2 * (T(1.0) - u.cubic * sd + u.quartic * s2 - u.pentic * s2 * sd + u.sextic * s2 * s2));
                if (g != nullptr) {
                    const T des = uk * (T(1.0) - 1.5 * u.cubic * sd + 2.0 * u.quartic * s2 - 2.5 * u.pentic * s2 * sd +
                                        3.0 * u.sextic * s2 * s2);
                    const T f = (DEG * DEG) * des * dsy;
                    for (int k = 0; k < 3; ++k)
                        g[k] = f * gy[k];
                }
                if (shown != nullptr)
                    *shown = 180.0 - std::sqrt(val(s2));
                return true;
            }
            if (!bend_angle(x[0], x[1], x[2], theta, g != nullptr ? gt : nullptr))
                return false;
            if (g != nullptr)
                bend_angle_memo<T>().keep(e, x, theta, gt);
            // E = U k D^2 (1 + c3 D + ... + c6 D^4), D = theta(deg) - theta0
            en = bend_poly(u, ang.k[e], theta * DEG - static_cast<double>(ang.theta0[e]), de);
            de = edge_slope(theta, de * DEG);
            if (g != nullptr)
                for (int k = 0; k < 3; ++k)
                    g[k] = de * gt[k];
        } else {
            // In-plane angle a-P-c: t = (a - d) x (c - d), delta = -(t.(b - d))/|t|^2,
            // P = b + delta t. The gradient by a and c holds P; P moves with
            // b as the identity within the plane, and a, c, d move the plane:
            // Ga = ga + delta (cd x gP), Gc = gc + delta (gP x ad), Gb = gP, Gd = -(Ga + Gb + Gc)
            // (gP lies in the plane, so the terms along t vanish).
            const Vec<T> ad = x[0] - x[3], bd = x[1] - x[3], cd = x[2] - x[3];
            const Vec<T> t = cross(ad, cd);
            const T t2 = dot(t, t);
            if (val(t2) == 0.0)
                return false;   // a, c and d on one line: no plane
            const T delta = -dot(t, bd) / t2;
            const Vec<T> p = x[1] + delta * t;
            Vec<T> gt[3];
            if (!bend_angle(x[0], p, x[2], theta, g != nullptr ? gt : nullptr))
                return false;
            T de;
            en = bend_poly(u, ang.k[e], theta * DEG - static_cast<double>(ang.theta0[e]), de);
            de = edge_slope(theta, de * DEG);
            if (g != nullptr) {
                const Vec<T> ga = de * gt[0], gp = de * gt[1], gc = de * gt[2];
                g[0] = ga + delta * cross(cd, gp);
                g[2] = gc + delta * cross(gp, ad);
                g[1] = gp;
                for (int k = 0; k < 3; ++k)
                    g[3][k] = -(g[0][k] + g[1][k] + g[2][k]);
            }
        }
        if (shown != nullptr)
            *shown = val(theta) * DEG;
        return true;
    }
};

struct FixAngTerm {
    static constexpr int N = 3;
    const FixAngles& fa;
    double unit;

    int nterm() const { return fa.n; }
    int atoms(int e, int at[N]) const
    {
        at[0] = fa.a[e];
        at[1] = fa.b[e];
        at[2] = fa.c[e];
        return 3;
    }
    int nshare(int) const { return 0; }

    // E = angleunit k (theta(deg) - theta0)^2
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        T theta;
        Vec<T> gt[3];
        if (!bend_angle(x[0], x[1], x[2], theta, g != nullptr ? gt : nullptr))
            return false;
        const T d = theta * DEG - static_cast<double>(fa.theta0[e]);
        const double k = unit * static_cast<double>(fa.k[e]);
        en = k * d * d;
        if (g != nullptr) {
            const T slope = edge_slope(theta, T(2.0 * k * DEG) * d);
            for (int j = 0; j < 3; ++j)
                g[j] = slope * gt[j];
        }
        if (shown != nullptr)
            *shown = val(theta) * DEG;
        return true;
    }
};

} // namespace

double ebend_energy_kernel(Xyz xyz, const BendAngles& ang, const AngleUnits& u, const int* active,
                           float* atom_energy, double* each, double* theta, int* counted)
{
    return term_energy(BendTerm{ang, u}, xyz, active, atom_energy, each, theta, counted);
}

double ebend_grad_kernel(Xyz xyz, const BendAngles& ang, const AngleUnits& u, const int* active, GradRows g,
                         double vir[3])
{
    return term_grad(BendTerm{ang, u}, xyz, active, g, vir);
}

void ebend_hess_kernel(Xyz xyz, int i, const BendAngles& ang, const AngleUnits& u, HessRowSet h)
{
    term_hess_row(BendTerm{ang, u}, xyz, i, h);
}

double efixang_energy_kernel(Xyz xyz, const FixAngles& fa, double angleunit, const int* active)
{
    return term_energy(FixAngTerm{fa, angleunit}, xyz, active, nullptr, nullptr, nullptr, nullptr);
}

double efixang_grad_kernel(Xyz xyz, const FixAngles& fa, double angleunit, const int* active, GradRows g,
                           double vir[3])
{
    return term_grad(FixAngTerm{fa, angleunit}, xyz, active, g, vir);
}

void efixang_hess_kernel(Xyz xyz, int i, const FixAngles& fa, double angleunit, HessRowSet h)
{
    term_hess_row(FixAngTerm{fa, angleunit}, xyz, i, h);
}

// ---------------------------------------------------------------------------
// Frame routines: angles with angle_k/angle_theta0/angle_kind/angle_fourier_*,
// in-plane entries (angles.angle_oop) outside MMFF94, then the fixed angles.

namespace {

std::vector<int> inplanebuf;
ListScratch bendlist;

AngleUnits angle_units()
{
    return AngleUnits{ffunits.angleunit, ffunits.angle_cubic, ffunits.angle_quartic, ffunits.angle_pentic,
                      ffunits.angle_sextic};
}

BendAngles current_angles()
{
    const int n = angles.nangle;
    assert(angle_k.size() >= static_cast<std::size_t>(n) && angle_kind.size() >= static_cast<std::size_t>(n));
    // Within a Hessian sweep the in-plane flags of its first row stand.
    static int flags_sweep = 0;
    if (remake_columns(flags_sweep, inplanebuf.size(), static_cast<std::size_t>(n))) {
        inplanebuf.assign(static_cast<std::size_t>(n), 0);
        const bool mmff = ffchoice.ffparm == FF_MMFF94;
        for (int e = 0; e < n; ++e)
            inplanebuf[static_cast<std::size_t>(e)] = !mmff && angles.angle_oop[static_cast<std::size_t>(e)] != 0;
    }
    return BendAngles{angles.a.data(),     n,
                      inplanebuf.data(),   angle_kind.data(),
                      angle_k.data(),      angle_theta0.data(),
                      angle_fourier_k.data(), angle_fourier_c.data()};
}

FixAngles current_fixang()
{
    return FixAngles{fixang.a, fixang.b, fixang.c, fixang.theta0, fixang.k, fixang.count};
}

// The bad-angle flag is read once per minimized conformer but would cost an
// angle per entry on every evaluation: an evaluation keeps the entries that
// can raise it (ordinary, with an active atom, at a centre not of QFX type
// 80) and the coordinates it saw, and the flag is worked out from them when
// it is read.
struct BadAngleCandidate {
    int a, b, c;
    float theta0;
};
struct BadAngleState {
    bool pending = false;
    int flag = 0;
    std::vector<BadAngleCandidate> cand;
    std::vector<double> xyz;   // 3 per atom, atoms 0..natom
};
BadAngleState bad_angle_state;

void set_badangle(const BendAngles& ang, const int* active)
{
    BadAngleState& st = bad_angle_state;
    st.pending = true;
    st.flag = 0;
    st.cand.clear();
    for (int e = 0; e < ang.n; ++e) {
        if ((ang.inplane[e] != 0 && ang.atoms[e][3] != 0) || ang.kind[e] != ANGLE_POLY)
            continue;
        const int a = ang.atoms[e][0], b = ang.atoms[e][1], c = ang.atoms[e][2];
        if (active != nullptr && active[a] == 0 && active[b] == 0 && active[c] == 0)
            continue;
        if (atoms[b].type_qfx == 80)
            continue;
        st.cand.push_back({a, b, c, ang.theta0[e]});
    }
    st.xyz.resize(3 * (static_cast<std::size_t>(natom) + 1));
    for (int i = 1; i <= natom; ++i) {
        const auto u = 3 * static_cast<std::size_t>(i);
        st.xyz[u] = atoms[i].x;
        st.xyz[u + 1] = atoms[i].y;
        st.xyz[u + 2] = atoms[i].z;
    }
}

int resolve_badangle()
{
    BadAngleState& st = bad_angle_state;
    if (!st.pending)
        return st.flag;
    st.pending = false;
    st.flag = 0;
    auto at = [&](int i) {
        const auto u = 3 * static_cast<std::size_t>(i);
        return Vec3{st.xyz[u], st.xyz[u + 1], st.xyz[u + 2]};
    };
    for (const BadAngleCandidate& k : st.cand) {
        const Vec3 pa = at(k.a), pb = at(k.b), pc = at(k.c);
        if (norm(pa - pb) == 0.0 || norm(pc - pb) == 0.0)
            continue;
        const double theta = angle_rad(pa, pb, pc) * DEG;
        if (0.75 * static_cast<double>(k.theta0) > theta) {
            st.flag = 1;
            break;
        }
    }
    return st.flag;
}

} // namespace

int badangle()
{
    return resolve_badangle();
}

void clear_badangle()
{
    bad_angle_state.pending = false;
    bad_angle_state.flag = 0;
}

double ebend()
{
    const BendAngles ang = current_angles();
    const Xyz xyz = frame_xyz();
    const int* active = frame_active();
    float* share = frame_energy_load();
    const bool list = printlevel != 0;
    if (list)
        bendlist.size(ang.n);
    double total = ebend_energy_kernel(xyz, ang, angle_units(), active, share, list ? bendlist.each.data() : nullptr,
                                       list ? bendlist.shown.data() : nullptr,
                                       list ? bendlist.counted.data() : nullptr);
    frame_energy_store();
    set_badangle(ang, active);
    if (list) {
        log_line("\nAngle Terms \n");
        log_line("             At1      At2      At3     Angle     Thet0   Tconst      Ebend\n");
        for (int e = 0; e < ang.n; ++e) {
            const auto u = static_cast<std::size_t>(e);
            if (bendlist.counted[u] == 0)
                continue;
            const int a = ang.atoms[e][0], b = ang.atoms[e][1], c = ang.atoms[e][2];
            const bool inp = ang.inplane[e] != 0 && ang.atoms[e][3] != 0;
            if (inp || ang.kind[e] == ANGLE_POLY)
                log_line("%s %2s(%-3d)- %2s(%-3d)- %2s(%-3d)  %-8.3f  %-8.3f %-8.4f = %-8.4f\n",
                         inp ? "Angle InP:" : "Angle 1-3:", atoms[a].name, a, atoms[b].name, b, atoms[c].name, c,
                         bendlist.shown[u], static_cast<double>(angle_theta0[u]), static_cast<double>(angle_k[u]),
                         bendlist.each[u]);
            else
                log_line("Angle 1-3: %2s(%-3d)- %2s(%-3d)- %2s(%-3d)  %-8.3f         %-8.4f = %-8.4f\n",
                         atoms[a].name, a, atoms[b].name, b, atoms[c].name, c, bendlist.shown[u],
                         static_cast<double>(angle_fourier_k[u]), bendlist.each[u]);
        }
    }
    // The fixed angles join the bend total; they take no per-atom share.
    total += efixang_energy_kernel(xyz, current_fixang(), ffunits.angleunit, active);
    return total;
}

double ebend_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.gbnd);
    const Xyz xyz = frame_xyz();
    const int* active = frame_active();
    const BendAngles ang = current_angles();
    set_badangle(ang, active);
    return ebend_grad_kernel(xyz, ang, angle_units(), active, g, vir) +
           efixang_grad_kernel(xyz, current_fixang(), ffunits.angleunit, active, g, vir);
}

void ebend_hess(int i)
{
    assert(i >= 1 && i <= natom);
    const HessRowSet h = frame_hess_rows();
    const Xyz xyz = frame_xyz();
    ebend_hess_kernel(xyz, i, current_angles(), angle_units(), h);
    if (fixang.count > 0)
        efixang_hess_kernel(xyz, i, current_fixang(), ffunits.angleunit, h);
}

void efixang_hess(int i)
{
    assert(i >= 1 && i <= natom);
    efixang_hess_kernel(frame_xyz(), i, current_fixang(), ffunits.angleunit, frame_hess_rows());
}
