// The truncated Newton minimizer: each iteration assembles the sparse
// Hessian with an adaptive cut-off, solves the Newton equations roughly with
// preconditioned conjugate gradients, and searches along the result.
#include "calc/tncg.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "ui/abort.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += a[i] * b[i];
    return s;
}

double norm(const std::vector<double>& a) { return std::sqrt(dot(a, a)); }

// 1 when p is a finite direction along which the energy falls at first.
bool descends(const std::vector<double>& p, const std::vector<double>& g)
{
    const double pg = dot(p, g);
    return pg < 0.0 && std::isfinite(pg) && std::isfinite(dot(p, p));
}

void steepest_descent(std::vector<double>& p, const std::vector<double>& g)
{
    p.resize(g.size());
    for (std::size_t i = 0; i < g.size(); ++i)
        p[i] = -g[i];
}

// A diagonal element fit to divide by.
double pivot(double d) { return d != 0.0 && std::isfinite(d) ? d : 1.0; }

} // namespace

void index_sparse_columns(const SparseHessian& h, SparseColumns& cols)
{
    const int n = h.size();
    const auto un = static_cast<std::size_t>(n);
    std::vector<int> count(un, 0);
    for (int e = 0; e < static_cast<int>(h.count()); ++e)
        ++count[static_cast<std::size_t>(h.hindex[static_cast<std::size_t>(e)])];
    cols.cstart.assign(un, 0);
    cols.cend.assign(un, 0);
    // Every place of crow and cpos is written below.
    cols.crow.resize(static_cast<std::size_t>(h.count()));
    cols.cpos.resize(static_cast<std::size_t>(h.count()));
    // Each column's end first, then fill from the last row back so the rows
    // ascend within a column.
    int pos = 0;
    for (std::size_t j = 0; j < un; ++j) {
        pos += count[j];
        cols.cend[j] = pos;
        cols.cstart[j] = pos;
    }
    for (int i = n - 1; i >= 0; --i)
        for (int e = h.hstop[static_cast<std::size_t>(i)] - 1; e >= h.hinit[static_cast<std::size_t>(i)]; --e) {
            const auto j = static_cast<std::size_t>(h.hindex[static_cast<std::size_t>(e)]);
            const int at = --cols.cstart[j];
            cols.crow[static_cast<std::size_t>(at)] = i;
            cols.cpos[static_cast<std::size_t>(at)] = e;
        }
}

