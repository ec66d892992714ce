// Ewald charge-charge sum: a TIP3P water box against OpenMM's NonbondedForce
// in Ewald mode (tests/data/ewald/make_water_ewald.py wrote the reference),
// the gradient against finite differences, the virial against the energy
// under box scaling, and the total's independence of the coefficient.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fdcheck.h"
#include "support/reflines.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/terms/ewaldsum.h"
#include "base/parallel.h"
#include "forcefield/terms/pme.h"

namespace {

struct WaterBox {
    std::map<std::string, double> key;
    double box[3] = {0, 0, 0};
    std::vector<double> x{0, 0, 0}, q{0}, g{0, 0, 0};
    int n = 0;
};

WaterBox read_box(const std::string& name)
{
    WaterBox w;
    const bool opened = vxtest::read_ref_lines(
        std::string(VX_TEST_DATA) + "/ewald/" + name,
        [&](const std::string& k, std::istringstream& ls) {
            if (k == "box")
                ls >> w.box[0] >> w.box[1] >> w.box[2];
            else
                ls >> w.key[k];
        },
        [&](std::istringstream& ls) {
            double v[7];
            for (double& t : v)
                ls >> t;
            w.x.insert(w.x.end(), v, v + 3);
            w.q.push_back(v[3]);
            w.g.insert(w.g.end(), v + 4, v + 7);
            ++w.n;
        });
    EXPECT_TRUE(opened) << name;
    return w;
}

// Water molecules are atoms (3m+1, 3m+2, 3m+3): O, H, H; all three pairs excluded.
EwaldSystem water_system(const WaterBox& w, int natoms)
{
    EwaldSystem s;
    s.n = natoms;
    s.xyz = w.x.data();
    s.q = w.q.data();
    for (int k = 0; k < 3; ++k)
        s.box[k] = w.box[k];
    s.alpha = w.key.at("alpha");
    s.cut = 9.0;
    for (int o = 1; o + 2 <= natoms; o += 3)
        s.scaled.insert(s.scaled.end(), {{o, o + 1, 1.0}, {o, o + 2, 1.0}, {o + 1, o + 2, 1.0}});
    return s;
}

constexpr double kRecipTol = 1e-14;

TEST(EwaldSum, WaterBoxEqualsOpenMM)
{
    const WaterBox w = read_box("water216.txt");
    ASSERT_EQ(w.n, 648);
    ASSERT_EQ(w.n, static_cast<int>(w.key.at("natom")));
    // The program's coefficient for the 9 Angstrom cut-off is the one the reference used.
    double alpha = 0.0;
    ewald_coeff(&alpha, 9.0, 1e-8);
    EXPECT_NEAR(alpha, w.key.at("alpha"), 1e-12);

    const EwaldSystem s = water_system(w, w.n);
    std::vector<double> g(w.x.size(), 0.0);
    double vir[3] = {0, 0, 0};
    const EwaldParts p = ewald_sum(s, kRecipTol, g.data(), vir);
    const double tol = 1e-5;
    EXPECT_NEAR(p.self, w.key.at("self"), 1e-9 * std::fabs(p.self));
    // OpenMM's direct-space group holds the screened pairs and the exclusion
    // corrections; its reciprocal group also holds the self term.
    EXPECT_NEAR(p.real, w.key.at("direct_group"), tol * std::fabs(p.real));
    EXPECT_NEAR(p.recip + p.self, w.key.at("recip_group"), tol * std::fabs(p.self));
    EXPECT_NEAR(p.total(), w.key.at("total"), tol * std::fabs(p.total()));
    double gmax = 0.0, dmax = 0.0;
    for (std::size_t k = 3; k < g.size(); ++k) {
        gmax = std::max(gmax, std::fabs(w.g[k]));
        dmax = std::max(dmax, std::fabs(g[k] - w.g[k]));
    }
    EXPECT_LT(dmax / gmax, tol) << "largest gradient difference " << dmax << " of " << gmax;
    RecordProperty("total", std::to_string(p.total()));
}

// Eight waters of the box, small enough for finite differences.
TEST(EwaldSum, GradientAndVirialAreDerivativesOfTheEnergy)
{
    const WaterBox w = read_box("water216.txt");
    const int n = 24;
    for (double scale : {332.05382372751603, 332.05382372751603 / 4.0}) {
        SCOPED_TRACE(scale);
        EwaldSystem s = water_system(w, n);
        s.scale = scale;
        s.scaled.push_back({1, 4, 0.5});   // a scaled pair between two molecules
        auto energy = [&](const fdcheck::Coords& x) {
            EwaldSystem t = s;
            t.xyz = x.data();
            return ewald_sum(t, kRecipTol, nullptr, nullptr).total();
        };
        auto grad = [&](const fdcheck::Coords& x, fdcheck::Coords& g) {
            EwaldSystem t = s;
            t.xyz = x.data();
            std::fill(g.begin(), g.end(), 0.0);
            return ewald_sum(t, kRecipTol, g.data(), nullptr).total();
        };
        const fdcheck::Coords x0(w.x.begin(), w.x.begin() + 3 * (n + 1));
        const fdcheck::Mismatch m = fdcheck::gradient_vs_energy(x0, energy, grad, 1e-5);
        EXPECT_LT(m.max_abs, 1e-6 * m.scale) << m.where();
        std::vector<double> g(x0.size(), 0.0);
        EXPECT_LT(fdcheck::net_force((grad(x0, g), g)), 1e-8 * m.scale);

        // dE/d ln L_k with the box and all coordinates scaled along axis k.
        double vir[3] = {0, 0, 0};
        ewald_sum(s, kRecipTol, nullptr, vir);
        for (int k = 0; k < 3; ++k) {
            auto scaled_energy = [&](double lam) {
                fdcheck::Coords x = x0;
                EwaldSystem t = s;
                for (int i = 1; i <= n; ++i)
                    x[3 * i + k] *= lam;
                t.box[k] *= lam;
                t.xyz = x.data();
                return ewald_sum(t, kRecipTol, nullptr, nullptr).total();
            };
            const double h = 1e-5;
            const double fd = (scaled_energy(1 + h) - scaled_energy(1 - h)) / (std::log(1 + h) - std::log(1 - h));
            EXPECT_NEAR(vir[k], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << "axis " << k;
        }
    }
}

// The converged sum does not depend on how it is split between the spaces:
// this holds only when the reciprocal prefactor, the self term and the
// screening agree with one another.
TEST(EwaldSum, TotalIsIndependentOfTheCoefficient)
{
    const WaterBox w = read_box("water216.txt");
    EwaldSystem s = water_system(w, 90);
    s.alpha = 0.42;
    const EwaldParts a = ewald_sum(s, kRecipTol, nullptr, nullptr);
    s.alpha = 0.55;
    const EwaldParts b = ewald_sum(s, kRecipTol, nullptr, nullptr);
    EXPECT_GT(std::fabs(a.recip - b.recip), 1.0);
    EXPECT_NEAR(a.total(), b.total(), 1e-7 * std::fabs(a.self));
}


// The grid of the Ewald set-up for a box: 1.5 points per Angstrom rounded up
// to a size of factors 2, 3 and 5, order 8, and the B-spline moduli.
PmeGrid pme_grid_for(const double box[3], PmePlan& plan)
{
    int n[3];
    for (int k = 0; k < 3; ++k) {
        const int need = static_cast<int>(1.5 * box[k] - 1e-8) + 1;
        n[k] = 0;
        for (int size : fft_grid_sizes)
            if (size >= need && n[k] == 0)
                n[k] = size;
    }
    ewald.nfft1 = n[0];
    ewald.nfft2 = n[1];
    ewald.nfft3 = n[2];
    ewald.bsorder = 8;
    bspline_moduli();
    EXPECT_EQ(plan.setup(n[0], n[1], n[2]), 1);
    PmeGrid pg;
    pg.order = 8;
    pg.bsmod[0] = ewald.bsmod1.data();
    pg.bsmod[1] = ewald.bsmod2.data();
    pg.bsmod[2] = ewald.bsmod3.data();
    return pg;
}

TEST(Pme, FftMatchesTheDirectTransform)
{
    PmePlan plan;
    ASSERT_EQ(plan.setup(6, 5, 4), 1);
    std::vector<std::complex<double>> in(plan.grid.size());
    for (std::size_t k = 0; k < in.size(); ++k)
        in[k] = {std::sin(0.7 * k + 0.3), std::cos(1.3 * k)};
    plan.grid = in;
    pme_fft3d(plan, true);
    double err = 0.0;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 4; ++c) {
                std::complex<double> sum = 0.0;
                for (int x = 0; x < 6; ++x)
                    for (int y = 0; y < 5; ++y)
                        for (int z = 0; z < 4; ++z) {
                            const double ph = -2.0 * 3.14159265358979323846 * (a * x / 6.0 + b * y / 5.0 + c * z / 4.0);
                            sum += in[(x * 5 + y) * 4 + z] * std::complex<double>(std::cos(ph), std::sin(ph));
                        }
                err = std::max(err, std::abs(sum - plan.grid[(a * 5 + b) * 4 + c]));
            }
    EXPECT_LT(err, 1e-12);
    pme_fft3d(plan, false);
    for (std::size_t k = 0; k < in.size(); ++k)
        EXPECT_NEAR(std::abs(plan.grid[k] / 120.0 - in[k]), 0.0, 1e-13);
}

// The half-spectrum transforms of a real grid against the full complex ones:
// even and odd sizes of the last axis, and an odd count of its rows (the
// last row transformed alone).
TEST(Pme, RealFftEqualsTheComplexFftOnTheHalfSpectrum)
{
    const int sizes[][3] = {{6, 5, 4}, {5, 7, 9}, {4, 6, 8}, {3, 3, 3}};
    for (const auto& n : sizes) {
        SCOPED_TRACE(std::to_string(n[0]) + "x" + std::to_string(n[1]) + "x" + std::to_string(n[2]));
        PmePlan full, half;
        ASSERT_EQ(full.setup(n[0], n[1], n[2]), 1);
        ASSERT_EQ(half.setup(n[0], n[1], n[2]), 1);
        const std::size_t np = full.grid.size();
        for (std::size_t k = 0; k < np; ++k) {
            full.grid[k] = {std::sin(0.7 * k + 0.3) + 0.2, 0.0};
            half.grid[k] = {full.grid[k].real(), std::cos(1.1 * k)};   // imaginary parts ignored
        }
        const std::vector<std::complex<double>> in = full.grid;
        pme_fft3d(full, true);
        pme_fft3d_real(half, true);
        double err = 0.0;
        for (int a = 0; a < n[0]; ++a)
            for (int b = 0; b < n[1]; ++b)
                for (int c = 0; c <= n[2] / 2; ++c) {
                    const std::size_t k = (static_cast<std::size_t>(a) * n[1] + b) * n[2] + c;
                    err = std::max(err, std::abs(full.grid[k] - half.grid[k]));
                }
        EXPECT_LT(err, 1e-12);
        pme_fft3d_real(half, false);
        for (std::size_t k = 0; k < np; ++k)
            EXPECT_NEAR(half.grid[k].real() / static_cast<double>(np), in[k].real(), 1e-13) << k;
    }
}

TEST(Pme, ReciprocalSumEqualsPlainEwald)
{
    const WaterBox w = read_box("water216.txt");
    const EwaldSystem s = water_system(w, w.n);
    PmePlan plan;
    const PmeGrid pg = pme_grid_for(s.box, plan);
    EXPECT_EQ(plan.n[0], 30);
    std::vector<double> ge(w.x.size(), 0.0), gp(w.x.size(), 0.0);
    double ve[3] = {0, 0, 0}, vp[3] = {0, 0, 0};
    const double ee = ewald_recip(s, kRecipTol, ge.data(), ve);
    const double ep = pme_recip(s, pg, plan, gp.data(), vp);
    // Measured differences go to the test log.
    double gmax = 0.0, dmax = 0.0;
    for (std::size_t k = 3; k < ge.size(); ++k) {
        gmax = std::max(gmax, std::fabs(ge[k]));
        dmax = std::max(dmax, std::fabs(gp[k] - ge[k]));
    }
    RecordProperty("energy_difference", std::to_string(ep - ee));
    RecordProperty("gradient_difference", std::to_string(dmax / gmax));
    const double total = std::fabs(w.key.at("total"));
    EXPECT_NEAR(ep, ee, 1e-5 * total) << "plain " << ee << " pme " << ep;
    EXPECT_LT(dmax / gmax, 1e-4);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(vp[k], ve[k], 1e-5 * total) << "axis " << k;
}

TEST(Pme, GradientAndVirialAreDerivativesOfThePmeEnergy)
{
    const WaterBox w = read_box("water216.txt");
    const int n = 24;
    const EwaldSystem s = water_system(w, n);
    PmePlan plan;
    const PmeGrid pg = pme_grid_for(s.box, plan);
    auto energy = [&](const fdcheck::Coords& x) {
        EwaldSystem t = s;
        t.xyz = x.data();
        return pme_recip(t, pg, plan, nullptr, nullptr);
    };
    auto grad = [&](const fdcheck::Coords& x, fdcheck::Coords& g) {
        EwaldSystem t = s;
        t.xyz = x.data();
        std::fill(g.begin(), g.end(), 0.0);
        return pme_recip(t, pg, plan, g.data(), nullptr);
    };
    const fdcheck::Coords x0(w.x.begin(), w.x.begin() + 3 * (n + 1));
    const fdcheck::Mismatch m = fdcheck::gradient_vs_energy(x0, energy, grad, 1e-5);
    EXPECT_LT(m.max_abs, 1e-6 * m.scale) << m.where();
    double vir[3] = {0, 0, 0};
    pme_recip(s, pg, plan, nullptr, vir);
    for (int k = 0; k < 3; ++k) {
        auto scaled_energy = [&](double lam) {
            fdcheck::Coords x = x0;
            EwaldSystem t = s;
            for (int i = 1; i <= n; ++i)
                x[3 * i + k] *= lam;
            t.box[k] *= lam;
            t.xyz = x.data();
            return pme_recip(t, pg, plan, nullptr, nullptr);
        };
        const double h = 1e-5;
        const double fd = (scaled_energy(1 + h) - scaled_energy(1 - h)) / (std::log(1 + h) - std::log(1 - h));
        EXPECT_NEAR(vir[k], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << "axis " << k;
    }
}

// A box with edges shorter than twice the cut-off: the real-space sum takes
// every image within the cut-off (and an atom's own images at half weight).
// Only then is the total independent of the coefficient and the virial the
// derivative under box scaling.
TEST(EwaldSum, SmallBoxSumsTheImages)
{
    const WaterBox w = read_box("water216.txt");
    EwaldSystem s = water_system(w, 12);
    s.box[0] = 13.0;
    s.box[1] = 14.0;
    s.box[2] = 16.5;
    s.scaled.push_back({1, 4, 0.5});
    s.alpha = 0.42;
    const EwaldParts a = ewald_sum(s, kRecipTol, nullptr, nullptr);
    s.alpha = 0.6;
    const EwaldParts b = ewald_sum(s, kRecipTol, nullptr, nullptr);
    EXPECT_NEAR(a.total(), b.total(), 1e-7 * std::fabs(a.self));
    s.alpha = 0.42;
    auto energy = [&](const fdcheck::Coords& x) {
        EwaldSystem t = s;
        t.xyz = x.data();
        return ewald_sum(t, kRecipTol, nullptr, nullptr).total();
    };
    auto grad = [&](const fdcheck::Coords& x, fdcheck::Coords& g) {
        EwaldSystem t = s;
        t.xyz = x.data();
        std::fill(g.begin(), g.end(), 0.0);
        return ewald_sum(t, kRecipTol, g.data(), nullptr).total();
    };
    const fdcheck::Coords x0(w.x.begin(), w.x.begin() + 3 * 13);
    const fdcheck::Mismatch m = fdcheck::gradient_vs_energy(x0, energy, grad, 1e-5);
    EXPECT_LT(m.max_abs, 1e-6 * m.scale) << m.where();
    double vir[3] = {0, 0, 0};
    ewald_sum(s, kRecipTol, nullptr, vir);
    for (int k = 0; k < 3; ++k) {
        auto scaled_energy = [&](double lam) {
            fdcheck::Coords x = x0;
            EwaldSystem t = s;
            for (int i = 1; i <= 12; ++i)
                x[3 * i + k] *= lam;
            t.box[k] *= lam;
            t.xyz = x.data();
            return ewald_sum(t, kRecipTol, nullptr, nullptr).total();
        };
        const double h = 1e-5;
        const double fd = (scaled_energy(1 + h) - scaled_energy(1 - h)) / (std::log(1 + h) - std::log(1 - h));
        EXPECT_NEAR(vir[k], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << "axis " << k;
    }
}

// The 2,000-water box of the same script: real space over the neighbour
// list and the reciprocal sum on the PME grid against OpenMM's Ewald.
TEST(Pme, LargeWaterBoxEqualsOpenMM)
{
    const WaterBox w = read_box("water2000.txt");
    ASSERT_EQ(w.n, 6000);
    const EwaldSystem s = water_system(w, w.n);
    PmePlan plan;
    const PmeGrid pg = pme_grid_for(s.box, plan);
    NeighbourList list;
    list.build(s.n, s.xyz, s.cut, 0.0, s.box, nullptr);
    std::vector<double> g(w.x.size(), 0.0);
    const double real = ewald_real(s, list, g.data(), nullptr);
    const double self = ewald_self(s);
    const double recip = pme_recip(s, pg, plan, g.data(), nullptr);
    EXPECT_NEAR(real, w.key.at("direct_group"), 1e-5 * std::fabs(real));
    EXPECT_NEAR(self + recip, w.key.at("recip_group"), 1e-5 * std::fabs(self));
    const double total = real + self + recip;
    EXPECT_NEAR(total, w.key.at("total"), 1e-5 * std::fabs(total));
    double gmax = 0.0, dmax = 0.0;
    for (std::size_t k = 3; k < g.size(); ++k) {
        gmax = std::max(gmax, std::fabs(w.g[k]));
        dmax = std::max(dmax, std::fabs(g[k] - w.g[k]));
    }
    EXPECT_LT(dmax / gmax, 1e-5);
}

// With threads the grid is spread in slabs of planes, every atom still
// adding in the same order, and the energy and virial are summed plane by
// plane and added in plane order: energy, virial and gradient are the
// one-thread ones to the bit.
TEST(Pme, ThreadsGiveTheOneThreadSum)
{
    const WaterBox w = read_box("water2000.txt");
    const EwaldSystem s = water_system(w, w.n);
    PmePlan plan;
    const PmeGrid pg = pme_grid_for(s.box, plan);
    const int keep = pair_threads();
    std::vector<double> g1(w.x.size(), 0.0);
    double v1[3] = {0, 0, 0};
    set_pair_threads(1);
    const double e1 = pme_recip(s, pg, plan, g1.data(), v1);
    for (int threads : {2, 3, 8}) {
        set_pair_threads(threads);
        std::vector<double> g(w.x.size(), 0.0);
        double v[3] = {0, 0, 0};
        const double e = pme_recip(s, pg, plan, g.data(), v);
        EXPECT_EQ(e, e1) << threads << " threads";
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(v[k], v1[k]) << threads << " threads, axis " << k;
        std::size_t differ = 0;
        for (std::size_t k = 0; k < g.size(); ++k)
            differ += g[k] != g1[k] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << threads << " threads";
    }
    set_pair_threads(keep);
}

// Hessian rows of the reciprocal sum: split at a smaller coefficient (a
// short reciprocal sum and the difference of the two screened pair
// potentials over the images) against every lattice vector at the system's
// coefficient, on a cubic and a flattened box, rows of oxygens and hydrogens.
TEST(EwaldSum, SplitHessianRowsEqualTheLatticeSum)
{
    const WaterBox w = read_box("water216.txt");
    struct Case {
        const char* name;
        double edge[3];
        int atoms;
        double alpha;
    } const cases[] = {
        {"cubic", {w.box[0], w.box[1], w.box[2]}, w.n, 0.42},
        {"flattened", {w.box[0], w.box[1], 0.6 * w.box[2]}, 150, 0.35},
    };
    double worst = 0.0;
    for (const Case& c : cases) {
        EwaldSystem s = water_system(w, c.atoms);
        for (int k = 0; k < 3; ++k)
            s.box[k] = c.edge[k];
        s.alpha = c.alpha;
        const double beta = ewald_hess_split_coefficient(s);
        EXPECT_LT(beta, 0.5 * s.alpha) << c.name;
        for (int a : {1, 2, 3, 61, c.atoms}) {
            std::vector<double> direct, split;
            ewald_recip_hess_blocks(s, 1e-12, a, s.alpha, direct);
            ewald_recip_hess_blocks(s, 1e-12, a, beta, split);
            ASSERT_EQ(direct.size(), split.size());
            double big = 0.0, diff = 0.0;
            for (std::size_t k = 0; k < direct.size(); ++k) {
                big = std::max(big, std::fabs(direct[k]));
                diff = std::max(diff, std::fabs(split[k] - direct[k]));
            }
            EXPECT_GT(big, 1.0) << c.name << " row " << a;
            EXPECT_LT(diff, 1e-10 * big) << c.name << " row " << a;
            worst = std::max(worst, diff / big);
        }
    }
    std::printf("[ figure ] split Hessian rows against the lattice sum: largest difference %.2e of the largest element\n",
                worst);
}

} // namespace
