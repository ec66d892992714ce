// Ewald charge-charge term over the atom table.
// Reads: atoms, pbcbox, ewald (alpha, cut-off, grids, B-spline moduli),
// ffchoice.dielectric, the 1-3 and 1-4 partner tables. Writes: gradients.gqq
// through its rows, the virial, Hessian rows.
#include "forcefield/terms/eqqewald.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/erfn.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/ewaldsum.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "forcefield/terms/pme.h"
#include "model/atoms.h"

namespace {

constexpr double kSkin = 0.5;
constexpr double kHessRecipTolerance = 1e-12;   // lattice vectors of the Hessian's reciprocal part

struct EwaldState {
    std::vector<double> xyz, q;
    NeighbourList list;
    PmePlan plan;
    EwaldSystem sys;
};

EwaldState& state()
{
    static EwaldState s;
    return s;
}

double dielectric()
{
    return ffchoice.dielectric > 0.0 ? ffchoice.dielectric : 1.0;
}

// Pairs whose bare Coulomb term is removed in part: 1-2 (not coordinated)
// and 1-3 wholly, 1-4 by 1 - the 1-4 multiplier; a pair that is both takes
// the 1-4 weight, as the plain charge term marks it.
void scaled_pairs(std::vector<EwaldPair>& out)
{
    out.clear();
    const double w14 = 1.0 - charge14_factor();
    std::vector<int> mark(static_cast<std::size_t>(natom) + 1, 0);
    std::vector<int> touched;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].charge == 0.0)
            continue;
        touched.clear();
        auto put = [&](int j, int v) {
            if (j <= i)
                return;
            if (mark[static_cast<std::size_t>(j)] == 0)
                touched.push_back(j);
            mark[static_cast<std::size_t>(j)] = v;
        };
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] != 0 && atoms[i].bo[s] != 9)
                put(atoms[i].iat[s], 1);
        for (int s = 0; s < count13[static_cast<std::size_t>(i)]; ++s)
            put(partners13[s][i], 1);
        for (int k = 0; k < n14_of(i); ++k)
            put(p14_of(i, k), 2);
        std::sort(touched.begin(), touched.end());
        for (int j : touched) {
            const int v = mark[static_cast<std::size_t>(j)];
            mark[static_cast<std::size_t>(j)] = 0;
            if (atoms[j].charge == 0.0)
                continue;
            const double w = v == 1 ? 1.0 : w14;
            if (w != 0.0)
                out.push_back({i, j, w});
        }
    }
}

EwaldSystem& prepare_system()
{
    EwaldState& st = state();
    st.xyz.assign(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
    st.q.assign(static_cast<std::size_t>(natom) + 1, 0.0);
    for (int i = 1; i <= natom; ++i) {
        st.xyz[3 * static_cast<std::size_t>(i)] = atoms[i].x;
        st.xyz[3 * static_cast<std::size_t>(i) + 1] = atoms[i].y;
        st.xyz[3 * static_cast<std::size_t>(i) + 2] = atoms[i].z;
        st.q[static_cast<std::size_t>(i)] = atoms[i].charge;
    }
    EwaldSystem& s = st.sys;
    s.n = natom;
    s.xyz = st.xyz.data();
    s.q = st.q.data();
    s.box[0] = pbcbox.a;
    s.box[1] = pbcbox.b;
    s.box[2] = pbcbox.c;
    s.alpha = ewald.alpha;
    s.cut = ewald.cut;
    s.scale = COULOMB / dielectric();
    scaled_pairs(s.scaled);
    return s;
}

EwaldSystem& prepare()
{
    EwaldState& st = state();
    EwaldSystem& s = prepare_system();
    const bool same_box = st.list.box[0] == s.box[0] && st.list.box[1] == s.box[1] && st.list.box[2] == s.box[2] &&
                          st.list.listcut == s.cut + kSkin;
    if (!same_box || st.list.stale(natom, s.xyz))
        st.list.build(natom, s.xyz, s.cut, kSkin, s.box, nullptr);
    st.plan.setup(ewald.nfft1, ewald.nfft2, ewald.nfft3);
    return s;
}

PmeGrid grid()
{
    PmeGrid g;
    g.order = ewald.bsorder;
    g.bsmod[0] = ewald.bsmod1.data();
    g.bsmod[1] = ewald.bsmod2.data();
    g.bsmod[2] = ewald.bsmod3.data();
    return g;
}

// A box, a coefficient and a grid from the Ewald set-up.
bool ready()
{
    return pbcbox.a > 0.0 && pbcbox.b > 0.0 && pbcbox.c > 0.0 && ewald.alpha > 0.0 && ewald.nfft1 >= ewald.bsorder &&
           ewald.nfft2 >= ewald.bsorder && ewald.nfft3 >= ewald.bsorder && ewald.bsorder >= 3;
}

double ewald_total(double* g, double vir[3])
{
    if (!ready())
        return 0.0;
    EwaldSystem& s = prepare();
    EwaldState& st = state();
    return ewald_real(s, st.list, g, vir) + ewald_self(s) + pme_recip(s, grid(), st.plan, g, vir);
}

} // namespace

