// evdw_lj_ewald and its gradient and Hessian-row routines.
// Reads: atoms (coordinates, types, charges, activity, neighbours),
// vdwpair.rad/eps, ffunits.vdw14scale, the Ewald system of eqqewald, the
// partner tables, the periodic box. Writes: atoms.energy,
// gradients.gvdw/gvdw14/gqq, hessrowx/y/z.
#include "forcefield/terms/eljewald.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/log.h"
#include "base/parallel.h"
#include "forcefield/assign/erfn.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/eqqewald.h"
#include "forcefield/terms/ewaldsum.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "forcefield/terms/screened.h"
#include "model/atoms.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// What one share of the listed pairs sums: its own marks (the marker is
// written per first atom), energies, virial and, for every share but the
// first, its own gradient rows.
struct PassShare {
    PairMarks marks;
    std::vector<int> store;
    std::vector<double> g;
    double vdw = 0.0, vdw14 = 0.0, qq = 0.0;
    double vir[3] = {0.0, 0.0, 0.0};
    // One first atom's partners within reach: number, difference vector
    // and squared distance, 4 doubles each.
    std::vector<int> near_j;
    std::vector<double> near_d;
};

// Work arrays kept from call to call, so a dynamics step allocates nothing
// once they have their size.
struct PassWork {
    std::vector<int> type;
    std::vector<double> q;
    std::vector<double> g;   // the gradient routine's rows
    std::vector<PassShare> shares;
    std::vector<int> first;  // first atom of each share; first[nshare] = natom
    ScreenedTable screened;
};

PassWork& work()
{
    static PassWork w;
    return w;
}

std::mutex& warning_mutex()
{
    static std::mutex m;
    return m;
}

struct PassInput {
    const double* xyz;
    const int* type;
    const double* q;
    const int* act;
    const float* rad;
    const float* eps;
    int cols;
    double scale14, vcut2, qcut2, alpha, two_a_sqrtpi, qscale;
    double L[3], invL[3];
    bool image;
    bool deriv;
    const NeighbourList* list;
    const ScreenedTable* screened;
};

// std::nearbyint in the default rounding mode (halves to even), without the
// library call: adding and taking away 1.5 * 2^52 leaves the nearest whole
// number in SSE2 double arithmetic (the builds ask for SSE2, never the x87,
// and never allow reassociation). Beyond 2^51 the library rounds.
inline double nearest_whole(double x)
{
    constexpr double kShift = 6755399441055744.0;   // 1.5 * 2^52
    if (!(std::fabs(x) < 2251799813685248.0))      // 2^51, NaN and infinities too
        return std::nearbyint(x);
    return (x + kShift) - kShift;
}

#if defined(__SSE2__)
// Two lanes of double, for two pairs at once.
typedef double Lanes2 __attribute__((vector_size(16)));
#endif

