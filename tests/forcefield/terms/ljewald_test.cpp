// Lennard-Jones with Ewald charges in a periodic box. The van der Waals
// pairs are walked through the pair families' neighbour list: a water box
// of 2,000 molecules against OpenMM's NonbondedForce (Ewald, both cut-offs
// 10 A), the listed pairs against every pair under the minimum image with
// 1-2/1-3 exclusions and scaled 1-4 pairs, a list refreshed when atoms move,
// and the gradient, virial and Hessian rows against finite differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "calc/terms.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/eljewald.h"
#include "forcefield/terms/eqqewald.h"
#include "forcefield/terms/pairloop.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/reflines.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

const std::string DATA = std::string(VX_TEST_DATA);

struct WaterBox {
    double edge[3] = {0, 0, 0};
    std::vector<termfix::TAtom> atoms;
    std::vector<double> q;
};

WaterBox read_water2000()
{
    WaterBox b;
    vxtest::read_ref_lines(
        DATA + "/ewald/water2000.txt",
        [&](const std::string& k, std::istringstream& ls) {
            if (k == "box")
                ls >> b.edge[0] >> b.edge[1] >> b.edge[2];
        },
        [&](std::istringstream& ls) {
            double v[4];
            for (double& t : v)
                ls >> t;
            const bool o = b.atoms.size() % 3 == 0;
            b.atoms.push_back({o ? "O" : "H", o ? 6 : 21, v[0], v[1], v[2]});
            b.q.push_back(v[3]);
        });
    return b;
}

struct LjRef {
    double lj = 0.0, total = 0.0, alpha = 0.0;
    std::vector<std::array<double, 4>> pairs;   // type i, type j, R, eps
    std::vector<double> g;
};

LjRef read_ref()
{
    LjRef r;
    vxtest::read_ref_lines(
        DATA + "/ljewald/water2000_lj.txt",
        [&](const std::string& k, std::istringstream& ls) {
            if (k == "lj")
                ls >> r.lj;
            else if (k == "total")
                ls >> r.total;
            else if (k == "alpha")
                ls >> r.alpha;
            else if (k == "pair") {
                std::array<double, 4> p{};
                ls >> p[0] >> p[1] >> p[2] >> p[3];
                r.pairs.push_back(p);
            }
        },
        [&](std::istringstream& ls) {
            double v[3];
            ls >> v[0] >> v[1] >> v[2];
            r.g.insert(r.g.end(), v, v + 3);
        });
    return r;
}

class LjEwald : public vxtest::StateTest {
protected:
    void TearDown() override
    {
        termfix::unload();
        reset_eqq_ewald();
        StateTest::TearDown();
    }

    // Lennard-Jones and Ewald charges alone, in the box of the given edges.
    static void box_terms(double a, double b, double c, int nmol)
    {
        ffterms = FFTerms{};
        ffterms.use_lj = 1;
        pbcbox.nmol = nmol;
        pbcbox.a = a;
        pbcbox.b = b;
        pbcbox.c = c;
        ASSERT_EQ(run_shown(setup_lattice), 1);
    }

    // The 2,000 waters with their charges and the reference pair parameters,
    // Lennard-Jones and Ewald charges in their box (kewald still to run).
    static void load_water_box(const WaterBox& b, const LjRef& r)
    {
        termfix::load_waters(b.atoms, b.q);
        for (const auto& p : r.pairs) {
            vdwpair.rad[static_cast<int>(p[0])][static_cast<int>(p[1])] = static_cast<float>(p[2]);
            vdwpair.eps[static_cast<int>(p[0])][static_cast<int>(p[1])] = static_cast<float>(p[3]);
        }
        ffchoice.dielectric = 1.0;
        ewaldcut = 10.0;
        box_terms(b.edge[0], b.edge[1], b.edge[2], 2000);
    }

    vxtest::SavedValue<double> keep_cut_{ewaldcut};
};