namespace {

bool factorise(const SparseHessian& h, IncompleteCholesky& ic)
{
    const int n = h.size();
    index_sparse_columns(h, ic.cols);
    const auto un = static_cast<std::size_t>(n);
    const auto ne = static_cast<std::size_t>(h.count());
    // f, l and lc are written in row order before they are read (a failed
    // shift leaves later rows for the next one to write): no clearing.
    ic.f.resize(un);
    ic.l.resize(ne);
    const SparseColumns& c = ic.cols;
    // The factor elements are also kept in column order (lc, at the column
    // index's places; slot[e] is element e's place), so the products below
    // read a column as one run.
    ic.lc.resize(ne);
    ic.slot.resize(ne);
    for (std::size_t k = 0; k < ne; ++k)
        ic.slot[static_cast<std::size_t>(c.cpos[k])] = static_cast<int>(k);
    const int* crow = c.crow.data();
    const int* slot = ic.slot.data();
    // Columns 3a, 3a + 1 and 3a + 2 (an atom's x, y and z) whose lists hold
    // the rows of the first in the same order (the other two may go on past
    // it): a Hessian's pairs come as whole atom blocks, so they do, except
    // for the atom's own rows at their ends.
    const int triples = n / 3;
    ic.same3.assign(static_cast<std::size_t>(triples), 0);
    for (int a = 0; a < triples; ++a) {
        const auto j = static_cast<std::size_t>(3 * a);
        const int len = c.cend[j] - c.cstart[j];
        if (c.cend[j + 1] - c.cstart[j + 1] < len || c.cend[j + 2] - c.cstart[j + 2] < len)
            continue;
        const int* r0 = crow + c.cstart[j];
        const int* r1 = crow + c.cstart[j + 1];
        const int* r2 = crow + c.cstart[j + 2];
        bool same = true;
        for (int t = 0; t < len && same; ++t)
            same = r0[t] == r1[t] && r0[t] == r2[t];
        ic.same3[static_cast<std::size_t>(a)] = same ? 1 : 0;
    }
    const char* same3 = ic.same3.data();
    double alpha = -0.001;
    for (;;) {
        alpha = alpha <= 0.0 ? alpha + 0.001 : 2.0 * alpha;
        if (alpha > 2.1)
            return false;
        bool stable = true;
        // li[m] holds the factor element of row m in column i, and 0 for a
        // row not in column i: the product over the rows two columns share
        // then walks only column j, in the same ascending row order, and a
        // row column i lacks subtracts a zero, which leaves the sum as it is.
        ic.li.assign(un, 0.0);
        double* li = ic.li.data();
        double* f = ic.f.data();
        double* lc = ic.lc.data();
        for (int i = 0; i < n && stable; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            double fi = (1.0 + alpha) * h.hdiag[ui];
            for (int e = c.cstart[ui]; e < c.cend[ui]; ++e) {
                const int m = crow[e];
                const double lmi = lc[e];
                fi -= lmi * lmi * f[m];
                li[m] = lmi;
            }
            if (!(fi > 0.0)) {
                stable = false;
                break;
            }
            fi = std::max(fi, 1e-7);
            f[i] = 1.0 / fi;
            // Element (i, j): h_ij less the products over the rows m that
            // hold elements in both column i and column j. Column i holds
            // rows below i only, and in column j those are the entries
            // before row i's own, at slot[e]. The elements of one row do
            // not read each other, so two or three run side by side, each
            // summing in its own ascending row order.
            const int* hidx = h.hindex.data();
            const double* hv = h.hval.data();
            double* lrow = ic.l.data();
            auto products = [&](int e, double lij, int b, int end) {
                for (; b < end; ++b) {
                    const int mb = crow[b];
                    lij -= li[mb] * lc[b] * f[mb];
                }
                lrow[e] = lij;
                lc[slot[e]] = lij;
            };
            // Three elements in columns 3a..3a + 2 whose walks pass the same
            // rows share each row's factor element and pivot: the products
            // are the same, read once for the three.
            auto triple = [&](int e) {
                const int j = hidx[e];
                if (j % 3 != 0 || e + 2 >= h.hstop[ui] || hidx[e + 1] != j + 1 || hidx[e + 2] != j + 2 ||
                    same3[j / 3] == 0)
                    return false;
                const int b = c.cstart[static_cast<std::size_t>(j)];
                const int b1 = c.cstart[static_cast<std::size_t>(j) + 1];
                const int b2 = c.cstart[static_cast<std::size_t>(j) + 2];
                const int len = slot[e] - b;
                if (slot[e + 1] - b1 != len || slot[e + 2] - b2 != len)
                    return false;
                double l0 = hv[e], l1 = hv[e + 1], l2 = hv[e + 2];
                const double* lc1 = lc + (b1 - b);
                const double* lc2 = lc + (b2 - b);
                for (int k = b; k < b + len; ++k) {
                    const int m = crow[k];
                    const double lm = li[m], fm = f[m];
                    l0 -= lm * lc[k] * fm;
                    l1 -= lm * lc1[k] * fm;
                    l2 -= lm * lc2[k] * fm;
                }
                lrow[e] = l0;
                lrow[e + 1] = l1;
                lrow[e + 2] = l2;
                lc[slot[e]] = l0;
                lc[slot[e + 1]] = l1;
                lc[slot[e + 2]] = l2;
                return true;
            };
            // Two elements side by side, each summing in its own order.
            auto pair = [&](int e) {
                double l0 = hv[e], l1 = hv[e + 1];
                int b0 = c.cstart[static_cast<std::size_t>(hidx[e])];
                int b1 = c.cstart[static_cast<std::size_t>(hidx[e + 1])];
                const int end0 = slot[e], end1 = slot[e + 1];
                const int both = std::min(end0 - b0, end1 - b1);
                for (int t = 0; t < both; ++t, ++b0, ++b1) {
                    const int m0 = crow[b0], m1 = crow[b1];
                    l0 -= li[m0] * lc[b0] * f[m0];
                    l1 -= li[m1] * lc[b1] * f[m1];
                }
                products(e, l0, b0, end0);
                products(e + 1, l1, b1, end1);
            };
            // A row's elements in threes where an atom's block allows, else
            // in twos, leaving a single one before a block that starts.
            const int stop = h.hstop[ui];
            for (int e = h.hinit[ui]; e < stop;) {
                if (triple(e)) {
                    e += 3;
                } else if (e + 1 < stop && hidx[e + 1] % 3 != 0) {
                    pair(e);
                    e += 2;
                } else {
                    products(e, hv[e], c.cstart[static_cast<std::size_t>(hidx[e])], slot[e]);
                    ++e;
                }
            }
            for (int k = c.cstart[ui]; k < c.cend[ui]; ++k)
                li[crow[k]] = 0.0;
        }
        if (stable) {
            ic.shift = alpha;
            return true;
        }
    }
}

} // namespace