// The pairs of first atoms i0 .. i1 - 1. marks: the share's marker; g: its
// gradient rows (null without derivatives); atom_energy only for a single
// share.
void pass_range(const PassInput& in, int i0, int i1, PairMarks& marks, double* g, float* atom_energy,
                PassShare& out)
{
    const NeighbourList& list = *in.list;
    const double* x = in.xyz;
    double vdw = 0.0, vdw14 = 0.0, qq_sum = 0.0;
    double v0 = 0.0, v1 = 0.0, v2 = 0.0;
    const double reach2 = std::max(in.vcut2, in.qcut2);
#if defined(__SSE2__)
    // The two-lane walk takes the pairs of the gradient pass whose charge
    // term is read from the table; it sums lane by lane (each lane the
    // scalar walk's operations on its pair), the lanes added at the end.
    const bool lanes = in.deriv && g != nullptr && atom_energy == nullptr && in.screened->intervals() > 0.0;
    const double* tab = in.screened->coefficients();
    const __m128d top = _mm_set1_pd(in.screened->intervals());
    Lanes2 lvdw = {0.0, 0.0}, lvdw14 = {0.0, 0.0}, lqq = {0.0, 0.0};
    Lanes2 lv0 = {0.0, 0.0}, lv1 = {0.0, 0.0}, lv2 = {0.0, 0.0};
#endif
    for (int i = i0; i < i1; ++i) {
        marks.mark(i);
        const double qi = in.q[i];
        const double xi0 = x[3 * i], xi1 = x[3 * i + 1], xi2 = x[3 * i + 2];
        const int ti = in.type[i] * in.cols;
        const bool acti = in.act[i] != 0;
        double gi0 = 0.0, gi1 = 0.0, gi2 = 0.0;
        // First the listed partners within reach of either cut-off, in list
        // order, each written and kept by the count (no branch on the
        // distance); then the pair terms over those alone. The differences
        // and squared distances go in four rows (x, y, z, r^2) of `cap`, and
        // the two-lane walk puts the distances in a fifth.
        const int nlisted = list.start[i + 1] - list.start[i];
        if (out.near_j.size() < static_cast<std::size_t>(nlisted) + 2) {
            out.near_j.resize(static_cast<std::size_t>(nlisted) + 2);
            out.near_d.resize(5 * (static_cast<std::size_t>(nlisted) + 2));
        }
        const std::size_t cap = out.near_j.size();
        int* nj = out.near_j.data();
        double* nd0 = out.near_d.data();
        double* nd1 = nd0 + cap;
        double* nd2 = nd1 + cap;
        double* nr2 = nd2 + cap;
        double* nr = nr2 + cap;
        int nnear = 0;
        int n = list.start[i];
        const int nend = list.start[i + 1];
#if defined(__SSE2__)
        // Two partners at a time, each lane the scalar steps below; a lane
        // whose minimum image the shift cannot round (beyond 2^51 edges, or
        // not finite) leaves the rest of the run to them.
        {
            const __m128d xv0 = _mm_set1_pd(xi0), xv1 = _mm_set1_pd(xi1), xv2 = _mm_set1_pd(xi2);
            const __m128d reach = _mm_set1_pd(reach2);
            const __m128d shift = _mm_set1_pd(6755399441055744.0), lim = _mm_set1_pd(2251799813685248.0);
            const __m128d sign = _mm_set1_pd(-0.0);
            const __m128d L0 = _mm_set1_pd(in.L[0]), L1 = _mm_set1_pd(in.L[1]), L2 = _mm_set1_pd(in.L[2]);
            const __m128d iL0 = _mm_set1_pd(in.invL[0]), iL1 = _mm_set1_pd(in.invL[1]), iL2 = _mm_set1_pd(in.invL[2]);
            for (; n + 1 < nend; n += 2) {
                const int ja = list.pair[n], jb = list.pair[n + 1];
                const double* xa = x + 3 * ja;
                const double* xb = x + 3 * jb;
                __m128d d0 = _mm_sub_pd(xv0, _mm_set_pd(xb[0], xa[0]));
                __m128d d1 = _mm_sub_pd(xv1, _mm_set_pd(xb[1], xa[1]));
                __m128d d2 = _mm_sub_pd(xv2, _mm_set_pd(xb[2], xa[2]));
                if (in.image) {
                    const __m128d s0 = _mm_mul_pd(d0, iL0), s1 = _mm_mul_pd(d1, iL1), s2 = _mm_mul_pd(d2, iL2);
                    const __m128d ok = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, s0), lim),
                                                             _mm_cmplt_pd(_mm_andnot_pd(sign, s1), lim)),
                                                  _mm_cmplt_pd(_mm_andnot_pd(sign, s2), lim));
                    if (_mm_movemask_pd(ok) != 3)
                        break;
                    d0 = _mm_sub_pd(d0, _mm_mul_pd(L0, _mm_sub_pd(_mm_add_pd(s0, shift), shift)));
                    d1 = _mm_sub_pd(d1, _mm_mul_pd(L1, _mm_sub_pd(_mm_add_pd(s1, shift), shift)));
                    d2 = _mm_sub_pd(d2, _mm_mul_pd(L2, _mm_sub_pd(_mm_add_pd(s2, shift), shift)));
                }
                const __m128d r2 =
                    _mm_add_pd(_mm_add_pd(_mm_mul_pd(d0, d0), _mm_mul_pd(d1, d1)), _mm_mul_pd(d2, d2));
                const int keep = _mm_movemask_pd(_mm_cmplt_pd(r2, reach));
                nj[nnear] = ja;
                _mm_storel_pd(nd0 + nnear, d0);
                _mm_storel_pd(nd1 + nnear, d1);
                _mm_storel_pd(nd2 + nnear, d2);
                _mm_storel_pd(nr2 + nnear, r2);
                nnear += keep & 1;
                nj[nnear] = jb;
                _mm_storeh_pd(nd0 + nnear, d0);
                _mm_storeh_pd(nd1 + nnear, d1);
                _mm_storeh_pd(nd2 + nnear, d2);
                _mm_storeh_pd(nr2 + nnear, r2);
                nnear += keep >> 1;
            }
        }