TEST_F(LjEwald, WaterBoxEqualsOpenMM)
{
    const WaterBox b = read_water2000();
    const LjRef r = read_ref();
    ASSERT_EQ(b.atoms.size(), 6000u);
    ASSERT_EQ(r.g.size(), 18000u);
    load_water_box(b, r);
    ASSERT_EQ(run_shown(kewald), 1);
    ASSERT_EQ(ffterms.use_ewald, 1);
    EXPECT_NEAR(ewald.alpha, r.alpha, 1e-12);

    const double lj = evdw_lj() + evdw14_lj();
    EXPECT_NEAR(lj, r.lj, 1e-6 * std::fabs(r.lj));
    // The list holds the pairs within 10.5 A, a small part of all pairs.
    const NeighbourList& list = pair_context().list;
    EXPECT_EQ(list.natom, 6000);
    EXPECT_LT(list.npairs(), 6000 * 5999 / 2 / 10);

    // The drivers: one van der Waals source in energy and gradient.
    const double e = terms_energy();
    EXPECT_NEAR(e, r.total, 1e-5 * std::fabs(r.total));
    EXPECT_NEAR(energies.vdw + energies.vdw14, lj, 1e-9 * std::fabs(lj));
    const double eg = terms_gradient();
    EXPECT_NEAR(eg, e, 1e-9 * std::fabs(e));
    double gmax = 0.0, dmax = 0.0;
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c) {
            const double want = r.g[3 * static_cast<std::size_t>(i - 1) + c];
            gmax = std::max(gmax, std::fabs(want));
            dmax = std::max(dmax, std::fabs(gradients.g[i][c] - want));
        }
    EXPECT_LT(dmax, 1e-5 * gmax) << "largest gradient " << gmax;
    std::printf("water2000 LJ+Ewald: E %.6f (OpenMM %.6f, rel %.2e), LJ %.6f (OpenMM %.6f, rel %.2e), "
                "gradient max diff %.3e of %.3e\n",
                e, r.total, std::fabs(e - r.total) / std::fabs(r.total), lj, r.lj, std::fabs(lj - r.lj) / std::fabs(r.lj),
                dmax, gmax);
}

// The one-pass family equals the Lennard-Jones rows and the Ewald row run
// one after the other: energies, gradient and virial within 1e-12 of their
// size, and it is the row the drivers run in a box under Lennard-Jones.
TEST_F(LjEwald, OnePassEqualsTheSeparateRowsOnTheWaterBox)
{
    const WaterBox b = read_water2000();
    const LjRef r = read_ref();
    ASSERT_EQ(b.atoms.size(), 6000u);
    load_water_box(b, r);
    ASSERT_EQ(run_shown(kewald), 1);
    // Two atoms inactive: the van der Waals pairs of both skip, charges not.
    atoms[4].active = atoms[7].active = 0;

    for (int k = 0; k < nenergy_terms; ++k) {
        const std::string name = energy_terms[k].name;
        if (name == "Lennard-Jones with Ewald charges") {
            EXPECT_TRUE(term_in_force(energy_terms[k]));
        }
        if (name == "Lennard-Jones van der Waals" || name == "Lennard-Jones 1-4 van der Waals" ||
            name == "Ewald charge-charge") {
            EXPECT_FALSE(term_in_force(energy_terms[k])) << name;
        }
    }

    const auto t0 = std::chrono::steady_clock::now();
    const double lj = evdw_lj(), lj14 = evdw14_lj(), qq = eqq_ewald();
    const auto t1 = std::chrono::steady_clock::now();
    std::vector<float> share(static_cast<std::size_t>(natom) + 1);
    for (int i = 1; i <= natom; ++i) {
        share[i] = atoms[i].energy;
        atoms[i].energy = 0.0f;
    }
    const auto t2 = std::chrono::steady_clock::now();
    const LjEwaldTotals one = evdw_lj_ewald();
    const auto t3 = std::chrono::steady_clock::now();
    EXPECT_NEAR(one.vdw, lj, 1e-12 * std::fabs(lj));
    EXPECT_NEAR(one.vdw14, lj14, 1e-12 * std::max(1.0, std::fabs(lj14)));
    EXPECT_NEAR(one.qq, qq, 1e-12 * std::fabs(qq));
    for (int i = 1; i <= natom; ++i)
        ASSERT_NEAR(atoms[i].energy, share[i], 1e-6 * std::max(1.0f, std::fabs(share[i]))) << i;

    // Gradient and virial of the separate rows.
    std::vector<double> want(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
    double vsep[3] = {0, 0, 0}, vone[3] = {0, 0, 0};
    const auto t4 = std::chrono::steady_clock::now();
    const double glj = evdw_lj_grad(vsep) + evdw14_lj_grad(vsep);
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            want[3 * i + c] = gradients.gvdw[i][c] + gradients.gvdw14[i][c];
    const double gqq = eqq_ewald_grad(vsep);
    const auto t5 = std::chrono::steady_clock::now();
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            want[3 * i + c] += gradients.gqq[i][c];
    const auto t6 = std::chrono::steady_clock::now();
    const LjEwaldTotals gone = evdw_lj_ewald_grad(vone);
    const auto t7 = std::chrono::steady_clock::now();
    EXPECT_NEAR(gone.qq, gqq, 1e-12 * std::fabs(gqq));
    EXPECT_NEAR(gone.vdw + gone.vdw14, glj, 1e-12 * std::fabs(glj));
    double gmax = 0.0, dmax = 0.0;
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c) {
            gmax = std::max(gmax, std::fabs(want[3 * i + c]));
            dmax = std::max(dmax, std::fabs(gradients.gqq[i][c] - want[3 * i + c]));
            ASSERT_EQ(gradients.gvdw[i][c], 0.0);
        }
    EXPECT_LT(dmax, 1e-12 * gmax);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(vone[k], vsep[k], 1e-12 * std::fabs(vsep[k])) << k;
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("water2000 one pass vs separate rows: energy rel %.1e / %.1e, gradient %.1e of %.1e, virial "
                "%.1e %.1e %.1e; energy %.1f vs %.1f ms, gradient %.1f vs %.1f ms\n",
                std::fabs(one.vdw - lj) / std::fabs(lj), std::fabs(one.qq - qq) / std::fabs(qq), dmax, gmax,
                vone[0] - vsep[0], vone[1] - vsep[1], vone[2] - vsep[2], ms(t2, t3), ms(t0, t1), ms(t6, t7),
                ms(t4, t5));
}

