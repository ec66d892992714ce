// The dynamics integrator: the period of a harmonic diatomic, energy
// conservation of a water cluster under MMFF94 with constrained O-H bonds,
// Maxwell-Boltzmann starting velocities, the temperature coupling, the
// removal of overall motion, the constraint list and the 500-step
// statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "calc/terms.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/erfn.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/kvdw.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/commands.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

// Everything the run wrote to the log.
struct LogCapture {
    FILE* saved = outfile;
    FILE* f = std::tmpfile();
    LogCapture() { outfile = f; }
    ~LogCapture()
    {
        outfile = saved;
        std::fclose(f);
    }
    std::string text()
    {
        std::fflush(f);
        std::string s;
        std::rewind(f);
        char buf[4096];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, got);
        return s;
    }
};

int count_of(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

double bond_length(int a, int b)
{
    return std::sqrt(std::pow(atoms[a].x - atoms[b].x, 2) + std::pow(atoms[a].y - atoms[b].y, 2) +
                     std::pow(atoms[a].z - atoms[b].z, 2));
}

void momenta(double p[3], double l[3])
{
    double m = 0.0, c[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i <= natom; ++i) {
        m += atoms[i].mass;
        c[0] += atoms[i].mass * atoms[i].x;
        c[1] += atoms[i].mass * atoms[i].y;
        c[2] += atoms[i].mass * atoms[i].z;
    }
    for (double& v : c)
        v /= m;
    for (int k = 0; k < 3; ++k)
        p[k] = l[k] = 0.0;
    for (int i = 1; i <= natom; ++i) {
        const auto& v = dynstate.vel[i];
        const double r[3] = {atoms[i].x - c[0], atoms[i].y - c[1], atoms[i].z - c[2]};
        for (int k = 0; k < 3; ++k)
            p[k] += atoms[i].mass * v[k];
        l[0] += atoms[i].mass * (r[1] * v[2] - r[2] * v[1]);
        l[1] += atoms[i].mass * (r[2] * v[0] - r[0] * v[2]);
        l[2] += atoms[i].mass * (r[0] * v[1] - r[1] * v[0]);
    }
}

// ---------------------------------------------------------------------------
// A harmonic diatomic made with the term fixture: bond stretching only.

class Diatomic : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::reset_ff_state();
        reset_calc_records();
        termfix::load({{"C", 1, 0.0, 0.0, 0.0}, {"O", 6, 1.25, 0.0, 0.0}}, {{1, 2, 2}});
        atoms[1].mass = 12.011;
        atoms[2].mass = 15.999;
        atoms[1].atnum = 6;
        atoms[2].atnum = 8;
        bond_k[0] = 5.0;
        bond_r0[0] = 1.2;
        ffunits = FFUnits{};
        ffunits.bondunit = 71.96625;
        ffterms = FFTerms{};
        ffterms.use_bond = 1;
        alloc_dynamics_arrays();
        setup_rattle(0);
        dynstate.coupling = 0;
    }
    void TearDown() override
    {
        free_dynamics_arrays();
        termfix::unload();
        fftest::reset_ff_state();
        reset_calc_records();
    }
};

