// Smooth particle-mesh Ewald reciprocal sum.
#include "forcefield/terms/pme.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "base/parallel.h"
#include "forcefield/assign/ewald.h"
#include "kiss_fft.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
using cplx = std::complex<double>;
static_assert(sizeof(kiss_fft_cpx) == sizeof(cplx), "KISS FFT with double scalars");
} // namespace

PmePlan::~PmePlan()
{
    release();
}

void PmePlan::release()
{
    for (int k = 0; k < 3; ++k) {
        kiss_fft_free(fwd[k]);
        kiss_fft_free(inv[k]);
        fwd[k] = inv[k] = nullptr;
    }
    n[0] = n[1] = n[2] = 0;
}

int PmePlan::setup(int n0, int n1, int n2)
{
    if (n0 == n[0] && n1 == n[1] && n2 == n[2] && fwd[0] != nullptr)
        return 1;
    release();
    if (n0 < 1 || n1 < 1 || n2 < 1)
        return 0;
    const int want[3] = {n0, n1, n2};
    for (int k = 0; k < 3; ++k) {
        fwd[k] = kiss_fft_alloc(want[k], 0, nullptr, nullptr);
        inv[k] = kiss_fft_alloc(want[k], 1, nullptr, nullptr);
        if (fwd[k] == nullptr || inv[k] == nullptr) {
            release();
            return 0;
        }
    }
    for (int k = 0; k < 3; ++k)
        n[k] = want[k];
    grid.assign(static_cast<std::size_t>(n0) * n1 * n2, cplx(0.0, 0.0));
    real.assign(static_cast<std::size_t>(n0) * n1 * n2, 0.0);
    const int longest = std::max(n0, std::max(n1, n2));
    line.assign(static_cast<std::size_t>(longest), cplx(0.0, 0.0));
    line_out.assign(static_cast<std::size_t>(longest), cplx(0.0, 0.0));
    return 1;
}

namespace {

// The scratch rows of the row transforms of a 3-D grid, a pair per part of
// a pass (the rows of one pass are independent: with threads each part
// takes a run of them through its own pair), and the passes over them.
class RowPasses {
public:
    explicit RowPasses(PmePlan& p) : p_(p), nparts_(std::max(1, std::min(pair_threads(), std::min(p.n[0], p.n[1]))))
    {
        const int longest = std::max(p.n[0], std::max(p.n[1], p.n[2]));
        if (p.lines.size() < 2 * static_cast<std::size_t>(nparts_))
            p.lines.resize(2 * static_cast<std::size_t>(nparts_));
        for (auto& l : p.lines)
            if (static_cast<int>(l.size()) < longest)
                l.assign(static_cast<std::size_t>(longest), cplx(0.0, 0.0));
    }

    cplx* in(int part) const { return p_.lines[2 * static_cast<std::size_t>(part)].data(); }
    cplx* out(int part) const { return p_.lines[2 * static_cast<std::size_t>(part) + 1].data(); }

    // The row of the grid along axis from base, stride points apart,
    // transformed in place.
    void transform(int part, int axis, cplx* base, std::ptrdiff_t stride, bool forward) const
    {
        const int len = p_.n[axis];
        cplx* a = in(part);
        cplx* b = out(part);
        for (int t = 0; t < len; ++t)
            a[t] = base[t * stride];
        kiss_fft(forward ? p_.fwd[axis] : p_.inv[axis], reinterpret_cast<const kiss_fft_cpx*>(a),
                 reinterpret_cast<kiss_fft_cpx*>(b));
        for (int t = 0; t < len; ++t)
            base[t * stride] = b[t];
    }

    // row(part, r) for r = 0 .. count - 1, the parts side by side.
    void pass(int count, const std::function<void(int, int)>& row) const
    {
        if (nparts_ == 1) {
            for (int r = 0; r < count; ++r)
                row(0, r);
            return;
        }
        run_parts(nparts_, [&](int part) {
            for (int r = count * part / nparts_; r < count * (part + 1) / nparts_; ++r)
                row(part, r);
        });
    }

private:
    PmePlan& p_;
    int nparts_;
};

} // namespace

