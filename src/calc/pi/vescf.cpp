// The variable-electronegativity SCF (VESCF) pi-electron calculation:
// Hueckel start, pi cycles of one calculation at the actual geometry and
// one with parallel neighbouring p orbitals, restricted or unrestricted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "base/log.h"
#include "calc/pi/pioptions.h"
#include "calc/pi/pistate.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"

namespace {

// Iterates the pi-electron density of the conjugated atoms listed in pisys to self-consistency and
// leaves the energy, densities and bond orders there. A start call of run_pi_calculation fills the
// Hueckel matrices; a cycle call then has run_vescf diagonalise, rebuild density, exponents,
// integrals and Fock matrix in turn, and save_run_results store the outcome. The routines pass
// their results through the shared pisys object, where pmat and fock are reused from stage to
// stage, so the order of calls matters. The start call comes before the first cycle, which reads
// the matrices it leaves.
constexpr double kConverge = 1e-5;

Atom& atom(int i) { return atoms[static_cast<std::size_t>(i)]; }

// Returns -1 for an atom outside the pi system; callers must test for it before using the result
// as a matrix index.
int position_of(int a)
{
    const PiSystem& s = pisys;
    for (int k = 0; k < s.npi; ++k)
        if (s.piatom[static_cast<std::size_t>(k)] == a)
            return k;
    return -1;
}

void copy_matrix(PiMatrix& to, const PiMatrix& from) { to = from; }

// Index into a lower triangle packed row by row, valid for i >= j: (2, 1) gives 2 * 3 / 2 + 1 = 4,
// since four elements precede it.
std::size_t tri(int i, int j) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(i + 1) / 2 + static_cast<std::size_t>(j); }

// The caller must have sized t to n(n+1)/2, because elements are assigned without growing the
// vector. The upper triangle is ignored, so unpack_triangle restores m only if m was symmetric.
void pack_triangle(const PiMatrix& m, std::vector<float>& t)
{
    for (int i = 0; i < m.n; ++i)
        for (int j = 0; j <= i; ++j)
            t[tri(i, j)] = m(i, j);
}

void unpack_triangle(const std::vector<float>& t, PiMatrix& m)
{
    for (int i = 0; i < m.n; ++i)
        for (int j = 0; j <= i; ++j)
            m(i, j) = m(j, i) = t[tri(i, j)];
}

void log_out(const char* text)
{
    if (outfile != nullptr)
        std::fputs(text, outfile);
}

} // namespace

// ---------------------------------------------------------------------------
// Hueckel start

void build_huckel_matrix()
{
    PiSystem& s = pisys;
    for (int k = 0; k < ffbonds.nffbond; ++k) {
        const int a = ffbonds.b[static_cast<std::size_t>(k)][0], b = ffbonds.b[static_cast<std::size_t>(k)][1];
        const int p = position_of(a), q = position_of(b);
        if (p < 0 || q < 0)
            continue;
        const int ta = atom(a).type_qfx, tb = atom(b).type_qfx;
        float h;
        if (ta == 6 || ta == 9 || ta == 42 || ta == 46)
            h = 0.8f;
        else if (ta == 15)
            h = 0.4f;
        else if (ta == 7)
            h = 1.0f;
        else if (ta == 10 || ta == 41 || ta == 72)
            h = (tb == 6 || tb == 8 || tb == 9) ? 0.8f : 1.0f;
        else
            h = (tb == 6 || tb == 9 || tb == 46) ? 0.8f : tb == 15 ? 0.4f : 1.0f;
        // The minus sign makes a larger h a stronger coupling. Pairs without a bond are not
        // written here and keep what fock already held.
        s.fock(p, q) = s.fock(q, p) = -h;
    }
    for (int p = 0; p < s.npi; ++p) {
        const int t = atom(s.piatom[static_cast<std::size_t>(p)]).type_qfx;
        float d = 0.0f;
        if (t == 6 || t == 41 || t == 46 || t == 72)
            d = 2.0f;
        else if (t == 7 || t == 42 || t == 66)
            d = 1.0f;
        else if (t == 8)
            d = 1.5f;
        else if (t == 10 || t == 15)
            d = 0.5f;
        s.fock(p, p) = d;
    }
}