#endif
        for (; n < nend; ++n) {
            const int j = list.pair[n];
            double d0 = xi0 - x[3 * j], d1 = xi1 - x[3 * j + 1], d2 = xi2 - x[3 * j + 2];
            if (in.image) {
                d0 -= in.L[0] * nearest_whole(d0 * in.invL[0]);
                d1 -= in.L[1] * nearest_whole(d1 * in.invL[1]);
                d2 -= in.L[2] * nearest_whole(d2 * in.invL[2]);
            }
            const double r2 = d0 * d0 + d1 * d1 + d2 * d2;
            nj[nnear] = j;
            nd0[nnear] = d0;
            nd1[nnear] = d1;
            nd2[nnear] = d2;
            nr2[nnear] = r2;
            nnear += r2 < reach2;
        }
        // One pair the scalar way.
        auto scalar_pair = [&](int m) __attribute__((always_inline)) {
            const int j = nj[m];
            const double d0 = nd0[m], d1 = nd1[m], d2 = nd2[m], r2 = nr2[m];
            const bool inv = r2 < in.vcut2, inq = r2 < in.qcut2;
            const double r = std::sqrt(r2);
            const double rinv = 1.0 / r, rinv2 = rinv * rinv;
            double a = 0.0;   // (dE/dr) / r of the pair, both terms
            // Lennard-Jones: as the Lennard-Jones rows take the pair.
            const PairKind kind = marks.kind(i, j);
            if (inv && kind != PAIR_EXCLUDED && (acti || in.act[j] != 0)) {
                if (r2 < COINCIDENT_R2) {
                    std::lock_guard<std::mutex> lk(warning_mutex());
                    pair_warning(WARN_COINCIDENT, i, j, r);
                } else {
                    const int at = ti + in.type[j];
                    const double eps = kind == PAIR_14 ? in.eps[at] / in.scale14 : in.eps[at];
                    if (eps != 0.0) {
                        const double R = in.rad[at];
                        const double t = R * R * rinv2, t3 = t * t * t, t6 = t3 * t3;
                        const double e = eps * (t6 - 2.0 * t3);
                        (kind == PAIR_14 ? vdw14 : vdw) += e;
                        if (atom_energy != nullptr) {
                            atom_energy[i] = static_cast<float>(atom_energy[i] + e);
                            atom_energy[j] = static_cast<float>(atom_energy[j] + e);
                        }
                        if (in.deriv)
                            a += -12.0 * eps * (t6 - t3) * rinv2;
                    }
                }
            }
            // Screened charges: every listed pair, excluded ones too (their
            // bare Coulomb term is taken off by the corrections).
            const double qq = in.qscale * qi * in.q[j];
            if (qq != 0.0 && inq && r2 > 0.0) {
                double f, fp;
                if (!in.deriv && in.screened->eval(r, f)) {
                    qq_sum += qq * f;
                } else if (in.deriv && in.screened->eval(r, f, fp)) {
                    qq_sum += qq * f;
                    a += qq * fp * rinv;
                } else {
                    double gauss;
                    const double ec = erfc_gauss(in.alpha * r, &gauss);
                    qq_sum += qq * ec / r;
                    if (in.deriv)
                        a += (-qq * (ec / r2 + in.two_a_sqrtpi * gauss / r)) / r;
                }
            }
            if (a != 0.0) {
                const double g0 = a * d0, g1 = a * d1, g2 = a * d2;
                if (g != nullptr) {
                    gi0 += g0;
                    gi1 += g1;
                    gi2 += g2;
                    g[3 * j] -= g0;
                    g[3 * j + 1] -= g1;
                    g[3 * j + 2] -= g2;
                }
                v0 += d0 * g0;
                v1 += d1 * g1;
                v2 += d2 * g2;
            }
        };
        int m = 0;
