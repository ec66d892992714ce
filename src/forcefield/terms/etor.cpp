// etor, etor_grad, etor_hess -- Fourier torsions and fixed-torsion restraints.
#include "forcefield/terms/etor.h"

#include <cmath>

#include "forcefield/terms/termkit.h"

double torsion_deviation(double phi, double target)
{
    double d = std::fmod(phi - target, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

namespace {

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

    // E = torsionunit sum_n Vn (1 + sn cos n phi),  dE/dphi = -torsionunit sum_n n Vn sn sin n phi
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
        for (int n = 1; n <= 6; ++n) {
            const double v = static_cast<double>(tl.v[n - 1][e]);
            const double s = static_cast<double>(tl.s[n - 1][e]);
            if (v == 0.0)
                continue;
            en = en + v * (T(1.0) + s * cos(static_cast<double>(n) * phi));
            de = de - static_cast<double>(n) * v * s * sin(static_cast<double>(n) * phi);
        }
        en = unit * en;
        if (g != nullptr)
            for (int k = 0; k < 4; ++k)
                g[k] = (unit * de) * gp[k];
        if (shown != nullptr)
            *shown = val(phi) * DEG;
        return true;
    }
};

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
