// The minimization driver and the memoryless BFGS minimizer.
#include "calc/minimize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/pi/pistate.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "model/atoms.h"
#include "ui/abort.h"
#include "ui/redraw.h"
#include "ui/status.h"

SearchStop searchstop;

namespace {
// Most minimization passes of the BFGS stage with a pi system.
constexpr int kMaxPiPasses = 200;
// Coordinate factor of the BFGS stage's variables; the Newton stage's is 1.
constexpr double kBfgsScale = 12.0;
} // namespace
bool minrunaway = false;

MinSettings min_settings()
{
    MinSettings s;
    s.method = minmethod;
    s.quiet = quietflag;
    s.stop = searchstop;
    return s;
}

double min_energy_floor(double lowest, double start, int n)
{
    const double base = std::isfinite(start) && start < lowest ? start : lowest;
    return base - std::max(10000.0, 100.0 * (n / 3.0));
}

bool energy_overflows(double e) { return !std::isfinite(e) || std::fabs(e) > MAX_ENERGY; }

const char* min_stop_text(int stop)
{
    switch (stop) {
    case MIN_STOP_LIMIT: return "Iteration limit reached: Minimize again";
    case MIN_STOP_ESCAPE: return "Stopped by Escape: Minimize again";
    case MIN_STOP_RUNAWAY: return "Energy fell without bound";
    case MIN_STOP_NO_DECREASE: return "Far from a minimum: check the structure";
    case MIN_STOP_UNCHANGING: return "Energy stopped falling: Minimize again";
    case MIN_STOP_AT_CUTOFF: return "Held by a pair at the 10 A vdW cut-off";
    case MIN_STOP_OVERFLOW: return "Energy overflowed";
    default: return "";
    }
}

int aromatic_atoms_without_pi()
{
    const int ff = ffchoice.ffparm;
    if (ff != FF_QFX && ff != FF_MM3 && ff != FF_MM2TEST)
        return 0;
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += (atoms[i].flags & AF_AROM) != 0 && (atoms[i].flags & AF_PI) == 0;
    return n;
}

std::string aromatic_without_pi_note(int count)
{
    if (count <= 0)
        return "";
    // QFX takes each ring bond's length from its drawn order (benzene
    // 1.34 and 1.48 A); MM3 and MM2-Test have one row for a bond between two
    // sp2 carbons, the double bond's, whatever the order drawn (six bonds
    // of 1.34-1.35 A).
    const char* what = ffchoice.ffparm == FF_QFX
                           ? "their bonds are treated as alternating single and double bonds"
                           : "their carbon-carbon bonds all come out as short as double bonds (about 1.34 A)";
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "%d atoms of aromatic rings have no pi marks: %s. Mark > Pi Atoms before minimizing gives aromatic "
                  "bond lengths.",
                  count, what);
    return buf;
}

void log_min_result(const MinResult& r)
{
    const int iterations = r.bfgs_iterations + r.tn_iterations;
    if (r.overflow)
        log_line("Minimization failed: the energy or gradient overflowed.\n");
    else if (r.converged)
        log_line("Minimization converged: gradient RMS %.6f kcal/mol/A (target %g) after %d iterations\n", r.grms,
                 r.target, iterations);
    else
        log_line("Minimization NOT converged: gradient RMS %.6f kcal/mol/A (target %g) after %d iterations. %s\n",
                 r.grms, r.target, iterations, min_stop_text(r.stop));
}

namespace {

double norm(const std::vector<double>& v)
{
    double s = 0.0;
    for (double e : v)
        s += e * e;
    return std::sqrt(s);
}

// The RMS divisor: the square root of the number of atoms the n variables
// stand for (n / 3, kept fractional for functions of other sizes).
double rms_divisor(int n) { return std::sqrt(n / 3.0); }

bool poll_for_escape()
{
    char key = 0;
    poll_abort(&key);
    return get_abort_flag() != 0;
}

} // namespace

