// Hydrogen bonds between polar hydrogens and lone pairs.
// Reads: atoms (coordinates, type_qfx, first neighbours, activity),
// hbparams, ffunits (a-, b-expterm), the 1-3 test. Writes: atoms.energy,
// gradients.ghb, hessrowx/y/z, ffterms.use_hbond (the switch test), the log.
#include "forcefield/terms/ehbond.h"

#include <array>
#include <cmath>
#include <vector>

#include "base/log.h"

#include "forcefield/assign/kcoord.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/autodiff.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

// One H...L contact with its donor D and acceptor host A. R, eps and n are copied from the
// parameter entry at setup, so evaluation needs no table lookup.
struct HbPair {
    // The order is fixed: eval takes r from slots 0 and 1 and s from slots 2 and 3, and the
    // listing prints slots 0 and 1.
    std::array<int, 4> at;   // H, L, D, A
    double R, eps, n;
};

// The pairs with a parameter entry, in the order of H and then L.
struct HbTerms {
    static constexpr int N = 4;
    double a = ffunits.aexpterm, b = ffunits.bexpterm;
    std::vector<HbPair> pairs;
    HbTerms()
    {
        if (hbparams.n == 0)
            return;
        // Lone pairs are gathered once, so each hydrogen scans this short list instead of every
        // atom. One without a host is dropped, as it would have no acceptor.
        std::vector<int> lps;
        for (int l = 1; l <= natom; ++l)
            if (::atoms[l].type_qfx == LONE_PAIR && ::atoms[l].iat[0] != 0)
                lps.push_back(l);
        for (int h = 1; h <= natom; ++h) {
            if (!is_hbond_hydrogen(h))
                continue;
            const int d = ::atoms[h].iat[0];
            if (d == 0)
                continue;
            for (int l : lps) {
                const int acc = ::atoms[l].iat[0];
                if (l == h || acc == d || is_13_pair(h, l) != 0)
                    continue;
                const int th = ::atoms[h].type_qfx, ta = ::atoms[acc].type_qfx;
                // The smaller type goes first, so the key does not depend on which side is the
                // hydrogen: types 21 and 6 give 6 * 1000 + 21 = 6021 either way round.
                const int key = (th < ta ? th : ta) * 1000 + (th < ta ? ta : th);
                for (int p = 0; p < hbparams.n; ++p)
                    if (hbparams.key[p] == key) {
                        // The first entry with the key decides: if its radius is not positive or
                        // its depth is zero the pair is dropped, and the break below keeps later
                        // duplicates from being tried.
                        if (hbparams.rad[p] > 0.0f && hbparams.eps[p] != 0.0f)
                            pairs.push_back({{h, l, d, acc}, hbparams.rad[p], hbparams.eps[p],
                                             double(hbparams.acc[p] + hbparams.don[p])});
                        break;
                    }
            }
        }
    }
    int nterm() const { return static_cast<int>(pairs.size()); }
    int atoms(int e, int at[N]) const
    {
        for (int k = 0; k < N; ++k)
            at[k] = pairs[e].at[k];
        return N;
    }
    int nshare(int) const { return 2; }

