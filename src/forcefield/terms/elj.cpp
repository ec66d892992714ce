// evdw_lj, evdw14_lj, eqq and their gradient and Hessian-row routines.
// Reads: atoms (coordinates, types, charges, activity, neighbours, names),
// vdwpair.rad/eps, ffunits (vdw14scale, chg14scale), ffchoice (dielectric,
// ffparm), the partner tables, the periodic box's minimum image. Writes:
// atoms.energy, gradients.gvdw/gvdw14/gqq, hessrowx/y/z, the log.
#include "forcefield/terms/elj.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/log.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/rowparts.h"
#include "model/atoms.h"

namespace {

struct Lj : PairFamily {
    MarkStyle style = MARK_PLAIN;
    double cut2 = VDWCUT * VDWCUT;
    SiteRule sites = SITES_NONE;
    double hsite = 1.0;
    const float* rad = vdwpair.rad[0].data();
    const float* eps = vdwpair.eps[0].data();
    int cols = vdwpair.rad.cols();
    double scale14 = ffunits.vdw14scale != 0.0 ? ffunits.vdw14scale : 1.0;
    std::vector<int> type;

    Lj()
    {
        type.assign(static_cast<std::size_t>(natom + 1), 0);
        for (int i = 1; i <= natom; ++i)
            type[i] = atoms[i].type;
    }
    void params(int i, int j, PairKind k, double& R, double& e) const
    {
        const int at = type[i] * cols + type[j];
        R = rad[at];
        e = eps[at];
        if (k == PAIR_14)
            e /= scale14;
    }
    void radial(int i, int j, PairKind k, double r, int order, Radial& out) const
    {
        double R, e;
        params(i, j, k, R, e);
        lj_radial(r, R, e, order, out);
    }
    bool listed() const { return true; }
    void list(int i, int j, PairKind k, double r, double e) const
    {
        double R, ep;
        params(i, j, k, R, ep);
        log_line("VDW: %-4d - %-4d %-8.3f %-8.3f %-8.3f = %8.4f\n", i, j, r, R, ep, e);
    }
};

struct Coulomb : PairFamily {
    // Under the Buckingham force fields (QFX, MM3) the charges keep the
    // pairs of a high-coordination centre: centre to ligand and ligand to
    // ligand count in full, as the van der Waals term leaves them out.
    MarkStyle style = ffterms.use_buck != 0 ? MARK_KEEPCHARGE : MARK_PLAIN;
    double cut2 = QQCUT * QQCUT;
    SiteRule sites = SITES_NONE;
    double hsite = 1.0;
    double D = ffchoice.dielectric > 0.0 ? ffchoice.dielectric : 1.0;
    double f = COULOMB * (1.0 / D);
    double s14 = charge14_factor();
    std::vector<double> q;

    Coulomb()
    {
        q.assign(static_cast<std::size_t>(natom + 1), 0.0);
        for (int i = 1; i <= natom; ++i)
            q[i] = atoms[i].charge;
    }
    bool skip(int i) const { return q[i] == 0.0; }
    void radial(int i, int j, PairKind k, double r, int order, Radial& out) const
    {
        const double e = f * q[i] * q[j] * (k == PAIR_14 ? s14 : 1.0);
        out.e = e / r;
        if (order >= 1)
            out.de = -e / (r * r);
        if (order >= 2)
            out.d2e = 2.0 * e / (r * r * r);
    }
    void list(int i, int j, PairKind, double r, double e) const
    {
        log_line("QQ: %2s(%-3d)- %2s(%-3d)   %-8.3f  %-8.3f   %-8.3f = %8.4f\n", atoms[i].name, i, atoms[j].name, j,
                 q[i], q[j], r, e);
    }
};

double lj_energy(PairSelect sel)
{
    Lj f;
    const bool list = printlevel != 0;
    if (list && sel == SELECT_NOT14) {
        log_line("\nVDW Terms - Lennard-Jones Potential\n");
        log_line("     At1   At2    Rik    Radius     Eps       Evdw\n");
    }
    float* ae = frame_energy_load();
    const double e = pair_energy(f, sel, natom, ae, list);
    frame_energy_store();
    return e;
}

} // namespace

