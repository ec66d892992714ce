// Kernels of the fixed distances, Urey-Bradley, angle-angle, stretch-torsion,
// improper torsions and harmonic impropers.
#include "forcefield/terms/ecross.h"

#include <cmath>

#include "forcefield/terms/etor.h"
#include "forcefield/terms/termkit.h"

namespace {

// E = kk (r - r0)^2 for the pair (x0, x1); coincident atoms: energy, no force.
template <class T>
T pair_spring(const Vec<T>& a, const Vec<T>& b, double kk, double r0, Vec<T>* ga, Vec<T>* gb, double* shown)
{
    using std::sqrt;
    const Vec<T> d = a - b;
    const T r = sqrt(dot(d, d));
    const T dr = r - r0;
    if (ga != nullptr) {
        // dE/da = 2 kk dr d/r = -dE/db
        const T s = val(r) == 0.0 ? T(0.0) : 2.0 * kk * dr / r;
        *ga = s * d;
        *gb = Vec<T>{-(*ga)[0], -(*ga)[1], -(*ga)[2]};
    }
    if (shown != nullptr)
        *shown = val(r);
    return kk * dr * dr;
}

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
        for (int k = 0; k < 3; ++k)
            at[k] = ut.atoms[e][k];
        return 3;
    }
    int nshare(int) const { return 3; }
    // E = ureyunit k (|a - c| - r0)^2; the centre takes no force
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        en = pair_spring(x[0], x[2], unit * static_cast<double>(ut.k[e]), static_cast<double>(ut.r0[e]),
                         g != nullptr ? &g[0] : nullptr, g != nullptr ? &g[2] : nullptr, shown);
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
        T t1, t2;
        Vec<T> g1[3], g2[3];
        if (!bend_angle(x[0], x[1], x[2], t1, g1) || !bend_angle(x[3], x[1], x[4], t2, g2))
            return false;
        const T d1 = t1 * DEG - static_cast<double>(aa.theta0[aa.angle1[e]]);
        const T d2 = t2 * DEG - static_cast<double>(aa.theta0[aa.angle2[e]]);
        const double k = unit * static_cast<double>(aa.k[e]);
        en = k * d1 * d2;
        if (g != nullptr) {
            const T f1 = k * DEG * d2, f2 = k * DEG * d1;
            g[0] = f1 * g1[0];
            g[2] = f1 * g1[2];
            g[3] = f2 * g2[0];
            g[4] = f2 * g2[2];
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
        if (st.bond[e] < 0)
            return 0;   // no reference length: no term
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
        if (!dihedral(x[0], x[1], x[2], x[3], phi, g != nullptr ? gp : nullptr))
            return false;
        const double s3 = static_cast<double>(st.s3[st.torsion[e]]);
        const Vec<T> cb = x[2] - x[1];
        const T r = sqrt(dot(cb, cb));
        const T dr = r - st.r0[st.bond[e]];
        const T f = T(1.0) + s3 * cos(3.0 * phi);
        const double k = unit * static_cast<double>(st.k[e]);
        en = k * dr * f;
        if (g != nullptr) {
            const T a = k * dr * (-3.0 * s3) * sin(3.0 * phi);
            for (int j = 0; j < 4; ++j)
                g[j] = a * gp[j];
            const Vec<T> rb = (k * f / r) * cb;
            g[2] = g[2] + rb;
            g[1] = g[1] - rb;
        }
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
        en = T(0.0);
        T de(0.0);
        for (int n = 1; n <= 3; ++n) {
            const double v = static_cast<double>(it.v[n - 1][e]), s = static_cast<double>(it.s[n - 1][e]);
            en = en + v * (T(1.0) + s * cos(static_cast<double>(n) * phi));
            de = de - static_cast<double>(n) * v * s * sin(static_cast<double>(n) * phi);
        }
        en = unit * en;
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
        const double shift = torsion_deviation(val(deg), static_cast<double>(it.phi0[e])) - val(deg);
        const T d = (deg + shift) / DEG;
        const double k = static_cast<double>(it.k[e]);
        en = k * d * d;
        if (g != nullptr)
            for (int j = 0; j < 4; ++j)
                g[j] = (2.0 * k * d) * gp[j];
        if (shown != nullptr)
            *shown = val(deg);
        return true;
    }
};

} // namespace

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