int minimize_bfgs(int n, int& iterations, double* x, double& f, double& rms, const MinCallback& callback,
                  const MinSettings& settings)
{
    iterations = 0;
    const double scale = settings.scale;
    const SearchStop& stop = settings.stop;
    MinVar minvar{};
    int minstatus = MIN_ITERATING;
    const auto un = static_cast<std::size_t>(n);
    std::vector<double> xold(un), gold(un), p(un), s(un), y(un), g(un);
    const double rdiv = rms_divisor(n);
    minrunaway = false;
    constexpr int kMaxIterations = 100000;
    constexpr double kSmallestMove = 1e-16;
    minvar.slopecut = 0.1;
    minvar.stepmin = 1e-20;
    minvar.stepmax = 5.0;
    minvar.anglemax = 100.0;
    minvar.maxinterp = 5;

    f = callback(x, g.data());
    const double lowest = min_energy_floor(-10000.0, f, n);
    xold.assign(x, x + n);
    gold = g;
    double fmove = 0.5 * minvar.stepmax * norm(g);
    double grms = n > 0 ? norm(g) * scale / rdiv : 0.0;
    if (settings.quiet == 0) {
        log_line("BFGS Quasi-Newton Method\n\n");
        log_line("Iter   F Value    G RMS     F Move       X Move\n");
    }
    if (n <= 0 || energy_overflows(f) || !std::isfinite(grms) || grms < rms) {
        rms = grms;
        return minstatus;
    }

    int failures = 0;
    bool restart = true;
    bool at_x = true;   // the callback's last call was at x
    int i = 0;
    for (bool last = false; !last;) {
        ++i;
        minstatus = MIN_ITERATING;
        if (i > kMaxIterations)
            last = true;
        if (restart) {
            for (std::size_t k = 0; k < un; ++k)
                p[k] = -g[k];
        } else {
            double sg = 0.0, yg = 0.0, yy = 0.0, sy = 0.0;
            for (std::size_t k = 0; k < un; ++k) {
                sg += s[k] * g[k];
                yg += y[k] * g[k];
                yy += y[k] * y[k];
                sy += s[k] * y[k];
            }
            if (sy > 0.0) {
                for (std::size_t k = 0; k < un; ++k)
                    p[k] = -g[k] + (yg * s[k] + sg * y[k]) / sy - (1.0 + yy / sy) * (sg / sy) * s[k];
            } else {
                // No positive curvature along the last step: the update is
                // undefined, the gradient is the direction.
                for (std::size_t k = 0; k < un; ++k)
                    p[k] = -g[k];
            }
        }
        const double fold = f;
        double angle = 0.0;
        line_search(n, f, g.data(), x, p.data(), fmove, angle, minstatus, callback, minvar);
        at_x = true;
        fmove = fold - f;
        double xmove = 0.0;
        for (std::size_t k = 0; k < un; ++k) {
            s[k] = x[k] - xold[k];
            y[k] = g[k] - gold[k];
            xmove += s[k] * s[k];
        }
        xmove = std::sqrt(xmove) / (scale * rdiv);
        restart = false;
        if (fmove <= 0.0) {
            minstatus = MIN_NO_DECREASE;
            ++failures;
            // Three failures end the stage, however they came.
            if (failures >= 3)
                last = true;
            else
                restart = true;
            if (f > fold) {
                // The search ended above where it started: go on from the
                // point before it (the steepest-descent restart follows).
                for (std::size_t k = 0; k < un; ++k) {
                    x[k] = xold[k];
                    g[k] = gold[k];
                }
                f = fold;
                at_x = false;
            }
        }
        if (xmove < kSmallestMove) {
            ++failures;
            if (failures > 3)
                last = true;
            else
                restart = true;
        }
        xold.assign(x, x + n);
        gold = g;
        grms = norm(g) * scale / rdiv;
        if (f < lowest) {
            minrunaway = true;
            last = true;
        } else if (grms < rms) {
            minstatus = LS_OK;
            last = true;
        } else if (energy_overflows(f) || !std::isfinite(grms)) {
            last = true;
        }
        if ((last || i % 10 == 0) && settings.quiet == 0)
            log_line(" %d   %f    %f   %f   %f  \n", i, f, grms, fmove, xmove);
        if (i % 5 == 0) {
            print_progress(i, grms, f);
            redraw_view();
            if (poll_for_escape())
                last = true;
            if (settings.quiet != 0 && stop.running != 0 && stop.ecut != 0 && i >= 50 && i <= 185) {
                double allowance = 20.0 - 0.1 * i;
                if (stop.hbond != 0)
                    allowance *= 1.3333;
                if (f >= stop.emin + stop.ewindow + allowance)
                    last = true;
            }
        }
    }
    if (!at_x)
        f = callback(x, g.data());
    iterations = i;
    rms = grms;
    return minstatus;
}

