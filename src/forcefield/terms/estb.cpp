// estb, estb_grad, estb_hess -- stretch-bend cross term.
#include "forcefield/terms/estb.h"

#include "forcefield/terms/termkit.h"

namespace {

struct StbTerm {
    static constexpr int N = 3;
    const StbTerms& st;
    double unit;

    int nterm() const { return st.n; }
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
        if (!bend_angle(x[0], x[1], x[2], theta, g != nullptr ? gt : nullptr))
            return false;
        const Vec<T> u = x[0] - x[1], v = x[2] - x[1];
        const T r1 = sqrt(dot(u, u)), r2 = sqrt(dot(v, v));
        const double k1 = st.bond1[e] >= 0 ? static_cast<double>(st.k1[e]) : 0.0;
        const double k2 = st.bond2[e] >= 0 ? static_cast<double>(st.k2[e]) : 0.0;
        const double r01 = st.bond1[e] >= 0 ? st.r0[st.bond1[e]] : 0.0;
        const double r02 = st.bond2[e] >= 0 ? st.r0[st.bond2[e]] : 0.0;
        const T s = k1 * (r1 - r01) + k2 * (r2 - r02);
        const T dth = theta * DEG - static_cast<double>(st.theta0[st.angle[e]]);
        en = unit * dth * s;
        if (g != nullptr) {
            const Vec<T> sa = (k1 / r1) * u, sc = (k2 / r2) * v;
            const T ft = unit * s * DEG, fs = unit * dth;
            g[0] = ft * gt[0] + fs * sa;
            g[2] = ft * gt[2] + fs * sc;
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