    // Energy as a function of r and the donor-acceptor distance s.
    template <class U>
    U pair_energy(const HbPair& p, const U& r, const U& s) const
    {
        using std::exp;
        // The cube keeps the sign of d: with s = 2.8, r = 1.9 and n = 2, d = 0.9 and kap = 0.5 *
        // 0.729 = 0.3645, while s < r makes kap negative and turns its contribution round.
        const U d = s - r, kap = U(0.25 * p.n) * d * d * d;
        const U rho = U(p.R * p.R) / (r * r);
        // The branch looks at the plain value, so the derivatives follow the form chosen. For R =
        // 1.8, r = 1.1 gives rho = 2.98 and the long form, r = 1.0 gives 3.24 and the short one.
        if (val(rho) < HBOND_SWITCH)
            return U(p.eps) * (U(a) * exp(U(-b / p.R) * r) - kap * rho);
        // At the switch r = R / sqrt(3), so the exponent b r / R becomes b / sqrt(3), a constant.
        // kap stays a function of r and s, so its derivatives still count here.
        const U es = U(p.eps) * (U(a * std::exp(-b / std::sqrt(HBOND_SWITCH))) - kap * U(HBOND_SWITCH));
        const U q = rho / U(HBOND_SWITCH);
        // q is 1 at the switch, which joins the two forms; at rho = 6 it is 2 and the energy is
        // four times es.
        return es * q * q;
    }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double*) const
    {
        using std::sqrt;
        const HbPair& p = pairs[e];
        const Vec<T> u = x[0] - x[1], w = x[3] - x[2];
        const T r2 = dot(u, u), s2 = dot(w, w);
        // Tested before the square roots because both distances are divided by below.
        if (val(r2) < COINCIDENT_R2 || val(s2) < COINCIDENT_R2) {
            pair_warning(WARN_COINCIDENT, val(r2) < COINCIDENT_R2 ? p.at[0] : p.at[2],
                         val(r2) < COINCIDENT_R2 ? p.at[1] : p.at[3], std::sqrt(std::fmin(val(r2), val(s2))));
            return false;
        }
        const T r = sqrt(r2), s = sqrt(s2);
        using U = Fwd<T>;
        // Seeding r with 1 and s with 0 makes er.d the partial derivative by r; the second call
        // swaps the seeds for the one by s. An energy-only call needs just the first.
        const U er = pair_energy(p, U(r, T(1.0)), U(s, T(0.0)));
        en = er.v;
        if (g == nullptr)
            return true;
        const U es = pair_energy(p, U(r, T(0.0)), U(s, T(1.0)));
        // Dividing by the distance here lets the raw difference vectors u and w serve as
        // directions.
        const T fr = er.d / r, fs = es.d / s;
        // H and L get opposite rows, as do A and D, so the gradient of a pair sums to zero.
        for (int c = 0; c < 3; ++c) {
            g[0][c] = fr * u[c];
            g[1][c] = -g[0][c];
            g[3][c] = fs * w[c];
            g[2][c] = -g[3][c];
        }
        return true;
    }
};

} // namespace

double ehb()
{
    if (hbparams.n == 0)
        return 0.0;
    HbTerms t;
    const bool list = printlevel != 0;
    static ListScratch ls;
    ls.size(list ? t.nterm() : 0);
    if (list) {
        log_line("\nHydrogen Bond Terms \n");
        log_line("      At1      At2       Rik    Radius     Eps       Ehb\n");
    }
    float* ae = frame_energy_load();
    const double e = term_energy(t, frame_xyz(), frame_active(), ae, list ? ls.each.data() : nullptr, nullptr,
                                 list ? ls.counted.data() : nullptr);
    frame_energy_store();
    for (int k = 0; list && k < t.nterm(); ++k) {
        // Pairs the sum did not count get no line in the listing.
        if (ls.counted[k] == 0)
            continue;
        const int h = t.pairs[k].at[0], l = t.pairs[k].at[1];
        const double dx = ::atoms[h].x - ::atoms[l].x, dy = ::atoms[h].y - ::atoms[l].y, dz = ::atoms[h].z - ::atoms[l].z;
        log_line("HB:  %2s(%-3d) %2s(%-3d)  %-8.3f  %-8.3f  %-8.3f   =  %8.4f\n", ::atoms[h].name, h, ::atoms[l].name, l,
                 std::sqrt(dx * dx + dy * dy + dz * dz), t.pairs[k].R, t.pairs[k].eps, ls.each[k]);
    }
    return e;
}

double ehb_grad(double vir[3])
{
    return term_grad(HbTerms{}, frame_xyz(), frame_active(), frame_grad_rows(gradients.ghb), vir);
}

void ehb_hess(int i)
{
    // The pairs depend on types and neighbours only: inside a Hessian sweep
    // they are found once, and each row walks its own through the index of
    // term_hess_row.
    if (const int sweep = hess_sweep(); sweep != 0) {
        // Kept between calls and rebuilt when the sweep number changes. Zero means no sweep, so
        // the initial kept_sweep never matches and the first row of a sweep builds the list.
        static HbTerms kept;
        static int kept_sweep = 0;
        if (kept_sweep != sweep) {
            kept = HbTerms{};
            kept_sweep = sweep;
        }
        term_hess_row(kept, frame_xyz(), i, frame_hess_rows());
        return;
    }
    term_hess_row(HbTerms{}, frame_xyz(), i, frame_hess_rows());
}