void lj_radial(double r, double R, double eps, int order, Radial& out)
{
    const double t = R * R / (r * r), t3 = t * t * t, t6 = t3 * t3;
    out.e = eps * (t6 - 2.0 * t3);
    if (order >= 1)
        out.de = -12.0 * eps * (t6 - t3) / r;
    if (order >= 2)
        out.d2e = 12.0 * eps * (13.0 * t6 - 7.0 * t3) / (r * r);
}

double evdw_lj() { return lj_energy(SELECT_NOT14); }
double evdw14_lj() { return lj_energy(SELECT_ONLY14); }

namespace {

// Pairs of one first atom evaluated together by the sums outside a box.
constexpr int kBlock = 64;

// The terms of a block of pairs (i, j): site difference, squared distance,
// pair energy and dE/dr / r, computed without branches for every pair of
// the block, taken or not.
struct PairBlock {
    alignas(64) double dx[kBlock], dy[kBlock], dz[kBlock], r2[kBlock], e[kBlock], a[kBlock];
};

// Adds the pairs of a block that are taken (partner(t) gives j, or 0 for a
// pair the loop leaves out) and lie inside the cut-off, in the block's
// order, as the general pair loop adds them: energy into total, gradient
// into gi (the first atom's running row) and g[j], virial into vir.
template <class Partner>
void add_block(const PairBlock& b, int m, int i, double cut2, Partner&& partner, GradRows g, double gi[3],
               double vir[3], double& total, std::vector<PartWarning>* warn)
{
    for (int t = 0; t < m; ++t) {
        const int j = partner(t);
        if (j == 0 || !(b.r2[t] < cut2))
            continue;
        if (b.r2[t] < COINCIDENT_R2) {
            if (warn != nullptr)
                warn->push_back({i, j, std::sqrt(b.r2[t])});
            else
                pair_warning(WARN_COINCIDENT, i, j, std::sqrt(b.r2[t]));
            continue;
        }
        total += b.e[t];
        const double a = b.a[t];
        const double gp[3] = {a * b.dx[t], a * b.dy[t], a * b.dz[t]};
        for (int k = 0; k < 3; ++k)
            gi[k] += gp[k];
        double* gj = g[j];
        for (int k = 0; k < 3; ++k)
            gj[k] -= gp[k];
        if (vir != nullptr) {
            vir[0] += b.dx[t] * gp[0];
            vir[1] += b.dy[t] * gp[1];
            vir[2] += b.dz[t] * gp[2];
        }
    }
}

// The Lennard-Jones sum (1-4 pairs left to their own term) and its gradient
// outside a periodic box, over the neighbour list in blocks: the same pairs
// and the same operations in each as the general loop, summed in the list's
// order, so the sums are that loop's to the bit.
//
// lj_row adds the pairs of first atom i (marks of i written into `pm`).
void lj_row(const Lj& f, const PairContext& cx, int i, PairMarks& pm, GradRows g, double vir[3], double& total,
            std::vector<PartWarning>* warn)
{
    const double* x = cx.sites.xyz.data();
    const int* act = cx.active.data();
    const int* marks = pm.marks();
    const int* type = f.type.data();
    const int* list = cx.list.pair.data();
    PairBlock blk;
    alignas(64) double Rs[kBlock], eps[kBlock];
    {
        pm.mark(i);
        const double xi = x[3 * i], yi = x[3 * i + 1], zi = x[3 * i + 2];
        const int row = type[i] * f.cols;
        double* gi = g[i];
        double gr[3] = {gi[0], gi[1], gi[2]};
        const int first = cx.list.start[static_cast<std::size_t>(i)];
        const int last = cx.list.start[static_cast<std::size_t>(i) + 1];
        for (int n0 = first; n0 < last; n0 += kBlock) {
            const int m = std::min(kBlock, last - n0);
            const int* js = list + n0;
            for (int t = 0; t < m; ++t) {
                const int at = row + type[js[t]];
                Rs[t] = f.rad[at];
                eps[t] = f.eps[at];
            }
            int t = 0;
#if defined(__SSE2__)
            // Two pairs at a time, each lane with the scalar loop's operations.
            const __m128d vxi = _mm_set1_pd(xi), vyi = _mm_set1_pd(yi), vzi = _mm_set1_pd(zi);
            const __m128d two = _mm_set1_pd(2.0), m12 = _mm_set1_pd(-12.0);
            for (; t + 1 < m; t += 2) {
                const double* a = x + 3 * js[t];
                const double* b = x + 3 * js[t + 1];
                const __m128d ax = _mm_sub_pd(vxi, _mm_set_pd(b[0], a[0]));
                const __m128d ay = _mm_sub_pd(vyi, _mm_set_pd(b[1], a[1]));
                const __m128d az = _mm_sub_pd(vzi, _mm_set_pd(b[2], a[2]));
                const __m128d r2 =
                    _mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)), _mm_mul_pd(az, az));
                const __m128d r = _mm_sqrt_pd(r2);
                const __m128d R = _mm_load_pd(Rs + t), ep = _mm_load_pd(eps + t);
                const __m128d u = _mm_div_pd(_mm_mul_pd(R, R), _mm_mul_pd(r, r));
                const __m128d u3 = _mm_mul_pd(_mm_mul_pd(u, u), u);
                const __m128d u6 = _mm_mul_pd(u3, u3);
                const __m128d de = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(m12, ep), _mm_sub_pd(u6, u3)), r);
                _mm_store_pd(blk.dx + t, ax);
                _mm_store_pd(blk.dy + t, ay);
                _mm_store_pd(blk.dz + t, az);
                _mm_store_pd(blk.r2 + t, r2);
                _mm_store_pd(blk.e + t, _mm_mul_pd(ep, _mm_sub_pd(u6, _mm_mul_pd(two, u3))));
                _mm_store_pd(blk.a + t, _mm_div_pd(de, r));
            }
