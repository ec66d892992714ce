// Minimization of real structures: MMFF94 molecules of Halgren's validation
// suite through the whole set-up and the term table (the bonded terms). The
// sparse Hessian against finite differences of the gradient, its cut-off,
// the inactive atoms, the element budget; every method of the options
// reaching its gradient RMS, and the minima against RDKit's optimizer
// (tests/tools/mmff94_minimize.py made the reference file).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/minimize.h"
#include "calc/sparsehess.h"
#include "calc/terms.h"
#include "forcefield/assign/assign.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/commands.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/ebend.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/saved_value.h"
#include "ui/abort.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

using vxtest::SavedValue;

const std::string kSdf = std::string(VX_TEST_DATA) + "/forcefield/terms/mmff94_energies.sdf";

struct RdkitMin {
    double energy = 0.0;
    double rms = 0.0;
    std::vector<double> xyz;   // x y z per atom, from atom 1
};

std::map<std::string, RdkitMin> read_rdkit_minima()
{
    std::map<std::string, RdkitMin> out;
    std::ifstream f(std::string(VX_TEST_DATA) + "/calc/mmff94_minimized.ref");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string name, kind;
        in >> name >> kind;
        if (kind == "rdkit-min")
            in >> out[name].energy >> out[name].rms;
        else if (kind == "rdkit-xyz")
            for (double v; in >> v;)
                out[name].xyz.push_back(v);
    }
    return out;
}

std::string trimmed_title()
{
    std::string t(title);
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

// Heavy-atom RMSD after the best superposition (Kabsch, by the quaternion
// eigenvector found with power iteration on the shifted key matrix).
double heavy_rmsd(const std::vector<double>& ref)
{
    std::vector<std::array<double, 3>> a, b;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum <= 1)
            continue;
        a.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
        b.push_back({ref[3 * (i - 1)], ref[3 * (i - 1) + 1], ref[3 * (i - 1) + 2]});
    }
    const double m = static_cast<double>(a.size());
    std::array<double, 3> ca{}, cb{};
    for (std::size_t k = 0; k < a.size(); ++k)
        for (int c = 0; c < 3; ++c) {
            ca[c] += a[k][c] / m;
            cb[c] += b[k][c] / m;
        }
    double r[3][3] = {}, ga = 0.0, gb = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        double pa[3], pb[3];
        for (int c = 0; c < 3; ++c) {
            pa[c] = a[k][c] - ca[c];
            pb[c] = b[k][c] - cb[c];
            ga += pa[c] * pa[c];
            gb += pb[c] * pb[c];
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] += pa[i] * pb[j];
    }
    const double k4[4][4] = {
        {r[0][0] + r[1][1] + r[2][2], r[1][2] - r[2][1], r[2][0] - r[0][2], r[0][1] - r[1][0]},
        {r[1][2] - r[2][1], r[0][0] - r[1][1] - r[2][2], r[0][1] + r[1][0], r[2][0] + r[0][2]},
        {r[2][0] - r[0][2], r[0][1] + r[1][0], -r[0][0] + r[1][1] - r[2][2], r[1][2] + r[2][1]},
        {r[0][1] - r[1][0], r[2][0] + r[0][2], r[1][2] + r[2][1], -r[0][0] - r[1][1] + r[2][2]}};
    // Largest eigenvalue of K: power iteration on K + shift I (shift makes it positive).
    const double shift = ga + gb;
    double q[4] = {1.0, 0.1, 0.1, 0.1}, lambda = 0.0;
    for (int it = 0; it < 5000; ++it) {
        double nq[4] = {};
        for (int i = 0; i < 4; ++i) {
            nq[i] = shift * q[i];
            for (int j = 0; j < 4; ++j)
                nq[i] += k4[i][j] * q[j];
        }
        double len = 0.0;
        for (double v : nq)
            len += v * v;
        len = std::sqrt(len);
        for (int i = 0; i < 4; ++i)
            q[i] = nq[i] / len;
        lambda = len - shift;
    }
    return std::sqrt(std::max(0.0, (ga + gb - 2.0 * lambda) / m));
}