#if defined(__SSE2__)
        if (lanes) {
            // The Lennard-Jones depth (0: no term) and R^2 of a pair, its
            // 1-4 flag and its charge product (0: no term); false when the
            // pair needs the scalar walk (sites closer than the table's
            // start, coincident ones among them). No branch on the depth
            // (zero for most pairs of a water box, in no order the branch
            // predictor learns): a lane with depth 0 adds 0.
            auto lane = [&](int j, double r2, double& eps, double& rr, double& is14, double& qq)
                __attribute__((always_inline)) {
                if (!(r2 >= ScreenedTable::kRmin * ScreenedTable::kRmin))
                    return false;
                const PairKind kind = marks.kind(i, j);
                const bool lj = r2 < in.vcut2 && kind != PAIR_EXCLUDED && (acti || in.act[j] != 0);
                const int at = ti + in.type[j];
                double e = in.eps[at];
                if (kind == PAIR_14)
                    e /= in.scale14;
                eps = lj ? e : 0.0;
                const double R = in.rad[at];
                rr = R * R;
                is14 = lj && kind == PAIR_14 ? 1.0 : 0.0;
                qq = in.qscale * qi * in.q[j];
                if (!(r2 < in.qcut2))
                    qq = 0.0;
                return true;
            };
            const Lanes2 zero = {0.0, 0.0}, one = {1.0, 1.0}, two = {2.0, 2.0}, m12 = {-12.0, -12.0};
            const Lanes2 rmin = {ScreenedTable::kRmin, ScreenedTable::kRmin};
            const Lanes2 per = {ScreenedTable::kPerAngstrom, ScreenedTable::kPerAngstrom};
            Lanes2 gi0v = zero, gi1v = zero, gi2v = zero;
            // The distances first, so the table's lines for the pairs a few
            // steps ahead can be asked for while the present ones are summed
            // (the table is larger than the first-level cache).
            for (int k = 0; k < nnear; k += 2)
                _mm_storeu_pd(nr + k, _mm_sqrt_pd(_mm_loadu_pd(nr2 + k)));
            constexpr int kAhead = 8;
            const double top_s = in.screened->intervals();
            auto fetch = [&](int k) __attribute__((always_inline)) {
                const double sk = (nr[k] - ScreenedTable::kRmin) * ScreenedTable::kPerAngstrom;
                if (sk >= 0.0 && sk < top_s) {
                    const double* c = tab + 12 * static_cast<std::ptrdiff_t>(sk);
                    __builtin_prefetch(c);
                    __builtin_prefetch(c + 11);
                }
            };
            for (; m + 1 < nnear; m += 2) {
                if (m + kAhead + 1 < nnear) {
                    fetch(m + kAhead);
                    fetch(m + kAhead + 1);
                }
                const int ja = nj[m], jb = nj[m + 1];
                double epsa, rra, e14a, qqa, epsb, rrb, e14b, qqb;
                if (!lane(ja, nr2[m], epsa, rra, e14a, qqa) || !lane(jb, nr2[m + 1], epsb, rrb, e14b, qqb)) {
                    scalar_pair(m);
                    scalar_pair(m + 1);
                    continue;
                }
                const Lanes2 r = (Lanes2)_mm_loadu_pd(nr + m);
                const Lanes2 qq = {qqa, qqb};
                // The table's interval and fraction; a lane without a charge
                // term reads the first interval.
                Lanes2 s = (r - rmin) * per;
                s = (Lanes2)_mm_and_pd((__m128d)s, _mm_cmpneq_pd((__m128d)qq, (__m128d)zero));
                if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd((__m128d)s, (__m128d)zero), _mm_cmplt_pd((__m128d)s, top))) !=
                    3) {
                    scalar_pair(m);
                    scalar_pair(m + 1);
                    continue;
                }
                const __m128i k = _mm_cvttpd_epi32((__m128d)s);
                const Lanes2 t = s - (Lanes2)_mm_cvtepi32_pd(k);
                const double* ca = tab + 12 * static_cast<std::ptrdiff_t>(_mm_cvtsi128_si32(k));
                const double* cb = tab + 12 * static_cast<std::ptrdiff_t>(_mm_cvtsi128_si32(_mm_srli_si128(k, 4)));
                auto quintic = [&](int o) __attribute__((always_inline)) {
                    const Lanes2 c0 = {ca[o], cb[o]}, c1 = {ca[o + 1], cb[o + 1]}, c2 = {ca[o + 2], cb[o + 2]};
                    const Lanes2 c3 = {ca[o + 3], cb[o + 3]}, c4 = {ca[o + 4], cb[o + 4]}, c5 = {ca[o + 5], cb[o + 5]};
                    return c0 + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * c5))));
                };
                const Lanes2 f = quintic(0), fp = quintic(6);
                const Lanes2 rinv = one / r, rinv2 = rinv * rinv;
                // Lennard-Jones (a lane without the term has depth and R^2 0).
                const Lanes2 eps = {epsa, epsb}, rr = {rra, rrb}, is14 = {e14a, e14b};
                const Lanes2 tt = rr * rinv2, t3 = tt * tt * tt, t6 = t3 * t3;
                const Lanes2 e = eps * (t6 - two * t3);
                lvdw14 += e * is14;
                lvdw += e - e * is14;
                lqq += qq * f;
                const Lanes2 a = m12 * eps * (t6 - t3) * rinv2 + qq * fp * rinv;
                const Lanes2 d0 = (Lanes2)_mm_loadu_pd(nd0 + m), d1 = (Lanes2)_mm_loadu_pd(nd1 + m),
                             d2 = (Lanes2)_mm_loadu_pd(nd2 + m);
                const Lanes2 g0 = a * d0, g1 = a * d1, g2 = a * d2;
                gi0v += g0;
                gi1v += g1;
                gi2v += g2;
                double* ga = g + 3 * ja;
                double* gb = g + 3 * jb;
                ga[0] -= g0[0];
                ga[1] -= g1[0];
                ga[2] -= g2[0];
                gb[0] -= g0[1];
                gb[1] -= g1[1];
                gb[2] -= g2[1];
                lv0 += d0 * g0;
                lv1 += d1 * g1;
                lv2 += d2 * g2;
            }
            gi0 += gi0v[0] + gi0v[1];
            gi1 += gi1v[0] + gi1v[1];
            gi2 += gi2v[0] + gi2v[1];
        }