namespace {

// Energy and gradient of the current coordinates through the term table.
double structure_gradient() { return terms_gradient(); }

double eval_structure(double* x, double* g, double scale)
{
    int v = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].active != 0) {
            atoms[i].x = x[v] / scale;
            atoms[i].y = x[v + 1] / scale;
            atoms[i].z = x[v + 2] / scale;
            v += 3;
        }
    const double e = structure_gradient();
    v = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].active != 0) {
            x[v] = atoms[i].x * scale;
            x[v + 1] = atoms[i].y * scale;
            x[v + 2] = atoms[i].z * scale;
            for (int c = 0; c < 3; ++c)
                g[v + c] = gradients.g[i][c] / scale;
            v += 3;
        }
    return e;
}

void pack(std::vector<double>& x, double scale)
{
    x.clear();
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].active != 0) {
            x.push_back(atoms[i].x * scale);
            x.push_back(atoms[i].y * scale);
            x.push_back(atoms[i].z * scale);
        }
}

void unpack(const std::vector<double>& x, double scale)
{
    int v = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].active != 0) {
            atoms[i].x = x[static_cast<std::size_t>(v)] / scale;
            atoms[i].y = x[static_cast<std::size_t>(v + 1)] / scale;
            atoms[i].z = x[static_cast<std::size_t>(v + 2)] / scale;
            v += 3;
        }
}

// The Newton stages aim at a gradient RMS of 0.0001 but stop, within round-
// off, when the energy no longer changes; a gradient RMS of 0.01 kcal/mol/A
// is converged for every use the program makes of the structure.
constexpr double kNewtonConverged = 0.01;

// Newton iterations of one truncated Newton run (tncg's own limit).
constexpr int kNewtonLimit = 1000;

// Converged or not, and why not: the BFGS stage's status, whether the
// Newton stage ran and whether its last run used up its iterations.
MinResult judged(MinResult r, int minstatus, bool newton_ran, bool newton_limit)
{
    r.overflow = energy_overflows(r.energy) || energy_overflows(r.grms);
    r.converged = !r.overflow && !r.aborted && !minrunaway && r.grms <= r.target;
    if (r.converged)
        r.stop = MIN_STOP_NONE;
    else if (r.overflow)
        r.stop = MIN_STOP_OVERFLOW;
    else if (r.aborted)
        r.stop = MIN_STOP_ESCAPE;
    else if (minrunaway)
        r.stop = MIN_STOP_RUNAWAY;
    else if (newton_ran ? newton_limit : minstatus == MIN_ITERATING)
        r.stop = MIN_STOP_LIMIT;
    else if ((!newton_ran && minstatus == MIN_NO_DECREASE) || r.grms > 1.0)
        r.stop = MIN_STOP_NO_DECREASE;   // far from a minimum: the searches found no way down
    else
        r.stop = MIN_STOP_UNCHANGING;
    return r;
}

// Whether two atoms of the calculation lie within 0.001 A of the van der
// Waals cut-off (outside a periodic box). The pair's energy steps there: a
// minimization that reaches the step stops with the gradient that holds the
// pair against it, and no further run moves it.
bool pair_at_vdw_cutoff()
{
    if (pbcbox.a > 0.0)
        return false;
    constexpr double kNear = 0.001;
    const double lo = (VDWCUT - kNear) * (VDWCUT - kNear), hi = (VDWCUT + kNear) * (VDWCUT + kNear);
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 0)
            continue;
        for (int j = i + 1; j <= natom; ++j) {
            if (atoms[j].type == 0 || (atoms[i].active == 0 && atoms[j].active == 0))
                continue;
            const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (r2 > lo && r2 < hi)
                return true;
        }
    }
    return false;
}