class MinimizeStructure : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fftest::reset_ff_state();
        reset_ffchoice();
        char saved[sizeof progdir];
        std::memcpy(saved, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        clear_parameters();
        show_status(load_parameter_file(standard_parameter_file(FF_MMFF94)));
        std::memcpy(progdir, saved, sizeof progdir);
    }
    static void TearDownTestSuite()
    {
        free_calc_arrays();
        empty_structure_tables();
        fftest::reset_ff_state();
        reset_ffchoice();
        energies = Energies{};
    }
    void SetUp() override
    {
        headless::clear();
        set_abort_flag(0);
    }
    void TearDown() override
    {
        free_calc_arrays();
        headless::script_escape_at_poll(0);
        set_abort_flag(0);
        headless::clear();
    }

    // Reads, types and sets up record n with every atom active.
    static bool set_up(int n)
    {
        headless::clear();
        free_calc_arrays();
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", kSdf.c_str());
        if (read_sdf(n, 0) != 1)
            return false;
        show_status(type_atoms());
        if (!set_up_bonded().empty())
            return false;
        set_all_active();
        return true;
    }

    static int nrecords() { return 28; }

    SavedValue<FILE*> log_{outfile};
};

// The settings record a command passes, with the given method.
MinSettings by_method(int method)
{
    MinSettings s;
    s.method = method;
    return s;
}

// The gradient of the structure at its coordinates, flat from atom 1.
std::vector<double> gradient_now()
{
    terms_gradient();
    std::vector<double> g(static_cast<std::size_t>(3 * natom));
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            g[static_cast<std::size_t>(3 * (i - 1) + c)] = gradients.g[i][c];
    return g;
}

double& coord(int k)
{
    Atom& a = atoms[k / 3 + 1];
    return k % 3 == 0 ? a.x : k % 3 == 1 ? a.y : a.z;
}

// Dense symmetric matrix from the store (0 where nothing is stored).
std::vector<double> dense(const SparseHessian& h)
{
    const int n = h.size();
    std::vector<double> d(static_cast<std::size_t>(n) * n, 0.0);
    for (int r = 0; r < n; ++r) {
        d[static_cast<std::size_t>(r) * n + r] = h.hdiag[r];
        for (int e = h.hinit[r]; e < h.hstop[r]; ++e) {
            const int c = h.hindex[e];
            d[static_cast<std::size_t>(r) * n + c] = d[static_cast<std::size_t>(c) * n + r] = h.hval[e];
        }
    }
    return d;
}

// Every 3x3 block of the assembled Hessian (cut-off 0: every pair stored)
// equals the central difference of the gradient, within the float rows'
// precision: 1e-3 of the element or of 1 kcal/mol/A^2, whichever is larger.
TEST_F(MinimizeStructure, SparseHessianIsTheDerivativeOfTheGradientBlockByBlock)
{
    double worst = 0.0;
    int blocks = 0;
    for (int n = 1; n <= nrecords(); n += 3) {
        ASSERT_TRUE(set_up(n)) << n;
        SCOPED_TRACE(trimmed_title());
        SparseHessian h;
        ASSERT_TRUE(assemble_hessian(h, 0.0));
        const int m = 3 * natom;
        ASSERT_EQ(h.size(), m);
        ASSERT_EQ(h.count(), static_cast<std::int64_t>(m) * (m - 1) / 2) << "cut-off 0 keeps every pair";
        for (int r = 0; r < m; ++r) {
            ASSERT_EQ(h.hinit[r], r == 0 ? 0 : h.hstop[r - 1]);
            for (int e = h.hinit[r]; e + 1 < h.hstop[r]; ++e) {
                ASSERT_LT(h.hindex[e], h.hindex[e + 1]);
            }
            if (h.hstop[r] > h.hinit[r]) {
                ASSERT_GT(h.hindex[h.hinit[r]], r);
            }
        }
        const std::vector<double> a = dense(h);
        const double step = 1e-5;
        std::vector<double> fd(a.size());
        for (int k = 0; k < m; ++k) {
            const double keep = coord(k);
            coord(k) = keep + step;
            const std::vector<double> gp = gradient_now();
            coord(k) = keep - step;
            const std::vector<double> gm = gradient_now();
            coord(k) = keep;
            for (int j = 0; j < m; ++j)
                fd[static_cast<std::size_t>(k) * m + j] = (gp[j] - gm[j]) / (2.0 * step);
        }
        for (int bi = 0; bi < natom; ++bi)
            for (int bj = bi; bj < natom; ++bj) {
                ++blocks;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) {
                        const std::size_t at = static_cast<std::size_t>(3 * bi + r) * m + 3 * bj + c;
                        const double err = std::fabs(a[at] - fd[at]) / std::max(1.0, std::fabs(fd[at]));
                        worst = std::max(worst, err);
                        ASSERT_LE(err, 1e-3) << "block " << bi + 1 << "," << bj + 1 << " element " << r << c
                                             << ": " << a[at] << " against " << fd[at];
                    }
            }
    }
    std::printf("[ hess  ] %d blocks; largest difference from the gradient's finite difference %.1e (relative)\n",
                blocks, worst);
}

