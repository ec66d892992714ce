// Ewald sum of point charges in an orthorhombic box.
#include "forcefield/terms/ewaldsum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "forcefield/assign/erfn.h"
#include "forcefield/nonbonded/pbcbox.h"

namespace {
// Computes the Coulomb energy of point charges in a rectangular periodic box, with optional
// gradient and virial, as a screened real-space sum, pair corrections, a self term and a
// reciprocal sum. ewald_sum runs them in turn on a neighbour list of its own; the parts belong
// together only when they use the same alpha, charges and box. Gradient and virial arrays are
// added to, so the caller clears them. A second group of functions gives one atom's row of second
// derivatives of the reciprocal sum, choosing a smaller coefficient and making up the difference
// with real-space pairs. Atoms count from 1 throughout, and slot 0 is left unused.
constexpr double kPi = 3.14159265358979323846;

// Reduces each component of a separation by its own edge, which works axis by axis because the box
// is orthorhombic.
void image(const EwaldSystem& s, double d[3])
{
    for (int k = 0; k < 3; ++k)
        d[k] = wrap_into(d[k], s.box[k], 0.5 * s.box[k]);
}

// Lattice vectors within reach of |m|^2 <= mmax2 along each axis.
void lattice_reach(const EwaldSystem& s, double mmax2, int kmax[3])
{
    // |mx| / Lx cannot exceed |m|, so sqrt(mmax2) times the edge bounds the index. With mmax2 =
    // 0.04 and an edge of 32 this is 6.4, rounded up to 7; half_lattice drops the surplus.
    for (int k = 0; k < 3; ++k)
        kmax[k] = static_cast<int>(std::ceil(std::sqrt(mmax2) * s.box[k]));
}

// fn(mx, my, mz, m, m2) for half of the reciprocal lattice with
// |m|^2 <= mmax2 (m and -m give the same term; m = 0 left out), m the
// vector (mx / Lx, my / Ly, mz / Lz) and m2 its square.
template <class Fn>
void half_lattice(const EwaldSystem& s, const int kmax[3], double mmax2, Fn&& fn)
{
    // The lower bounds pick one of each pair m, -m: my starts at 0 when mx is 0, and mz at 1 when
    // both are 0. With kmax = 1 on every axis that visits 1 + 3 + 9 = 13 of the 26 nonzero
    // vectors.
    for (int mx = 0; mx <= kmax[0]; ++mx)
        for (int my = (mx == 0 ? 0 : -kmax[1]); my <= kmax[1]; ++my)
            for (int mz = ((mx == 0 && my == 0) ? 1 : -kmax[2]); mz <= kmax[2]; ++mz) {
                const double m[3] = {mx / s.box[0], my / s.box[1], mz / s.box[2]};
                const double m2 = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
                if (m2 > mmax2)
                    continue;
                // m2 is above zero here because the origin is never visited, so the callers may
                // divide by it.
                fn(mx, my, mz, m, m2);
            }
}

// d must be the position of i minus that of j. The two atoms then get equal and opposite
// gradients, and the virial gets d_k times dE/dd_k. Either output may be null on its own.
void add_pair(double* g, double vir[3], int i, int j, const double d[3], double dedr_over_r)
{
    for (int k = 0; k < 3; ++k) {
        const double gk = dedr_over_r * d[k];
        if (g != nullptr) {
            g[3 * i + k] += gk;
            g[3 * j + k] -= gk;
        }
        if (vir != nullptr)
            vir[k] += d[k] * gk;
    }
}

// Real-space pairs of a box with an edge shorter than twice the cut-off:
// every image within the cut-off, an atom with its own images at half
// weight (those move no atom but count in the virial).
double real_with_images(const EwaldSystem& s, double* g, double vir[3])
{
    const double cut2 = s.cut * s.cut;
    const double a = s.alpha;
    const double two_a_sqrtpi = 2.0 * a / std::sqrt(kPi);
    int nimg[3];
    // After image() a component is at most half an edge, so this many translations each way reach
    // everything inside the cut-off. With a cut-off of 9 and an edge of 15 it is 1: two edges away
    // is at least 22.5.
    for (int k = 0; k < 3; ++k)
        nimg[k] = static_cast<int>(std::ceil(s.cut / s.box[k]));
    double e = 0.0;
    for (int i = 1; i <= s.n; ++i) {
        if (s.q[i] == 0.0)
            continue;
        // j starts at i, not i + 1, so that an atom also meets its own images.
        for (int j = i; j <= s.n; ++j) {
            const double qq = s.scale * s.q[i] * s.q[j];
            if (qq == 0.0)
                continue;
            double d0[3] = {s.xyz[3 * i] - s.xyz[3 * j], s.xyz[3 * i + 1] - s.xyz[3 * j + 1],
                            s.xyz[3 * i + 2] - s.xyz[3 * j + 2]};
            image(s, d0);
            for (int nx = -nimg[0]; nx <= nimg[0]; ++nx)
                for (int ny = -nimg[1]; ny <= nimg[1]; ++ny)
                    for (int nz = -nimg[2]; nz <= nimg[2]; ++nz) {
                        // The untranslated copy of an atom is the atom itself at zero distance.
                        if (i == j && nx == 0 && ny == 0 && nz == 0)
                            continue;
                        const double d[3] = {d0[0] + nx * s.box[0], d0[1] + ny * s.box[1], d0[2] + nz * s.box[2]};
                        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                        // Written as a negated comparison, the test also drops a separation that
                        // is not a number. Coincident atoms are skipped before the division by r.
                        if (!(r2 < cut2) || r2 <= 0.0)
                            continue;
                        const double r = std::sqrt(r2);
                        const double ec = erfc_fn(a * r);
                        // The loops visit both n and -n, so the interaction of an atom with its
                        // own image turns up twice.
                        const double half = i == j ? 0.5 : 1.0;
                        e += half * qq * ec / r;
                        if (g == nullptr && vir == nullptr)
                            continue;
                        // Derivative of erfc(a r) / r by r: the first part comes from 1 / r, the
                        // Gaussian from erfc.
                        const double dedr = -half * qq * (ec / r2 + two_a_sqrtpi * std::exp(-a * a * r2) / r);
                        add_pair(i == j ? nullptr : g, vir, i, j, d, dedr / r);
                    }
        }
    }
    return e;
}

} // namespace