// The bond orders of the last pi calculation (both calculations of a cycle)
// and its pi energy: each calculation is compared with the one before.
struct PiTrack {
    std::vector<float> first, last;
    float epi = 0.0f;
    bool set = false;
    double lastshift = -1.0;   // largest change of a bond order at the calculation before
    bool mixed = false;        // the constants in force are not the last calculation's own
};

// The constants a pi calculation writes into the force field: the pi bonds'
// force constants and lengths and the pi torsions' V2.
struct PiConstants {
    std::vector<double> k, r0;
    std::vector<float> v2;
};

PiConstants pi_constants()
{
    const PiSystem& s = pisys;
    PiConstants c;
    for (int j = 0; j < s.npib; ++j) {
        const int i = s.pib_bond[static_cast<std::size_t>(j)];
        c.k.push_back(i < 0 ? 0.0 : bond_k[static_cast<std::size_t>(i)]);
        c.r0.push_back(i < 0 ? 0.0 : bond_r0[static_cast<std::size_t>(i)]);
    }
    for (int t = 0; t < s.ntpi; ++t) {
        const int tor = s.pit_tor[static_cast<std::size_t>(t)];
        c.v2.push_back(tor < 0 || torsion_v[1].empty() ? 0.0f : torsion_v[1][static_cast<std::size_t>(tor)]);
    }
    return c;
}

// The constants in force halfway between 'before' and what the last pi
// calculation wrote. A structure whose geometry and pi calculation agree
// keeps its constants; one that swings between geometries (a torsion
// weakened by the scaling of the planar calculation lets hydrogens leave
// the ring plane, the next calculation stiffens it again) comes to rest.
void mix_pi_constants(const PiConstants& before)
{
    const PiSystem& s = pisys;
    const PiConstants now = pi_constants();
    for (int j = 0; j < s.npib; ++j) {
        const std::size_t uj = static_cast<std::size_t>(j);
        const int i = s.pib_bond[uj];
        if (i < 0)
            continue;
        bond_k[static_cast<std::size_t>(i)] = 0.5 * (before.k[uj] + now.k[uj]);
        bond_r0[static_cast<std::size_t>(i)] = 0.5 * (before.r0[uj] + now.r0[uj]);
    }
    for (int t = 0; t < s.ntpi; ++t) {
        const std::size_t ut = static_cast<std::size_t>(t);
        const int tor = s.pit_tor[ut];
        if (tor >= 0 && !torsion_v[1].empty())
            torsion_v[1][static_cast<std::size_t>(tor)] = 0.5f * (before.v2[ut] + now.v2[ut]);
    }
}

// Two pi calculations whose bond orders differ by less than kOrderSettled
// and whose pi energies differ by less than kPiEnergySettled kcal/mol give
// the same bond constants and torsions: the geometry minimized with the one
// is the geometry of the other, and the heat of formation does not depend on
// how the structure got there.
constexpr double kOrderSettled = 2e-5;
constexpr double kPiEnergySettled = 0.002;
// Most pi calculation / minimization cycles of the last stage; a pi system
// that keeps moving past them ends with the pi calculation at the final
// geometry all the same.
constexpr int kMaxSettlingCycles = 20;