#endif
            for (; t < m; ++t) {
                const double* a = x + 3 * js[t];
                const double ax = xi - a[0], ay = yi - a[1], az = zi - a[2];
                const double r2 = ax * ax + ay * ay + az * az;
                const double r = std::sqrt(r2);
                Radial p;
                lj_radial(r, Rs[t], eps[t], 1, p);
                blk.dx[t] = ax;
                blk.dy[t] = ay;
                blk.dz[t] = az;
                blk.r2[t] = r2;
                blk.e[t] = p.e;
                blk.a[t] = p.de / r;
            }
            add_block(blk, m, i, f.cut2,
                      [&](int u) {
                          const int j = js[u];
                          return (act[i] == 0 && act[j] == 0) || marks[j] == i || marks[j] == -i ? 0 : j;
                      },
                      g, gr, vir, total, warn);
        }
        for (int k = 0; k < 3; ++k)
            gi[k] = gr[k];
    }
}

// Pair work of the Lennard-Jones rows: the list entries of each first atom.
RowParts lj_parts(const PairContext& cx, int natoms)
{
    std::vector<long long> cost(static_cast<std::size_t>(natoms) + 1, 0);
    for (int i = 1; i < natoms; ++i)
        cost[static_cast<std::size_t>(i)] =
            cx.list.start[static_cast<std::size_t>(i) + 1] - cx.list.start[static_cast<std::size_t>(i)];
    return split_rows(natoms, cost, row_part_sizes());
}