void precondition(int kind, int k, const SparseHessian& h, const double* r, double* z, IncompleteCholesky& ic)
{
    const int n = h.size();
    if (kind == PRECOND_ICHOL && k == 0) {
        ic.ok = factorise(h, ic);
        if (!ic.ok)
            log_line("Precond - Incomplete Cholesky is Unstable\n");
    }
    if (kind == PRECOND_DIAGONAL || (kind == PRECOND_ICHOL && !ic.ok)) {
        for (int i = 0; i < n; ++i)
            z[i] = r[i] / std::fabs(pivot(h.hdiag[static_cast<std::size_t>(i)]));
        return;
    }
    const bool sgs = kind == PRECOND_SGS;
    const double* vals = sgs ? h.hval.data() : ic.l.data();
    const int* init = h.hinit.data();
    const int* stop = h.hstop.data();
    const int* col = h.hindex.data();
    // d_i multiplies on the way down and divides on the way up: the inverted
    // pivot for the factor, 1 / diagonal for Gauss-Seidel.
    const double* dinv = ic.f.data();
    if (sgs) {
        ic.dinv.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            ic.dinv[static_cast<std::size_t>(i)] = 1.0 / pivot(h.hdiag[static_cast<std::size_t>(i)]);
        dinv = ic.dinv.data();
    }
    std::copy(r, r + n, z);
    for (int i = 0; i < n; ++i) {
        const double zi = z[i] * dinv[i];
        z[i] = zi;
        for (int e = init[i]; e < stop[i]; ++e)
            z[col[e]] -= vals[e] * zi;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double zi = z[i] / dinv[i];
        double sum = 0.0;
        for (int e = init[i]; e < stop[i]; ++e)
            sum += vals[e] * z[col[e]];
        z[i] = (zi - sum) * dinv[i];
    }
}

