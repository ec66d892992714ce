// The minimizers and the line search on analytic functions through the
// callback interface: a quadratic with a known minimum, Rosenbrock's valley,
// one-dimensional cases of the search, the preconditioners on small
// matrices, and stopping on Escape with the lowest point kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "calc/linesearch.h"
#include "calc/minimize.h"
#include "calc/tncg.h"
#include "platform/headless.h"
#include "support/saved_value.h"
#include "ui/abort.h"

namespace {

using vxtest::SavedValue;

// A test function: energy and gradient, a dense Hessian, its minimum.
struct TestFunction {
    std::string name;
    std::vector<double> start;
    std::vector<double> minimum;
    double fmin;
    std::function<double(const double* x, double* g)> fg;
    std::function<std::vector<double>(const double* x)> hess;   // n x n, row major
};

// 0.5 (x - c)^T A (x - c) + 3 with A symmetric positive definite, coupled
// and spread over three orders of magnitude.
TestFunction quadratic()
{
    const int n = 6;
    std::vector<double> a(n * n, 0.0);
    const double diag[n] = {1000.0, 300.0, 50.0, 10.0, 3.0, 1.0};
    for (int i = 0; i < n; ++i) {
        a[i * n + i] = diag[i];
        if (i + 1 < n) {
            const double c = 0.3 * std::sqrt(diag[i] * diag[i + 1]);
            a[i * n + i + 1] = a[(i + 1) * n + i] = c;
        }
    }
    const std::vector<double> c = {1.0, -2.0, 0.5, 3.0, -1.5, 2.5};
    TestFunction t;
    t.name = "quadratic";
    t.start = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    t.minimum = c;
    t.fmin = 3.0;
    t.fg = [a, c, n](const double* x, double* g) {
        double f = 3.0;
        for (int i = 0; i < n; ++i) {
            g[i] = 0.0;
            for (int j = 0; j < n; ++j)
                g[i] += a[i * n + j] * (x[j] - c[j]);
            f += 0.5 * (x[i] - c[i]) * g[i];
        }
        return f;
    };
    t.hess = [a](const double*) { return a; };
    return t;
}

// 100 (y - x^2)^2 + (1 - x)^2, from (-1.2, 1).
TestFunction rosenbrock()
{
    TestFunction t;
    t.name = "Rosenbrock";
    t.start = {-1.2, 1.0};
    t.minimum = {1.0, 1.0};
    t.fmin = 0.0;
    t.fg = [](const double* x, double* g) {
        const double a = x[1] - x[0] * x[0], b = 1.0 - x[0];
        g[0] = -400.0 * a * x[0] - 2.0 * b;
        g[1] = 200.0 * a;
        return 100.0 * a * a + b * b;
    };
    t.hess = [](const double* x) {
        return std::vector<double>{1200.0 * x[0] * x[0] - 400.0 * x[1] + 2.0, -400.0 * x[0], -400.0 * x[0], 200.0};
    };
    return t;
}

// The dense upper triangle into the sparse store, elements below the cut
// left out.
void to_sparse(const std::vector<double>& a, int n, SparseHessian& h, double cut)
{
    h.clear(n);
    for (int i = 0; i < n; ++i) {
        h.hdiag[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i * n + i)];
        h.hinit[static_cast<std::size_t>(i)] = static_cast<int>(h.count());
        for (int j = i + 1; j < n; ++j)
            if (std::fabs(a[static_cast<std::size_t>(i * n + j)]) >= cut)
                h.append(j, a[static_cast<std::size_t>(i * n + j)]);
        h.hstop[static_cast<std::size_t>(i)] = static_cast<int>(h.count());
    }
}

// tncg from x to its end, its log caught; returns the log.
std::string tncg_logged(std::vector<double>& x, double& f, int& it, const MinCallback& fg, const MinHessian& hess)
{
    FILE* log = std::tmpfile();
    SavedValue<FILE*> out(outfile);
    outfile = log;
    f = 0.0;
    it = 0;
    tncg(static_cast<int>(x.size()), it, x.data(), f, 1e-6, fg, hess);
    std::fflush(log);
    std::rewind(log);
    std::string text(1 << 16, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), log));
    std::fclose(log);
    return text;
}