// A pair is kept exactly when its largest element reaches the cut-off; the
// atom's own block always is.
TEST_F(MinimizeStructure, CutOffKeepsThePairsThatReachIt)
{
    ASSERT_TRUE(set_up(2));
    SparseHessian full;
    ASSERT_TRUE(assemble_hessian(full, 0.0));
    const std::vector<double> a = dense(full);
    const int m = 3 * natom;
    for (double cut : {0.05, 1.0, 20.0}) {
        SCOPED_TRACE(cut);
        SparseHessian h;
        ASSERT_TRUE(assemble_hessian(h, cut));
        EXPECT_EQ(h.hdiag, full.hdiag);
        std::int64_t want = 0;
        for (int i = 0; i < natom; ++i) {
            want += 3;   // xy, xz, yz of the atom itself
            for (int j = i + 1; j < natom; ++j) {
                double big = 0.0;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        big = std::max(big, std::fabs(a[static_cast<std::size_t>(3 * i + r) * m + 3 * j + c]));
                // The rows are floats: the comparison is the float's.
                if (static_cast<float>(big) >= cut)
                    want += 9;
            }
        }
        EXPECT_EQ(h.count(), want);
        const std::vector<double> d = dense(h);
        for (std::size_t k = 0; k < d.size(); ++k) {
            if (d[k] != 0.0) {
                ASSERT_EQ(d[k], a[k]);
            }
        }
    }
}

// Inactive atoms leave the variables: the callback's Hessian is the full one
// without their rows and columns, and x comes back as it went in.
TEST_F(MinimizeStructure, InactiveAtomsLeaveTheHessian)
{
    ASSERT_TRUE(set_up(4));
    SparseHessian full;
    ASSERT_TRUE(assemble_hessian(full, 0.0));
    const std::vector<double> a = dense(full);
    const int m = 3 * natom;
    std::vector<int> keep;
    for (int i = 1; i <= natom; ++i) {
        if (i == 2 || i == natom)
            atoms[i].active = 0;
        else
            keep.push_back(i);
    }
    std::vector<double> x;
    for (int i : keep)
        for (double v : {atoms[i].x, atoms[i].y, atoms[i].z})
            x.push_back(v);
    const std::vector<double> x0 = x;
    SparseHessian h;
    ASSERT_TRUE(eval_hessian(x.data(), h, 0.0));
    EXPECT_EQ(x, x0);
    ASSERT_EQ(h.size(), static_cast<int>(3 * keep.size()));
    const std::vector<double> d = dense(h);
    const int k = h.size();
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            const int fr = 3 * (keep[r / 3] - 1) + r % 3, fc = 3 * (keep[c / 3] - 1) + c % 3;
            ASSERT_EQ(d[static_cast<std::size_t>(r) * k + c], a[static_cast<std::size_t>(fr) * m + fc]) << r << "," << c;
        }
    set_all_active();
}

// The budget by atom count, in 64-bit arithmetic: the whole triangle below
// 300 atoms, two thirds below 800, a tenth from 800 on; no overflow where
// 3N (3N - 1) leaves 32 bits.
TEST(HessianBudget, ByAtomCountWithoutOverflow)
{
    const struct {
        std::int64_t atoms, budget;
    } cases[] = {
        {1, 3},                      // 3 * 2 / 2
        {299, 401856},               // 897 * 896 / 2
        {300, 269700},               // 900 * 899 / 3
        {799, 1914404},              // 2397 * 2396 / 3
        {800, 287880},               // 2400 * 2399 / 20
        {15448, 107385999},          // 46344 * 46343 / 20 = 2,147,719,992 / 20: the product passes 2^31
        {20000, 179997000},          // 60000 * 59999 / 20
    };
    for (const auto& c : cases)
        EXPECT_EQ(hessian_budget(c.atoms), c.budget) << c.atoms << " atoms";
}