void huckel_start(int start)
{
    PiSystem& s = pisys;
    build_huckel_matrix();
    copy_matrix(s.startfirst, s.fock);
    // start == 1 renews just the first run's matrix; startlast, from which the parallel-orbital
    // run begins, stays as it was.
    if (start != 1)
        copy_matrix(s.startlast, s.fock);
}

// Mode -1 prepares the starting matrices, mode 0 performs one cycle, and other modes do nothing. A
// cycle begins from startfirst, which save_run_results replaces with the final Fock matrix, so
// repeated cycles continue from the previous solution.
void run_pi_calculation(int mode, int start)
{
    PiSystem& s = pisys;
    if (s.npi <= 0)
        return;
    if (mode == -1) {
        huckel_start(start);
        return;
    }
    if (mode != 0)
        return;
    copy_matrix(s.fock, s.startfirst);
    pair_geometry();
    s.planarrun = pistuf.planar;
    // Counted before the run because run_vescf chooses the length of its density averaging from
    // ncycle.
    ++s.ncycle;
    run_vescf();
    save_run_results(1);
    if (pistuf.planar == 1) {
        // By now save_run_results(1) has loaded fock from startlast and made the p directions of
        // near pairs parallel, so the second run needs no setup of its own. planarrun = 0 marks
        // the last run, whose heading is printed.
        s.planarrun = 0;
        run_vescf();
        save_run_results(2);
    }
    feedback_pi_constants();
}

// ---------------------------------------------------------------------------
// Eigen-solvers

void diagonalize_jacobi(int m, std::vector<double>& a, std::vector<double>& v)
{
    // Jacobi rotations with a falling threshold. The matrix a must be symmetric and is
    // overwritten: its diagonal ends up holding the unsorted eigenvalues, and column k of v the
    // eigenvector belonging to a(k, k).
    const std::size_t um = static_cast<std::size_t>(m);
    auto A = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * um + static_cast<std::size_t>(j)]; };
    auto V = [&](int i, int j) -> double& { return v[static_cast<std::size_t>(i) * um + static_cast<std::size_t>(j)]; };
    v.assign(um * um, 0.0);
    for (int i = 0; i < m; ++i)
        V(i, i) = 1.0;
    double off = 0.0;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            if (i != j)
                off += A(i, j) * A(i, j);
    off = std::sqrt(off);
    if (m <= 1 || off == 0.0)
        return;
    const double final_thr = off * 1e-8;
    // At least 2, so that thr shrinks at each stage and the loop ends even for a single pi atom.
    // With npi = 2 it takes 27 halvings to pass 1e-8 of the starting norm.
    const double divisor = std::max(pisys.npi, 2);
    double thr = off;
    do {
        thr /= divisor;
        // A rotation can bring back elements cleared earlier, so sweeps repeat until none reaches
        // the threshold. The cap of 100 ends a stage that does not settle.
        for (int sweep = 0; sweep < 100; ++sweep) {
            bool rotated = false;
            for (int q = 1; q < m; ++q)
                for (int p = 0; p < q; ++p) {
                    // Skipping an exact zero also keeps x nonzero, so w cannot become 0/0 when the
                    // two diagonal elements are equal.
                    if (std::fabs(A(p, q)) < thr || A(p, q) == 0.0)
                        continue;
                    rotated = true;
                    const double x = -A(p, q), y = 0.5 * (A(p, p) - A(q, q));
                    // w is the sine of twice the rotation angle, signed so that the angle stays
                    // within 45 degrees. For diagonal elements 0 and 0 and A(p, q) = 1, w = -1, sn
                    // = -0.707 and cs = 0.707, and the diagonal becomes 1 and -1.
                    double w = x / std::sqrt(x * x + y * y);
                    if (y < 0.0)
                        w = -w;
                    // Rounding can push w * w just above 1; max keeps the inner square root real.
                    const double sn = w / std::sqrt(2.0 * (1.0 + std::sqrt(std::max(0.0, 1.0 - w * w))));
                    const double cs = std::sqrt(1.0 - sn * sn);
                    for (int i = 0; i < m; ++i) {
                        const double aip = A(i, p), aiq = A(i, q);
                        A(i, p) = aip * cs - aiq * sn;
                        A(i, q) = aip * sn + aiq * cs;
                        const double vip = V(i, p), viq = V(i, q);
                        V(i, p) = vip * cs - viq * sn;
                        V(i, q) = vip * sn + viq * cs;
                    }
                    // The row step must work on the columns already updated, which completes the
                    // two-sided rotation. V gets the column step alone and so accumulates the
                    // product of the rotations.
                    for (int j = 0; j < m; ++j) {
                        const double apj = A(p, j), aqj = A(q, j);
                        A(p, j) = apj * cs - aqj * sn;
                        A(q, j) = apj * sn + aqj * cs;
                    }
                    A(p, q) = A(q, p) = 0.0;
                }
            if (!rotated)
                break;
        }
    } while (thr > final_thr);
}