// A constant diagonal Hessian a[0..n-1], no element off the diagonal.
MinHessian diagonal_hessian(std::vector<double> a)
{
    return [a = std::move(a)](double*, SparseHessian& h, double) {
        const int n = static_cast<int>(a.size());
        h.clear(n);
        for (int i = 0; i < n; ++i) {
            h.hdiag[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
            h.hinit[static_cast<std::size_t>(i)] = h.hstop[static_cast<std::size_t>(i)] = 0;
        }
        return true;
    };
}

MinHessian sparse_hessian(const TestFunction& t)
{
    return [t](double* x, SparseHessian& h, double cut) {
        to_sparse(t.hess(x), static_cast<int>(t.start.size()), h, cut);
        return true;
    };
}

double gradient_rms(const TestFunction& t, const std::vector<double>& x)
{
    std::vector<double> g(x.size());
    t.fg(x.data(), g.data());
    double s = 0.0;
    for (double v : g)
        s += v * v;
    return std::sqrt(s / (x.size() / 3.0));
}

class Minimizers : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::clear();
        set_abort_flag(0);
    }
    void TearDown() override
    {
        headless::script_escape_at_poll(0);
        set_abort_flag(0);
        headless::clear();
    }
};

// Each method reaches the known minimum: BFGS alone (to a tight RMS), the
// truncated Newton stage alone, and BFGS to 0.5 then truncated Newton.
TEST_F(Minimizers, EveryMethodReachesTheKnownMinimum)
{
    enum Method { BFGS, TN, BOTH };
    for (const TestFunction& t : {quadratic(), rosenbrock()})
        for (Method m : {BFGS, TN, BOTH}) {
            SCOPED_TRACE(t.name + " " + (m == BFGS ? "BFGS" : m == TN ? "TN" : "BFGS then TN"));
            const int n = static_cast<int>(t.start.size());
            std::vector<double> x = t.start;
            double f = 0.0;
            int it1 = 0, it2 = 0;
            if (m != TN) {
                double rms = m == BFGS ? 1e-9 : 0.5;
                const int status = minimize_bfgs(n, it1, x.data(), f, rms, t.fg);
                EXPECT_GT(it1, 0);
                if (m == BFGS) {
                    EXPECT_EQ(status, 0);
                    EXPECT_LT(rms, 1e-9);
                }
            }
            if (m != BFGS) {
                tncg(n, it2, x.data(), f, 1e-6, t.fg, sparse_hessian(t));
                EXPECT_GT(it2, 0);
                EXPECT_LE(gradient_rms(t, x), 1e-6);
            }
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(x[static_cast<std::size_t>(i)], t.minimum[static_cast<std::size_t>(i)], 1e-6) << i;
            EXPECT_NEAR(f, t.fmin, 1e-10);
            std::vector<double> g(x.size());
            EXPECT_EQ(f, t.fg(x.data(), g.data())) << "the returned energy is the returned point's";
        }
}

// Already at the minimum: no iteration, the point untouched, BFGS status 5.
TEST_F(Minimizers, AStartBelowTheTargetTakesNoIteration)
{
    const TestFunction t = quadratic();
    std::vector<double> x = t.minimum;
    x[0] += 1e-9;
    const std::vector<double> start = x;
    double f = 0.0, rms = 0.1;
    int it = -1;
    {
        FILE* log = std::tmpfile();
        SavedValue<FILE*> out(outfile);
        outfile = log;
        EXPECT_EQ(minimize_bfgs(6, it, x.data(), f, rms, t.fg), MIN_ITERATING);
        EXPECT_EQ(it, 0);
        EXPECT_EQ(x, start);
        tncg(6, it, x.data(), f, 1e-3, t.fg, sparse_hessian(t));
        EXPECT_EQ(it, 0);
        EXPECT_EQ(x, start);
        std::fflush(log);
        std::rewind(log);
        std::string text(4096, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), log));
        std::fclose(log);
        EXPECT_NE(text.find("BFGS Quasi-Newton Method"), std::string::npos);
        EXPECT_NE(text.find(" Normal Termination NR"), std::string::npos);
    }
}

// A structure whose energy starts low (a large solvated box) is minimized
// like any other: the quadratic lowered by 50,000 reaches its minimum with
// both minimizers. An energy that falls without bound stops at the floor
// below the start and says so.
TEST_F(Minimizers, LowStartsMinimizeAndAFallWithoutBoundIsFlagged)
{
    const TestFunction t = quadratic();
    auto low = [&t](const double* x, double* g) { return t.fg(x, g) - 50000.0; };
    for (bool newton : {false, true}) {
        SCOPED_TRACE(newton ? "truncated Newton" : "BFGS");
        std::vector<double> x = t.start;
        double f = 0.0, rms = 1e-9;
        int it = 0;
        if (newton)
            tncg(6, it, x.data(), f, 1e-6, low, sparse_hessian(t));
        else
            minimize_bfgs(6, it, x.data(), f, rms, low);
        EXPECT_GT(it, 0);
        EXPECT_FALSE(minrunaway);
        EXPECT_NEAR(f, t.fmin - 50000.0, 1e-8);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(x[static_cast<std::size_t>(i)], t.minimum[static_cast<std::size_t>(i)], 1e-5) << i;
    }
    // f = -|x|^2: the energy falls for ever.
    auto down = [](const double* x, double* g) {
        double f = 0.0;
        for (int i = 0; i < 3; ++i) {
            f -= x[i] * x[i];
            g[i] = -2.0 * x[i];
        }
        return f;
    };
    std::vector<double> x = {1.0, 2.0, 3.0};
    double f = 0.0, rms = 1e-9;
    int it = 0;
    minimize_bfgs(3, it, x.data(), f, rms, down);
    EXPECT_TRUE(minrunaway);
    EXPECT_LT(f, min_energy_floor(-10000.0, -14.0, 3));
    EXPECT_TRUE(std::isfinite(f));
}