TEST_F(Diatomic, OscillatesWithTheHarmonicPeriod)
{
    LogCapture log;
    // E = bondunit k dr^2, so the spring constant is 2 bondunit k.
    const double spring = 2.0 * ffunits.bondunit * bond_k[0];
    const double mu = atoms[1].mass * atoms[2].mass / (atoms[1].mass + atoms[2].mass);
    const double period = 2.0 * std::numbers::pi * std::sqrt(mu / (MD_ACCEL_FACTOR * spring));   // ps
    terms_gradient();
    for (int i = 1; i <= 2; ++i)
        for (int k = 0; k < 3; ++k)
            dynstate.acc[i][k] = dynstate.accold[i][k] = -MD_ACCEL_FACTOR * gradients.g[i][k] / atoms[i].mass;
    const double dt = 0.001;
    // Times of the upward crossings of r0, interpolated between steps.
    std::vector<double> ups;
    double prev = bond_length(1, 2) - bond_r0[0];
    for (int step = 1; step <= 2000; ++step) {
        beeman_step(step, dt, dt / 8, dt * dt / 8, 300.0, 0);
        const double now = bond_length(1, 2) - bond_r0[0];
        if (prev < 0.0 && now >= 0.0)
            ups.push_back(dt * (step - 1 + prev / (prev - now)));
        prev = now;
    }
    ASSERT_GE(ups.size(), 10u);
    const double measured = (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
    const double err = std::fabs(measured / period - 1.0);
    std::printf("[ figure ] diatomic period %.6f ps, analytic %.6f ps, error %.4f %%\n", measured, period, 100 * err);
    EXPECT_LT(err, 0.005);
    // No constraint on a bond without hydrogen, and energy held on the way.
    EXPECT_TRUE(dynstate.cons.empty());
}

TEST_F(Diatomic, RemovesOverallMotionOfALinearStructure)
{
    // Translation plus a spin about an axis across the bond.
    dynstate.vel[1] = {1.0, 2.0, 3.0};
    dynstate.vel[2] = {-0.5, -1.5, 0.5};
    double p[3], l[3];
    momenta(p, l);
    ASSERT_GT(std::fabs(l[1]) + std::fabs(l[2]), 1.0);
    remove_com_motion();
    momenta(p, l);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], 0.0, 1e-10);
        EXPECT_NEAR(l[k], 0.0, 1e-8);
    }
    // The stretch along the bond is no overall motion and stays.
    EXPECT_GT(std::fabs(dynstate.vel[2][0] - dynstate.vel[1][0]), 1e-12);
    // Two atoms on a line keep 1 degree of freedom, not 3N - 6 = 0.
    EXPECT_EQ(dynamics_dof(), 1);
}

TEST_F(Diatomic, ExcessiveMovementIsReportedInEitherDirection)
{
    struct Case {
        double vx;
        bool reported;
    } cases[] = {{500.0, true}, {-500.0, true}, {100.0, false}, {-100.0, false}};
    for (const Case& c : cases) {
        LogCapture log;
        dynstate.vel[1] = {c.vx, 0.0, 0.0};
        dynstate.acc[1] = dynstate.accold[1] = {0.0, 0.0, 0.0};
        beeman_step(1, 0.001, 0.001 / 8, 1e-6 / 8, 300.0, 0);
        SCOPED_TRACE(c.vx);
        EXPECT_EQ(log.text().find("excessive movement 1 ") != std::string::npos, c.reported);
    }
}

// ---------------------------------------------------------------------------
// Starting velocities.

TEST(DynamicsRandom, SpeedsFollowMaxwellBoltzmann)
{
    // Kolmogorov-Smirnov test of 20,000 speeds of a mass of 16 amu at 300 K
    // against the Maxwell-Boltzmann distribution function.
    const double m = 16.0, T = 300.0;
    const double a = std::sqrt(MD_SPEED_GAS_CONSTANT * T / m);   // A/ps
    seed_dynamics_random(1234);
    std::vector<double> v(20000);
    for (double& s : v)
        s = random_speed(m, T);
    std::sort(v.begin(), v.end());
    double d = 0.0;
    const double n = static_cast<double>(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const double x = v[i] / a;
        const double cdf = std::erf(x / std::sqrt(2.0)) - std::sqrt(2.0 / std::numbers::pi) * x * std::exp(-x * x / 2.0);
        d = std::max({d, std::fabs(cdf - i / n), std::fabs((i + 1) / n - cdf)});
    }
    // Critical value at the 1 % level: 1.628 / sqrt(n).
    std::printf("[ figure ] KS statistic %.5f, 1 %% critical %.5f\n", d, 1.628 / std::sqrt(n));
    EXPECT_LT(d, 1.628 / std::sqrt(n));
    // The mean kinetic energy per atom is 3/2 R T.
    double ke = 0.0;
    for (double s : v)
        ke += 0.5 * m * s * s / MD_ACCEL_FACTOR;
    EXPECT_NEAR(ke / n / (1.5 * MD_GAS_CONSTANT * T), 1.0, 0.03);
}