// Works on a copy, so block survives. Eigenvalues come back ascending, and row r of vectors
// belongs to e[r], the transpose of the column layout used by diagonalize_jacobi.
void diagonalize_block(int m, const std::vector<double>& block, std::vector<double>& vectors, std::vector<double>& e)
{
    std::vector<double> a = block, v;
    diagonalize_jacobi(m, a, v);
    std::vector<int> order(static_cast<std::size_t>(m));
    std::iota(order.begin(), order.end(), 0);
    const std::size_t um = static_cast<std::size_t>(m);
    std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
        return a[static_cast<std::size_t>(i) * um + static_cast<std::size_t>(i)] <
               a[static_cast<std::size_t>(j) * um + static_cast<std::size_t>(j)];
    });
    vectors.assign(um * um, 0.0);
    e.assign(um, 0.0);
    for (int r = 0; r < m; ++r) {
        const int i = order[static_cast<std::size_t>(r)];
        e[static_cast<std::size_t>(r)] = a[static_cast<std::size_t>(i) * um + static_cast<std::size_t>(i)];
        for (int k = 0; k < m; ++k)
            vectors[static_cast<std::size_t>(r) * um + static_cast<std::size_t>(k)] =
                v[static_cast<std::size_t>(k) * um + static_cast<std::size_t>(i)];
    }
}

// Solves each conjugated system as its own diagonal block of F, so the atoms of a system must be
// consecutive in the pi list; elements between systems are not read. The occupied orbitals of all
// systems come first in U, as density_from_orbitals expects, so e need not ascend over the whole
// list.
void diagonalize_by_system(const PiMatrix& F, PiMatrix& U, std::vector<float>& e)
{
    const PiSystem& s = pisys;
    const int n = s.npi;
    U.resize(n);
    e.assign(static_cast<std::size_t>(n), 0.0f);
    int nocc_total = 0;
    for (int sys = 0; sys < s.nsys; ++sys)
        nocc_total += s.syselec[static_cast<std::size_t>(sys)] / 2;
    // Systems with 6 atoms and 6 electrons and with 2 atoms and 2 electrons give nocc_total = 4:
    // the first fills rows 0 to 2 and 4 to 6, the second rows 3 and 7.
    int first = 0, occ_next = 0, virt_next = nocc_total;
    for (int sys = 0; sys < s.nsys; ++sys) {
        const int m = s.syscount[static_cast<std::size_t>(sys)];
        const int o = s.syselec[static_cast<std::size_t>(sys)] / 2;
        const std::size_t um = static_cast<std::size_t>(m);
        std::vector<double> block(um * um), vec, ev;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                block[static_cast<std::size_t>(i) * um + static_cast<std::size_t>(j)] = F(first + i, first + j);
        diagonalize_block(m, block, vec, ev);
        for (int r = 0; r < m; ++r) {
            const int row = r < o ? occ_next++ : virt_next++;
            // Keeps the write inside U if the electron counts ask for more occupied orbitals than
            // the systems have.
            if (row >= n)
                continue;
            e[static_cast<std::size_t>(row)] = static_cast<float>(ev[static_cast<std::size_t>(r)]);
            for (int k = 0; k < m; ++k)
                U(row, first + k) = static_cast<float>(vec[static_cast<std::size_t>(r) * um + static_cast<std::size_t>(k)]);
        }
        first += m;
    }
}