// Escape seen at the first poll (BFGS polls every fifth iteration, the
// truncated Newton stage every second) stops the run there, with the lowest
// point the callback met returned and the callback's last call at it.
TEST_F(Minimizers, EscapeStopsWithTheLowestPointKept)
{
    const TestFunction t = rosenbrock();
    for (bool newton : {false, true}) {
        SCOPED_TRACE(newton ? "TN" : "BFGS");
        set_abort_flag(0);
        headless::script_escape_at_poll(1);
        double lowest = 1e300;
        std::vector<double> last_x;
        MinCallback counting = [&](double* x, double* g) {
            const double f = t.fg(x, g);
            lowest = std::min(lowest, f);
            last_x.assign(x, x + 2);
            return f;
        };
        std::vector<double> x = t.start;
        double f = 0.0;
        int it = 0;
        if (newton) {
            tncg(2, it, x.data(), f, 1e-10, counting, sparse_hessian(t));
            EXPECT_EQ(it, 2);
        } else {
            double rms = 1e-10;
            minimize_bfgs(2, it, x.data(), f, rms, counting);
            EXPECT_EQ(it, 5);
        }
        EXPECT_EQ(get_abort_flag(), 1);
        EXPECT_EQ(headless::polls_seen(), 1);
        EXPECT_EQ(f, lowest);
        EXPECT_EQ(last_x, x);
        EXPECT_GT(std::fabs(x[0] - 1.0), 1e-3) << "stopped early, not converged";
    }
}

// An energy with a hard cut-off jumps where pairs cross it while its
// gradient knows nothing of the jumps: a quadratic bowl plus a bounded
// staircase of +-jump in cells of width `cell` along every variable. Line
// searches that cross a step fail their interpolation on the way down; the
// truncated Newton stage must go on while the energy falls and converge in
// the cell of the minimum, not give up after a few such searches.
TEST_F(Minimizers, NewtonGoesOnPastEnergyJumpsOnTheWayDown)
{
    const int n = 30;
    std::vector<double> a(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
    const double cell = 0.05, jump = 0.3;
    for (int i = 0; i < n; ++i) {
        a[static_cast<std::size_t>(i)] = 1.0 + 99.0 * ((i * 7) % n) / (n - 1.0);
        c[static_cast<std::size_t>(i)] = cell * (0.2 + 0.15 * (i % 5));   // inside the cell [0, cell)
    }
    auto staircase = [cell, jump](int i, double x) {
        const long k = static_cast<long>(std::floor(x / cell));
        if (k == 0)
            return -jump;   // the minimum's cell lies lowest: the minimum is reachable downhill
        const unsigned long hsh = static_cast<unsigned long>(k * 2654435761L + i * 40503L) >> 7;
        return (hsh & 1U) != 0U ? jump : -jump;
    };
    MinCallback fg = [&](double* x, double* g) {
        double f = 0.0;
        for (int i = 0; i < n; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            const double d = x[i] - c[ui];
            g[i] = a[ui] * d;
            f += 0.5 * a[ui] * d * d + staircase(i, x[i]);
        }
        return f;
    };
    MinHessian hess = diagonal_hessian(a);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = (i % 2 == 0 ? 6.0 : -5.0) + 0.1 * i;
    double f = 0.0;
    int it = 0;
    const std::string text = tncg_logged(x, f, it, fg, hess);
    EXPECT_EQ(text.find("bad search"), std::string::npos) << text;
    std::vector<double> g(x.size());
    EXPECT_EQ(f, fg(x.data(), g.data()));
    double gg = 0.0;
    for (double v : g)
        gg += v * v;
    EXPECT_LE(std::sqrt(gg / (n / 3.0)), 1e-6);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)], 1e-6) << i;
}