const EwaldSystem* eqq_ewald_system()
{
    if (!ready())
        return nullptr;
    EwaldSystem& s = prepare_system();
    state().plan.setup(ewald.nfft1, ewald.nfft2, ewald.nfft3);
    return &s;
}

double eqq_ewald_rest(const EwaldSystem& s, double* g, double vir[3])
{
    return ewald_corrections(s, g, vir) + ewald_self(s) + pme_recip(s, grid(), state().plan, g, vir);
}

void reset_eqq_ewald()
{
    EwaldState& st = state();
    st.list.clear();
    st.list.builds = 0;
}

namespace {

// A "Low energy" line (rate-limited, pair_warning) for every real-space
// pair whose energy is below LOW_PAIR_ENERGY: the screened pair energy
// with its exclusion weight (1-2 and 1-3 pairs none, 1-4 pairs the 1-4
// multiplier), at the nearest image within the cut-off. The pairs come from
// the list when every edge is longer than twice the cut-off; in a smaller
// box (few atoms, whose list holds further images too) every charged pair
// is taken once.
constexpr double LOW_PAIR_ENERGY = -25.0;

void low_energy_lines(const EwaldSystem& s, const NeighbourList* list)
{
    if ((list != nullptr && list->start.size() < static_cast<std::size_t>(s.n) + 2) ||
        pair_warnings_done(WARN_LOW_ENERGY))
        return;
    // Weight of the bare pair a scaled pair keeps: 1 - its removed share.
    std::vector<std::pair<std::pair<int, int>, double>> kept;
    kept.reserve(s.scaled.size());
    for (const EwaldPair& p : s.scaled)
        kept.push_back({{p.i, p.j}, 1.0 - p.w});
    std::sort(kept.begin(), kept.end());
    const double cut2 = s.cut * s.cut;
    auto pair = [&](int i, int j) {
        if (s.q[j] == 0.0)
            return;
        double d[3];
        for (int k = 0; k < 3; ++k) {
            d[k] = s.xyz[3 * i + k] - s.xyz[3 * j + k];
            d[k] -= s.box[k] * std::nearbyint(d[k] / s.box[k]);
        }
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(r2 < cut2) || r2 < COINCIDENT_R2)
            return;
        double w = 1.0;
        const auto key = std::make_pair(std::min(i, j), std::max(i, j));
        const auto it = std::lower_bound(kept.begin(), kept.end(), std::make_pair(key, -1e300));
        if (it != kept.end() && it->first == key)
            w = it->second;
        const double r = std::sqrt(r2);
        const double e = w * s.scale * s.q[i] * s.q[j] * erfc_fn(s.alpha * r) / r;
        if (e < LOW_PAIR_ENERGY)
            pair_warning(WARN_LOW_ENERGY, std::min(i, j), std::max(i, j), e);
    };
    for (int i = 1; i < s.n; ++i) {
        if (s.q[i] == 0.0)
            continue;
        if (list == nullptr) {
            for (int j = i + 1; j <= s.n; ++j)
                pair(i, j);
            continue;
        }
        for (int n = list->start[static_cast<std::size_t>(i)]; n < list->start[static_cast<std::size_t>(i) + 1]; ++n)
            pair(i, list->pair[static_cast<std::size_t>(n)]);
    }
}

} // namespace