// ---------------------------------------------------------------------------
// SCF pieces

void build_fock(PiMatrix& F, const PiMatrix& H, const PiMatrix& P, const PiMatrix& Ps, const PiMatrix& gamma)
{
    // P is the total density and Ps that of one spin. An electron meets the other spin, P - Ps, on
    // its own atom and the full density on the others, while exchange enters the off-diagonal
    // elements through Ps. Ps = P/2 gives the closed-shell form; the open-shell case needs one
    // call per spin.
    const int n = H.n;
    for (int i = 0; i < n; ++i) {
        double fii = H(i, i) + (P(i, i) - Ps(i, i)) * gamma(i, i);
        for (int k = 0; k < n; ++k)
            if (k != i)
                fii += P(k, k) * gamma(i, k);
        F(i, i) = static_cast<float>(fii);
        for (int k = 0; k < i; ++k)
            F(i, k) = F(k, i) = H(i, k) - Ps(i, k) * gamma(i, k);
    }
}

// Orbitals are rows of U, and the first nocc rows count as occupied. w is the number of electrons
// per orbital; run_vescf passes 1 and forms the total itself.
void density_from_orbitals(int nocc, const PiMatrix& U, PiMatrix& P, float w)
{
    const int n = U.n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (int k = 0; k < nocc && k < n; ++k)
                sum += static_cast<double>(U(k, i)) * U(k, j);
            P(i, j) = P(j, i) = static_cast<float>(w * sum);
        }
}

// Mixes the new density with the previous mixed one to calm oscillation. Open shell mixes alpha
// and beta with one common factor; closed shell mixes the total and keeps xcurb zero, so the same
// loops serve both. pl is left untouched in iterations 0 and 1, which just record history.
void extrapolate_density(int iteration, int nocc, int uhf, float& pl)
{
    (void)nocc;
    PiSystem& s = pisys;
    const int n = s.npi;
    const std::size_t un = static_cast<std::size_t>(n);
    const std::size_t nt = un * (un + 1) / 2;
    if (s.firstconv == 1) {
        std::fill(s.d0.begin(), s.d0.end(), 0.0f);
        std::fill(s.d1.begin(), s.d1.end(), 0.0f);
        s.firstconv = 0;
    }
    if (uhf) {
        pack_triangle(s.palpha, s.xcur);
        pack_triangle(s.pbeta, s.xcurb);
    } else {
        pack_triangle(s.ptot, s.xcur);
        std::fill(s.xcurb.begin(), s.xcurb.end(), 0.0f);
    }
    for (std::size_t i = 0; i < un; ++i) {
        // d0 and d1 hold the atomic densities before mixing, for this iteration and the last, so
        // the ratios below compare unmixed results.
        s.d1[i] = s.d0[i];
        const std::size_t d = tri(static_cast<int>(i), static_cast<int>(i));
        s.d0[i] = s.xcur[d] + s.xcurb[d];
    }
    if (iteration < 2) {
        s.d2 = s.d0;
        s.xprev = s.xcur;
        s.xprevb = s.xcurb;
    } else {
        // f is the share of the old density to keep. In iteration 2, d1 and d2 are still the same,
        // so no ratio can be formed and half is taken.
        float f = 0.5f;
        if (iteration == 2) {
            s.dprev = s.d0;
        } else {
            double sum = 0.0;
            for (std::size_t i = 0; i < un; ++i) {
                float w = 0.0f;
                const float den = s.d1[i] - s.d2[i];
                if (std::fabs(den) >= 1e-8f) {
                    // r compares this change with the one before; a negative value means the
                    // density swings back. The old share r / (r - 1) cancels a steady swing: r =
                    // -1 gives 0.5, r = -3 gives 0.75 and r = -19 gives 0.95. Ratios outside the
                    // range contribute 0.
                    const float r = (s.d0[i] - s.dprev[i]) / den;
                    if (r >= -19.0f && r <= 0.0f)
                        w = r / (r - 1.0f);
                }
                s.wext[i] = w;
                s.d2[i] = s.d1[i];
                s.dprev[i] = s.d0[i];
                sum += w;
            }
            f = static_cast<float>(std::clamp(sum / static_cast<double>(n), 0.0, 1.0));
        }
        float big = 0.0f;
        for (std::size_t k = 0; k < nt; ++k) {
            // Measured before xcur is mixed; afterwards the change would be scaled by 1 - f and
            // convergence would seem closer than it is.
            big = std::max(big, std::fabs(s.xcur[k] - s.xprev[k]));
            big = std::max(big, std::fabs(s.xcurb[k] - s.xprevb[k]));
            s.xcur[k] = f * s.xprev[k] + (1.0f - f) * s.xcur[k];
            s.xcurb[k] = f * s.xprevb[k] + (1.0f - f) * s.xcurb[k];
        }
        pl = big;
        s.xprev = s.xcur;
        s.xprevb = s.xcurb;
    }
    if (uhf) {
        unpack_triangle(s.xcur, s.palpha);
        unpack_triangle(s.xcurb, s.pbeta);
    } else {
        unpack_triangle(s.xcur, s.ptot);
    }
}