double lj_grad_listed(const Lj& f, PairContext& cx, int natoms, GradRows g, double vir[3])
{
    const RowParts parts = lj_parts(cx, natoms);
    if (parts.count() > 1)
        return sum_row_parts(parts, f.style, natoms, g, vir,
                             [&](int i, PairMarks& pm, GradRows rows, double* v, double& total,
                                 std::vector<PartWarning>* warn) { lj_row(f, cx, i, pm, rows, v, total, warn); });
    double total = 0.0;
    for (int i = 1; i < natoms; ++i)
        lj_row(f, cx, i, cx.marks, g, vir, total, nullptr);
    return total;
}

} // namespace

double evdw_lj_grad(double vir[3])
{
    Lj f;
    PairContext& cx = pair_context();
    cx.begin(f.style, f.sites, f.hsite);
    if (!cx.image.on && cx.list_ready(natom, std::sqrt(f.cut2)))
        return lj_grad_listed(f, cx, natom, frame_grad_rows(gradients.gvdw), vir);
    return pair_gradient(f, SELECT_NOT14, natom, frame_grad_rows(gradients.gvdw), vir);
}

double evdw14_lj_grad(double vir[3])
{
    Lj f;
    return pair_gradient(f, SELECT_ONLY14, natom, frame_grad_rows(gradients.gvdw14), vir);
}

void evdw_lj_hess(int i)
{
    pair_hess_row(row_family<Lj>(), SELECT_NOT14, natom, i, frame_hess_rows());
}

void evdw14_lj_hess(int i)
{
    pair_hess_row(row_family<Lj>(), SELECT_ONLY14, natom, i, frame_hess_rows());
}

double eqq()
{
    Coulomb f;
    const bool list = printlevel != 0;
    if (list) {
        log_line("\nCharge-Charge Interactions : Diele = %7.3f\n", f.D);
        log_line("      At1      At2      q1        q2         Rik          Eqq\n");
    }
    float* ae = frame_energy_load();
    const double e = pair_energy(f, SELECT_ALL, natom, ae, list);
    frame_energy_store();
    return e;
}