double eqq_ewald()
{
    if (printlevel != 0) {
        log_line("\nCharge-Charge Interactions\n");
        log_line("      At1      At2      q1        q2         Rik          Eqq\n");
    }
    const double e = ewald_total(nullptr, nullptr);
    if (ready())
        low_energy_lines(state().sys, 2.0 * state().sys.cut < std::min({pbcbox.a, pbcbox.b, pbcbox.c})
                                          ? &state().list
                                          : nullptr);
    return e;
}

double eqq_ewald_grad(double vir[3])
{
    std::vector<double> g(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
    const double e = ewald_total(g.data(), vir);
    for (int i = 0; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            gradients.gqq[i][c] = i == 0 ? 0.0 : g[3 * static_cast<std::size_t>(i) + c];
    return e;
}

namespace {

// What the Hessian rows of one sweep share, made at its first row: the
// prepared system (coordinates, charges and scaled pairs stay the same
// through a sweep), the real-space partners of each atom from the
// neighbour list (both ways, ascending) and the scaled partners of each
// atom with their weights.
struct EwaldRowCache {
    int sweep = 0;
    int natoms = -1;
    bool by_list = false;   // false: images beyond the nearest; rows scan every atom
    std::vector<int> astart, adj;
    std::vector<int> wstart, wpart;
    std::vector<double> wval;
    std::vector<double> w;   // the row's weights by atom, zero between rows
    std::vector<int> cand;

    void prepare_rows(const EwaldSystem& s, const NeighbourList& list, bool listed)
    {
        const auto un = static_cast<std::size_t>(s.n);
        w.assign(un + 1, 0.0);
        wstart.assign(un + 2, 0);
        for (const EwaldPair& p : s.scaled) {
            ++wstart[static_cast<std::size_t>(p.i) + 1];
            ++wstart[static_cast<std::size_t>(p.j) + 1];
        }
        for (std::size_t k = 1; k <= un + 1; ++k)
            wstart[k] += wstart[k - 1];
        wpart.resize(static_cast<std::size_t>(wstart[un + 1]));
        wval.resize(wpart.size());
        std::vector<int> fill(wstart.begin(), wstart.end());
        for (const EwaldPair& p : s.scaled) {
            const auto fi = static_cast<std::size_t>(fill[static_cast<std::size_t>(p.i)]++);
            wpart[fi] = p.j;
            wval[fi] = p.w;
            const auto fj = static_cast<std::size_t>(fill[static_cast<std::size_t>(p.j)]++);
            wpart[fj] = p.i;
            wval[fj] = p.w;
        }
        by_list = listed;
        astart.assign(un + 2, 0);
        adj.clear();
        if (!listed)
            return;
        list.both_ways(s.n, astart, adj);
    }
};

} // namespace

void eqq_ewald_hess(int a)
{
    if (atoms[a].charge == 0.0 || !ready())
        return;
    // Images beyond the nearest when the cut-off exceeds half an edge.
    auto image_counts = [](const EwaldSystem& sys, int nimg[3]) {
        for (int k = 0; k < 3; ++k)
            nimg[k] = sys.cut > 0.5 * sys.box[k] ? static_cast<int>(std::ceil(sys.cut / sys.box[k])) : 0;
    };
    static EwaldRowCache rc;
    const int sweep = hess_sweep();
    const bool cached = sweep != 0;
    if (cached && (rc.sweep != sweep || rc.natoms != natom)) {
        EwaldSystem& sys = prepare();
        int n0[3];
        image_counts(sys, n0);
        rc.prepare_rows(sys, state().list, n0[0] == 0 && n0[1] == 0 && n0[2] == 0);
        rc.sweep = sweep;
        rc.natoms = natom;
    }
    EwaldSystem& s = cached ? state().sys : prepare();
    const HessRowSet h = frame_hess_rows();
    const HessRows* rows[3] = {&h.x, &h.y, &h.z};
    std::vector<double> own;
    if (!cached) {
        own.assign(static_cast<std::size_t>(natom) + 1, 0.0);
        for (const EwaldPair& p : s.scaled) {
            if (p.i == a)
                own[static_cast<std::size_t>(p.j)] = p.w;
            else if (p.j == a)
                own[static_cast<std::size_t>(p.i)] = p.w;
        }
    } else {
        for (int k = rc.wstart[static_cast<std::size_t>(a)]; k < rc.wstart[static_cast<std::size_t>(a) + 1]; ++k)
            rc.w[static_cast<std::size_t>(rc.wpart[static_cast<std::size_t>(k)])] = rc.wval[static_cast<std::size_t>(k)];
    }
    const std::vector<double>& w = cached ? rc.w : own;
    const double al = s.alpha, c2 = 2.0 * al / std::sqrt(3.141592653589793);
    int nimg[3];
    image_counts(s, nimg);
    auto add_block = [&](int j, const double* d, double de, double d2e) {
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double r = std::sqrt(r2);
        const double u = de / r, v = (d2e - u) / r2;
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                const double x = v * d[b] * d[c] + (b == c ? u : 0.0);
                add_hess((*rows[b])[a][c], x);
                add_hess((*rows[b])[j][c], -x);
            }
    };
    auto partner = [&](int j) {
        if (j == a || atoms[j].charge == 0.0)
            return;
        double d0[3] = {s.xyz[3 * a] - s.xyz[3 * j], s.xyz[3 * a + 1] - s.xyz[3 * j + 1],
                        s.xyz[3 * a + 2] - s.xyz[3 * j + 2]};
        for (int k = 0; k < 3; ++k)
            d0[k] = wrap_into(d0[k], s.box[k], 0.5 * s.box[k]);
        const double qq = s.scale * atoms[a].charge * atoms[j].charge;
        for (int nx = -nimg[0]; nx <= nimg[0]; ++nx)
            for (int ny = -nimg[1]; ny <= nimg[1]; ++ny)
                for (int nz = -nimg[2]; nz <= nimg[2]; ++nz) {
                    const double d[3] = {d0[0] + nx * s.box[0], d0[1] + ny * s.box[1], d0[2] + nz * s.box[2]};
                    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    if (r2 <= 0.0)
                        continue;
                    const double r = std::sqrt(r2);
                    double de = 0.0, d2e = 0.0;
                    if (r2 < s.cut * s.cut) {
                        const double ex = std::exp(-al * al * r2);
                        de = -qq * (erfc_fn(al * r) / r2 + c2 * ex / r);
                        d2e = qq * 2.0 * c2 * al * al * ex - 2.0 * de / r;
                    }
                    // The correction of a scaled pair is the nearest image's.
                    const double wj = (nx == 0 && ny == 0 && nz == 0) ? w[static_cast<std::size_t>(j)] : 0.0;
                    if (wj != 0.0) {
                        de += wj * qq / r2;
                        d2e -= wj * 2.0 * qq / (r2 * r);
                    }
                    if (de != 0.0 || d2e != 0.0)
                        add_block(j, d, de, d2e);
                }
    };
    if (cached && rc.by_list) {
        // Only a pair within the cut-off (in the list) or a scaled pair adds
        // a block: both runs merged, ascending, as the scan below.
        rc.cand.clear();
        const int* p = rc.adj.data() + rc.astart[static_cast<std::size_t>(a)];
        const int* pe = rc.adj.data() + rc.astart[static_cast<std::size_t>(a) + 1];
        const int* q = rc.wpart.data() + rc.wstart[static_cast<std::size_t>(a)];
        const int* qe = rc.wpart.data() + rc.wstart[static_cast<std::size_t>(a) + 1];
        std::vector<int> scaled_sorted(q, qe);
        std::sort(scaled_sorted.begin(), scaled_sorted.end());
        std::set_union(p, pe, scaled_sorted.begin(), scaled_sorted.end(), std::back_inserter(rc.cand));
        for (int j : rc.cand)
            partner(j);
    } else {
        for (int j = 1; j <= natom; ++j)
            partner(j);
    }
    if (cached)
        for (int k = rc.wstart[static_cast<std::size_t>(a)]; k < rc.wstart[static_cast<std::size_t>(a) + 1]; ++k)
            rc.w[static_cast<std::size_t>(rc.wpart[static_cast<std::size_t>(k)])] = 0.0;
    // The reciprocal sum, so that the row is the derivative of the gradient
    // (the self term is constant).
    ewald_recip_hess_row(s, kHessRecipTolerance, a, [&](int j, const double* blk) {
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
                add_hess((*rows[b])[j][c], blk[3 * b + c]);
    });
}