// The same sums with the pairs, the transforms, the influence function and
// the interpolation spread over threads: the pairs are cut into shares fixed
// by their count and the reciprocal energy is summed plane by plane, each
// added in order, so every thread count gives the one-thread energies,
// gradient and virial to the bit, and a second call on the same coordinates
// gives the same again (the kept influence function).
TEST_F(LjEwald, ThreadsGiveTheOneThreadSums)
{
    const WaterBox b = read_water2000();
    const LjRef r = read_ref();
    load_water_box(b, r);
    ASSERT_EQ(run_shown(kewald), 1);
    atoms[4].active = 0;
    const int keep = pair_threads();
    struct Run {
        LjEwaldTotals e;
        double vir[3] = {0, 0, 0};
        std::vector<double> g;
    };
    auto run = [&](int threads) {
        set_pair_threads(threads);
        Run out;
        out.e = evdw_lj_ewald_grad(out.vir);
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                out.g.push_back(gradients.gqq[i][c]);
        return out;
    };
    const Run one = run(1), again = run(1);
    EXPECT_EQ(again.e.qq, one.e.qq);
    EXPECT_EQ(again.e.vdw, one.e.vdw);
    EXPECT_EQ(again.g, one.g);
    double worst = 0.0;
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        const Run t = run(threads);
        EXPECT_EQ(t.e.vdw, one.e.vdw);
        EXPECT_EQ(t.e.vdw14, one.e.vdw14);
        EXPECT_EQ(t.e.qq, one.e.qq);
        EXPECT_EQ(t.g, one.g);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(t.vir[k], one.vir[k]) << k;
        double gmax = 0.0, dmax = 0.0;
        for (std::size_t k = 0; k < one.g.size(); ++k) {
            gmax = std::max(gmax, std::fabs(one.g[k]));
            dmax = std::max(dmax, std::fabs(t.g[k] - one.g[k]));
        }
        EXPECT_LT(dmax, 1e-10 * gmax);
        worst = std::max({worst, dmax / gmax, std::fabs(t.e.qq - one.e.qq) / std::fabs(one.e.qq)});
    }
    set_pair_threads(keep);
    std::printf("[ figure ] water2000 threads 2, 3, 8 against one thread: largest relative difference %.2e\n", worst);
}

