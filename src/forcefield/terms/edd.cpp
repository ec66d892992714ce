// Bond dipole-dipole kernels over pairs of bonds (no cut-off): one
// evaluation template gives the energy, the gradient and, through dual
// numbers, the Hessian rows.
#include "forcefield/terms/edd.h"

#include <cmath>

#include "forcefield/terms/pairloop.h"
#include "forcefield/terms/termkit.h"

namespace {

// Pairs (i, j), i < j, of the bond list, numbered e = j (j - 1) / 2 + i.
struct DipolePairs {
    static constexpr int N = 4;
    const BondDipoles& d;
    double k0;
    long long npair;
    DipolePairs(const BondDipoles& dd, double k) : d(dd), k0(k), npair(static_cast<long long>(dd.n) * (dd.n - 1) / 2)
    {
    }
    int nterm() const { return static_cast<int>(npair); }
    static void split(int e, int& i, int& j)
    {
        j = static_cast<int>((1.0 + std::sqrt(1.0 + 8.0 * e)) / 2.0);
        while (static_cast<long long>(j) * (j - 1) / 2 > e)
            --j;
        while (static_cast<long long>(j) * (j + 1) / 2 <= e)
            ++j;
        i = static_cast<int>(e - static_cast<long long>(j) * (j - 1) / 2);
    }
    int atoms(int e, int at[N]) const
    {
        int i, j;
        split(e, i, j);
        at[0] = d.atoms[i][0];
        at[1] = d.atoms[i][1];
        at[2] = d.atoms[j][0];
        at[3] = d.atoms[j][1];
        return 4;
    }
    int nshare(int) const { return 4; }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::sqrt;
        int i, j;
        split(e, i, j);
        const double mi = d.moment[i], mj = d.moment[j];
        if (mi == 0.0 || mj == 0.0)
            return false;
        const auto& bi = d.atoms[i];
        const auto& bj = d.atoms[j];
        if (bi[0] == bj[0] || bi[0] == bj[1] || bi[1] == bj[0] || bi[1] == bj[1])
            return false;
        const Vec<T> a = x[1] - x[0], b = x[3] - x[2];
        const Vec<T> R = T(0.5) * ((x[0] + x[1]) - (x[2] + x[3]));
        const T a2 = dot(a, a), b2 = dot(b, b), r2 = dot(R, R);
        if (val(a2) == 0.0 || val(b2) == 0.0 || val(r2) < COINCIDENT_R2)
            return false;
        const T K = T(k0 * mi * mj);
        const T rho = sqrt(a2) * sqrt(b2) * r2 * sqrt(r2);
        const T aR = dot(a, R), bR = dot(b, R), ab = dot(a, b);
        const T f = ab - T(3.0) * aR * bR / r2;
        en = K * f / rho;
        if (shown != nullptr)
            *shown = val(sqrt(r2));
        if (g == nullptr)
            return true;
        // dE/dR, dE/da, dE/db of E = K f / (|a| |b| |R|^3)
        const T s = K / (r2 * rho);
        Vec<T> gR, ga, gb;
        for (int c = 0; c < 3; ++c) {
            gR[c] = s * (T(15.0) * aR * bR / r2 - T(3.0) * ab) * R[c] - T(3.0) * s * (bR * a[c] + aR * b[c]);
            ga[c] = K / rho * b[c] - T(3.0) * s * bR * R[c] - en / a2 * a[c];
            gb[c] = K / rho * a[c] - T(3.0) * s * aR * R[c] - en / b2 * b[c];
        }
        for (int c = 0; c < 3; ++c) {
            g[0][c] = T(0.5) * gR[c] - ga[c];
            g[1][c] = T(0.5) * gR[c] + ga[c];
            g[2][c] = T(-0.5) * gR[c] - gb[c];
            g[3][c] = T(-0.5) * gR[c] + gb[c];
        }
        return true;
    }
};

} // namespace

double edd_energy_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active, float* atom_energy)
{
    return term_energy(DipolePairs(d, k0), xyz, active, atom_energy, nullptr, nullptr, nullptr);
}

double edd_grad_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active, GradRows g, double vir[3])
{
    return term_grad(DipolePairs(d, k0), xyz, active, g, vir);
}

void edd_hess_kernel(Xyz xyz, int i, const BondDipoles& d, double k0, HessRowSet h)
{
    term_hess_row(DipolePairs(d, k0), xyz, i, h);
}