// A pi calculation at the atoms' positions: the pi bonds' constants, the pi
// torsions and (with the charge term) the pi charges follow it. True when
// the bond orders and the pi energy stayed within the bounds above since the
// previous calculation tracked in t. With may_mix, a calculation that
// moved the bond orders no less than the one before did leaves the constants
// halfway (mix_pi_constants).
bool pi_calculation_settled(PiTrack& t, bool may_mix = true)
{
    const PiConstants before = pi_constants();
    run_pi_calculation(0);
    if (ffterms.use_charge)
        update_pi_charges();
    const PiSystem& s = pisys;
    double shift = 0.0;
    if (t.set && t.first.size() == s.bofirst.v.size() && t.last.size() == s.bolast.v.size()) {
        for (std::size_t k = 0; k < t.first.size(); ++k)
            shift = std::max(shift, static_cast<double>(std::fabs(t.first[k] - s.bofirst.v[k])));
        for (std::size_t k = 0; k < t.last.size(); ++k)
            shift = std::max(shift, static_cast<double>(std::fabs(t.last[k] - s.bolast.v[k])));
    } else {
        shift = 1.0;
    }
    const double de = std::fabs(static_cast<double>(s.epi) - static_cast<double>(t.epi)) * EV_TO_KCAL;
    t.first = s.bofirst.v;
    t.last = s.bolast.v;
    t.epi = s.epi;
    t.set = true;
    const bool settled = shift <= kOrderSettled && de <= kPiEnergySettled;
    // A calculation that moved the bond orders no less than the one before
    // did: the alternation swings rather than settles.
    t.mixed = may_mix && !settled && t.lastshift >= 0.0 && shift >= t.lastshift;
    if (t.mixed)
        mix_pi_constants(before);
    t.lastshift = shift;
    return settled;
}

} // namespace

double eval_energy(double* x, double* g) { return eval_structure(x, g, 1.0); }