// Starts from whatever matrix fock holds, so callers load it first. On return fock is the final
// Fock matrix and pmat the total density, both of which save_run_results reads next.
void run_vescf()
{
    PiSystem& s = pisys;
    const int n = s.npi;
    const bool uhf = pistuf.scf == 2 && s.uhfalloc == 1;
    if (s.firstcall == 1) {
        s.nalpha = s.nelec / 2;
        if (uhf) {
            // The multiplicity less one is the number of unpaired electrons: four electrons with
            // multiplicity 3 give nbeta = (4 - 2) / 2 = 1 and nalpha = 3.
            s.nbeta = (s.nelec - (s.mult_used - 1)) / 2;
            s.nalpha = s.nelec - s.nbeta;
        } else {
            s.mult_used = 1;
            s.nbeta = 0;
        }
        for (PiMatrix* m : {&s.pmat, &s.palpha, &s.pbeta, &s.ptot})
            std::fill(m->v.begin(), m->v.end(), 0.0f);
        for (int i = 0; i < n; ++i) {
            const float q = s.pinel[static_cast<std::size_t>(i)];
            s.ptot(i, i) = s.pmat(i, i) = q;
            s.zeta[static_cast<std::size_t>(i)] = s.zeta0[static_cast<std::size_t>(i)];
            if (uhf) {
                const float tot = static_cast<float>(s.nalpha + s.nbeta);
                // Shares an atom's electrons in the ratio of the spin totals: with 3 alpha and 1
                // beta, an atom giving one electron starts with 0.75 and 0.25.
                s.palpha(i, i) = static_cast<float>(s.nalpha) * q / tot;
                s.pbeta(i, i) = static_cast<float>(s.nbeta) * q / tot;
            } else {
                s.palpha(i, i) = 0.5f * q;
            }
        }
    }
    s.uhf_last = uhf ? 1 : 0;
    float pl = 1.0f;
    if (s.planarrun == 0 && printlevel != 0) {
        log_out(pistuf.planar == 1 ? "MOLECULAR ORBITALS BY VESCF CALCULATION (PLANAR)\n"
                                   : "MOLECULAR ORBITALS BY VESCF CALCULATION (ACTUAL)\n");
        log_out("          UNIT = ELECTRON VOLT (EV)\n");
    }
    // The two minus signs cancel, leaving a positive factor of about 0.893 for the off-diagonal
    // core elements.
    const float kfac = -2.5f / (-8.528929710388184f * 0.3281799852848053f);
    double v0prev = 0.0;
    s.converged = 0;
    int iter = 0;
    for (; iter < vescf_maxiter; ++iter) {
        diagonalize_by_system(s.fock, s.cmo, s.orbe);
        if (uhf) {
            // A run is handed one Fock matrix, so in iterations 0 and 1 beta copies the alpha
            // orbitals and the spins differ by occupation alone. From iteration 2 on, fockb from
            // the previous pass gives beta its own orbitals.
            if (iter < 2) {
                s.cmob = s.cmo;
                s.orbeb = s.orbe;
            } else {
                diagonalize_by_system(s.fockb, s.cmob, s.orbeb);
            }
        }
        density_from_orbitals(s.nalpha, s.cmo, s.palpha, 1.0f);
        if (uhf) {
            density_from_orbitals(s.nbeta, s.cmob, s.pbeta, 1.0f);
            for (std::size_t k = 0; k < s.ptot.v.size(); ++k)
                s.ptot.v[k] = s.palpha.v[k] + s.pbeta.v[k];
        } else {
            for (std::size_t k = 0; k < s.ptot.v.size(); ++k)
                s.ptot.v[k] = 2.0f * s.palpha.v[k];
        }
        extrapolate_density(iter, s.nalpha, uhf ? 1 : 0, pl);
        if (uhf) {
            for (std::size_t k = 0; k < s.ptot.v.size(); ++k)
                s.ptot.v[k] = s.palpha.v[k] + s.pbeta.v[k];
        } else {
            for (std::size_t k = 0; k < s.ptot.v.size(); ++k)
                s.palpha.v[k] = 0.5f * s.ptot.v[k];
        }
        // Damped diagonal densities over the recent iterations.
        for (int i = 0; i < n; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            auto& h = s.hist;
            // Slot 0 is the newest. The shift must begin at the oldest slot, or h[0] would spread
            // into all five.
            h[4][ui] = h[3][ui];
            h[3][ui] = h[2][ui];
            h[2][ui] = h[1][ui];
            h[1][ui] = h[0][ui];
            h[0][ui] = s.ptot(i, i);
            float a;
            // The window grows with ncycle, the count of outer cycles, not with iter. In the first
            // cycle 1.2 after 0.9 gives (2.4 + 0.9) / 3 = 1.1. The divisor is the sum of the
            // weights, so a steady density passes unchanged.
            if (s.ncycle >= 4)
                a = (5 * h[0][ui] + 4 * h[1][ui] + 3 * h[2][ui] + 2 * h[3][ui] + h[4][ui]) / 15.0f;
            else if (s.ncycle == 3)
                a = (4 * h[0][ui] + 3 * h[1][ui] + 2 * h[2][ui] + h[3][ui]) / 10.0f;
            else if (s.ncycle == 2)
                a = (3 * h[0][ui] + 2 * h[1][ui] + h[2][ui]) / 6.0f;
            else
                a = (2 * h[0][ui] + h[1][ui]) / 3.0f;
            s.ptot(i, i) = a;
            s.avgdens[ui] = a;
            const int t = atom(s.piatom[ui]).type;
            // These numbers are values of type, not of the type_qfx used for the Hueckel start.
            // For other atoms extra density lowers the exponent: zeta0 = 1.625, pinel = 1 and a =
            // 1.2 give (3.25 - 0.07) / 2 = 1.59.
            if (t == 15 || t == 38)
                s.zeta[ui] = s.zeta0[ui];
            else
                s.zeta[ui] = (2.0f * s.zeta0[ui] - 0.35f * (a - s.pinel[ui])) * 0.5f;
        }
        // hcore(i, j) is an input factor further down before it receives the final core element,
        // so nothing from the previous iteration may remain in it.
        std::fill(s.hcore.v.begin(), s.hcore.v.end(), 0.0f);
        pi_integrals();
        for (int i = 0; i < n; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            s.gamma(i, i) = 2.0f * s.zeta[ui] * s.gfac[ui] / s.gdiv[ui];
        }
        // Reads the upper triangles of pmat and fock, so it must run before build_fock overwrites
        // fock, and after the loop above has set the one-centre values. Where the pmat and gamma
        // diagonals agree, gamma(i, j) is simply pmat(i, j).
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                s.gamma(i, j) = s.gamma(j, i) =
                    s.pmat(i, j) - 0.5f * s.fock(i, j) * (s.pmat(i, i) + s.pmat(j, j) - s.gamma(i, i) - s.gamma(j, j));
        for (int i = 0; i < n; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            const float z = 2.0f * s.zeta[ui];
            s.vsip[ui] = -(s.wc0[ui] + s.wc1[ui] * z + s.wc2[ui] * z * z);
        }
        for (int i = 0; i < n; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            // For an atom giving one electron the own-centre term vanishes; for one giving two, a
            // single gamma(i, i) is taken off.
            double h = s.vsip[ui] - (s.pinel[ui] - 1.0f) * s.gamma(i, i);
            for (int j = 0; j < n; ++j)
                if (j != i)
                    h -= s.pinel[static_cast<std::size_t>(j)] * s.gamma(i, j) + s.penet(i, j);
            s.hcore(i, i) = static_cast<float>(h);
        }
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const std::size_t ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
                // Scales hcore(i, j) by the mean one-centre level of the two atoms. The level is
                // formed again from vsip and gamma because hcore(i, i) already includes the terms
                // of the other atoms.
                const float b = kfac * 0.5f *
                                ((s.vsip[ui] + s.vsip[uj]) -
                                 ((s.pinel[ui] - 1.0f) * s.gamma(i, i) + (s.pinel[uj] - 1.0f) * s.gamma(j, j))) *
                                s.hcore(i, j);
                s.hcore(i, j) = s.hcore(j, i) = b;
            }
        build_fock(s.fock, s.hcore, s.ptot, s.palpha, s.gamma);
        if (uhf)
            build_fock(s.fockb, s.hcore, s.ptot, s.pbeta, s.gamma);
        if (iter >= 3) {
            // lambda is stored back, so the divisors compound: iteration 3 divides by 4^1.25 =
            // 5.66, and iteration 4 divides that result by 5^1.25 = 7.48. The Fock matrix rebuilt
            // after the loop is free of this term.
            s.lambda = s.lambda / std::pow(static_cast<double>(iter + 1), 1.25);
            const float lam = static_cast<float>(s.lambda);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < i; ++j)
                    s.fock(i, j) = s.fock(j, i) = s.fock(i, j) + lam * s.palpha(i, j);
                s.fock(i, i) -= lam;
            }
        }
        double eel = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                eel += 0.5 * s.palpha(i, j) * (s.fock(i, j) + s.hcore(i, j));
                if (uhf)
                    eel += 0.5 * s.pbeta(i, j) * (s.fockb(i, j) + s.hcore(i, j));
            }
        // The closed-shell sum covers one spin, hence the doubling.
        if (!uhf)
            eel *= 2.0;
        double ecore = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                ecore += static_cast<double>(s.pinel[static_cast<std::size_t>(i)]) *
                         s.pinel[static_cast<std::size_t>(j)] * s.gamma(i, j);
        const double v0 = eel + ecore;
        const double diff = v0 - v0prev;
        v0prev = v0;
        if (!quietflag && outfile != nullptr)
            std::fprintf(outfile, "Pi iteration %d V0 = %g EV    DIFF =%g  PL = %g\n", iter, v0, diff,
                         static_cast<double>(pl));
        // Iteration 0 has no earlier energy to compare with. pl keeps its starting value 1 until
        // iteration 2, so a stop in iteration 1 can come from the energy alone.
        if (iter >= 1) {
            s.pidiff = static_cast<float>(std::fabs(diff) * EV_TO_KCAL);
            if (std::fabs(diff) <= kConverge || pl <= kConverge) {
                s.converged = 1;
                break;
            }
        }
    }
    // A loop that runs out leaves iter one past the last pass; min brings it back to a real
    // iteration number.
    s.lastiter = std::min(iter, vescf_maxiter - 1);
    if (!s.converged && !quietflag)
        log_out("THE VESCF CALC. HAS NOT REACHED SELF-CONSISTENCY\n");
    s.cmoprint = s.cmo;
    if (uhf)
        s.cmobprint = s.cmob;
    s.firstcall = 0;

    build_fock(s.fock, s.hcore, s.ptot, s.palpha, s.gamma);
    if (uhf) {
        build_fock(s.fockb, s.hcore, s.ptot, s.pbeta, s.gamma);
        // The sum has the same eigenvectors as the mean of the two spins, so it still serves as a
        // starting matrix for the next cycle.
        for (std::size_t k = 0; k < s.fock.v.size(); ++k)
            s.fock.v[k] += s.fockb.v[k];
    }
    s.pmat = s.ptot;

    double e = 0.0;
    const PiMatrix& P = s.ptot;
    // Both forms agree for equal spins, since palpha = pbeta = P/2 makes the product P * P / 4.
    // Terms are subtracted, so a negative hcore with a positive bond order raises epi.
    for (int i = 0; i < n; ++i)
        e -= uhf ? s.gamma(i, i) * s.palpha(i, i) * s.pbeta(i, i) : 0.25 * s.gamma(i, i) * P(i, i) * P(i, i);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double ni = s.pinel[static_cast<std::size_t>(i)], nj = s.pinel[static_cast<std::size_t>(j)];
            const double charge = (P(i, i) - ni) * (P(j, j) - nj);
            if (uhf)
                e -= 2.0 * s.hcore(i, j) * (s.palpha(i, j) + s.pbeta(i, j)) +
                     s.gamma(i, j) * (charge - (s.palpha(i, j) * s.palpha(i, j) + s.pbeta(i, j) * s.pbeta(i, j)));
            else
                e -= 2.0 * s.hcore(i, j) * P(i, j) + s.gamma(i, j) * (charge - 0.5 * P(i, j) * P(i, j));
        }
    s.epi = static_cast<float>(e);
}