#endif
        for (; m < nnear; ++m)
            scalar_pair(m);
        if (g != nullptr) {
            g[3 * i] += gi0;
            g[3 * i + 1] += gi1;
            g[3 * i + 2] += gi2;
        }
    }
#if defined(__SSE2__)
    vdw += lvdw[0] + lvdw[1];
    vdw14 += lvdw14[0] + lvdw14[1];
    qq_sum += lqq[0] + lqq[1];
    v0 += lv0[0] + lv0[1];
    v1 += lv1[0] + lv1[1];
    v2 += lv2[0] + lv2[1];
#endif
    out.vdw = vdw;
    out.vdw14 = vdw14;
    out.qq = qq_sum;
    out.vir[0] = v0;
    out.vir[1] = v1;
    out.vir[2] = v2;
}

// The single pass; false (nothing done) when the listed walk does not hold
// every pair: no box, or a cut-off above half an edge. With threads set
// the first atoms are split into shares of about equal pair counts, each
// summed on its own and the shares added in order.
bool one_pass(float* atom_energy, double* gr, double vir[3], LjEwaldTotals& out)
{
    const EwaldSystem* s = eqq_ewald_system();
    const double qcut = s != nullptr ? s->cut : 0.0;
    const double cut = std::max(VDWCUT, qcut);
    PairContext& cx = pair_context();
    cx.begin(MARK_PLAIN, SITES_NONE, 1.0);
    if (cx.image.needs_images(cut) || !cx.list_ready(natom, cut))
        return false;

    PassWork& w = work();
    const auto un = static_cast<std::size_t>(natom) + 1;
    w.type.resize(un);
    w.q.resize(un);
    w.type[0] = 0;
    w.q[0] = 0.0;
    for (int i = 1; i <= natom; ++i) {
        w.type[i] = atoms[i].type;
        w.q[i] = atoms[i].charge;
    }
    PassInput in;
    in.xyz = cx.sites.xyz.data();
    in.type = w.type.data();
    in.q = w.q.data();
    in.act = cx.active.data();
    in.rad = vdwpair.rad[0].data();
    in.eps = vdwpair.eps[0].data();
    in.cols = vdwpair.rad.cols();
    in.scale14 = ffunits.vdw14scale != 0.0 ? ffunits.vdw14scale : 1.0;
    in.vcut2 = VDWCUT * VDWCUT;
    in.qcut2 = qcut * qcut;
    in.alpha = s != nullptr ? s->alpha : 0.0;
    in.two_a_sqrtpi = 2.0 * in.alpha / std::sqrt(kPi);
    in.qscale = s != nullptr ? s->scale : 0.0;
    in.image = cx.image.on;
    for (int k = 0; k < 3; ++k) {
        in.L[k] = cx.image.L[k];
        in.invL[k] = in.image ? 1.0 / cx.image.L[k] : 0.0;
    }
    in.deriv = gr != nullptr || vir != nullptr;
    in.list = &cx.list;
    w.screened.prepare(in.alpha, qcut);
    in.screened = &w.screened;

    // Shares of about kSharePairs pairs (at most kMaxShares), fixed by the
    // pair count and never by the number of threads: each is summed on its
    // own and the shares are added in order, so every thread count gives
    // the same bits, and threads that finish early take the next share. The
    // per-atom energies (a float each, added in pair order) take one share.
    const NeighbourList& list = cx.list;
    const long npair = natom > 1 ? list.start[natom] : 0;
    constexpr long kSharePairs = 32768;
    constexpr long kMaxShares = 32;
    int nshare = atom_energy != nullptr ? 1 : static_cast<int>(std::clamp(npair / kSharePairs, 1L, kMaxShares));
    if (w.shares.size() < static_cast<std::size_t>(nshare))
        w.shares.resize(static_cast<std::size_t>(nshare));
    w.first.assign(static_cast<std::size_t>(nshare) + 1, natom);
    w.first[0] = 1;
    for (int p = 1; p < nshare; ++p) {
        const long target = npair * p / nshare;
        int i = static_cast<int>(std::lower_bound(list.start.begin() + 1, list.start.begin() + natom, target) -
                                 list.start.begin());
        w.first[static_cast<std::size_t>(p)] = std::max(i, w.first[static_cast<std::size_t>(p) - 1]);
    }
    auto run_share = [&](int p) {
        PassShare& sh = w.shares[static_cast<std::size_t>(p)];
        double* g = gr;
        PairMarks* marks = &cx.marks;
        if (p > 0) {
            sh.marks.begin(MARK_PLAIN, &sh.store);
            marks = &sh.marks;
            if (gr != nullptr) {
                // The pairs of a share are (i, j > i) with i its own first
                // atoms: only the rows from its first atom on are written.
                sh.g.resize(3 * un);
                std::fill(sh.g.begin() + 3 * static_cast<std::ptrdiff_t>(w.first[static_cast<std::size_t>(p)]),
                          sh.g.end(), 0.0);
                g = sh.g.data();
            }
        }
        pass_range(in, w.first[static_cast<std::size_t>(p)], w.first[static_cast<std::size_t>(p) + 1], *marks, g,
                   atom_energy, sh);
    };
    if (nshare == 1)
        run_share(0);
    else
        run_parts(nshare, run_share);
    for (int p = 0; p < nshare; ++p) {
        const PassShare& sh = w.shares[static_cast<std::size_t>(p)];
        out.vdw += sh.vdw;
        out.vdw14 += sh.vdw14;
        out.qq += sh.qq;
        if (vir != nullptr)
            for (int k = 0; k < 3; ++k)
                vir[k] += sh.vir[k];
        if (p > 0 && gr != nullptr)
            for (std::size_t k = 3 * static_cast<std::size_t>(w.first[static_cast<std::size_t>(p)]); k < 3 * un; ++k)
                gr[k] += sh.g[k];
    }
    if (s != nullptr)
        out.qq += eqq_ewald_rest(*s, gr, vir);
    return true;
}

} // namespace