void pme_fft3d(PmePlan& p, bool forward)
{
    const int n0 = p.n[0], n1 = p.n[1], n2 = p.n[2];
    cplx* gr = p.grid.data();
    const RowPasses rp(p);
    // Layout: index (i0 * n1 + i1) * n2 + i2.
    rp.pass(n0, [&](int part, int i0) {
        for (int i1 = 0; i1 < n1; ++i1)
            rp.transform(part, 2, gr + (static_cast<std::ptrdiff_t>(i0) * n1 + i1) * n2, 1, forward);
    });
    rp.pass(n0, [&](int part, int i0) {
        for (int i2 = 0; i2 < n2; ++i2)
            rp.transform(part, 1, gr + static_cast<std::ptrdiff_t>(i0) * n1 * n2 + i2, n2, forward);
    });
    rp.pass(n1, [&](int part, int i1) {
        for (int i2 = 0; i2 < n2; ++i2)
            rp.transform(part, 0, gr + static_cast<std::ptrdiff_t>(i1) * n2 + i2, static_cast<std::ptrdiff_t>(n1) * n2,
                         forward);
    });
}

void pme_fft3d_real(PmePlan& p, bool forward)
{
    pme_fft3d_real(p, forward, nullptr);
}

void pme_fft3d_real(PmePlan& p, bool forward, double* real)
{
    const int n0 = p.n[0], n1 = p.n[1], n2 = p.n[2];
    const int half = n2 / 2;   // the points 0 .. half of the last axis are kept
    cplx* gr = p.grid.data();
    const RowPasses rp(p);
    // Rows a and b (b may be a) of the last axis: forward, their real parts
    // (or the rows ra, rb of the real grid) as one complex row z = x + i y,
    // its transform Z split into X(k) = (Z(k) + conj Z(-k)) / 2 and
    // Y(k) = (Z(k) - conj Z(-k)) / 2i; backward, the Hermitian rows X and Y
    // joined as Z = X + i Y, whose transform is x + i y.
    auto last_axis = [&](int part, cplx* a, cplx* b, double* ra, double* rb) {
        cplx* in = rp.in(part);
        cplx* out = rp.out(part);
        const cplx I(0.0, 1.0);
        if (forward) {
            if (ra != nullptr)
                for (int t = 0; t < n2; ++t)
                    in[t] = cplx(ra[t], b == a ? 0.0 : rb[t]);
            else
                for (int t = 0; t < n2; ++t)
                    in[t] = cplx(a[t].real(), b == a ? 0.0 : b[t].real());
            kiss_fft(p.fwd[2], reinterpret_cast<const kiss_fft_cpx*>(in), reinterpret_cast<kiss_fft_cpx*>(out));
            for (int k = 0; k <= half; ++k) {
                const cplx zk = out[k], zc = std::conj(out[k == 0 ? 0 : n2 - k]);
                a[k] = 0.5 * (zk + zc);
                if (b != a)
                    b[k] = -0.5 * I * (zk - zc);
            }
        } else {
            for (int k = 0; k <= half; ++k)
                in[k] = b == a ? a[k] : a[k] + I * b[k];
            for (int k = half + 1; k < n2; ++k)
                in[k] = b == a ? std::conj(a[n2 - k]) : std::conj(a[n2 - k]) + I * std::conj(b[n2 - k]);
            kiss_fft(p.inv[2], reinterpret_cast<const kiss_fft_cpx*>(in), reinterpret_cast<kiss_fft_cpx*>(out));
            if (ra != nullptr) {
                for (int t = 0; t < n2; ++t) {
                    ra[t] = out[t].real();
                    if (b != a)
                        rb[t] = out[t].imag();
                }
            } else {
                for (int t = 0; t < n2; ++t) {
                    a[t] = out[t].real();
                    if (b != a)
                        b[t] = out[t].imag();
                }
            }
        }
    };
    // Rows of the last axis in pairs (i1, i1 + 1) of one plane; an odd
    // count leaves the last row alone.
    auto rows = [&](int part, int i0) {
        cplx* plane = gr + static_cast<std::ptrdiff_t>(i0) * n1 * n2;
        double* rplane = real != nullptr ? real + static_cast<std::ptrdiff_t>(i0) * n1 * n2 : nullptr;
        for (int i1 = 0; i1 < n1; i1 += 2) {
            const std::ptrdiff_t oa = static_cast<std::ptrdiff_t>(i1) * n2;
            const std::ptrdiff_t ob = static_cast<std::ptrdiff_t>(i1 + 1 < n1 ? i1 + 1 : i1) * n2;
            last_axis(part, plane + oa, plane + ob, rplane != nullptr ? rplane + oa : nullptr,
                      rplane != nullptr ? rplane + ob : nullptr);
        }
    };
    auto middle = [&](int part, int i0) {
        for (int i2 = 0; i2 <= half; ++i2)
            rp.transform(part, 1, gr + static_cast<std::ptrdiff_t>(i0) * n1 * n2 + i2, n2, forward);
    };
    auto first = [&](int part, int i1) {
        for (int i2 = 0; i2 <= half; ++i2)
            rp.transform(part, 0, gr + static_cast<std::ptrdiff_t>(i1) * n2 + i2, static_cast<std::ptrdiff_t>(n1) * n2,
                         forward);
    };
    if (forward) {
        rp.pass(n0, rows);
        rp.pass(n0, middle);
        rp.pass(n1, first);
    } else {
        rp.pass(n1, first);
        rp.pass(n0, middle);
        rp.pass(n0, rows);
    }
}