double ewald_real(const EwaldSystem& s, const NeighbourList& list, double* g, double vir[3])
{
    const double cut2 = s.cut * s.cut;
    const double a = s.alpha;
    const double two_a_sqrtpi = 2.0 * a / std::sqrt(kPi);
    double e = 0.0;
    // Beyond half the shortest edge, one pair can have several images within the cut-off, which a
    // single nearest-image separation cannot represent. With a cut-off of 9, a shortest edge of 17
    // takes the image loops and one of 18 still uses the list.
    const bool images = s.cut > 0.5 * std::min(s.box[0], std::min(s.box[1], s.box[2]));
    if (images)
        e = real_with_images(s, g, vir);
    // Does nothing once the image loops have run, otherwise the pairs would count twice. The bound
    // on list.natom keeps the read of start[i + 1] within the list's atoms.
    for (int i = 1; !images && i < s.n && i < list.natom; ++i) {
        const double qi = s.q[i];
        if (qi == 0.0)
            continue;
        for (int p = list.start[static_cast<std::size_t>(i)]; p < list.start[static_cast<std::size_t>(i) + 1]; ++p) {
            const int j = list.pair[static_cast<std::size_t>(p)];
            const double qq = s.scale * qi * s.q[j];
            if (qq == 0.0)
                continue;
            double d[3] = {s.xyz[3 * i] - s.xyz[3 * j], s.xyz[3 * i + 1] - s.xyz[3 * j + 1],
                           s.xyz[3 * i + 2] - s.xyz[3 * j + 2]};
            image(s, d);
            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // The list may have been built with a longer cut-off, so distances are tested again.
            if (!(r2 < cut2) || r2 <= 0.0)
                continue;
            const double r = std::sqrt(r2);
            double gauss;
            // One call yields both erfc and the Gaussian that the derivative needs.
            const double ec = erfc_gauss(a * r, &gauss);
            e += qq * ec / r;
            if (g != nullptr || vir != nullptr) {
                const double dedr = -qq * (ec / r2 + two_a_sqrtpi * gauss / r);
                add_pair(g, vir, i, j, d, dedr / r);
            }
        }
    }
    // The corrections are added once here for either path, so a caller of ewald_real must not add
    // them again.
    return e + ewald_corrections(s, g, vir);
}