// A van der Waals pair just inside its hard 10 A cut-off whose smooth
// minimum lies just outside it: leaving the cut-off raises the energy by the
// pair's energy there (5.65e-4 kcal/mol, the size of the O-O step seen on a
// minimized peptide cluster), so the lowest point is at the step, where the
// gradient is not zero. The minimizer must stop there within a few
// iterations, inside the cut-off, at a point no higher than the start, with
// the energy of the point it returns.
TEST_F(Minimizers, NewtonStopsWhereAnUpwardStepHoldsThePoint)
{
    const double cut = 10.0, jump = 5.65e-4;
    const double c[3] = {cut + 0.004, 0.0, 0.0};   // smooth minimum, outside
    MinCallback fg = [&](double* x, double* g) {
        double f = 0.0, r2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            g[i] = x[i] - c[i];
            f += 0.5 * g[i] * g[i];
            r2 += x[i] * x[i];
        }
        return r2 < cut * cut ? f - jump : f;
    };
    MinHessian hess = diagonal_hessian({1.0, 1.0, 1.0});
    for (const double start : {cut - 0.01, cut - 0.002}) {
        SCOPED_TRACE(start);
        std::vector<double> x = {start, 0.001, -0.002}, g(3);
        const double f0 = fg(x.data(), g.data());
        double f = 0.0;
        int it = 0;
        tncg_logged(x, f, it, fg, hess);
        EXPECT_LT(it, 50) << "a minimizer that does not stop at the step runs to its 1000 iterations";
        const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        EXPECT_LT(r, cut) << "the point stays on the low side of the step";
        EXPECT_GT(r, cut - 1e-3) << "and gets up to it";
        EXPECT_LE(f, f0);
        EXPECT_EQ(f, fg(x.data(), g.data())) << "the returned energy is the returned point's";
    }
}

// --- line search ---------------------------------------------------------

// Every second iteration the truncated Newton stage hands its current point
// to the checkpoint (the structure's driver writes it to voran.bak), so an
// interrupted run leaves its last even iteration there.
TEST_F(Minimizers, NewtonCheckpointsEverySecondIteration)
{
    const TestFunction t = rosenbrock();
    std::vector<std::vector<double>> saved;
    MinSettings s;
    s.checkpoint = [&](const double* x) { saved.emplace_back(x, x + 2); };
    std::vector<double> x = t.start;
    double f = 0.0;
    int it = 0;
    tncg(2, it, x.data(), f, 1e-10, t.fg, sparse_hessian(t), s);
    ASSERT_GE(it, 6);
    EXPECT_EQ(static_cast<int>(saved.size()), it / 2);
    // The points move towards the minimum; the last saved is the final one
    // when the run ended on an even iteration.
    for (std::size_t k = 1; k < saved.size(); ++k)
        EXPECT_NE(saved[k], saved[k - 1]) << k;
    if (it % 2 == 0)
        EXPECT_EQ(saved.back(), x);
    // Interrupted by Escape at the second poll: the last saved point is the
    // one the run stops at.
    saved.clear();
    headless::script_escape_at_poll(2);
    x = t.start;
    tncg(2, it, x.data(), f, 1e-10, t.fg, sparse_hessian(t), s);
    EXPECT_EQ(it, 4);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.back(), x);
}

// The two early stops of a running search (quiet): a start more than 2000
// above the lowest energy the search found takes no iteration; with Ecut on,
// the run ends at the first even iteration whose energy moved by 1e-6 or
// less. Neither applies without the search.
TEST_F(Minimizers, NewtonStopsOfARunningSearch)
{
    const TestFunction t = quadratic();
    auto run = [&](const MinSettings& s, double& f, double target) {
        std::vector<double> x = t.start;
        int it = 0;
        tncg(6, it, x.data(), f, target, t.fg, sparse_hessian(t), s);
        return it;
    };
    std::vector<double> g(6);
    const double f0 = t.fg(t.start.data(), g.data());
    struct Case {
        const char* what;
        int quiet, running, ecut;
        double emin;
        bool iterates;
    };
    const Case far[] = {
        {"2000.001 above the lowest found", 1, 1, 0, f0 - 2000.001, false},
        {"1999.999 above", 1, 1, 0, f0 - 1999.999, true},
        {"not quiet", 0, 1, 0, f0 - 5000.0, true},
        {"no search running", 1, 0, 0, f0 - 5000.0, true},
    };
    for (const Case& c : far) {
        SCOPED_TRACE(c.what);
        MinSettings s;
        s.quiet = c.quiet;
        s.stop.running = c.running;
        s.stop.emin = c.emin;
        double f = 0.0;
        const int it = run(s, f, 1e-6);
        EXPECT_EQ(c.iterates, it > 0) << it;
        if (!c.iterates)
            EXPECT_EQ(f, f0);
    }
    // Ecut: with a target below reach the run goes on while the energy
    // moves; with Ecut it ends at the first even iteration that moved it by
    // no more than 1e-6. The energy after every iteration comes from the
    // callback's calls (the line search's last call is at the new point).
    const TestFunction r = rosenbrock();
    std::vector<double> g2(2);
    const double r0 = r.fg(r.start.data(), g2.data());
    MinSettings s;
    s.quiet = 1;
    s.stop.running = 1;
    s.stop.emin = r0;
    std::vector<double> at_even;   // energy at each checkpoint (even iterations)
    double last = 0.0;
    const MinCallback fg = [&](double* x, double* gr) { return last = r.fg(x, gr); };
    s.checkpoint = [&](const double*) { at_even.push_back(last); };
    auto run2 = [&](double& f) {
        std::vector<double> x = r.start;
        int it = 0;
        at_even.clear();
        tncg(2, it, x.data(), f, 1e-14, fg, sparse_hessian(r), s);
        return it;
    };
    double f_plain = 0.0, f_ecut = 0.0;
    const int plain = run2(f_plain);
    const std::vector<double> plain_even = at_even;
    s.stop.ecut = 1;
    const int cut = run2(f_ecut);
    std::printf("[ tncg ] Rosenbrock to 1e-14: %d iterations, %d with Ecut\n", plain, cut);
    EXPECT_EQ(cut % 2, 0);
    EXPECT_LT(cut, plain);
    ASSERT_EQ(static_cast<int>(at_even.size()), cut / 2);
    // The run with Ecut is the plain run up to its stop.
    for (std::size_t k = 0; k < at_even.size(); ++k)
        EXPECT_EQ(at_even[k], plain_even[k]) << k;
    EXPECT_LT(f_ecut, 1e-6);
}