// The store keeps to its budget: an atom's rows go in whole or not at all,
// and the assembly says so instead of ending the program.
TEST_F(MinimizeStructure, AssemblyStopsAtTheBudget)
{
    ASSERT_TRUE(set_up(1));
    SparseHessian h;
    h.budget = 50;
    EXPECT_FALSE(assemble_hessian(h, 0.0));
    EXPECT_LE(h.count(), 50);
    EXPECT_EQ(h.count() % 3, 0) << "whole atoms only";
    h.budget = 3 * natom;   // room for the atoms' own blocks
    EXPECT_TRUE(assemble_hessian(h, 1e30));
    EXPECT_EQ(h.count(), 3 * natom);
}

// Over its budget the truncated Newton stage raises the cut-off and still
// converges; the log says why.
TEST_F(MinimizeStructure, NewtonOverTheBudgetRaisesTheCutOffAndConverges)
{
    ASSERT_TRUE(set_up(7));
    FILE* log = std::tmpfile();
    outfile = log;
    const int n = 3 * natom;
    std::vector<double> x;
    for (int i = 1; i <= natom; ++i)
        for (double v : {atoms[i].x, atoms[i].y, atoms[i].z})
            x.push_back(v);
    // A budget of a third of what the pairs above the first cut-off need.
    SparseHessian probe;
    ASSERT_TRUE(assemble_hessian(probe, std::min(0.001 * n, 1.0)));
    const std::int64_t small = 3 * natom + (probe.count() - 3 * natom) / 3;
    int refused = 0;
    MinHessian tight = [&](double* v, SparseHessian& h, double cut) {
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x = v[3 * (i - 1)];
            atoms[i].y = v[3 * (i - 1) + 1];
            atoms[i].z = v[3 * (i - 1) + 2];
        }
        h.budget = small;
        const bool fits = assemble_hessian(h, cut);
        refused += fits ? 0 : 1;
        return fits;
    };
    double f = 0.0;
    int it = 0;
    tncg(n, it, x.data(), f, 1e-4, eval_energy, tight);
    EXPECT_GT(refused, 0);
    std::vector<double> g(x.size());
    eval_energy(x.data(), g.data());
    double gg = 0.0;
    for (double v : g)
        gg += v * v;
    EXPECT_LE(std::sqrt(gg / natom), 1e-4);
    std::fflush(log);
    std::rewind(log);
    std::string text(1 << 16, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), log));
    std::fclose(log);
    EXPECT_NE(text.find("cut-off raised"), std::string::npos);
}

// Every method of the options dialog on every fixture molecule: the
// structure ends at the reported energy with the gradient RMS below the
// method's target, never above where it started; the Newton methods reach
// RDKit's minimum within 1e-3 kcal/mol where both found the same one.
TEST_F(MinimizeStructure, EveryMethodConvergesAndMatchesRdkitsMinima)
{
    const std::map<std::string, RdkitMin> rdkit = read_rdkit_minima();
    ASSERT_EQ(static_cast<int>(rdkit.size()), nrecords());
    int same = 0, other = 0;
    double worst_de = 0.0;
    for (int method : {MIN_BFGS, MIN_TNCG, MIN_BFGS_TNCG, MIN_BLOCK_NR}) {
        int tn_total = 0;
        for (int n = 1; n <= nrecords(); ++n) {
            ASSERT_TRUE(set_up(n));
            const std::string name = trimmed_title();
            SCOPED_TRACE(name + " method " + std::to_string(method));
            const double start = terms_energy();
            const MinResult r = minimize_structure(by_method(method));
            EXPECT_FALSE(r.aborted);
            EXPECT_TRUE(r.converged) << r.grms;
            EXPECT_EQ(r.stop, MIN_STOP_NONE);
            EXPECT_FALSE(r.overflow);
            EXPECT_LE(r.energy, start + 1e-9);
            EXPECT_NEAR(terms_energy(), r.energy, 1e-9 * std::max(1.0, std::fabs(r.energy)))
                << "the atoms hold the reported structure";
            const std::vector<double> g = gradient_now();
            double gg = 0.0;
            for (double v : g)
                gg += v * v;
            const double grms = std::sqrt(gg / natom);
            EXPECT_NEAR(grms, r.grms, 1e-9 + 1e-6 * grms);
            if (method == MIN_BFGS) {
                EXPECT_LT(grms, 0.1);
                EXPECT_EQ(r.tn_iterations, 0);
                continue;
            }
            EXPECT_LE(grms, 1e-4);
            tn_total += r.tn_iterations;
            const auto it = rdkit.find(name);
            ASSERT_NE(it, rdkit.end());
            ASSERT_EQ(static_cast<int>(it->second.xyz.size()), 3 * natom);
            const double rmsd = heavy_rmsd(it->second.xyz);
            if (rmsd >= 0.05) {
                ++other;
                continue;
            }
            ++same;
            const double de = std::fabs(r.energy - it->second.energy);
            worst_de = std::max(worst_de, de);
            EXPECT_LE(de, 1e-3) << "vxcalc " << r.energy << " rdkit " << it->second.energy << " rmsd " << rmsd;
        }
        if (method != MIN_BFGS) {
            EXPECT_GT(tn_total, 0);
        }
    }
    std::printf("[ min   ] Newton methods x %d molecules: same minimum as RDKit (heavy RMSD < 0.05 A) %d, other %d; "
                "largest |dE| at the same minimum %.1e kcal/mol\n",
                nrecords(), same, other, worst_de);
    EXPECT_GT(same, other);
}