// Molecules put back into the box by whole edges (as dynamics does after
// every step) keep the pair list: the walks take the minimum image, so the
// list is not rebuilt and the sums do not change beyond round-off.
TEST_F(LjEwald, MoleculesWrappedByAnEdgeKeepTheList)
{
    const WaterBox b = read_water2000();
    const LjRef r = read_ref();
    load_water_box(b, r);
    ASSERT_EQ(run_shown(kewald), 1);
    double v0[3] = {0, 0, 0}, v1[3] = {0, 0, 0};
    const LjEwaldTotals before = evdw_lj_ewald_grad(v0);
    const int builds = pair_context().list.builds;
    // Waters 1, 5 and 9 move one edge along x, y and -z.
    const int axis[3] = {0, 1, 2};
    const double sign[3] = {1.0, 1.0, -1.0};
    for (int m = 0; m < 3; ++m)
        for (int a = 1 + 12 * m; a <= 3 + 12 * m; ++a) {
            double* c[3] = {&atoms[a].x, &atoms[a].y, &atoms[a].z};
            *c[axis[m]] += sign[m] * b.edge[axis[m]];
        }
    const LjEwaldTotals after = evdw_lj_ewald_grad(v1);
    EXPECT_EQ(pair_context().list.builds, builds);
    EXPECT_NEAR(after.vdw, before.vdw, 1e-10 * std::fabs(before.vdw));
    EXPECT_NEAR(after.qq, before.qq, 1e-10 * std::fabs(before.qq));
    // A real move of more than half the skin still rebuilds it.
    atoms[100].x += 0.6 * PAIR_LIST_SKIN_BOX;
    evdw_lj_ewald_grad(v1);
    EXPECT_EQ(pair_context().list.builds, builds + 1);
}

// Three butane-like chains and two waters in a 20.5 A box, some near the
// faces: 1-2 and 1-3 pairs left out, 1-4 pairs with the depth divided by the
// 1-4 scale, pairs across the faces by the minimum image.
class LjEwaldSmall : public LjEwald {
protected:
    void SetUp() override
    {
        LjEwald::SetUp();
        std::vector<termfix::TAtom> at;
        std::vector<termfix::TBond> bonds;
        for (int m = 0; m < 3; ++m) {
            const int base = static_cast<int>(at.size());
            const double ox = -9.5 + 7.0 * m, oy = 4.0 * std::sin(1.1 * m), oz = -4.5 + 3.1 * m;
            for (int k = 0; k < 4; ++k)
                at.push_back({"C", 1, ox + 1.25 * k, oy + (k % 2) * 0.88, oz + 0.2 * k});
            for (int k = 1; k < 4; ++k)
                bonds.push_back({base + k, base + k + 1, 1});
        }
        for (int w = 0; w < 2; ++w) {
            const int o = static_cast<int>(at.size()) + 1;
            const double ox = 9.8 - 19.4 * w, oy = -9.7 + 19.3 * w, oz = 1.0 + 8.5 * w;
            at.push_back({"O", 6, ox, oy, oz});
            at.push_back({"H", 21, ox + 0.757, oy + 0.586, oz});
            at.push_back({"H", 21, ox - 0.757, oy + 0.586, oz});
            bonds.insert(bonds.end(), {{o, o + 1, 1}, {o, o + 2, 1}});
        }
        termfix::load(at, bonds);
        build_13_14_lists();
        const double qs[] = {-0.18, 0.06, 0.06, 0.06};
        for (int i = 1; i <= natom; ++i) {
            atoms[i].charge = i <= 12 ? qs[(i - 1) % 4] : ((i - 13) % 3 == 0 ? -0.834 : 0.417);
            atoms[i].molnum = i <= 12 ? (i - 1) / 4 : 3 + (i - 13) / 3;
        }
        const int types[] = {1, 6, 21};
        const double half[] = {1.9, 1.77, 0.3}, eps[] = {0.086, 0.152, 0.02};
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) {
                vdwpair.rad[types[a]][types[c]] = static_cast<float>(half[a] + half[c]);
                vdwpair.eps[types[a]][types[c]] = static_cast<float>(std::sqrt(eps[a] * eps[c]));
            }
        ffchoice.dielectric = 1.0;
        ffunits.vdw14scale = 2.0;
        ffunits.chg14scale = 1.2;
        box_terms(kEdge, kEdge, kEdge, 5);
        ASSERT_EQ(run_shown(kewald), 1);
    }

    // Every pair under the minimum image, as the plain definition says.
    static double lj_all_pairs(fdcheck::Coords* g)
    {
        std::vector<std::vector<int>> kind(static_cast<std::size_t>(natom) + 1,
                                           std::vector<int>(static_cast<std::size_t>(natom) + 1, 0));
        for (int i = 1; i <= natom; ++i) {
            for (int k = 0; k < count14[i]; ++k)
                kind[i][partners14[k][i]] = 2;
            for (int k = 0; k < count13[i]; ++k)
                kind[i][partners13[k][i]] = 1;
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[i].iat[s] != 0)
                    kind[i][atoms[i].iat[s]] = 1;
        }
        if (g != nullptr)
            g->assign(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
        double e = 0.0;
        for (int i = 1; i < natom; ++i)
            for (int j = i + 1; j <= natom; ++j) {
                if (kind[i][j] == 1)
                    continue;
                double d[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
                for (double& v : d)
                    v -= kEdge * std::floor(v / kEdge + 0.5);
                const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                if (!(r2 < 100.0))
                    continue;
                const double R = vdwpair.rad[atoms[i].type][atoms[j].type];
                double ep = vdwpair.eps[atoms[i].type][atoms[j].type];
                if (kind[i][j] == 2)
                    ep /= 2.0;
                const double r = std::sqrt(r2), t3 = std::pow(R * R / r2, 3);
                e += ep * (t3 * t3 - 2.0 * t3);
                if (g != nullptr) {
                    const double de = -12.0 * ep * (t3 * t3 - t3) / r;
                    for (int c = 0; c < 3; ++c) {
                        (*g)[3 * i + c] += de * d[c] / r;
                        (*g)[3 * j + c] -= de * d[c] / r;
                    }
                }
            }
        return e;
    }

    static double total_grad(const fdcheck::Coords& x, fdcheck::Coords& g)
    {
        termfix::put(x);
        const double e = terms_gradient();
        g.assign(x.size(), 0.0);
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                g[3 * i + c] = gradients.g[i][c];
        return e;
    }

    static constexpr double kEdge = 20.5;
};