void save_run_results(int which)
{
    PiSystem& s = pisys;
    const int n = s.npi;
    // From here pmat holds two things: the density above the diagonal and the scaled product of
    // density and hcore below it. hcore must therefore still be that of the run just finished.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            s.pmat(j, i) = static_cast<float>(-0.37154003343860303 * s.pmat(i, j) * s.hcore(i, j));
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            s.densprint(i, j) = s.densprint(j, i) = s.pmat(i, j);
    print_pi_matrix(s.densprint, "Density Matrix");
    // The atomic densities move to pidens for update_pi_charges, and the cleared diagonal keeps
    // them out of the bond tables stored below.
    for (int i = 0; i < n; ++i) {
        s.pidens[static_cast<std::size_t>(i)] = s.pmat(i, i);
        s.pmat(i, i) = 0.0f;
    }
    if (pistuf.planar == 1)
        s.densprint = s.pmat;
    if (which == 1) {
        if (pistuf.planar == 1) {
            // Prepares the second run: both p directions of a pair become the y unit vector. Pairs
            // farther apart than 3.78 keep the directions they have.
            for (std::size_t k = 0; k < s.pairdist.size(); ++k)
                if (s.pairdist[k] <= 3.78f) {
                    s.pairax[k] = s.pairaz[k] = s.pairbx[k] = s.pairbz[k] = 0.0f;
                    s.pairay[k] = s.pairby[k] = 1.0f;
                }
        }
        s.startfirst = s.fock;
        s.bofirst = s.pmat;
        if (pistuf.planar == 1) {
            // Returning here leaves bolast to the second run. Without a second run the code goes
            // on, and one calculation fills both tables.
            s.fock = s.startlast;
            return;
        }
    }
    // Reads the lower triangle, so bolast is a symmetric table of the scaled products, while
    // bofirst keeps the two-part layout of pmat.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            s.bolast(i, j) = s.bolast(j, i) = s.pmat(j, i);
    if (pistuf.planar == 1)
        s.startlast = s.fock;
}

void update_pi_charges()
{
    const PiSystem& s = pisys;
    for (int k = 0; k < s.npi; ++k) {
        const std::size_t uk = static_cast<std::size_t>(k);
        Atom& a = atom(s.piatom[uk]);
        // Electrons given less electrons held: an atom that gave 1 and holds 1.2 gets qpi - 0.2.
        a.charge = static_cast<double>(a.qpi) + s.pinel[uk] - s.pidens[uk];
    }
}

void print_pi_matrix(const PiMatrix& M, const char* title)
{
    if (quietflag || outfile == nullptr)
        return;
    std::fprintf(outfile, " %s \n", title);
    for (int i = 0; i < pisys.npi; ++i) {
        for (int j = 0; j < pisys.npi; ++j)
            std::fprintf(outfile, " %8.4f", static_cast<double>(M(i, j)));
        std::fputs("\n", outfile);
    }
    std::fputs("\n", outfile);
}
