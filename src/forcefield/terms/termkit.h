// Shared machinery of the bonded-term kernels.
//
// Each term is written once, as a function template over the number type T
// that gives the term's energy and its analytic gradient from the positions
// of its atoms. Instantiated with double it is the energy and the gradient;
// instantiated with Dual (a value and three directional derivatives) and
// seeded on the coordinates of the row atom, the derivative parts of its
// gradient are those coordinates' rows of the exact Hessian. Energy, gradient and
// Hessian row therefore describe one function, with one set of skip rules.
//
// A term type Term provides
//   static constexpr int N;        most atoms of one term
//   int nterm() const;
//   int atoms(int e, int at[N]) const;      atoms of term e; returns how many are used
//   int nshare(int e) const;                leading atoms that get the term's energy share
//   template <class T> bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const;
// eval returns false for a term that is skipped (degenerate geometry); g may
// be null (energy only); shown (may be null) gets the value for the listing.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "forcefield/terms/frame.h"
#include "forcefield/terms/termviews.h"

// ---------------------------------------------------------------------------
// Forward-mode dual number: value v and its derivatives d[0..2] along three
// directions at once (a Hessian row seeds the three coordinates of its atom,
// so one pass of a term gives all three rows and its value, angles and
// transcendental functions are computed once). Each derivative follows the
// same formula as a one-direction dual number would.

//
// Like a double, a dual that is only declared holds nothing yet (its default
// constructor is trivial): the arrays of duals a term declares and then
// writes are not cleared first, which cost a Hessian row as much as a fifth
// of its time. Dual(), Dual{} and Dual(x) are set: zero, zero, x with zero
// derivatives.
struct Dual {
    static constexpr int K = 3;
    double v;
    double d[K];
    Dual() = default;
    Dual(double x) : v(x), d{0.0, 0.0, 0.0} {}   // NOLINT: constants mix freely
};
static_assert(std::is_trivially_default_constructible_v<Dual>);

// A loop over the derivative directions, written out in full: each
// direction's arithmetic is that of the loop, without the loop's counting.
#define DUAL_EACH(k) _Pragma("GCC unroll 3") for (int k = 0; k < Dual::K; ++k)

// Value v with derivative 1 along direction q (the others 0).
inline Dual seeded(double v, int q)
{
    Dual r(v);
    r.d[q] = 1.0;
    return r;
}

inline Dual operator+(const Dual& a, const Dual& b)
{
    Dual r(a.v + b.v);
    DUAL_EACH(k)
        r.d[k] = a.d[k] + b.d[k];
    return r;
}
inline Dual operator-(const Dual& a, const Dual& b)
{
    Dual r(a.v - b.v);
    DUAL_EACH(k)
        r.d[k] = a.d[k] - b.d[k];
    return r;
}
inline Dual operator-(const Dual& a)
{
    Dual r(-a.v);
    DUAL_EACH(k)
        r.d[k] = -a.d[k];
    return r;
}
inline Dual operator*(const Dual& a, const Dual& b)
{
    Dual r(a.v * b.v);
    DUAL_EACH(k)
        r.d[k] = a.d[k] * b.v + a.v * b.d[k];
    return r;
}
inline Dual operator/(const Dual& a, const Dual& b)
{
    Dual r(a.v / b.v);
    const double bb = b.v * b.v;
    DUAL_EACH(k)
        r.d[k] = (a.d[k] * b.v - a.v * b.d[k]) / bb;
    return r;
}
inline Dual& operator+=(Dual& a, const Dual& b) { return a = a + b; }
inline Dual& operator-=(Dual& a, const Dual& b) { return a = a - b; }
inline Dual& operator*=(Dual& a, const Dual& b) { return a = a * b; }
// v' = f(v), d'[k] = slope * d[k]
inline Dual chain(double v, double slope, const Dual& a)
{
    Dual r(v);
    DUAL_EACH(k)
        r.d[k] = slope * a.d[k];
    return r;
}
inline Dual sqrt(const Dual& a)
{
    const double s = std::sqrt(a.v);
    Dual r(s);
    if (s != 0.0)
        DUAL_EACH(k)
            r.d[k] = a.d[k] / (2.0 * s);
    return r;
}
inline Dual sin(const Dual& a) { return chain(std::sin(a.v), std::cos(a.v), a); }
inline Dual cos(const Dual& a) { return chain(std::cos(a.v), -std::sin(a.v), a); }
inline Dual atan2(const Dual& y, const Dual& x)
{
    const double r2 = x.v * x.v + y.v * y.v;
    Dual r(std::atan2(y.v, x.v));
    if (r2 != 0.0)
        DUAL_EACH(k)
            r.d[k] = (x.v * y.d[k] - y.v * x.d[k]) / r2;
    return r;
}
inline Dual fabs(const Dual& a) { return a.v < 0.0 ? -a : a; }