TEST_F(LjEwaldSmall, ListedPairsAreEveryPairWithinTheCutoff)
{
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        // Each step moves a chain by more than half the skin, across a face.
        for (int i = 1; i <= 4; ++i)
            atoms[i].x += 0.4 * step;
        fdcheck::Coords want;
        const double e = lj_all_pairs(&want);
        double vir[3] = {0, 0, 0};
        EXPECT_NEAR(evdw_lj() + evdw14_lj(), e, 1e-9 * std::max(1.0, std::fabs(e)));
        for (int i = 0; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                gradients.gvdw[i][c] = gradients.gvdw14[i][c] = 0.0;
        const double eg = evdw_lj_grad(vir) + evdw14_lj_grad(vir);
        EXPECT_NEAR(eg, e, 1e-9 * std::max(1.0, std::fabs(e)));
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(gradients.gvdw[i][c] + gradients.gvdw14[i][c], want[3 * i + c], 1e-9) << i << " " << c;
    }
    EXPECT_GE(pair_context().list.builds, 2);   // rebuilt after the moves
}

// The gradient pass sums its pairs two at a time (the energy pass one at a
// time, the separate rows from the error function): each family's energy,
// the gradient and the virial agree to round-off, with 1-4 pairs (scaled
// depth) and pairs across the faces among them.
TEST_F(LjEwaldSmall, GradientPassEqualsTheEnergyPassAndTheSeparateRows)
{
    const LjEwaldTotals e = evdw_lj_ewald();
    double vone[3] = {0, 0, 0}, vsep[3] = {0, 0, 0};
    const LjEwaldTotals ge = evdw_lj_ewald_grad(vone);
    ASSERT_NE(e.vdw14, 0.0);
    EXPECT_NEAR(ge.vdw, e.vdw, 1e-12 * std::fabs(e.vdw));
    EXPECT_NEAR(ge.vdw14, e.vdw14, 1e-12 * std::fabs(e.vdw14));
    EXPECT_NEAR(ge.qq, e.qq, 1e-12 * std::fabs(e.qq));
    std::vector<double> one(3 * (static_cast<std::size_t>(natom) + 1));
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            one[3 * i + c] = gradients.gqq[i][c];
    for (int i = 0; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            gradients.gvdw[i][c] = gradients.gvdw14[i][c] = gradients.gqq[i][c] = 0.0;
    const double lj = evdw_lj_grad(vsep), lj14 = evdw14_lj_grad(vsep), qq = eqq_ewald_grad(vsep);
    EXPECT_NEAR(ge.vdw, lj, 1e-12 * std::fabs(lj));
    EXPECT_NEAR(ge.vdw14, lj14, 1e-12 * std::fabs(lj14));
    EXPECT_NEAR(ge.qq, qq, 1e-12 * std::fabs(qq));
    double gmax = 0.0, dmax = 0.0;
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c) {
            const double want = gradients.gvdw[i][c] + gradients.gvdw14[i][c] + gradients.gqq[i][c];
            gmax = std::max(gmax, std::fabs(want));
            dmax = std::max(dmax, std::fabs(one[3 * i + c] - want));
        }
    EXPECT_GT(gmax, 0.0);
    EXPECT_LT(dmax, 1e-10 * gmax);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(vone[k], vsep[k], 1e-10 * std::fabs(vsep[k])) << k;
}