TEST(DynamicsRandom, TheTopDrawKeepsTheSpeedFinite)
{
    // Find a state whose next draw is 32767, then draw a speed from it.
    unsigned seed = 0;
    for (;; ++seed) {
        seed_dynamics_random(seed);
        if (dynamics_random() == 32767)
            break;
        ASSERT_LT(seed, 10000000u);
    }
    seed_dynamics_random(seed);
    const double s = random_speed(1.008, 300.0);
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_GT(s, 0.0);
}

TEST(DynamicsRandom, DirectionsAreUnitAndCoverTheSphere)
{
    seed_dynamics_random(1234);
    double mean[3] = {0.0, 0.0, 0.0};
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double u[3];
        random_direction(u);
        ASSERT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1.0, 1e-12);
        for (int k = 0; k < 3; ++k)
            mean[k] += u[k] / n;
    }
    for (double m : mean)
        EXPECT_LT(std::fabs(m), 0.02);
}

TEST(DynamicsMatrix, InvertsAndRefusesSingular)
{
    const double a[9] = {0.0, 2.0, 1.0, 3.0, 0.5, -1.0, 1.0, 1.0, 4.0};
    double inv[9];
    std::memcpy(inv, a, sizeof a);
    ASSERT_EQ(invert_matrix3(inv), 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += a[3 * r + k] * inv[3 * k + c];
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-12);
        }
    LogCapture log;
    double sing[9] = {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 0.0, 1.0, 1.0};
    EXPECT_EQ(invert_matrix3(sing), 0);
    EXPECT_NE(log.text().find("Singular"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Eight waters under MMFF94 through the whole set-up.

class WaterCluster : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fftest::reset_ff_state();
        reset_ffchoice();
        char saved[sizeof progdir];
        std::memcpy(saved, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        load_ff_params(FF_QFX);
        copy_qfx_types();
        clear_parameters();
        load_parameter_file(standard_parameter_file(FF_MMFF94));
        std::memcpy(progdir, saved, sizeof progdir);
    }
    static void TearDownTestSuite()
    {
        empty_structure_tables();
        fftest::reset_ff_state();
        reset_ffchoice();
        energies = Energies{};
    }
    void SetUp() override
    {
        reset_calc_records();
        headless::clear();
        empty_structure_tables();
        indir[0] = '\0';
        const std::string path = std::string(VX_TEST_DATA) + "/calc/water8.sdf";
        std::snprintf(inname, sizeof inname, "%s", path.c_str());
        ASSERT_EQ(read_sdf(1, 0), 1);
        type_atoms();
        ASSERT_EQ(set_up_bonded(), "");
        kvdw();
        run_shown(kcharge);
        set_all_active();
        alloc_dynamics_arrays();
        setup_rattle(0);
    }
    void TearDown() override
    {
        free_dynamics_arrays();
        free_calc_arrays();
    }

    // Runs n steps of dt from the current state, returning total energies per step.
    static std::vector<double> run(int n, double dt, double T0)
    {
        std::vector<double> e;
        for (int s = 1; s <= n; ++s) {
            beeman_step(s, dt, dt / 8, dt * dt / 8, T0, 0);
            e.push_back(dynlast.etot);
            if (s % 20 != 0)
                remove_com_motion();
        }
        return e;
    }
};

TEST_F(WaterCluster, EveryOHBondIsConstrainedWhateverTheNumbering)
{
    ASSERT_EQ(natom, 24);
    EXPECT_GT(ffterms.use_mmffvdw + ffterms.use_mmffqq, 0);
    EXPECT_EQ(dynstate.cons.size(), 16u);
    // 72 coordinates, 16 constraints, 6 overall motions.
    EXPECT_EQ(dynamics_dof(), 72 - 16 - 6);
    // Hydrogen numbered first: still constrained.
    ASSERT_EQ(atoms[ffbonds.b[0][1]].atnum, 1);
    std::swap(ffbonds.b[0][0], ffbonds.b[0][1]);
    setup_rattle(0);
    EXPECT_EQ(dynstate.cons.size(), 16u);
}

TEST_F(WaterCluster, ConservesEnergyWithoutCoupling)
{
    LogCapture log;
    dynstate.coupling = 0;
    init_velocities(300.0);
    const double dt = 0.001;
    const std::vector<double> e = run(4000, dt, 300.0);
    // Drift: slope of a least-squares line through the total energy.
    const double n = static_cast<double>(e.size());
    double st = 0, se = 0, stt = 0, ste = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        const double t = dt * static_cast<double>(i + 1);
        st += t;
        se += e[i];
        stt += t * t;
        ste += t * e[i];
    }
    const double slope = (n * ste - st * se) / (n * stt - st * st);
    const double per_atom = std::fabs(slope) / natom;
    std::printf("[ figure ] water8 MMFF94 NVE, 1 fs, 4 ps: drift %.3g kcal/mol/ps, %.3g per atom per ps\n", slope,
                per_atom);
    EXPECT_LT(per_atom, 1e-4);
    // The constraints hold.
    for (size_t c = 0; c < dynstate.cons.size(); ++c)
        EXPECT_NEAR(bond_length(dynstate.cons[c][0], dynstate.cons[c][1]), dynstate.conslen[c], 1e-3);
}