double pme_recip(const EwaldSystem& s, const PmeGrid& pg, PmePlan& plan, double* g, double vir[3])
{
    const int K[3] = {plan.n[0], plan.n[1], plan.n[2]};
    const int order = pg.order;
    if (K[0] < order || K[1] < order || K[2] < order || order < 3 || order > MAXBSORDER || !(s.alpha > 0.0))
        return 0.0;
    const std::size_t natom = static_cast<std::size_t>(s.n) + 1;
    std::vector<int>& first = plan.first;
    std::vector<double>& th = plan.th;
    std::vector<double>& dth = plan.dth;
    first.assign(3 * natom, 0);
    th.resize(3 * natom * static_cast<std::size_t>(order));
    dth.resize(th.size());
    std::vector<int>& gidx = plan.gidx;
    gidx.resize(th.size());
    // With threads the atoms' tables are made in runs of atoms, and the grid
    // is spread in slabs of the first axis: each part walks every atom in
    // order but adds only into its own planes, so every grid point receives
    // its terms in the same order as on one thread and the grid is the same
    // to the bit whatever the number of threads.
    const int aparts = std::max(1, std::min(pair_threads(), s.n / 500));
    const int sparts = std::max(1, std::min(pair_threads(), K[0] / 4));
    auto in_parts = [](int nparts, const std::function<void(int)>& body) {
        if (nparts == 1)
            body(0);
        else
            run_parts(nparts, body);
    };
    // Per atom and axis: first grid point, B-spline values and derivatives,
    // and the grid index of each of the atom's spline points.
    in_parts(aparts, [&](int part) {
        for (int i = 1 + s.n * part / aparts; i <= s.n * (part + 1) / aparts; ++i)
            for (int k = 0; k < 3; ++k) {
                double f = s.xyz[3 * i + k] / s.box[k];
                f -= std::floor(f);
                double u = f * K[k];
                if (!(u >= 0.0) || u >= K[k])
                    u = 0.0;   // a broken coordinate, or f rounded up to 1
                const double u0 = std::floor(u);
                const std::size_t b = static_cast<std::size_t>(i) * 3 + k;
                const std::size_t slot = b * static_cast<std::size_t>(order);
                bspline_fill(u - u0, order, &th[slot], &dth[slot]);
                first[b] = static_cast<int>(u0) - order + 1;
                for (int t = 0; t < order; ++t)
                    gidx[slot + t] = (((first[b] + t) % K[k]) + K[k]) % K[k];
            }
    });

    // The tables of atom i along the three axes: B-spline values (t),
    // derivatives (d) and grid indices (g).
    struct AtomSplines {
        const double* t[3];
        const double* d[3];
        const int* g[3];
    };
    auto splines = [&](int i) {
        AtomSplines a;
        for (int k = 0; k < 3; ++k) {
            const std::size_t slot = (static_cast<std::size_t>(i) * 3 + k) * static_cast<std::size_t>(order);
            a.t[k] = &th[slot];
            a.d[k] = &dth[slot];
            a.g[k] = &gidx[slot];
        }
        return a;
    };

    // Spread the charges.
    const std::size_t plane = static_cast<std::size_t>(K[1]) * K[2];
    in_parts(sparts, [&](int part) {
        const int lo = K[0] * part / sparts, hi = K[0] * (part + 1) / sparts;
        std::fill(plan.real.begin() + static_cast<std::ptrdiff_t>(lo * plane),
                  plan.real.begin() + static_cast<std::ptrdiff_t>(hi * plane), 0.0);
        for (int i = 1; i <= s.n; ++i) {
            if (s.q[i] == 0.0)
                continue;
            const AtomSplines sp = splines(i);
            const double *t0 = sp.t[0], *t1 = sp.t[1], *t2 = sp.t[2];
            const int *i0 = sp.g[0], *i1 = sp.g[1], *i2 = sp.g[2];
            for (int a = 0; a < order; ++a) {
                if (i0[a] < lo || i0[a] >= hi)
                    continue;
                for (int c = 0; c < order; ++c) {
                    const double w01 = s.q[i] * t0[a] * t1[c];
                    double* row = &plan.real[(static_cast<std::size_t>(i0[a]) * K[1] + i1[c]) * K[2]];
                    for (int e = 0; e < order; ++e)
                        row[i2[e]] += w01 * t2[e];
                }
            }
        }
    });
    pme_fft3d_real(plan, true, plan.real.data());

    // Influence function; the energy, the virial, and the convolved grid.
    // The function depends only on the box, the coefficient, the grid and
    // the moduli: it is kept from the last call while they stay the same.
    const double vol = s.box[0] * s.box[1] * s.box[2];
    const double pref = s.scale / (2.0 * kPi * vol);
    const double fac = kPi * kPi / (s.alpha * s.alpha);
    const std::size_t npoint = static_cast<std::size_t>(K[0]) * K[1] * K[2];
    const double key[8] = {s.box[0], s.box[1], s.box[2], s.alpha, s.scale,
                           static_cast<double>(reinterpret_cast<std::uintptr_t>(pg.bsmod[0])),
                           static_cast<double>(reinterpret_cast<std::uintptr_t>(pg.bsmod[1])),
                           static_cast<double>(reinterpret_cast<std::uintptr_t>(pg.bsmod[2]))};
    const bool moduli_same = plan.influence.size() == npoint + K[0] + K[1] + K[2] && std::equal(key, key + 8, plan.influence_key) &&
                             std::equal(pg.bsmod[0], pg.bsmod[0] + K[0], plan.influence.begin() + npoint) &&
                             std::equal(pg.bsmod[1], pg.bsmod[1] + K[1], plan.influence.begin() + npoint + K[0]) &&
                             std::equal(pg.bsmod[2], pg.bsmod[2] + K[2],
                                        plan.influence.begin() + npoint + K[0] + K[1]);
    if (!moduli_same) {
        // The coefficients, then a copy of the moduli they were made from.
        plan.influence.assign(npoint + K[0] + K[1] + K[2], 0.0);
        in_parts(sparts, [&](int part) {
        for (int i0 = K[0] * part / sparts; i0 < K[0] * (part + 1) / sparts; ++i0) {
            const double m0 = (i0 <= K[0] / 2 ? i0 : i0 - K[0]) / s.box[0];
            for (int i1 = 0; i1 < K[1]; ++i1) {
                const double m1 = (i1 <= K[1] / 2 ? i1 : i1 - K[1]) / s.box[1];
                for (int i2 = 0; i2 < K[2]; ++i2) {
                    if (i0 == 0 && i1 == 0 && i2 == 0)
                        continue;
                    const double m2c = (i2 <= K[2] / 2 ? i2 : i2 - K[2]) / s.box[2];
                    const double m2 = m0 * m0 + m1 * m1 + m2c * m2c;
                    const double den = pg.bsmod[0][i0] * pg.bsmod[1][i1] * pg.bsmod[2][i2];
                    plan.influence[(static_cast<std::size_t>(i0) * K[1] + i1) * K[2] + i2] =
                        pref * std::exp(-fac * m2) / (m2 * den);
                }
            }
        }
        });
        std::copy(pg.bsmod[0], pg.bsmod[0] + K[0], plan.influence.begin() + npoint);
        std::copy(pg.bsmod[1], pg.bsmod[1] + K[1], plan.influence.begin() + npoint + K[0]);
        std::copy(pg.bsmod[2], pg.bsmod[2] + K[2], plan.influence.begin() + npoint + K[0] + K[1]);
        std::copy(key, key + 8, plan.influence_key);
    }
    // Planes of the first axis in parts (one per thread); each plane sums
    // its own energy and virial and the planes are added in order, so the
    // sums do not depend on the number of threads.
    const int nparts = std::max(1, std::min(pair_threads(), K[0]));
    std::vector<double>& plane_ev = plan.plane_ev;
    plane_ev.assign(4 * static_cast<std::size_t>(K[0]), 0.0);
    auto plane_run = [&](int part) {
        for (int i0 = K[0] * part / nparts; i0 < K[0] * (part + 1) / nparts; ++i0) {
            double pe = 0.0, pv[3] = {0.0, 0.0, 0.0};
            const double m0 = (i0 <= K[0] / 2 ? i0 : i0 - K[0]) / s.box[0];
            for (int i1 = 0; i1 < K[1]; ++i1) {
                const double m1 = (i1 <= K[1] / 2 ? i1 : i1 - K[1]) / s.box[1];
                const std::size_t row = (static_cast<std::size_t>(i0) * K[1] + i1) * K[2];
                // The half spectrum: each point but those of i2 = 0 and
                // K[2] / 2 (K[2] even) stands for its conjugate too.
                for (int i2 = 0; i2 <= K[2] / 2; ++i2) {
                    cplx& v = plan.grid[row + i2];
                    if (i0 == 0 && i1 == 0 && i2 == 0) {
                        v = 0.0;
                        continue;
                    }
                    const double c = plan.influence[row + i2];
                    const double twice = i2 == 0 || 2 * i2 == K[2] ? 1.0 : 2.0;
                    const double term = twice * c * std::norm(v);
                    pe += term;
                    if (vir != nullptr) {
                        const double m2c = (i2 <= K[2] / 2 ? i2 : i2 - K[2]) / s.box[2];
                        const double m2 = m0 * m0 + m1 * m1 + m2c * m2c;
                        const double w = fac + 1.0 / m2;
                        pv[0] += term * (-1.0 + 2.0 * m0 * m0 * w);
                        pv[1] += term * (-1.0 + 2.0 * m1 * m1 * w);
                        pv[2] += term * (-1.0 + 2.0 * m2c * m2c * w);
                    }
                    v *= c;
                }
            }
            double* ev = &plane_ev[4 * static_cast<std::size_t>(i0)];
            ev[0] = pe;
            ev[1] = pv[0];
            ev[2] = pv[1];
            ev[3] = pv[2];
        }
    };
    if (nparts == 1)
        plane_run(0);
    else
        run_parts(nparts, plane_run);
    double e = 0.0;
    for (int i0 = 0; i0 < K[0]; ++i0) {
        const double* ev = &plane_ev[4 * static_cast<std::size_t>(i0)];
        e += ev[0];
        if (vir != nullptr)
            for (int k = 0; k < 3; ++k)
                vir[k] += ev[1 + k];
    }
    if (g == nullptr)
        return e;

    // dE/dQ = 2 Re(backward transform of C Q^), then through the splines.
    pme_fft3d_real(plan, false, plan.real.data());
    // Each atom reads the grid and writes only its own row: atoms in parts.
    const int gparts = std::max(1, std::min(pair_threads(), s.n / 500));
    auto gather = [&](int part) {
    for (int i = 1 + s.n * part / gparts; i <= s.n * (part + 1) / gparts; ++i) {
        if (s.q[i] == 0.0)
            continue;
        const AtomSplines sp = splines(i);
        const double *t0 = sp.t[0], *t1 = sp.t[1], *t2 = sp.t[2];
        const double *d0 = sp.d[0], *d1 = sp.d[1], *d2 = sp.d[2];
        const int *i0 = sp.g[0], *i1 = sp.g[1], *i2 = sp.g[2];
        double f[3] = {0.0, 0.0, 0.0};
        for (int a = 0; a < order; ++a) {
            for (int c = 0; c < order; ++c) {
                const double* row = &plan.real[(static_cast<std::size_t>(i0[a]) * K[1] + i1[c]) * K[2]];
                double s0 = 0.0, s2 = 0.0;
                for (int q = 0; q < order; ++q) {
                    const double phi = row[i2[q]];
                    s0 += phi * t2[q];
                    s2 += phi * d2[q];
                }
                f[0] += d0[a] * t1[c] * s0;
                f[1] += t0[a] * d1[c] * s0;
                f[2] += t0[a] * t1[c] * s2;
            }
        }
        for (int k = 0; k < 3; ++k)
            g[3 * i + k] += 2.0 * s.q[i] * f[k] * K[k] / s.box[k];
    }
    };
    in_parts(gparts, gather);
    return e;
}