struct SearchCase {
    const char* name;
    std::function<double(double t, double& d)> phi;   // energy and slope along x
    double direction;                                 // p (1-D)
    double fmove;
    double anglemax;
    int status;                                       // expected; -1 = any of 0, 3, 4
};

// Runs a 1-D search from x = 0 and checks what every status promises: f and
// g belong to the returned x, nothing moved for status 2.
TEST(LineSearch, StatusAndReturnedPointTable)
{
    const double kPi = 3.14159265358979323846;
    const SearchCase cases[] = {
        {"parabola, downhill", [](double t, double& d) { d = 2.0 * (t - 3.0); return (t - 3.0) * (t - 3.0); }, 1.0,
         1.0, 180.0, LS_OK},
        {"uphill at 180 degrees, BFGS limit 100", [](double t, double& d) { d = 2.0 * (t - 3.0); return (t - 3.0) * (t - 3.0); },
         -1.0, 1.0, 100.0, LS_UPHILL},
        {"zero direction", [](double t, double& d) { d = 2.0 * (t - 3.0); return (t - 3.0) * (t - 3.0); }, 0.0, 1.0,
         180.0, LS_UPHILL},
        {"straight valley: the slope never changes", [](double t, double& d) { d = -1.0; return -t; }, 1.0, 1.0,
         180.0, LS_OK},
        {"quartic well", [](double t, double& d) { d = 4.0 * std::pow(t - 0.7, 3); return std::pow(t - 0.7, 4); }, 1.0,
         0.01, 180.0, -1},
        {"ripples on a slope", [kPi](double t, double& d) {
             d = -0.1 - 0.8 * kPi * std::cos(4.0 * kPi * t);
             return -0.1 * t - 0.2 * std::sin(4.0 * kPi * t);
         }, 1.0, 5.0, 180.0, -1},
        {"a cliff behind a shallow slope", [](double t, double& d) {
             d = t < 1.0 ? -1.0 : 1000.0;
             return t < 1.0 ? -t : -1.0 + 1000.0 * (t - 1.0);
         }, 1.0, 10.0, 180.0, -1},
        // Uphill along t^3 + 10 t: bracketed by the higher energy at once, and
        // the cubic through both ends has no real root.
        {"uphill cubic without a real interpolation root", [](double t, double& d) {
             d = 10.0 + 3.0 * t * t;
             return 10.0 * t + t * t * t;
         }, 1.0, 5.0, 180.0, LS_FAILED},
        // A step in the energy that no slope shows: every interpolation
        // lands on the near side, the bracket never closes.
        {"an unseen step in the energy", [](double t, double& d) {
             d = -1.0;
             return t < 0.5 ? -t : 10.0 - t;
         }, 1.0, 0.5, 180.0, -1},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        MinVar var{0.1, 1e-20, 5.0, c.anglemax, 5, 0.0};
        MinCallback cb = [&](double* x, double* g) { return c.phi(x[0], g[0]); };
        double x = 0.0, g = 0.0;
        double f = cb(&x, &g);
        const double f0 = f, g0 = g;
        const double p = c.direction;
        double angle = -1.0;
        int status = 0;
        line_search(1, f, &g, &x, &p, c.fmove, angle, status, cb, var);
        if (c.status >= 0) {
            EXPECT_EQ(status, c.status);
        } else {
            EXPECT_TRUE(status == LS_OK || status == LS_FAILED_TWICE || status == LS_FAILED) << status;
        }
        std::printf("[ search] %-45s status %d at %g\n", c.name, status, x);
        if (status == LS_UPHILL) {
            EXPECT_EQ(x, 0.0);
            EXPECT_EQ(f, f0);
            EXPECT_EQ(g, g0);
        } else {
            double d = 0.0;
            EXPECT_EQ(f, c.phi(x, d)) << "f of the returned point";
            EXPECT_EQ(g, d) << "g of the returned point";
        }
        if (status == LS_OK) {
            EXPECT_LT(f, f0);
        }
        if (p != 0.0) {
            // 1-D: along -g (0 degrees) or against it (180).
            EXPECT_NEAR(angle, p * g0 < 0.0 ? 0.0 : 180.0, 1e-9);
        }
    }
}

