// Hydrogen-bond pairs of the MM3 van der Waals.
// Reads: atoms (coordinates, types, atomic numbers, neighbours, activity),
// mm3hbtypes, vdwpair (rad, eps, disp), ffunits (a-, b-, c-expterm),
// ffchoice (ffsel, ffparm, dielectric), the bond-length table, the
// partner tables, the periodic box. Writes: atoms.energy, gradients.gvdw,
// hessrowx/y/z, the log.
#include "forcefield/terms/emm3.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "forcefield/assign/keys.h"
#include "forcefield/assign/kvdw.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/nblist.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/autodiff.h"
#include "forcefield/terms/ebuck.h"
#include "forcefield/terms/frame.h"
#include "model/atoms.h"

int is_mm3_hbond_types(int a, int b)
{
    int h, x;
    if (atoms[a].atnum == 1) {
        h = a;
        x = b;
    } else if (atoms[b].atnum == 1) {
        h = b;
        x = a;
    } else {
        return 0;
    }
    const int th = atoms[h].type, tx = atoms[x].type;
    for (int k = 0; k < mm3hbtypes.n; ++k)
        if (mm3hbtypes.htype[k] == th && mm3hbtypes.partner[k] == tx)
            return 1;
    return 0;
}

void MM3HBTable::build()
{
    on = ffchoice.ffsel == FF_MM3 && mm3hbtypes.n > 0;
    cols = vdwpair.rad.cols();
    tab.assign(on ? static_cast<std::size_t>(cols) * static_cast<std::size_t>(cols) : 0u, 0);
    if (!on)
        return;
    for (int k = 0; k < mm3hbtypes.n; ++k) {
        const int h = mm3hbtypes.htype[k], p = mm3hbtypes.partner[k];
        if (h >= 0 && h < cols && p >= 0 && p < cols)
            tab[static_cast<std::size_t>(h) * cols + p] = 1;
    }
}

bool MM3HBTable::pair(int a, int b) const
{
    if (!on)
        return false;
    const int h = atoms[a].atnum == 1 ? a : atoms[b].atnum == 1 ? b : 0;
    if (h == 0 || atoms[h].iat[0] == 0)
        return false;
    const int th = atoms[h].type, tx = atoms[h == a ? b : a].type;
    return th >= 0 && th < cols && tx >= 0 && tx < cols && tab[static_cast<std::size_t>(th) * cols + tx] != 0;
}

namespace {

struct HbPair {
    std::array<int, 4> at;   // H, its host X, the partner Y, Y's site host or 0
    double shift[3];         // image shift added to Y's site (and Y)
    double R, eps, n, l0, fy;
};

// Enumerates the pairs with the Buckingham loop's marks, sites, cut-off and
// minimum image: the complement of what that loop takes under MM3.
struct HbSelect : PairFamily {
    MarkStyle style = MARK_FULL;
    double cut2 = VDWCUT * VDWCUT;
    SiteRule sites = ffchoice.ffparm == FF_MM3 ? SITES_BY_ELEMENT : SITES_BY_TYPE;
    double hsite = hsite_factor();
    MM3HBTable hb;
    HbSelect() { hb.build(); }
    bool skip_pair(int i, int j, PairKind kind) const { return !(kind == PAIR_NORMAL && hb.pair(i, j)); }
    bool images() const { return false; }   // the directional term takes the nearest image only
};

struct Mm3HbTerms {
    static constexpr int N = 4;
    static constexpr bool per_row = true;   // made for one row atom (row_pairs)
    BuckConst k{ffunits.aexpterm, ffunits.bexpterm, ffunits.cexpterm};
    double f = 1.0;   // the hydrogen's site factor
    std::vector<HbPair> pairs;