LjEwaldTotals evdw_lj_ewald()
{
    LjEwaldTotals e;
    // A listing is written by the separate rows, which have the tables.
    bool done = false;
    if (printlevel == 0) {
        float* ae = frame_energy_load();
        done = one_pass(ae, nullptr, nullptr, e);
        frame_energy_store();
    }
    if (!done) {
        e.vdw = evdw_lj();
        e.vdw14 = evdw14_lj();
        e.qq = eqq_ewald();
    }
    return e;
}

LjEwaldTotals evdw_lj_ewald_grad(double vir[3])
{
    LjEwaldTotals e;
    std::vector<double>& g = work().g;
    g.assign(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
    if (one_pass(nullptr, g.data(), vir, e)) {
        for (int i = 0; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gradients.gvdw[i][c] = gradients.gvdw14[i][c] = 0.0;
                gradients.gqq[i][c] = i == 0 ? 0.0 : g[3 * static_cast<std::size_t>(i) + c];
            }
    } else {
        e.vdw = evdw_lj_grad(vir);
        e.vdw14 = evdw14_lj_grad(vir);
        e.qq = eqq_ewald_grad(vir);
        for (int i = 0; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gradients.gqq[i][c] += gradients.gvdw[i][c] + gradients.gvdw14[i][c];
                gradients.gvdw[i][c] = gradients.gvdw14[i][c] = 0.0;
            }
    }
    return e;
}

void evdw_lj_ewald_hess(int a)
{
    evdw_lj_hess(a);
    evdw14_lj_hess(a);
    eqq_ewald_hess(a);
}