MinResult minimize_structure(const MinSettings& settings)
{
    const int method = settings.method;
    // The structure keeps its atoms, bonds and types through the run: the
    // pair loops may keep the pairs they visit between evaluations.
    PairPlanRun plans;
    MinResult out;
    set_abort_flag(0);
    minrunaway = false;
    std::vector<double> x;
    pack(x, 1.0);
    const int n = static_cast<int>(x.size());
    // Nothing moves: the energy of the structure as it stands.
    if (n == 0) {
        out.energy = terms_energy();
        out.converged = !energy_overflows(out.energy);
        out.overflow = !out.converged;
        return out;
    }
    double rms = 1.0;
    double f = 0.0;
    MinSettings stage = settings;
    stage.scale = kBfgsScale;
    const MinCallback scaled = [](double* xs, double* g) { return eval_structure(xs, g, kBfgsScale); };
    int minstatus = MIN_ITERATING;
    const bool bfgs = method == MIN_BFGS || method == MIN_BFGS_TNCG || method == MIN_BLOCK_NR;
    const bool newton = method == MIN_TNCG || method == MIN_BFGS_TNCG || method == MIN_BLOCK_NR;
    if (!bfgs && !newton)
        return out;
    PiTrack track;
    bool pi_current = false;   // the last pi calculation ran at the atoms' present positions
    // With a pi system the run ends with a pi calculation at the final
    // geometry (unless the last pass was followed by one already) and the
    // energy and gradient there with the constants it gave: the energy, the
    // bond orders and the pi energy the heat of formation reads all belong
    // to the one structure.
    const auto finish_pi = [&](double scale) {
        if (ffterms.use_pi == 0)
            return;
        unpack(x, scale);
        if (!pi_current || track.mixed) {
            // A calculation that mixed its constants is done again at the
            // same geometry without mixing: the constants in force are then
            // this geometry's own, and the alternation did not settle.
            const bool mixed = track.mixed;
            out.pi_settled = pi_calculation_settled(track, false) && !mixed;
        }
        pi_current = true;
        std::vector<double> here, g;
        pack(here, 1.0);
        g.resize(here.size());
        f = eval_energy(here.data(), g.data());
        rms = norm(g) / rms_divisor(n);
    };
    if (bfgs) {
        pack(x, kBfgsScale);
        rms = method == MIN_BFGS ? 0.1 : 0.5;
        if (ffterms.use_pi == 0) {
            minstatus = minimize_bfgs(n, out.bfgs_iterations, x.data(), f, rms, scaled, stage);
        } else {
            // Pi calculations alternate with minimization passes. Before a
            // Newton stage the passes go on until one needs fewer than 10
            // iterations (the Newton stage settles the rest); as the last
            // stage, until a pi calculation at the minimized geometry leaves
            // the bond orders and the pi energy where the one before the pass
            // had them. The pass count is capped so that a pi system that
            // keeps moving the geometry cannot loop forever.
            const int most = newton ? kMaxPiPasses : kMaxSettlingCycles;
            for (int pass = 0;; ++pass) {
                unpack(x, kBfgsScale);
                const bool settled = pi_calculation_settled(track);
                pi_current = true;
                out.pi_settled = settled;
                if (pass > 0 && ((!newton && settled) || pass >= most))
                    break;
                int iterations = 0;
                minstatus = minimize_bfgs(n, iterations, x.data(), f, rms, scaled, stage);
                pi_current = false;
                out.bfgs_iterations += iterations;
                ++out.pi_passes;
                if (minstatus == MIN_NO_DECREASE || get_abort_flag() != 0 || (newton && iterations < 10 && pass > 0))
                    break;
            }
        }
    }
    // A BFGS stage that stopped far from a minimum (aborted, or out of
    // iterations) leaves the structure where it stopped.
    const bool far = bfgs && (rms > 1.0 || !std::isfinite(rms) || energy_overflows(f));
    const bool newton_next = newton && !far && get_abort_flag() == 0 && minstatus != MIN_NO_DECREASE;
    if (!newton_next && !energy_overflows(f))
        finish_pi(kBfgsScale);
    out.energy = f;
    out.grms = rms;
    out.aborted = get_abort_flag() != 0;
    out.target = method == MIN_BFGS ? 0.1 : kNewtonConverged;
    if (far)
        return judged(out, minstatus, false, false);
    bool newton_ran = false, newton_limit = false;
    if (newton_next) {
        stage.scale = 1.0;
        rms = 0.0001;
        pack(x, stage.scale);
        // Every second Newton iteration the structure at its current point
        // goes to voran.bak, so an interrupted run leaves its last one.
        stage.checkpoint = [n](const double* xc) {
            unpack(std::vector<double>(xc, xc + n), 1.0);
            save_backup();
        };
        // Gradient RMS at x (the callback's last call was there).
        const auto reached = [n] {
            double gg = 0.0;
            for (int i = 1; i <= natom; ++i)
                if (atoms[i].active != 0)
                    for (int c = 0; c < 3; ++c)
                        gg += gradients.g[i][c] * gradients.g[i][c];
            return std::sqrt(gg / (n / 3.0));
        };
        newton_ran = true;
        if (ffterms.use_pi == 0) {
            tncg(n, out.tn_iterations, x.data(), f, rms, eval_energy, eval_hessian, stage);
            newton_limit = out.tn_iterations >= kNewtonLimit;
        } else {
            // Pi calculations alternate with Newton passes until a pi
            // calculation at the minimized geometry leaves the bond orders
            // and the pi energy where the one before the pass had them.
            for (int pass = 0;; ++pass) {
                unpack(x, stage.scale);
                const bool settled = pi_calculation_settled(track);
                pi_current = true;
                out.pi_settled = settled;
                if (pass > 0 && (settled || pass >= kMaxSettlingCycles || get_abort_flag() != 0))
                    break;
                int iterations = 0;
                double target = rms;
                tncg(n, iterations, x.data(), f, target, eval_energy, eval_hessian, stage);
                pi_current = false;
                out.tn_iterations += iterations;
                newton_limit = iterations >= kNewtonLimit;
                ++out.pi_passes;
            }
            finish_pi(stage.scale);
        }
        unpack(x, stage.scale);
        // The reached gradient, for the report.
        out.energy = f;
        out.grms = reached();
        out.aborted = get_abort_flag() != 0;
    }
    redraw_view();
    if (f < -1000.0)
        terms_energy();
    out = judged(out, minstatus, newton_ran, newton_limit);
    if (out.stop == MIN_STOP_UNCHANGING && pair_at_vdw_cutoff())
        out.stop = MIN_STOP_AT_CUTOFF;
    return out;
}