TEST_F(LjEwaldSmall, GradientVirialAndHessianAgreeWithTheEnergy)
{
    const fdcheck::Coords x = termfix::coords();
    auto energy = [](const fdcheck::Coords& y) {
        termfix::put(y);
        return terms_energy();
    };
    const fdcheck::Mismatch m = fdcheck::gradient_vs_energy(x, energy, total_grad, 1e-5);
    EXPECT_LT(m.max_rel, 1e-6) << m.where();
    std::printf("LJ+Ewald gradient vs finite difference: max rel %.2e\n", m.max_rel);

    // Virial of the van der Waals rows: the derivative of the energy under
    // a scaling of box and coordinates along each axis.
    auto lj_scaled = [&](int axis, double s) {
        fdcheck::Coords y = x;
        for (int i = 1; i <= natom; ++i)
            y[3 * i + axis] *= s;
        termfix::put(y);
        const double keep = axis == 0 ? pbcbox.a : axis == 1 ? pbcbox.b : pbcbox.c;
        (axis == 0 ? pbcbox.a : axis == 1 ? pbcbox.b : pbcbox.c) = keep * s;
        const double e = evdw_lj() + evdw14_lj();
        (axis == 0 ? pbcbox.a : axis == 1 ? pbcbox.b : pbcbox.c) = keep;
        return e;
    };
    termfix::put(x);
    double vir[3] = {0, 0, 0};
    evdw_lj_grad(vir);
    evdw14_lj_grad(vir);
    const double h = 1e-6;
    for (int k = 0; k < 3; ++k) {
        const double fd = (lj_scaled(k, 1.0 + h) - lj_scaled(k, 1.0 - h)) / (2.0 * h);
        EXPECT_NEAR(vir[k], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << k;
    }

    auto hess = [](const fdcheck::Coords& y, int i, std::array<fdcheck::Coords, 3>& rows) {
        termfix::put(y);
        terms_hessian_row(i);
        termfix::copy_hess_rows(rows);
    };
    // The Lennard-Jones rows and the real-space charge rows; the float
    // Hessian rows and the PME gradient limit the agreement.
    const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(x, total_grad, hess, 1e-5);
    EXPECT_LT(mh.max_rel, 1e-4) << mh.where();
    std::printf("LJ+Ewald Hessian rows vs finite difference of the gradient: max rel %.2e\n", mh.max_rel);
}

// A box whose edges are below twice the 10 A cut-off: a pair counts at every
// image within the cut-off and an atom with its own images (half of each
// such pair's energy is the atom's), not only at the nearest image. Two
// chains and a water in a 9 x 11 x 13 A box; the reference sums every image
// of every pair written out here: nearest image of a 1-2/1-3 pair left out,
// of a 1-4 pair with half the depth, every other image whole.
class LjLattice : public LjEwald {
protected:
    void SetUp() override
    {
        LjEwald::SetUp();
        std::vector<termfix::TAtom> at;
        std::vector<termfix::TBond> bonds;
        for (int m = 0; m < 2; ++m) {
            const int base = static_cast<int>(at.size());
            const double ox = -3.9 + 4.1 * m, oy = -4.8 + 6.3 * m, oz = -5.5 + 6.0 * m;
            for (int k = 0; k < 4; ++k)
                at.push_back({"C", 1, ox + 1.25 * k, oy + (k % 2) * 0.88, oz + 0.2 * k});
            for (int k = 1; k < 4; ++k)
                bonds.push_back({base + k, base + k + 1, 1});
        }
        at.push_back({"O", 6, 3.9, -4.9, 5.8});
        at.push_back({"H", 21, 4.657, -4.314, 5.8});
        at.push_back({"H", 21, 3.143, -4.314, 5.8});
        bonds.insert(bonds.end(), {{9, 10, 1}, {9, 11, 1}});
        termfix::load(at, bonds);
        build_13_14_lists();
        for (int i = 1; i <= natom; ++i) {
            atoms[i].charge = 0.0;
            atoms[i].molnum = i <= 8 ? (i - 1) / 4 : 2;
        }
        const int types[] = {1, 6, 21};
        const double half[] = {1.9, 1.77, 0.3}, eps[] = {0.086, 0.152, 0.02};
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) {
                vdwpair.rad[types[a]][types[c]] = static_cast<float>(half[a] + half[c]);
                vdwpair.eps[types[a]][types[c]] = static_cast<float>(std::sqrt(eps[a] * eps[c]));
            }
        ffchoice.dielectric = 1.0;
        ffunits.vdw14scale = 2.0;
        ffunits.chg14scale = 1.2;
        box_terms(kEdge[0], kEdge[1], kEdge[2], 3);
        ffterms.use_ewald = 0;   // no charges: the Lennard-Jones rows alone
    }

    // Every image n in [-3, 3]^3 of every pair i <= j, by the definition.
    static double lj_every_image(fdcheck::Coords* g)
    {
        std::vector<std::vector<int>> kind(static_cast<std::size_t>(natom) + 1,
                                           std::vector<int>(static_cast<std::size_t>(natom) + 1, 0));
        for (int i = 1; i <= natom; ++i) {
            for (int k = 0; k < count14[i]; ++k)
                kind[i][partners14[k][i]] = 2;
            for (int k = 0; k < count13[i]; ++k)
                kind[i][partners13[k][i]] = 1;
            for (int sl = 0; sl < MAXIAT; ++sl)
                if (atoms[i].iat[sl] != 0)
                    kind[i][atoms[i].iat[sl]] = 1;
        }
        if (g != nullptr)
            g->assign(3 * (static_cast<std::size_t>(natom) + 1), 0.0);
        double e = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int j = i; j <= natom; ++j) {
                double d0[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
                for (int c = 0; c < 3; ++c)
                    d0[c] -= kEdge[c] * std::floor(d0[c] / kEdge[c] + 0.5);
                for (int nx = -3; nx <= 3; ++nx)
                    for (int ny = -3; ny <= 3; ++ny)
                        for (int nz = -3; nz <= 3; ++nz) {
                            const bool nearest = nx == 0 && ny == 0 && nz == 0;
                            if ((i == j && nearest) || (nearest && kind[i][j] == 1))
                                continue;
                            const double d[3] = {d0[0] + nx * kEdge[0], d0[1] + ny * kEdge[1],
                                                 d0[2] + nz * kEdge[2]};
                            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                            if (!(r2 < 100.0))
                                continue;
                            const double R = vdwpair.rad[atoms[i].type][atoms[j].type];
                            double ep = vdwpair.eps[atoms[i].type][atoms[j].type];
                            if (nearest && kind[i][j] == 2)
                                ep /= 2.0;
                            if (i == j)
                                ep *= 0.5;
                            const double r = std::sqrt(r2), t3 = std::pow(R * R / r2, 3);
                            e += ep * (t3 * t3 - 2.0 * t3);
                            if (g != nullptr && i != j) {
                                const double de = -12.0 * ep * (t3 * t3 - t3) / r;
                                for (int c = 0; c < 3; ++c) {
                                    (*g)[3 * i + c] += de * d[c] / r;
                                    (*g)[3 * j + c] -= de * d[c] / r;
                                }
                            }
                        }
            }
        return e;
    }

    static constexpr double kEdge[3] = {9.0, 11.0, 13.0};
};