namespace {

enum { NEWTON_STORED = 2, NEWTON_DIFFERENCE = 3 };

// The approximate Newton direction p at x with gradient g (unchanged on
// return); may scale the Hessian arrays.
void solve_newton_step(int mode, int kind, int n, std::vector<double>& p, std::vector<double>& x,
                       std::vector<double>& g, SparseHessian& h, int iteration, const MinCallback& callback,
                       IncompleteCholesky& ic)
{
    const auto un = static_cast<std::size_t>(n);
    std::vector<double> scale(un, 1.0);
    if (mode == NEWTON_STORED) {
        for (std::size_t i = 0; i < un; ++i) {
            scale[i] = 1.0 / std::sqrt(std::fabs(pivot(h.hdiag[i])));
            g[i] *= scale[i];
            h.hdiag[i] *= scale[i] * scale[i];
        }
        for (std::size_t i = 0; i < un; ++i)
            for (int e = h.hinit[i]; e < h.hstop[i]; ++e)
                h.hval[static_cast<std::size_t>(e)] *= scale[i] * scale[static_cast<std::size_t>(h.hindex[static_cast<std::size_t>(e)])];
    }
    std::vector<double> r(un), z(un), d(un), q(un), xd(un), gd(un);
    p.assign(un, 0.0);
    for (std::size_t i = 0; i < un; ++i)
        r[i] = -g[i];
    const double gnorm = norm(g);
    precondition(kind, 0, h, r.data(), z.data(), ic);
    d = z;
    double rz = dot(r, z);
    const double eta = std::min(gnorm / std::sqrt(static_cast<double>(n)), 1.0 / iteration);
    const int maxinner = std::max(1, static_cast<int>(10.0 * std::sqrt(static_cast<double>(n))));
    for (int k = 1;; ++k) {
        if (mode == NEWTON_STORED) {
            for (std::size_t i = 0; i < un; ++i)
                q[i] = h.hdiag[i] * d[i];
            for (std::size_t i = 0; i < un; ++i)
                for (int e = h.hinit[i]; e < h.hstop[i]; ++e) {
                    const auto j = static_cast<std::size_t>(h.hindex[static_cast<std::size_t>(e)]);
                    const double hij = h.hval[static_cast<std::size_t>(e)];
                    q[i] += hij * d[j];
                    q[j] += hij * d[i];
                }
        } else {
            const double dnorm = norm(d);
            if (dnorm == 0.0)
                break;
            const double delta = 1e-7 / dnorm;
            for (std::size_t i = 0; i < un; ++i)
                xd[i] = x[i] + delta * d[i];
            callback(xd.data(), gd.data());
            for (std::size_t i = 0; i < un; ++i)
                q[i] = (gd[i] - g[i]) / delta;
        }
        const double dq = dot(d, q);
        if (!(dq > 0.0)) {
            if (k == 1)
                p = d;
            break;
        }
        const double alpha = rz / dq;
        for (std::size_t i = 0; i < un; ++i) {
            p[i] += alpha * d[i];
            r[i] -= alpha * q[i];
        }
        if (gnorm == 0.0 || norm(r) / gnorm <= eta)
            break;
        precondition(kind, k, h, r.data(), z.data(), ic);
        const double rz_new = dot(r, z);
        const double beta = rz != 0.0 ? rz_new / rz : 0.0;
        rz = rz_new;
        for (std::size_t i = 0; i < un; ++i)
            d[i] = z[i] + beta * d[i];
        if (k >= maxinner)
            break;
    }
    if (mode == NEWTON_STORED)
        for (std::size_t i = 0; i < un; ++i) {
            p[i] *= scale[i];
            g[i] /= scale[i];
        }
}

} // namespace