double ewald_corrections(const EwaldSystem& s, double* g, double vir[3])
{
    double e = 0.0;
    for (const EwaldPair& p : s.scaled) {
        // w is the part taken away, not the part kept: with s14 = 1.2 it is 1 - 1/1.2 = 0.167,
        // leaving 0.833 of the interaction.
        const double qq = s.scale * s.q[p.i] * s.q[p.j] * p.w;
        if (qq == 0.0)
            continue;
        double d[3] = {s.xyz[3 * p.i] - s.xyz[3 * p.j], s.xyz[3 * p.i + 1] - s.xyz[3 * p.j + 1],
                       s.xyz[3 * p.i + 2] - s.xyz[3 * p.j + 2]};
        image(s, d);
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (r2 <= 0.0)
            continue;
        const double r = std::sqrt(r2);
        e -= qq / r;
        // The removed energy is -qq / r with derivative qq / r^2; one more division by r gives the
        // factor add_pair expects.
        if (g != nullptr || vir != nullptr)
            add_pair(g, vir, p.i, p.j, d, qq / (r2 * r));
    }
    return e;
}

// Cancels the interaction of each charge with its own Gaussian cloud, which the reciprocal sum
// contains. It does not depend on positions or box, so it has no gradient or virial.
double ewald_self(const EwaldSystem& s)
{
    double q2 = 0.0;
    for (int i = 1; i <= s.n; ++i)
        q2 += s.q[i] * s.q[i];
    return -s.scale * s.alpha / std::sqrt(kPi) * q2;
}

double ewald_recip(const EwaldSystem& s, double tolerance, double* g, double vir[3])
{
    const double a = s.alpha;
    // The negated test also catches an alpha that is not a number; without a positive alpha there
    // is no Gaussian to end the sum.
    if (!(a > 0.0) || s.n < 1)
        return 0.0;
    const double vol = s.box[0] * s.box[1] * s.box[2];
    // exp(-pi^2 m^2 / a^2) < tolerance
    const double mmax2 = -std::log(tolerance) * a * a / (kPi * kPi);
    // The tolerance must lie between 0 and 1 for mmax2 to be positive. With alpha = 0.4 and a
    // tolerance of 1e-8, mmax2 is about 0.299, so an edge of 30 gets kmax = 17.
    int kmax[3];
    lattice_reach(s, mmax2, kmax);
    // Phase tables exp(2 pi i k x / L) for k = 0..kmax per atom and axis.
    using cplx = std::complex<double>;
    std::vector<cplx> tab[3];
    for (int k = 0; k < 3; ++k) {
        const int w = kmax[k] + 1;
        // Filling with 1 already sets the entry for k = 0; row i starts at i times w.
        tab[k].assign(static_cast<std::size_t>(w) * (s.n + 1), cplx(1.0, 0.0));
        for (int i = 1; i <= s.n; ++i) {
            const double th = 2.0 * kPi * s.xyz[3 * i + k] / s.box[k];
            const cplx step(std::cos(th), std::sin(th));
            cplx* t = &tab[k][static_cast<std::size_t>(i) * w];
            // Each entry is the previous one times a fixed step, and every sixteenth is computed
            // directly so that rounding errors do not build up along the row.
            for (int m = 1; m < w; ++m)
                t[m] = (m % 16 == 0) ? cplx(std::cos(m * th), std::sin(m * th)) : t[m - 1] * step;
        }
    }
    // The tables hold only non-negative indices; the phase of -m is the complex conjugate of that
    // of m.
    auto phase = [&](int axis, int i, int m) {
        const cplx v = tab[axis][static_cast<std::size_t>(i) * (kmax[axis] + 1) + static_cast<std::size_t>(m < 0 ? -m : m)];
        return m < 0 ? std::conj(v) : v;
    };
    double e = 0.0;
    // Keeps each atom's phase for the current vector, so the gradient loop need not form the
    // product again.
    std::vector<cplx> ph(static_cast<std::size_t>(s.n) + 1);
    const double pref = s.scale / (2.0 * kPi * vol);
    // Half of the lattice (m and -m give the same term): count each twice.
    half_lattice(s, kmax, mmax2, [&](int mx, int my, int mz, const double* m, double m2) {
        const double f = 2.0 * pref * std::exp(-kPi * kPi * m2 / (a * a)) / m2;
        cplx sum(0.0, 0.0);
        for (int i = 1; i <= s.n; ++i) {
            if (s.q[i] == 0.0) {
                ph[static_cast<std::size_t>(i)] = 0.0;
                continue;
            }
            ph[static_cast<std::size_t>(i)] = phase(0, i, mx) * phase(1, i, my) * phase(2, i, mz);
            sum += s.q[i] * ph[static_cast<std::size_t>(i)];
        }
        const double s2 = std::norm(sum);
        e += f * s2;
        if (vir != nullptr) {
            // Under the affine scaling the phases stay fixed, so only 1 / V, the Gaussian and 1 /
            // m2 change. The volume gives the -1, and the other two the term in m_k^2.
            const double c = kPi * kPi / (a * a) + 1.0 / m2;
            for (int k = 0; k < 3; ++k)
                vir[k] += f * s2 * (-1.0 + 2.0 * m[k] * m[k] * c);
        }
        // A second pass over the atoms is needed because each gradient depends on the complete sum
        // over all charges.
        if (g != nullptr) {
            for (int i = 1; i <= s.n; ++i) {
                if (s.q[i] == 0.0)
                    continue;
                // d|S|^2/dr_i = 2 q_i 2 pi m (Im S cos - Re S sin)
                const cplx p = ph[static_cast<std::size_t>(i)];
                const double t = 4.0 * kPi * s.q[i] * (sum.imag() * p.real() - sum.real() * p.imag()) * f;
                for (int k = 0; k < 3; ++k)
                    g[3 * i + k] += t * m[k];
            }
        }
    });
    return e;
}