    // Pair (i, j), i < j, with the site difference d it was found at.
    void add(const PairContext& cx, int i, int j, const double* d)
    {
        const SiteTable& st = cx.sites;
        const int h = ::atoms[i].atnum == 1 ? i : j, y = h == i ? j : i;
        HbPair p{};
        p.at = {h, ::atoms[h].iat[0], y, st.host[y]};
        // d = s_i - s_j + t; as seen from H: s_H - (s_Y - t_Y)
        const double sgn = h == i ? 1.0 : -1.0;
        for (int c = 0; c < 3; ++c) {
            const double plain = st.xyz[3 * i + c] - st.xyz[3 * j + c];
            p.shift[c] = -sgn * (d[c] - plain);
        }
        const int ti = ::atoms[i].type, tj = ::atoms[j].type;
        const double D = ffchoice.dielectric > 0.0 ? ffchoice.dielectric : 1.0;
        p.R = vdwpair.rad[ti][tj];
        p.eps = vdwpair.eps[ti][tj] / D;
        p.n = vdwpair.disp[ti][tj];
        p.l0 = static_cast<float>(lookup_bond_length(h, p.at[1]));
        p.fy = st.c[y];
        f = st.c[h];
        pairs.push_back(p);
    }
    int nterm() const { return static_cast<int>(pairs.size()); }
    int atoms(int e, int at[N]) const
    {
        for (int q = 0; q < N; ++q)
            at[q] = pairs[e].at[q];
        return at[3] != 0 ? 4 : 3;
    }
    int nshare(int e) const
    {
        (void)e;
        return 0;   // shared by hand: H and Y, not the hosts
    }
    template <class U>
    bool energy(int e, const Vec<U>* x, U& en) const
    {
        using std::exp;
        using std::sqrt;
        const HbPair& p = pairs[e];
        Vec<U> y = x[2];
        for (int c = 0; c < 3; ++c)
            y[c] += U(p.shift[c]);
        Vec<U> sy = y;
        if (p.at[3] != 0) {
            Vec<U> yh = x[3];
            for (int c = 0; c < 3; ++c)
                yh[c] += U(p.shift[c]);
            sy = yh + U(p.fy) * (y - yh);
        }
        const Vec<U> u = x[0] - x[1], v = y - x[1];
        const Vec<U> sh = x[1] + U(f) * u;
        const Vec<U> d = sh - sy;
        const U r2 = dot(d, d), v2 = dot(v, v);
        if (val(r2) < COINCIDENT_R2 || val(v2) < COINCIDENT_R2 || p.R <= 0.0 || p.l0 <= 0.0) {
            if (p.R > 0.0)
                pair_warning(WARN_COINCIDENT, p.at[0], p.at[2], std::sqrt(val(r2)));
            return false;
        }
        const U g = dot(u, v) / (U(p.l0) * sqrt(v2));
        const U p2 = U(p.R * p.R) / r2, p6 = p2 * p2 * p2;
        if (val(p2) >= BUCK_SWITCH) {
            const U K = (U(k.a * std::exp(-k.b / 2.0)) - U(64.0 * p.n * k.c) * g) / U(4096.0);
            en = U(p.eps) * K * p6 * p6;
        } else {
            en = U(p.eps) * (U(k.a) * exp(U(-k.b / p.R) * sqrt(r2)) - U(p.n * k.c) * p6 * g);
        }
        return true;
    }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double*) const
    {
        int at[N];
        return gradient_by_seeding<N>(*this, e, atoms(e, at), x, en, g);
    }
};

Mm3HbTerms home_pairs()
{
    Mm3HbTerms t;
    HbSelect sel;
    if (!sel.hb.on)
        return t;
    PairContext& cx = pair_context();
    cx.begin(sel.style, sel.sites, sel.hsite);
    visit_home_pairs(sel, SELECT_NOT14, cx, natom,
                     [&](int i, int j, PairKind, const double* d, double) { t.add(cx, i, j, d); });
    return t;
}