void tncg(int n, int& iterations, double* xin, double& f, double target, const MinCallback& callback,
          const MinHessian& hessian, const MinSettings& settings)
{
    iterations = 0;
    const SearchStop& search = settings.stop;
    MinVar minvar{};
    const auto un = static_cast<std::size_t>(n);
    std::vector<double> x(xin, xin + n), xold(x), g(un), gold(un), p(un);
    SparseHessian h;
    IncompleteCholesky ic;
    constexpr int kMaxIterations = 1000;
    minvar.slopecut = 0.1;
    minvar.stepmin = 1e-20;
    minvar.stepmax = 1.5;
    minvar.anglemax = 180.0;
    minvar.maxinterp = 8;
    minvar.hesscut = 0.0;
    const bool quiet = settings.quiet != 0;
    if (!quiet) {
        log_line("\n Truncated Newton Raphson \n");
        log_line("Iter    F Value    G RMS     F Move    X Move\n");
    }
    f = callback(x.data(), g.data());
    const double lowest = min_energy_floor(-1000000.0, f, n);
    minrunaway = false;
    std::copy(x.begin(), x.end(), xin);
    const double rdiv = std::sqrt(n / 3.0);
    double fmove = 0.5 * minvar.stepmax * norm(g);
    double grms = n > 0 ? norm(g) / rdiv : 0.0;
    // A search's structure far above the lowest energy found is not worth a Newton stage.
    if (quiet && search.running != 0 && f > search.emin + 2000.0)
        return;
    if (n <= 0 || grms <= target) {
        if (!quiet)
            log_line(" Normal Termination NR\n");
        return;
    }
    if (energy_overflows(f) || !std::isfinite(grms))
        return;
    int status = 0, failures = 0;
    int flat = 0;   // iterations in a row with an unchanging energy and gradient
    bool at_x = true;
    int i = 0;
    for (bool stop = false; !stop;) {
        ++i;
        const int mode = grms > 3.0 ? NEWTON_STORED : NEWTON_DIFFERENCE;
        int kind;
        if (grms > 10.0) {
            kind = PRECOND_DIAGONAL;
            minvar.hesscut = 1.0;
        } else if (n < 10) {
            kind = PRECOND_SGS;
            minvar.hesscut = 1.0;
        } else {
            kind = PRECOND_ICHOL;
            minvar.hesscut = std::min(0.001 * n, grms < 1.0 ? 0.1 : 1.0);
        }
        // Over its budget the store is refilled with a higher cut-off (the
        // atoms' own blocks always fit); the run never ends for it.
        double cut = minvar.hesscut;
        int raised = 0;
        while (!hessian(x.data(), h, cut) && raised < 64) {
            cut = std::max(2.0 * cut, 0.001);
            ++raised;
        }
        if (raised > 0) {
            log_line("Hessian over its budget of %lld elements: cut-off raised to %f\n",
                     static_cast<long long>(h.budget), cut);
            minvar.hesscut = cut;
        }
        at_x = false;   // the Hessian callback may have moved the structure's atoms
        solve_newton_step(mode, kind, n, p, x, g, h, i, callback, ic);
        // Round-off in the difference products, or a cut-off Hessian that
        // is not positive definite, can leave a direction that does not
        // point downhill: steepest descent serves instead.
        if (!descends(p, g))
            steepest_descent(p, g);
        const double fold = f;
        gold = g;
        double angle = 0.0;
        line_search(n, f, g.data(), x.data(), p.data(), fmove, angle, status, callback, minvar);
        at_x = true;
        if (!(fold - f > 1e-7)) {
            // Next to nothing gained along the Newton direction (a search may
            // even pass its slope test at a point above its start when the
            // direction is almost at right angles to the gradient, as near
            // the minimum of a long chain): once more from the point before
            // the search, along steepest descent, and the better of the two.
            const std::vector<double> xn = x, gn = g;
            const double fn = f;
            const int sn = status;
            x = xold;
            g = gold;
            f = fold;
            steepest_descent(p, g);
            status = LS_OK;
            line_search(n, f, g.data(), x.data(), p.data(), fmove, angle, status, callback, minvar);
            if (!(f < fn)) {
                x = xn;
                g = gn;
                f = fn;
                status = sn;
                at_x = false;   // the callback's last call was along steepest descent
            }
        }
        // A search that ended without its slope test but lowered the energy
        // is progress: an energy with cut-offs jumps where pairs cross them,
        // and the interpolation then fails on the way down. Only searches
        // in a row that gained nothing count towards the stop.
        if (status != LS_OK && !(fold - f > 1e-7)) {
            ++failures;
            if (failures >= 4) {
                log_line("Error in tncg :: bad search : %f \n", f);
                stop = true;
            }
        } else {
            failures = 0;
        }
        if (f > fold) {
            // Uphill: keep the point from before the search.
            x = xold;
            g = gold;
            f = fold;
            at_x = false;
        }
        fmove = fold - f;
        const double grms_before = grms;
        double xmove = 0.0;
        for (std::size_t k = 0; k < un; ++k)
            xmove += (x[k] - xold[k]) * (x[k] - xold[k]);
        xmove = std::sqrt(xmove) / rdiv;
        xold = x;
        grms = norm(g) / rdiv;
        // Near the minimum a Newton step lowers the energy by far less than
        // 1e-7 while the gradient still falls by an order of magnitude: the
        // energy counts as unchanging when the search could not lower it, or
        // when three successful searches in a row left the gradient no lower.
        if (fmove > 1e-7 || grms < grms_before)
            flat = 0;
        else
            ++flat;
        if (f <= lowest) {
            minrunaway = true;
            stop = true;
        } else if (i >= kMaxIterations || grms <= target || energy_overflows(f) || !std::isfinite(grms)) {
            stop = true;
        } else if (fmove <= 1e-7 && (status != LS_OK || flat >= 3)) {
            if (!quiet)
                log_line("Incomplete Convergence - TNCG Function Unchanging minvar.hesscut = %f\n", minvar.hesscut);
            stop = true;
        }
        if (i % 2 == 0) {
            if (!quiet)
                log_line(" %d   %f    %f   %f   %f  \n", i, f, grms, fmove, xmove);
            print_progress(i, grms, f);
            if (settings.checkpoint)
                settings.checkpoint(x.data());
            redraw_view();
            char key = 0;
            poll_abort(&key);
            if (get_abort_flag() != 0)
                stop = true;
            if (quiet && search.running != 0 && search.ecut != 0 && fmove <= 1e-6)
                stop = true;
        }
    }
    if (!at_x)
        f = callback(x.data(), g.data());
    std::copy(x.begin(), x.end(), xin);
    iterations = i;
}