// The first step is 2 |fmove / slope| within stepmin..stepmax: with no
// decrease before, stepmin.
TEST(LineSearch, FirstStepFromThePreviousDecrease)
{
    MinVar var{0.1, 1e-20, 5.0, 180.0, 5, 0.0};
    std::vector<double> seen;
    MinCallback cb = [&](double* x, double* g) {
        seen.push_back(x[0]);
        g[0] = 2.0 * (x[0] - 3.0);
        return (x[0] - 3.0) * (x[0] - 3.0);
    };
    for (double fmove : {0.0, 0.3, 100.0}) {
        seen.clear();
        double x = 0.0, g = -6.0, f = 9.0, angle = 0.0;
        const double p = 1.0;
        int status = 0;
        line_search(1, f, &g, &x, &p, fmove, angle, status, cb, var);
        ASSERT_FALSE(seen.empty());
        const double want = std::clamp(std::min(2.0 * fmove / 6.0, 1.0), 1e-20, 5.0);
        EXPECT_DOUBLE_EQ(seen[0], want) << "fmove " << fmove;
    }
}

// Zero fields of the settings take their defaults; others stay.
TEST(LineSearch, ZeroSettingsTakeTheirDefaults)
{
    MinVar var{0.0, 0.0, 0.0, 45.0, 0, 0.0};
    MinCallback cb = [](double* x, double* g) {
        g[0] = 2.0 * x[0];
        return x[0] * x[0];
    };
    double x = 1.0, g = 2.0, f = 1.0, angle = 0.0;
    const double p = -1.0;
    int status = 0;
    line_search(1, f, &g, &x, &p, 1.0, angle, status, cb, var);
    EXPECT_EQ(var.slopecut, 0.1);
    EXPECT_EQ(var.stepmin, 1e-20);
    EXPECT_EQ(var.stepmax, 2.0);
    EXPECT_EQ(var.anglemax, 45.0);
    EXPECT_EQ(var.maxinterp, 5);
}

// --- preconditioners ------------------------------------------------------

// On a fully stored positive definite matrix the incomplete factor is the
// complete one: the preconditioner solves the system. Gauss-Seidel solves a
// diagonal matrix; the diagonal kind divides by |diagonal|.
TEST(Preconditioners, SolveWhatTheyCanSolveExactly)
{
    const TestFunction q = quadratic();
    const std::vector<double> a = q.hess(nullptr);
    const int n = 6;
    SparseHessian h;
    to_sparse(a, n, h, 0.0);
    const std::vector<double> r = {1.0, -2.0, 3.0, 0.5, -1.0, 2.0};
    std::vector<double> z(n);
    IncompleteCholesky ic;
    precondition(PRECOND_ICHOL, 0, h, r.data(), z.data(), ic);
    ASSERT_TRUE(ic.ok);
    EXPECT_EQ(ic.shift, 0.0);
    for (int i = 0; i < n; ++i) {
        double az = 0.0;
        for (int j = 0; j < n; ++j)
            az += a[static_cast<std::size_t>(i * n + j)] * z[static_cast<std::size_t>(j)];
        EXPECT_NEAR(az, r[static_cast<std::size_t>(i)], 1e-10) << i;
    }
    // A later call reuses the factor.
    std::vector<double> z2(n);
    precondition(PRECOND_ICHOL, 3, h, r.data(), z2.data(), ic);
    EXPECT_EQ(z2, z);

    SparseHessian d;
    to_sparse({4.0, 0.0, 0.0, -2.0}, 2, d, 1e-12);
    const double rr[2] = {2.0, 3.0};
    double zz[2];
    precondition(PRECOND_SGS, 0, d, rr, zz, ic);
    EXPECT_DOUBLE_EQ(zz[0], 0.5);
    EXPECT_DOUBLE_EQ(zz[1], -1.5);
    precondition(PRECOND_DIAGONAL, 0, d, rr, zz, ic);
    EXPECT_DOUBLE_EQ(zz[1], 1.5);
}