// "Block Diagonal NR" runs the stages of "SD then NR": the same structure.
TEST_F(MinimizeStructure, BlockDiagonalRunsTheStagesOfSdThenNr)
{
    ASSERT_TRUE(set_up(5));
    std::vector<double> start;
    for (int i = 1; i <= natom; ++i)
        for (double v : {atoms[i].x, atoms[i].y, atoms[i].z})
            start.push_back(v);
    const MinResult a = minimize_structure(by_method(MIN_BFGS_TNCG));
    std::vector<double> xa;
    for (int i = 1; i <= natom; ++i) {
        for (double v : {atoms[i].x, atoms[i].y, atoms[i].z})
            xa.push_back(v);
        atoms[i].x = start[3 * (i - 1)];
        atoms[i].y = start[3 * (i - 1) + 1];
        atoms[i].z = start[3 * (i - 1) + 2];
    }
    const MinResult b = minimize_structure(by_method(MIN_BLOCK_NR));
    EXPECT_EQ(a.energy, b.energy);
    EXPECT_EQ(a.bfgs_iterations, b.bfgs_iterations);
    EXPECT_EQ(a.tn_iterations, b.tn_iterations);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].x, xa[3 * (i - 1)]);
}

// The Newton stage saves the structure at every second iteration through
// the backup routine (voran.bak in the program): the last save holds the
// atoms at that iteration's point, and a run of n Newton iterations saves
// n / 2 times.
namespace {
std::vector<std::vector<double>> backups;
void record_backup()
{
    std::vector<double> x;
    for (int i = 1; i <= natom; ++i)
        for (double v : {atoms[i].x, atoms[i].y, atoms[i].z})
            x.push_back(v);
    backups.push_back(x);
}
} // namespace

TEST_F(MinimizeStructure, NewtonStageSavesTheStructureEverySecondIteration)
{
    ASSERT_TRUE(set_up(5));
    backups.clear();
    set_fatal_backup(record_backup);
    const MinResult r = minimize_structure(by_method(MIN_TNCG));
    set_fatal_backup(nullptr);
    ASSERT_GE(r.tn_iterations, 2);
    EXPECT_EQ(static_cast<int>(backups.size()), r.tn_iterations / 2);
    ASSERT_FALSE(backups.empty());
    const std::vector<double>& last = backups.back();
    ASSERT_EQ(static_cast<int>(last.size()), 3 * natom);
    // Each save is a structure of the run: finite, and the saves differ.
    for (double v : last)
        EXPECT_TRUE(std::isfinite(v));
    if (backups.size() > 1)
        EXPECT_NE(backups.front(), backups.back());
    if (r.tn_iterations % 2 == 0)
        for (int i = 1; i <= natom; ++i)
            EXPECT_NEAR(last[3 * (i - 1)], atoms[i].x, 1e-12) << i;
}