// What a Hessian sweep keeps for the hydrogen-bond rows: the selection
// (its type table), a marking context, the hydrogen-bond type pairs within
// the cut-off plus a skin (both ways, ascending) and the hydrogens of each
// atom, made at the sweep's first row, so a row costs its own pairs.
struct HbRowCache {
    int sweep = 0;
    int natoms = -1;
    bool usable = false;   // false: a box too small for the list; rows take the plain walk
    HbSelect sel;
    PairContext cx;
    std::vector<int> marks;
    std::vector<int> astart, adj;     // partners of a: adj[astart[a] .. astart[a+1]-1]
    std::vector<int> hstart, hosted;  // hydrogens whose first neighbour is a

    void prepare(int n, int id)
    {
        sweep = id;
        natoms = n;
        sel = HbSelect{};
        const auto un = static_cast<std::size_t>(n);
        astart.assign(un + 2, 0);
        adj.clear();
        hstart.assign(un + 2, 0);
        hosted.clear();
        usable = false;
        if (!sel.hb.on)
            return;
        cx.begin(sel.style, sel.sites, sel.hsite, &marks);
        const double cut = std::sqrt(sel.cut2);
        usable = !cx.image.needs_images(cut);
        if (!usable)
            return;
        for (int a = 1; a <= n; ++a)
            if (::atoms[a].atnum == 1 && ::atoms[a].iat[0] != 0 && ::atoms[a].iat[0] != a)
                ++hstart[static_cast<std::size_t>(::atoms[a].iat[0]) + 1];
        for (std::size_t a = 1; a <= un + 1; ++a)
            hstart[a] += hstart[a - 1];
        hosted.resize(static_cast<std::size_t>(hstart[un + 1]));
        std::vector<int> fill(hstart.begin(), hstart.end());
        for (int a = 1; a <= n; ++a)
            if (::atoms[a].atnum == 1 && ::atoms[a].iat[0] != 0 && ::atoms[a].iat[0] != a)
                hosted[static_cast<std::size_t>(fill[static_cast<std::size_t>(::atoms[a].iat[0])]++)] = a;
        // Only pairs of hydrogen-bond types: every other pair is left out by
        // the row's own test.
        NeighbourList nl;
        nl.build(n, cx.sites.xyz.data(), cut, PAIR_LIST_SKIN, cx.image.on ? cx.image.L : nullptr,
                 [this](int i, int j) { return !sel.hb.pair(i, j); });
        nl.both_ways(n, astart, adj);
    }
};

// The pairs whose energy moves with atom row: those with an end at the row
// atom or at a hydrogen it hosts. Inside a Hessian sweep the candidates
// come from the sweep's list (the same tests, in the same order).
Mm3HbTerms row_pairs(int row)
{
    Mm3HbTerms t;
    HbRowCache* rc = nullptr;
    if (const int sweep = hess_sweep(); sweep != 0) {
        static HbRowCache cache;
        if (cache.sweep != sweep || cache.natoms != natom)
            cache.prepare(natom, sweep);
        if (!cache.sel.hb.on)
            return t;
        if (cache.usable)
            rc = &cache;
    }
    std::optional<HbSelect> own;
    if (rc == nullptr)
        own.emplace();
    const HbSelect& sel = rc != nullptr ? rc->sel : *own;
    if (!sel.hb.on)
        return t;
    PairContext& cx = rc != nullptr ? rc->cx : pair_context();
    if (rc == nullptr)
        cx.begin(sel.style, sel.sites, sel.hsite);
    std::vector<int> first{row};
    if (rc != nullptr)
        first.insert(first.end(), rc->hosted.begin() + rc->hstart[static_cast<std::size_t>(row)],
                     rc->hosted.begin() + rc->hstart[static_cast<std::size_t>(row) + 1]);
    else
        for (int a = 1; a <= natom; ++a)
            if (a != row && ::atoms[a].atnum == 1 && ::atoms[a].iat[0] == row)
                first.push_back(a);
    auto in_first = [&](int b) {
        for (int a : first)
            if (a == b)
                return true;
        return false;
    };
    const double* x = cx.sites.xyz.data();
    auto partner = [&](int a, int b) {
        if (b == a || (b < a && in_first(b)) || (cx.active[a] == 0 && cx.active[b] == 0))
            return;
        const PairKind kind = cx.marks.kind(a, b);
        const int i = a < b ? a : b, j = a < b ? b : a;
        if (sel.skip_pair(i, j, kind))
            return;
        double d[3] = {x[3 * i] - x[3 * j], x[3 * i + 1] - x[3 * j + 1], x[3 * i + 2] - x[3 * j + 2]};
        if (cx.image.on)
            cx.image.apply(d);
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(r2 < sel.cut2) || r2 < COINCIDENT_R2)
            return;
        t.add(cx, i, j, d);
    };
    for (int a : first) {
        cx.marks.mark(a);
        if (rc != nullptr) {
            const int* p = rc->adj.data();
            for (int n = rc->astart[static_cast<std::size_t>(a)]; n < rc->astart[static_cast<std::size_t>(a) + 1]; ++n)
                partner(a, p[n]);
        } else {
            for (int b = 1; b <= natom; ++b)
                partner(a, b);
        }
    }
    return t;
}

} // namespace