// On a sparse pattern the factor keeps the stored positions only, and each
// element subtracts the products over the rows its two columns share, no
// others, in ascending row order: checked element by element, to the bit,
// against the textbook recurrence on the dense pattern with the same shifts
// (fill-in positions of the complete factor stay out). Cases: a small
// pattern with a strong diagonal (no shift), and a wider random pattern
// whose weak diagonal makes the first shifts fail; then a Hessian's pattern
// of whole 3 x 3 atom blocks, whose three columns of an atom share their
// rows (the walk reads them together), and the same with one element of a
// block left out, so that the columns of that atom no longer share them.
TEST(Preconditioners, IncompleteFactorSumsOnlySharedRows)
{
    struct Case {
        const char* name;
        int n;
        double diag;     // diagonal: diag + 0.1 i
        double density;  // share of the upper triangle stored (0: the listed pairs)
        bool shifted;    // the factor needs a shift above 0
        bool blocks;     // the density picks atom pairs (3 x 3 blocks, the atoms' own blocks full)
        bool drop;       // and one element of a block is left out
    };
    const Case cases[] = {{"small, strong diagonal", 7, 6.0, 0.0, false, false, false},
                          {"random, weak diagonal", 40, 1.0, 0.3, true, false, false},
                          {"atom blocks, weak diagonal", 60, 0.4, 0.35, true, true, false},
                          {"atom blocks less one element", 60, 0.4, 0.35, true, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int n = k.n;
        std::vector<double> a(static_cast<std::size_t>(n * n), 0.0);
        for (int i = 0; i < n; ++i)
            a[i * n + i] = k.diag + 0.1 * i;
        if (k.density == 0.0) {
            const int pairs[][2] = {{0, 1}, {0, 3}, {0, 6}, {1, 2}, {1, 6}, {2, 4},
                                    {3, 4}, {3, 6}, {4, 5}, {5, 6}, {2, 6}};
            for (const auto& p : pairs)
                a[p[0] * n + p[1]] = a[p[1] * n + p[0]] = 0.5 + 0.25 * (p[0] + p[1]) / 6.0;
        } else {
            unsigned state = 12345u;
            auto next = [&]() {
                state = state * 1103515245u + 12345u;
                return static_cast<double>((state >> 16) & 0x7fff) / 32768.0;
            };
            if (!k.blocks) {
                for (int i = 0; i < n; ++i)
                    for (int j = i + 1; j < n; ++j)
                        if (next() < k.density)
                            a[i * n + j] = a[j * n + i] = 2.0 * (next() - 0.5);
            } else {
                for (int p = 0; p < n / 3; ++p)
                    for (int q = p; q < n / 3; ++q) {
                        if (q != p && !(next() < k.density))
                            continue;
                        for (int u = 0; u < 3; ++u)
                            for (int v = 0; v < 3; ++v) {
                                const int i = 3 * p + u, j = 3 * q + v;
                                if (i < j)
                                    a[i * n + j] = a[j * n + i] = 0.8 * (next() - 0.45);
                            }
                    }
                if (k.drop) {
                    // The y column of an atom in the middle loses a row the
                    // x and z columns keep.
                    int i = 0;
                    while (a[i * n + 31] == 0.0 || i / 3 == 10)
                        ++i;
                    ASSERT_LT(i, 30);
                    a[i * n + 31] = a[31 * n + i] = 0.0;
                }
            }
        }
        SparseHessian h;
        to_sparse(a, n, h, 1e-12);
        IncompleteCholesky ic;
        std::vector<double> r(static_cast<std::size_t>(n), 1.0), z(static_cast<std::size_t>(n));
        precondition(PRECOND_ICHOL, 0, h, r.data(), z.data(), ic);
        ASSERT_TRUE(ic.ok);
        EXPECT_EQ(ic.shift > 0.0, k.shifted) << ic.shift;
        // l[i][j] on the stored pattern, f[i] the inverted pivots, at the
        // shift the factorisation settled on.
        auto stored = [&](int i, int j) { return a[i * n + j] != 0.0; };
        std::vector<double> l(static_cast<std::size_t>(n * n), 0.0), f(static_cast<std::size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) {
            double fi = (1.0 + ic.shift) * a[i * n + i];
            for (int m = 0; m < i; ++m)
                if (stored(m, i))
                    fi -= l[m * n + i] * l[m * n + i] * f[m];
            ASSERT_GT(fi, 0.0) << i;
            f[i] = 1.0 / std::max(fi, 1e-7);
            for (int j = i + 1; j < n; ++j) {
                if (!stored(i, j))
                    continue;
                double lij = a[i * n + j];
                for (int m = 0; m < i; ++m)
                    if (stored(m, i) && stored(m, j))
                        lij -= l[m * n + i] * l[m * n + j] * f[m];
                l[i * n + j] = lij;
            }
        }
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(ic.f[i], f[i]) << i;
            for (int e = h.hinit[i]; e < h.hstop[i]; ++e)
                EXPECT_EQ(ic.l[e], l[i * n + h.hindex[e]]) << i << "," << h.hindex[e];
        }
        if (k.blocks) {
            // The walk read the columns of atoms in threes, except those of
            // the atom that lost an element.
            ASSERT_EQ(ic.same3.size(), static_cast<std::size_t>(n / 3));
            EXPECT_GT(std::count(ic.same3.begin(), ic.same3.end(), 1), n / 6);
            EXPECT_EQ(ic.same3[10], k.drop ? 0 : 1);
        }
        if (n == 7) {
            // Element (2, 6): column 6 holds rows 0 and 1 above row 2, column 2
            // only row 1, so row 0 must be passed over.
            EXPECT_TRUE(stored(0, 6) && stored(1, 6) && stored(1, 2) && !stored(0, 2));
        }
    }
}