EwaldParts ewald_sum(const EwaldSystem& s, double recip_tolerance, double* g, double vir[3])
{
    NeighbourList list;
    // Must precede ewald_real, which reads the list. The list lives only for this call.
    list.build(s.n, s.xyz, s.cut, 0.0, s.box, nullptr);
    EwaldParts p;
    p.real = ewald_real(s, list, g, vir);
    p.self = ewald_self(s);
    p.recip = ewald_recip(s, recip_tolerance, g, vir);
    return p;
}

namespace {
// beta^3 V of the split Hessian rows: with the same truncation on both
// sides a pair then meets about 120 lattice vectors and 50 images.
constexpr double kHessSplitBalance = 12.0;
} // namespace

// For an edge of 30 the volume is 27000 and beta is about 0.076. For an edge of 5 the cube root
// gives 0.458, so an alpha of 0.4 wins and the row is not split. A volume or alpha that is not
// positive also returns alpha.
double ewald_hess_split_coefficient(const EwaldSystem& s)
{
    const double vol = s.box[0] * s.box[1] * s.box[2];
    if (!(vol > 0.0) || !(s.alpha > 0.0))
        return s.alpha;
    return std::min(s.alpha, std::cbrt(kHessSplitBalance / vol));
}

void ewald_recip_hess_blocks(const EwaldSystem& s, double tolerance, int a, double beta, std::vector<double>& h)
{
    // Clearing comes before the early return, so an uncharged atom a still leaves a full set of
    // zero blocks.
    h.assign(9 * (static_cast<std::size_t>(s.n) + 1), 0.0);
    if (!(s.alpha > 0.0) || s.q[a] == 0.0)
        return;
    // Equal coefficients would make the real-space difference vanish, so only a beta strictly
    // below alpha is worth the second sum.
    const bool split = beta > 0.0 && beta < s.alpha;
    const double b = split ? beta : s.alpha;
    const double vol = s.box[0] * s.box[1] * s.box[2];
    // Both sums end where their Gaussian factor falls below the tolerance:
    // (pi |m| / b)^2 and (b r)^2 at this value.
    const double xcut2 = -std::log(tolerance);
    const double mmax2 = xcut2 * b * b / (kPi * kPi);
    int kmax[3];
    lattice_reach(s, mmax2, kmax);
    const double pref = s.scale / (2.0 * kPi * vol);
    half_lattice(s, kmax, mmax2, [&](int, int, int, const double* m, double m2) {
        // Both m and -m: 2 f; d2/dr_a dr_j of 2 q_a q_j cos(theta_a - theta_j).
        const double f = 2.0 * pref * std::exp(-kPi * kPi * m2 / (b * b)) / m2;
        const double c0 = f * 2.0 * s.q[a] * 4.0 * kPi * kPi;
        for (int j = 1; j <= s.n; ++j) {
            // The block of a with itself is not summed here but derived from the others at the
            // end.
            if (j == a || s.q[j] == 0.0)
                continue;
            double ph = 0.0;
            for (int k = 0; k < 3; ++k)
                ph += m[k] * (s.xyz[3 * a + k] - s.xyz[3 * j + k]);
            const double c = c0 * s.q[j] * std::cos(2.0 * kPi * ph);
            double* hj = &h[9 * static_cast<std::size_t>(j)];
            for (int u = 0; u < 3; ++u)
                for (int v = 0; v < 3; ++v)
                    hj[3 * u + v] += c * m[u] * m[v];
        }
    });
    if (split) {
        // The pair potential of the reciprocal sum at alpha less that at
        // beta is F(r) = (erfc(beta r) - erfc(alpha r)) / r summed over every
        // image; the block of atoms a, j gains -scale q_a q_j times the
        // second derivatives of that sum by the separation.
        const double al = s.alpha;
        // As beta is the smaller coefficient, this range is the longer one. With a tolerance of
        // 1e-8, beta = 0.076 reaches about 56 and alpha = 0.4 about 10.7.
        const double rcut2 = xcut2 / (b * b);                 // erfc(beta r) ends here
        const double racut2 = xcut2 / (al * al);              // erfc(alpha r) ends here
        const double ca = 2.0 * al / std::sqrt(kPi), cb = 2.0 * b / std::sqrt(kPi);
        // Lattice translations that can bring a nearest-image separation
        // within the cut-off.
        const double reach = std::sqrt(rcut2) + 0.5 * std::sqrt(s.box[0] * s.box[0] + s.box[1] * s.box[1] +
                                                               s.box[2] * s.box[2]);
        // A nearest-image separation is at most half the box diagonal, so a translation longer
        // than reach cannot bring it inside the cut-off.
        int nmax[3];
        for (int k = 0; k < 3; ++k)
            nmax[k] = static_cast<int>(std::ceil(reach / s.box[k]));
        // The translations depend only on the box, so they are collected once as flat triples and
        // reused for every atom j.
        std::vector<double> shifts;
        for (int nx = -nmax[0]; nx <= nmax[0]; ++nx)
            for (int ny = -nmax[1]; ny <= nmax[1]; ++ny)
                for (int nz = -nmax[2]; nz <= nmax[2]; ++nz) {
                    const double t[3] = {nx * s.box[0], ny * s.box[1], nz * s.box[2]};
                    if (t[0] * t[0] + t[1] * t[1] + t[2] * t[2] <= reach * reach)
                        shifts.insert(shifts.end(), t, t + 3);
                }
        const std::size_t nshift = shifts.size() / 3;
        for (int j = 1; j <= s.n; ++j) {
            if (j == a || s.q[j] == 0.0)
                continue;
            double d0[3] = {s.xyz[3 * a] - s.xyz[3 * j], s.xyz[3 * a + 1] - s.xyz[3 * j + 1],
                            s.xyz[3 * a + 2] - s.xyz[3 * j + 2]};
            image(s, d0);
            const double qq = s.scale * s.q[a] * s.q[j];
            double acc[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
            for (std::size_t t = 0; t < nshift; ++t) {
                const double d[3] = {d0[0] + shifts[3 * t], d0[1] + shifts[3 * t + 1], d0[2] + shifts[3 * t + 2]};
                const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                if (r2 >= rcut2 || r2 <= 0.0)
                    continue;
                const double r = std::sqrt(r2);
                double gb = 0.0, ga = 0.0;
                const double eb = erfc_gauss(b * r, &gb);
                // Past its own shorter range erfc(alpha r) counts as zero; ga then stays 0, so
                // energy and derivative parts are dropped together.
                const double ea = r2 < racut2 ? erfc_gauss(al * r, &ga) : 0.0;
                const double pa = ca * ga, pb = cb * gb;   // the derivatives' Gaussian parts
                // f1 and f2 are the first and second derivatives of F by r; f2 reuses f1 for the
                // terms that come from 1 / r.
                const double f1 = (pa - pb) / r - (eb - ea) / r2;
                const double f2 = -2.0 * al * al * pa + 2.0 * b * b * pb - 2.0 * f1 / r;
                // The second derivatives of a radial function are u on the diagonal plus v d_x
                // d_y.
                const double u = f1 / r, v = (f2 - u) / r2;
                for (int x = 0; x < 3; ++x)
                    for (int y = 0; y < 3; ++y)
                        acc[3 * x + y] += v * d[x] * d[y] + (x == y ? u : 0.0);
            }
            double* hj = &h[9 * static_cast<std::size_t>(j)];
            for (int t = 0; t < 9; ++t)
                hj[t] -= qq * acc[t];
        }
    }
    // Moving all atoms together leaves the energy unchanged, so the blocks of a row add up to zero
    // and a's own block is minus the sum of the others. This has to follow both sums, when those
    // blocks are complete.
    double* ha = &h[9 * static_cast<std::size_t>(a)];
    for (int j = 1; j <= s.n; ++j) {
        if (j == a)
            continue;
        for (int t = 0; t < 9; ++t)
            ha[t] -= h[9 * static_cast<std::size_t>(j) + t];
    }
}