TEST_F(LjLattice, EveryImageWithinTheCutoffCounts)
{
    fdcheck::Coords want;
    const double e = lj_every_image(&want);
    // The nearest images alone would give another energy.
    const double lj = evdw_lj() + evdw14_lj();
    EXPECT_NEAR(lj, e, 1e-10 * std::fabs(e));
    EXPECT_NEAR(terms_energy(), e, 1e-10 * std::fabs(e));
    EXPECT_NEAR(terms_gradient(), e, 1e-10 * std::fabs(e));
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(gradients.g[i][c], want[3 * i + c], 1e-9 * std::max(1.0, std::fabs(want[3 * i + c])))
                << i << " " << c;
    std::printf("LJ 9 x 11 x 13 A box: every image %.10f, program %.10f\n", e, lj);
}

TEST_F(LjLattice, GradientVirialAndHessianAgreeWithTheEnergy)
{
    const fdcheck::Coords x = termfix::coords();
    auto energy = [](const fdcheck::Coords& y) {
        termfix::put(y);
        return terms_energy();
    };
    auto grad = [](const fdcheck::Coords& y, fdcheck::Coords& g) {
        termfix::put(y);
        const double e = terms_gradient();
        termfix::copy_rows(gradients.g, g);
        return e;
    };
    const fdcheck::Mismatch m = fdcheck::gradient_vs_energy(x, energy, grad, 1e-5);
    EXPECT_LT(m.max_rel, 1e-6) << m.where();

    // The virial (atoms with their own images included) is the derivative
    // of the energy under a scaling of box and coordinates along each axis.
    termfix::put(x);
    terms_gradient();
    const double vir[3] = {energies.vir[0], energies.vir[1], energies.vir[2]};
    double* edge[3] = {&pbcbox.a, &pbcbox.b, &pbcbox.c};
    const double h = 1e-6;
    for (int k = 0; k < 3; ++k) {
        double ev[2];
        for (int sgn = 0; sgn < 2; ++sgn) {
            const double sc = sgn == 0 ? 1.0 + h : 1.0 - h;
            fdcheck::Coords y = x;
            for (int i = 1; i <= natom; ++i)
                y[3 * i + k] *= sc;
            termfix::put(y);
            const double keep = *edge[k];
            *edge[k] = keep * sc;
            ev[sgn] = terms_energy();
            *edge[k] = keep;
        }
        const double fd = (ev[0] - ev[1]) / (2.0 * h);
        EXPECT_NEAR(vir[k], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << k;
    }

    auto hess = [](const fdcheck::Coords& y, int i, std::array<fdcheck::Coords, 3>& rows) {
        termfix::put(y);
        terms_hessian_row(i);
        termfix::copy_hess_rows(rows);
    };
    const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(x, grad, hess, 1e-5);
    EXPECT_LT(mh.max_rel, 1e-4) << mh.where();
}

// With charges the one-pass family gives way to the separate rows in such a
// box (both take every image); the drivers' gradient is still the energy's.
TEST_F(LjLattice, ChargedSmallBoxUsesEveryImageForBothTerms)
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = i <= 8 ? ((i - 1) % 4 == 0 ? -0.12 : 0.04) : (i == 9 ? -0.834 : 0.417);
    ewaldcut = 9.0;
    ffterms.use_ewald = 1;   // as the box set-up leaves it
    ASSERT_EQ(run_shown(kewald), 1);
    ASSERT_EQ(ffterms.use_ewald, 1);
    const double e = terms_energy();
    const double sep = evdw_lj() + evdw14_lj() + eqq_ewald();
    EXPECT_NEAR(e, sep, 1e-12 * std::fabs(sep));
    EXPECT_NEAR(energies.vdw + energies.vdw14, lj_every_image(nullptr), 1e-10 * std::fabs(energies.vdw));
    const fdcheck::Coords x = termfix::coords();
    auto energy = [](const fdcheck::Coords& y) {
        termfix::put(y);
        return terms_energy();
    };
    auto grad = [](const fdcheck::Coords& y, fdcheck::Coords& g) {
        termfix::put(y);
        const double en = terms_gradient();
        termfix::copy_rows(gradients.g, g);
        return en;
    };
    const fdcheck::Mismatch m = fdcheck::gradient_vs_energy(x, energy, grad, 1e-5);
    EXPECT_LT(m.max_rel, 1e-6) << m.where();
}

} // namespace