bool mm3hb_pair_energy(int i, int j, const double* d, double& R, double& eps, double& e)
{
    Mm3HbTerms t;
    t.add(pair_context(), i, j, d);
    int at[Mm3HbTerms::N];
    const int m = t.atoms(0, at);
    const Xyz xyz = frame_xyz();
    Vec<double> x[Mm3HbTerms::N];
    for (int q = 0; q < m; ++q)
        x[q] = position<Mm3HbTerms>(xyz, at[q]);
    R = t.pairs[0].R;
    eps = t.pairs[0].eps;
    e = 0.0;
    return t.energy(0, x, e);
}

double evdw_mm3hb()
{
    const Mm3HbTerms t = home_pairs();
    const Xyz xyz = frame_xyz();
    const int* act = frame_active();
    float* ae = frame_energy_load();
    double total = 0.0;
    for (int e = 0; e < t.nterm(); ++e) {
        int at[Mm3HbTerms::N];
        const int m = t.atoms(e, at);
        Vec<double> x[Mm3HbTerms::N];
        for (int q = 0; q < m; ++q)
            x[q] = position<Mm3HbTerms>(xyz, at[q]);
        double en = 0.0;
        (void)act;
        if (!t.eval(e, x, en, static_cast<Vec<double>*>(nullptr), nullptr))
            continue;
        total += en;
        ae[at[0]] = static_cast<float>(ae[at[0]] + en);
        ae[at[2]] = static_cast<float>(ae[at[2]] + en);
    }
    frame_energy_store();
    return total;
}

double evdw_mm3hb_grad(double vir[3])
{
    const Mm3HbTerms t = home_pairs();
    GradRows g = frame_grad_rows(gradients.gvdw);
    const Xyz xyz = frame_xyz();
    double total = 0.0;
    for (int e = 0; e < t.nterm(); ++e) {
        int at[Mm3HbTerms::N];
        const int m = t.atoms(e, at);
        Vec<double> x[Mm3HbTerms::N], gt[Mm3HbTerms::N];
        for (int q = 0; q < m; ++q)
            x[q] = position<Mm3HbTerms>(xyz, at[q]);
        double en = 0.0;
        if (!t.eval(e, x, en, gt, nullptr))
            continue;
        total += en;
        // The partner and its host act at their image: their virial uses it.
        const double* s = t.pairs[e].shift;
        for (int q = 0; q < m; ++q)
            for (int c = 0; c < 3; ++c) {
                g[at[q]][c] += gt[q][c];
                if (vir != nullptr)
                    vir[c] += (x[q][c] + (q >= 2 ? s[c] : 0.0)) * gt[q][c];
            }
    }
    return total;
}

void evdw_mm3hb_hess(int i) { term_hess_row(row_pairs(i), frame_xyz(), i, frame_hess_rows()); }