inline double val(double x) { return x; }
inline double val(const Dual& x) { return x.v; }

// ---------------------------------------------------------------------------
// Small vectors

template <class T>
using Vec = std::array<T, 3>;

template <class T>
[[gnu::always_inline]] inline Vec<T> operator-(const Vec<T>& a, const Vec<T>& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
template <class T>
[[gnu::always_inline]] inline Vec<T> operator+(const Vec<T>& a, const Vec<T>& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
template <class T>
[[gnu::always_inline]] inline Vec<T> operator*(T s, const Vec<T>& a)
{
    return {s * a[0], s * a[1], s * a[2]};
}
template <class T>
[[gnu::always_inline]] inline T dot(const Vec<T>& a, const Vec<T>& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
template <class T>
[[gnu::always_inline]] inline Vec<T> cross(const Vec<T>& a, const Vec<T>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

constexpr double DEG = 57.29577951308232;   // degrees per radian

// A unit vector perpendicular to u (u not zero): u crossed with the axis
// that u leans on least.
inline Vec<double> perpendicular(const Vec<double>& u)
{
    const double ax = std::fabs(u[0]), ay = std::fabs(u[1]), az = std::fabs(u[2]);
    const Vec<double> e = ax <= ay && ax <= az ? Vec<double>{1.0, 0.0, 0.0}
                          : ay <= az           ? Vec<double>{0.0, 1.0, 0.0}
                                               : Vec<double>{0.0, 0.0, 1.0};
    const Vec<double> p = cross(u, e);
    return (1.0 / std::sqrt(dot(p, p))) * p;
}

// Bend angle a-b-c in radians and its gradient (ga, gb, gc). False when a
// bond has zero length.
//   u = a - b, v = c - b, p = u x v, theta = atan2(|p|, u.v),
//   dtheta/da = (u x p)/(|u|^2 |p|),  dtheta/dc = -(v x p)/(|v|^2 |p|),  dtheta/db = -(da + dc)
// An exactly straight (180 degrees) or folded (0) angle has its value, and
// as gradient the one of bending it in a fixed plane (p any unit vector
// perpendicular to the bonds): the energy is continuous through 180 degrees
// and a straight angle whose minimum is bent feels the force that bends it.
// The Hessian rows (T = Dual) still skip such an angle.
template <class T>
bool bend_angle(const Vec<T>& a, const Vec<T>& b, const Vec<T>& c, T& theta, Vec<T>* g)
{
    using std::atan2;
    using std::sqrt;
    const Vec<T> u = a - b, v = c - b;
    const Vec<T> p = cross(u, v);
    const T pn = sqrt(dot(p, p));
    if (val(pn) == 0.0) {
        if constexpr (std::is_same_v<T, double>) {
            const double uu = dot(u, u), vv = dot(v, v);
            if (uu == 0.0 || vv == 0.0)
                return false;
            theta = dot(u, v) < 0.0 ? 3.141592653589793 : 0.0;
            if (g != nullptr) {
                const Vec<double> n = perpendicular(u);
                g[0] = (1.0 / uu) * cross(u, n);
                g[2] = (-1.0 / vv) * cross(v, n);
                g[1] = Vec<double>{-(g[0][0] + g[2][0]), -(g[0][1] + g[2][1]), -(g[0][2] + g[2][2])};
            }
            return true;
        } else {
            return false;
        }
    }
    theta = atan2(pn, dot(u, v));
    if (g != nullptr) {
        const T uu = dot(u, u), vv = dot(v, v);
        const T inv = T(1.0) / (uu * vv * pn);
        const T su = vv * inv, sv = -(uu * inv);
        g[0] = su * cross(u, p);
        g[2] = sv * cross(v, p);
        g[1] = Vec<T>{-(g[0][0] + g[2][0]), -(g[0][1] + g[2][1]), -(g[0][2] + g[2][2])};
    }
    return true;
}

// bend_angle's results by angle entry, kept so that two terms of one angle
// (the bend and the stretch-bend of one gradient or Hessian row) compute it
// once. An entry is taken only for inputs equal to the bit to those it was
// made from (for a row, the seeded directions too): bend_angle is a function
// of them alone, so a hit gives its bits.
template <class T>
struct BendAngleMemo {
    struct Entry {
        Vec<T> x[3];
        T theta;
        Vec<T> g[3];
        bool made = false;
    };
    std::vector<Entry> entries;
    void keep(int e, const Vec<T>* x, const T& theta, const Vec<T>* g)
    {
        if (e < 0)
            return;
        if (entries.size() <= static_cast<std::size_t>(e))
            entries.resize(static_cast<std::size_t>(e) + 1);
        Entry& m = entries[static_cast<std::size_t>(e)];
        for (int k = 0; k < 3; ++k) {
            m.x[k] = x[k];
            m.g[k] = g[k];
        }
        m.theta = theta;
        m.made = true;
    }
    bool find(int e, const Vec<T>* x, T& theta, Vec<T>* g) const
    {
        if (e < 0 || static_cast<std::size_t>(e) >= entries.size())
            return false;
        const Entry& m = entries[static_cast<std::size_t>(e)];
        if (!m.made || std::memcmp(m.x, x, sizeof m.x) != 0)
            return false;
        theta = m.theta;
        for (int k = 0; k < 3; ++k)
            g[k] = m.g[k];
        return true;
    }
};
template <class T>
BendAngleMemo<T>& bend_angle_memo()
{
    static BendAngleMemo<T> memo;
    return memo;
}

// The slope dE/dtheta that acts as a force at an angle bend_angle gave.
// An exactly straight angle (pi) can only bend to a smaller one and a folded
// one (0) only to a larger: there the slope is a force when it points that
// way; otherwise every bend raises the energy, the angle sits at a minimum
// and its force is nil.
template <class T>
T edge_slope(const T& theta, const T& de)
{
    if (val(theta) == 3.141592653589793)
        return val(de) > 0.0 ? de : T(0.0);
    if (val(theta) == 0.0)
        return val(de) < 0.0 ? de : T(0.0);
    return de;
}

// Dihedral a-b-c-d in radians (sign of (b-c) . (T x U) with T = (b-a) x (c-b),
// U = (c-b) x (d-c)) and its gradient. False when T or U has zero length.
//   F = a - b, G = b - c, H = d - c, A = F x G, B = H x G,
//   phi = atan2((B x A).G / |G|, A.B)
//   dphi/da = -|G|/A^2 A,  dphi/dd = |G|/B^2 B,
//   dphi/db = |G|/A^2 A + F.G/(A^2 |G|) A - H.G/(B^2 |G|) B,
//   dphi/dc = -|G|/B^2 B - F.G/(A^2 |G|) A + H.G/(B^2 |G|) B
// (dihedral below); dihedral_xy gives the two arguments of that atan2,
// x = A.B and y = (B x A).G / |G|, with the same gradient of phi, and in
// rinv (may be null) 1/(|A| |B|) = 1/sqrt(x^2 + y^2).
//
// The vectors of those formulas; ok is false when A, B or G has zero length.
template <class T>
struct TorsionVectors {
    Vec<T> f, gv, h, av, bv;
    T a2, b2, gn;
    bool ok;
    TorsionVectors(const Vec<T>& a, const Vec<T>& b, const Vec<T>& c, const Vec<T>& d)
    {
        using std::sqrt;
        f = a - b;
        gv = b - c;
        h = d - c;
        av = cross(f, gv);
        bv = cross(h, gv);
        a2 = dot(av, av);
        b2 = dot(bv, bv);
        gn = sqrt(dot(gv, gv));
        ok = !(val(a2) == 0.0 || val(b2) == 0.0 || val(gn) == 0.0);
    }
};

template <class T>
bool dihedral_xy(const Vec<T>& a, const Vec<T>& b, const Vec<T>& c, const Vec<T>& d, T& x, T& y, Vec<T>* g,
                 double* rinv = nullptr)
{
    const TorsionVectors<T> fr(a, b, c, d);
    if (!fr.ok)
        return false;
    const Vec<T>&f = fr.f, &gv = fr.gv, &h = fr.h, &av = fr.av, &bv = fr.bv;
    const T &a2 = fr.a2, &b2 = fr.b2, &gn = fr.gn;
    // 1/A^2, 1/B^2 and 1/|G| from one division.
    const T ab = a2 * b2;
    const T inv = T(1.0) / (ab * gn);
    const T ign = ab * inv, ia2 = b2 * gn * inv, ib2 = a2 * gn * inv;
    y = dot(cross(bv, av), gv) * ign;
    x = dot(av, bv);
    // x^2 + y^2 = A^2 B^2: its inverse square root without a division.
    if (rinv != nullptr)
        *rinv = std::sqrt(val(inv) * val(gn));
    if (g != nullptr) {
        const T fg = dot(f, gv) * ia2 * ign, hg = dot(h, gv) * ib2 * ign;
        const T ga = gn * ia2, gb = gn * ib2;
        _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
            g[0][k] = -ga * av[k];
            g[3][k] = gb * bv[k];
            g[1][k] = ga * av[k] + fg * av[k] - hg * bv[k];
            g[2][k] = -gb * bv[k] - fg * av[k] + hg * bv[k];
        }
    }
    return true;
}

// The dihedral of dihedral_xy as its cosine and sine, without the angle:
// c = cos phi, s = sin phi (values), and dphi, which under T = Dual carries
// phi's derivatives (its value is not set). A function of phi then needs
// only its value and slope in terms of c and s.
template <class T>
struct Turn {
    double c = 1.0, s = 0.0;
    T dphi{};
    // f(phi) as T from its value and slope dF/dphi.
    T lift(double value, double slope) const
    {
        if constexpr (std::is_same_v<T, double>) {
            (void)slope;
            return value;
        } else {
            return chain(value, slope, dphi);
        }
    }
    double degrees() const { return std::atan2(s, c) * DEG; }
};

template <class T>
bool dihedral_turn(const Vec<T>& a, const Vec<T>& b, const Vec<T>& c, const Vec<T>& d, Turn<T>& t, Vec<T>* g)
{
    T x, y;
    double ir = 0.0;
    if (!dihedral_xy(a, b, c, d, x, y, g, &ir))
        return false;
    const double xv = val(x), yv = val(y);
    if (!(ir > 0.0 && ir < INFINITY)) {
        t.c = 1.0;
        t.s = 0.0;
        t.dphi = T(0.0);
        return true;
    }
    t.c = xv * ir;
    t.s = yv * ir;
    if constexpr (!std::is_same_v<T, double>) {
        // d atan2(y, x) = (x dy - y dx) / (x^2 + y^2)
        const double ir2 = ir * ir;
        DUAL_EACH(k)
            t.dphi.d[k] = (xv * y.d[k] - yv * x.d[k]) * ir2;
    }
    return true;
}

template <class T>
bool dihedral(const Vec<T>& a, const Vec<T>& b, const Vec<T>& c, const Vec<T>& d, T& phi, Vec<T>* g)
{
    using std::atan2;
    const TorsionVectors<T> fr(a, b, c, d);
    if (!fr.ok)
        return false;
    const Vec<T>&f = fr.f, &gv = fr.gv, &h = fr.h, &av = fr.av, &bv = fr.bv;
    const T &a2 = fr.a2, &b2 = fr.b2, &gn = fr.gn;
    phi = atan2(dot(cross(bv, av), gv) / gn, dot(av, bv));
    if (g != nullptr) {
        const T fg = dot(f, gv) / (a2 * gn), hg = dot(h, gv) / (b2 * gn);
        for (int k = 0; k < 3; ++k) {
            g[0][k] = -gn / a2 * av[k];
            g[3][k] = gn / b2 * bv[k];
            g[1][k] = gn / a2 * av[k] + fg * av[k] - hg * bv[k];
            g[2][k] = -gn / b2 * bv[k] - fg * av[k] + hg * bv[k];
        }
    }
    return true;
}

// Signed angle (radians) between vector w and the plane spanned by e1 and e2,
// positive on the side of e1 x e2, with its gradient by w, e1 and e2.
// False when e1 and e2 are parallel, w is zero or perpendicular to the plane.
//   n = e1 x e2, h = w.n/|n|, p = w - h n/|n| (|p|^2 = |w|^2 - h^2), chi = atan2(h, |p|)
//   dchi = dh/|p| - h (w.dw)/(|p| |w|^2),
//   dh/dw = n/|n|,  dh/de1 = e2 x p/|n|,  dh/de2 = p x e1/|n|
template <class T>
bool plane_angle(const Vec<T>& w, const Vec<T>& e1, const Vec<T>& e2, T& chi, Vec<T>* gw, Vec<T>* ge1,
                 Vec<T>* ge2)
{
    using std::atan2;
    using std::sqrt;
    const Vec<T> n = cross(e1, e2);
    const T nn = sqrt(dot(n, n));
    const T w2 = dot(w, w);
    if (val(nn) == 0.0 || val(w2) == 0.0)
        return false;
    const T inn0 = T(1.0) / nn;
    const T h = dot(w, n) * inn0;
    const Vec<T> p = w - (h * inn0) * n;
    const T pn = sqrt(dot(p, p));
    if (val(pn) == 0.0)
        return false;
    chi = atan2(h, pn);
    if (gw != nullptr) {
        const T ipw = T(1.0) / (pn * w2);
        const T s = h * ipw, inn = (w2 * ipw) * inn0;
        *gw = inn * n - s * w;
        *ge1 = inn * cross(e2, p);
        *ge2 = inn * cross(p, e1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The three loops every term shares

template <class Term>
bool any_active(const int* at, int m, const int* active)
{
    for (int k = 0; k < m; ++k)
        if (active[at[k]] != 0)
            return true;
    return false;
}

template <class Term>
Vec<double> position(Xyz xyz, int atom)
{
    const double* p = xyz[atom];
    return {p[0], p[1], p[2]};
}

// Adds the energy of every term with an active atom to the total and, whole,
// to atom_energy of its sharing atoms; each (may be null) gets per term the
// energy, and shown the listed value; skipped terms get counted 0.
template <class Term>
double term_energy(const Term& t, Xyz xyz, const int* active, float* atom_energy, double* each, double* shown,
                   int* counted)
{
    double total = 0.0;
    // E = sum over the terms with an active atom of E_term(x)
    for (int e = 0; e < t.nterm(); ++e) {
        int at[Term::N];
        const int m = t.atoms(e, at);
        if (counted != nullptr)
            counted[e] = 0;
        if (!any_active<Term>(at, m, active))
            continue;
        Vec<double> x[Term::N];
        for (int k = 0; k < m; ++k)
            x[k] = position<Term>(xyz, at[k]);
        double en = 0.0, sh = 0.0;
        if (!t.eval(e, x, en, static_cast<Vec<double>*>(nullptr), &sh))
            continue;
        total += en;
        for (int k = 0; atom_energy != nullptr && k < t.nshare(e); ++k) {
            bool first = true;   // an atom named twice in a term gets its share once
            for (int j = 0; j < k; ++j)
                first = first && at[j] != at[k];
            if (first)
                atom_energy[at[k]] = static_cast<float>(atom_energy[at[k]] + en);
        }
        if (each != nullptr)
            each[e] = en;
        if (shown != nullptr)
            shown[e] = sh;
        if (counted != nullptr)
            counted[e] = 1;
    }
    return total;
}

// Adds the gradient of every term with an active atom into g and its virial
// (per axis sum of x_c dE/dx_c over the term's atoms) into vir; returns the
// energy of those terms (the same set as term_energy's).
template <class Term>
double term_grad(const Term& t, Xyz xyz, const int* active, GradRows g, double vir[3])
{
    double total = 0.0;
    double v[3] = {0.0, 0.0, 0.0};   // the virial, added to vir at the end
    // dE/dx_k of each atom k of the term; vir_c += sum_k x_kc dE/dx_kc
    for (int e = 0; e < t.nterm(); ++e) {
        int at[Term::N];
        const int m = t.atoms(e, at);
        if (!any_active<Term>(at, m, active))
            continue;
        Vec<double> x[Term::N], gt[Term::N];
        for (int k = 0; k < m; ++k) {
            x[k] = position<Term>(xyz, at[k]);
            gt[k] = {0.0, 0.0, 0.0};
        }
        double en = 0.0;
        if (!t.eval(e, x, en, gt, nullptr))
            continue;
        total += en;
        for (int k = 0; k < m; ++k) {
            double* gk = g[at[k]];
            _Pragma("GCC unroll 3") for (int c = 0; c < 3; ++c) {
                gk[c] += gt[k][c];
                v[c] += x[k][c] * gt[k][c];
            }
        }
    }
    if (vir != nullptr)
        for (int c = 0; c < 3; ++c)
            vir[c] += v[c];
    return total;
}

// Adds, for every term that contains atom i (no activity test), the exact
// second derivatives d2E/dx_i,q dx_k,c into row q of h: the derivative of the
// term's gradient along coordinate q of atom i.
//
// Inside a Hessian sweep the terms of atom i come from an index built once
// per sweep (the terms of each atom, ascending), so a row costs its own
// terms, not a scan of all. A term set made for one row (per_row) is walked
// whole.

// Terms of each atom 1..natoms, in ascending term order: those of atom a are
// term[start[a] .. start[a+1]-1].
struct TermAtomIndex {
    int sweep = 0;
    int nterm = -1;
    int natoms = -1;
    std::vector<int> start, term;
    template <class Term>
    void build(const Term& t, int n)
    {
        natoms = n;
        nterm = t.nterm();
        start.assign(static_cast<std::size_t>(n) + 2, 0);
        term.clear();
        auto each = [&](auto&& visit) {
            for (int e = 0; e < t.nterm(); ++e) {
                int at[Term::N];
                const int m = t.atoms(e, at);
                for (int k = 0; k < m; ++k) {
                    bool first = at[k] >= 1 && at[k] <= n;
                    for (int l = 0; l < k; ++l)
                        first = first && at[l] != at[k];
                    if (first)
                        visit(at[k], e);
                }
            }
        };
        each([&](int a, int) { ++start[static_cast<std::size_t>(a) + 1]; });
        for (int a = 1; a <= n + 1; ++a)
            start[static_cast<std::size_t>(a)] += start[static_cast<std::size_t>(a) - 1];
        term.resize(static_cast<std::size_t>(start[static_cast<std::size_t>(n) + 1]));
        std::vector<int> fill(start.begin(), start.end());
        each([&](int a, int e) { term[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = e; });
    }
};

template <class Term>
concept PerRowTerms = Term::per_row;

template <class Term>
void term_hess_row(const Term& t, Xyz xyz, int i, HessRowSet h)
{
    const HessRows* rows[3] = {&h.x, &h.y, &h.z};
    // H[i q][k c] = d/dx_iq (dE/dx_kc), by a dual number seeded on x_iq
    // (the three q at once)
    auto row_term = [&](int e) {
        int at[Term::N];
        const int m = t.atoms(e, at);
        bool has_i = false;
        for (int k = 0; k < m; ++k)
            has_i = has_i || at[k] == i;
        if (!has_i)
            return;
        Vec<Dual> x[Term::N], gt[Term::N];
        for (int k = 0; k < m; ++k) {
            const double* p = xyz[at[k]];
            _Pragma("GCC unroll 3") for (int c = 0; c < 3; ++c)
                x[k][c] = at[k] == i ? seeded(p[c], c) : Dual(p[c]);
            gt[k] = {Dual(0.0), Dual(0.0), Dual(0.0)};
        }
        Dual en;
        if (!t.eval(e, x, en, gt, nullptr))
            return;
        for (int q = 0; q < 3; ++q)
            for (int k = 0; k < m; ++k) {
                float* hk = (*rows[q])[at[k]];
                _Pragma("GCC unroll 3") for (int c = 0; c < 3; ++c)
                    add_hess(hk[c], gt[k][c].d[q]);
            }
    };
    const int sweep = hess_sweep();
    if constexpr (!PerRowTerms<Term>) {
        if (sweep != 0 && i >= 1) {
            // One index per term kind; the kind's list stays the same
            // through a sweep (its count is checked as a guard).
            static TermAtomIndex index;
            const int n = frame_atoms();
            if (index.sweep != sweep || index.nterm != t.nterm() || index.natoms != n) {
                index.build(t, n);
                index.sweep = sweep;
            }
            if (i <= n) {
                for (int p = index.start[static_cast<std::size_t>(i)]; p < index.start[static_cast<std::size_t>(i) + 1];
                     ++p)
                    row_term(index.term[static_cast<std::size_t>(p)]);
                return;
            }
        }
    }
    for (int e = 0; e < t.nterm(); ++e)
        row_term(e);
}