// Escape at the first poll (BFGS iteration 5): the run stops there, the
// Newton stage is skipped, the structure is the lowest one reached and the
// view was redrawn; an unknown method moves nothing; no movable atom leaves
// the structure as it is.
TEST_F(MinimizeStructure, EscapeUnknownMethodAndNothingToMove)
{
    ASSERT_TRUE(set_up(10));
    const double start = terms_energy();
    std::vector<double> x0;
    for (int i = 1; i <= natom; ++i)
        x0.push_back(atoms[i].x);

    MinResult r = minimize_structure(by_method(99));
    EXPECT_EQ(r.bfgs_iterations + r.tn_iterations, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].x, x0[i - 1]);

    headless::script_escape_at_poll(1);
    r = minimize_structure(by_method(MIN_BFGS_TNCG));
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.stop, MIN_STOP_ESCAPE);
    EXPECT_EQ(r.bfgs_iterations, 5);
    EXPECT_EQ(r.tn_iterations, 0);
    EXPECT_LT(r.energy, start);
    EXPECT_NEAR(terms_energy(), r.energy, 1e-9 * std::max(1.0, std::fabs(r.energy)));
    EXPECT_GE(headless::count("progress"), 1);

    headless::script_escape_at_poll(0);
    for (int i = 1; i <= natom; ++i)
        atoms[i].active = 0;
    const double here = terms_energy();
    r = minimize_structure(by_method(MIN_BFGS_TNCG));
    EXPECT_EQ(r.energy, here);
    EXPECT_EQ(r.bfgs_iterations + r.tn_iterations, 0);
    set_all_active();
}

// The searches' bad-angle flag describes the last angle evaluation, also
// after the atoms moved on without one, until it is cleared.
TEST_F(MinimizeStructure, BadAngleFlagDescribesTheLastAngleEvaluation)
{
    ASSERT_TRUE(set_up(1));
    // An ordinary angle a-b-c at a centre that can raise the flag.
    int a = 0, b = 0, c = 0;
    for (int e = 0; e < angles.nangle && a == 0; ++e)
        if (atoms[angles.a[e][1]].type_qfx != 80 && angles.a[e][3] == 0) {
            a = angles.a[e][0];
            b = angles.a[e][1];
            c = angles.a[e][2];
        }
    ASSERT_NE(a, 0);
    const double start[3] = {atoms[a].x, atoms[a].y, atoms[a].z};
    // a moved to about 11 degrees from b-c at its bond length.
    auto close_angle = [&]() {
        const double u[3] = {start[0] - atoms[b].x, start[1] - atoms[b].y, start[2] - atoms[b].z};
        const double v[3] = {atoms[c].x - atoms[b].x, atoms[c].y - atoms[b].y, atoms[c].z - atoms[b].z};
        const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // w: the part of u perpendicular to v, as a unit vector.
        const double uv = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lv * lv);
        double w[3] = {u[0] - uv * v[0], u[1] - uv * v[1], u[2] - uv * v[2]};
        const double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = v[k] / lv + 0.2 * w[k] / lw;
        const double lp = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        atoms[a].x = atoms[b].x + lu * p[0] / lp;
        atoms[a].y = atoms[b].y + lu * p[1] / lp;
        atoms[a].z = atoms[b].z + lu * p[2] / lp;
    };
    auto put_back = [&]() {
        atoms[a].x = start[0];
        atoms[a].y = start[1];
        atoms[a].z = start[2];
    };
    struct Case {
        const char* what;
        bool closed;
        bool gradient;   // else the energy
        bool moved_back; // atoms put back after the evaluation, without another
        bool cleared;
        int flag;
    };
    const Case cases[] = {
        {"open, gradient", false, true, false, false, 0},
        {"closed, gradient", true, true, false, false, 1},
        {"closed, energy", true, false, false, false, 1},
        {"closed, gradient, moved back", true, true, true, false, 1},
        {"closed, energy, moved back", true, false, true, false, 1},
        {"closed, gradient, cleared", true, true, false, true, 0},
        {"open, energy", false, false, false, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.closed)
            close_angle();
        else
            put_back();
        if (k.gradient)
            terms_gradient();
        else
            terms_energy();
        if (k.moved_back)
            put_back();
        if (k.cleared)
            clear_badangle();
        EXPECT_EQ(badangle(), k.flag);
        // Reading it again gives the same.
        EXPECT_EQ(badangle(), k.flag);
    }
    put_back();
}

} // namespace