namespace {

// The charge sum and its gradient outside a periodic box, where the loop
// takes every pair (no neighbour list reaches the charge cut-off). The pairs
// of each first atom are taken in blocks: the pair terms of a block are
// computed without branches, so the compiler can use vector instructions,
// and the energy, gradient and virial are then summed pair by pair in the
// order of the general loop, so the sums are the same to the bit.
//
// coulomb_row adds the pairs of first atom i (marks of i written into `pm`).
void coulomb_row(const Coulomb& f, const PairContext& cx, int natoms, int i, PairMarks& pm, GradRows g, double vir[3],
                 double& total, std::vector<PartWarning>* warn)
{
    const double* x = cx.sites.xyz.data();
    const int* act = cx.active.data();
    const int* marks = pm.marks();
    const double* q = f.q.data();
    PairBlock blk;
    if (!f.skip(i)) {
        pm.mark(i);
        const double xi = x[3 * i], yi = x[3 * i + 1], zi = x[3 * i + 2];
        const double fq = f.f * q[i];
        const double s14 = f.s14;
        double* gi = g[i];
        double gr[3] = {gi[0], gi[1], gi[2]};
        for (int j0 = i + 1; j0 <= natoms; j0 += kBlock) {
            const int m = std::min(kBlock, natoms + 1 - j0);
            int t = 0;
#if defined(__SSE2__)
            // Two pairs at a time; each lane does the operations of the
            // scalar loop below in the same order.
            const __m128d vxi = _mm_set1_pd(xi), vyi = _mm_set1_pd(yi), vzi = _mm_set1_pd(zi);
            const __m128d vfq = _mm_set1_pd(fq), sign = _mm_set1_pd(-0.0);
            for (; t + 1 < m; t += 2) {
                const int j = j0 + t;
                const double* a = x + 3 * j;
                const __m128d ax = _mm_sub_pd(vxi, _mm_set_pd(a[3], a[0]));
                const __m128d ay = _mm_sub_pd(vyi, _mm_set_pd(a[4], a[1]));
                const __m128d az = _mm_sub_pd(vzi, _mm_set_pd(a[5], a[2]));
                const __m128d r2 =
                    _mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)), _mm_mul_pd(az, az));
                const __m128d r = _mm_sqrt_pd(r2);
                const __m128d sc = _mm_set_pd(marks[j + 1] == -i ? s14 : 1.0, marks[j] == -i ? s14 : 1.0);
                const __m128d e = _mm_mul_pd(_mm_mul_pd(vfq, _mm_loadu_pd(q + j)), sc);
                const __m128d de = _mm_div_pd(_mm_xor_pd(e, sign), _mm_mul_pd(r, r));
                _mm_store_pd(blk.dx + t, ax);
                _mm_store_pd(blk.dy + t, ay);
                _mm_store_pd(blk.dz + t, az);
                _mm_store_pd(blk.r2 + t, r2);
                _mm_store_pd(blk.e + t, _mm_div_pd(e, r));
                _mm_store_pd(blk.a + t, _mm_div_pd(de, r));
            }
#endif
            for (; t < m; ++t) {
                const int j = j0 + t;
                const double ax = xi - x[3 * j], ay = yi - x[3 * j + 1], az = zi - x[3 * j + 2];
                const double r2 = ax * ax + ay * ay + az * az;
                const double r = std::sqrt(r2);
                const double e = fq * q[j] * (marks[j] == -i ? s14 : 1.0);
                const double de = -e / (r * r);
                blk.dx[t] = ax;
                blk.dy[t] = ay;
                blk.dz[t] = az;
                blk.r2[t] = r2;
                blk.e[t] = e / r;
                blk.a[t] = de / r;
            }
            add_block(blk, m, i, f.cut2,
                      [&](int u) {
                          const int j = j0 + u;
                          return (act[i] == 0 && act[j] == 0) || marks[j] == i || q[j] == 0.0 ? 0 : j;
                      },
                      g, gr, vir, total, warn);
        }
        for (int k = 0; k < 3; ++k)
            gi[k] = gr[k];
    }
}

double coulomb_grad_all_pairs(const Coulomb& f, PairContext& cx, int natoms, GradRows g, double vir[3])
{
    // Every charged first atom looks at every higher atom.
    std::vector<long long> cost(static_cast<std::size_t>(natoms) + 1, 0);
    for (int i = 1; i < natoms; ++i)
        cost[static_cast<std::size_t>(i)] = f.skip(i) ? 1 : natoms - i;
    const RowParts parts = split_rows(natoms, cost, row_part_sizes());
    if (parts.count() > 1)
        return sum_row_parts(parts, f.style, natoms, g, vir,
                             [&](int i, PairMarks& pm, GradRows rows, double* v, double& total,
                                 std::vector<PartWarning>* warn) {
                                 coulomb_row(f, cx, natoms, i, pm, rows, v, total, warn);
                             });
    double total = 0.0;
    for (int i = 1; i < natoms; ++i)
        coulomb_row(f, cx, natoms, i, cx.marks, g, vir, total, nullptr);
    return total;
}

} // namespace

double eqq_grad(double vir[3])
{
    Coulomb f;
    PairContext& cx = pair_context();
    cx.begin(f.style, f.sites, f.hsite);
    if (!cx.image.on && !cx.list_ready(natom, std::sqrt(f.cut2)))
        return coulomb_grad_all_pairs(f, cx, natom, frame_grad_rows(gradients.gqq), vir);
    return pair_gradient(f, SELECT_ALL, natom, frame_grad_rows(gradients.gqq), vir);
}

void eqq_hess(int i)
{
    pair_hess_row(row_family<Coulomb>(), SELECT_ALL, natom, i, frame_hess_rows());
}