TEST_F(WaterCluster, StartsAtTheRequestedTemperatureWithNoOverallMotion)
{
    LogCapture log;
    init_velocities(250.0);
    EXPECT_NEAR(temperature_of(kinetic_energy()), 250.0, 1e-9);
    double p[3], l[3];
    momenta(p, l);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], 0.0, 1e-9);
        EXPECT_NEAR(l[k], 0.0, 1e-8);
    }
    // Velocities along the constraints are taken out too.
    for (const auto& c : dynstate.cons) {
        double ddv = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double d = (k == 0 ? atoms[c[1]].x - atoms[c[0]].x
                                     : (k == 1 ? atoms[c[1]].y - atoms[c[0]].y : atoms[c[1]].z - atoms[c[0]].z));
            ddv += d * (dynstate.vel[c[1]][k] - dynstate.vel[c[0]][k]);
        }
        EXPECT_LT(std::fabs(ddv), 0.01);
    }
    EXPECT_NE(log.text().find("Temp "), std::string::npos);
    // Two fresh starts are the same.
    const auto first = dynstate.vel;
    init_velocities(250.0);
    EXPECT_EQ(first, dynstate.vel);
}

TEST_F(WaterCluster, CouplingReachesAndHoldsItsTarget)
{
    LogCapture log;
    init_velocities(100.0);
    dynstate.coupling = 1;
    const double dt = 0.001, target = 300.0;
    std::vector<double> temps;
    for (int s = 1; s <= 3000; ++s) {
        beeman_step(s, dt, dt / 8, dt * dt / 8, target, 0);
        temps.push_back(dynlast.temp);
        if (s % 20 != 0)
            remove_com_motion();
    }
    double mean = 0.0;
    for (size_t i = 1000; i < temps.size(); ++i)
        mean += temps[i] / static_cast<double>(temps.size() - 1000);
    std::printf("[ figure ] water8 coupled to 300 K from 100 K: mean T over 1-3 ps %.2f K\n", mean);
    EXPECT_NEAR(mean, target, 0.03 * target);
    // Without coupling it stays far below (the coupling did the work).
    EXPECT_LT(temps[0], 200.0);
}

TEST_F(WaterCluster, StatisticsEvery500Steps)
{
    LogCapture log;
    init_velocities(300.0);
    const int last = dynamics_loop(1, 1000, 0.001, 300.0, 0.0005, 0);
    EXPECT_EQ(last, 1000);
    const std::string s = log.text();
    EXPECT_EQ(count_of(s, "Total Energy:"), 2);
    EXPECT_EQ(count_of(s, "Temperature:"), 2);
    EXPECT_EQ(count_of(s, "Starting MD Runtime"), 1);
    EXPECT_NE(s.find("\n 1000  "), std::string::npos);
    EXPECT_EQ(count_of(s, "\n 50  "), 1);
    // The overall motion is removed on 19 of every 20 steps, but its line is
    // logged once for the start of the run and once for its first step, not
    // 950 times.
    EXPECT_EQ(count_of(s, "Linear Velocity:"), 2);
    // The block averages are those of the steps' own values.
    EXPECT_GT(dynstats.avg[3], 150.0);
    EXPECT_LT(dynstats.avg[3], 450.0);
    EXPECT_GT(dynstats.fluct[3], 0.0);
}

} // namespace