// Symmetric Gauss-Seidel is (D + L) D^-1 (D + U): its inverse applied to
// (D + L) D^-1 (D + U) z0 gives z0 back.
TEST(Preconditioners, GaussSeidelInvertsItsSplitting)
{
    const std::vector<double> a = quadratic().hess(nullptr);
    const int n = 6;
    SparseHessian h;
    to_sparse(a, n, h, 0.0);
    const std::vector<double> z0 = {0.3, -1.0, 2.0, 0.7, 0.1, -0.4};
    std::vector<double> u(n), m(n), r(n);
    for (int i = 0; i < n; ++i) {   // u = (D + U) z0
        u[i] = a[i * n + i] * z0[i];
        for (int j = i + 1; j < n; ++j)
            u[i] += a[i * n + j] * z0[j];
    }
    for (int i = 0; i < n; ++i)
        m[i] = u[i] / a[i * n + i];
    for (int i = 0; i < n; ++i) {   // r = (D + L) m
        r[i] = a[i * n + i] * m[i];
        for (int j = 0; j < i; ++j)
            r[i] += a[i * n + j] * m[j];
    }
    std::vector<double> z(n);
    IncompleteCholesky ic;
    precondition(PRECOND_SGS, 0, h, r.data(), z.data(), ic);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(z[i], z0[i], 1e-12) << i;
}

// An indefinite matrix no shift up to 2.048 can save: logged, and the
// diagonal preconditioner serves.
TEST(Preconditioners, UnstableFactorFallsBackToTheDiagonal)
{
    FILE* log = std::tmpfile();
    SavedValue<FILE*> out(outfile);
    outfile = log;
    SparseHessian h;
    to_sparse({1.0, 10.0, 10.0, 1.0}, 2, h, 0.0);
    const double r[2] = {1.0, -2.0};
    double z[2];
    IncompleteCholesky ic;
    precondition(PRECOND_ICHOL, 0, h, r, z, ic);
    EXPECT_FALSE(ic.ok);
    EXPECT_DOUBLE_EQ(z[0], 1.0);
    EXPECT_DOUBLE_EQ(z[1], -2.0);
    std::fflush(log);
    std::rewind(log);
    char buf[256] = {};
    EXPECT_GT(std::fread(buf, 1, sizeof buf - 1, log), 0u);
    std::fclose(log);
    EXPECT_NE(std::string(buf).find("Precond - Incomplete Cholesky is Unstable"), std::string::npos);
}

// Columns listed with rows ascending and pointing at their elements.
TEST(Preconditioners, ColumnIndexListsEveryElementOnce)
{
    const std::vector<double> a = quadratic().hess(nullptr);
    std::vector<double> full = a;
    for (int i = 0; i < 6; ++i)
        for (int j = i + 2; j < 6; ++j)
            full[i * 6 + j] = full[j * 6 + i] = 0.01 * (i + j + 1);
    SparseHessian h;
    to_sparse(full, 6, h, 0.05);
    SparseColumns c;
    index_sparse_columns(h, c);
    int listed = 0;
    for (int j = 0; j < 6; ++j) {
        int prev = -1;
        for (int e = c.cstart[j]; e < c.cend[j]; ++e) {
            EXPECT_GT(c.crow[e], prev);
            prev = c.crow[e];
            EXPECT_EQ(h.hindex[c.cpos[e]], j);
            EXPECT_GE(c.cpos[e], h.hinit[c.crow[e]]);
            EXPECT_LT(c.cpos[e], h.hstop[c.crow[e]]);
            ++listed;
        }
    }
    EXPECT_EQ(listed, static_cast<int>(h.count()));
    EXPECT_LT(h.count(), 15) << "the cut dropped some elements";
}

} // namespace
