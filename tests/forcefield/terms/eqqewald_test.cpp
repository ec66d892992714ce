// The Ewald charge term over the atom table: the water box of
// tests/data/ewald/water216.txt loaded as a structure (O-H bonds, so the
// exclusions come from the bond and 1-3 lists), the box set up by
// setup_lattice and kewald, against OpenMM's Ewald energy and gradient; the
// dielectric divides every part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/terms/eqqewald.h"
#include "forcefield/terms/pairloop.h"
#include "support/reflines.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

struct Box {
    double edge[3] = {0, 0, 0};
    double total = 0.0;
    std::vector<termfix::TAtom> atoms;
    std::vector<double> q, g;
};

Box read_box()
{
    Box b;
    vxtest::read_ref_lines(
        std::string(VX_TEST_DATA) + "/ewald/water216.txt",
        [&](const std::string& k, std::istringstream& ls) {
            if (k == "box")
                ls >> b.edge[0] >> b.edge[1] >> b.edge[2];
            else if (k == "total")
                ls >> b.total;
        },
        [&](std::istringstream& ls) {
            double v[7];
            for (double& t : v)
                ls >> t;
            const bool o = b.atoms.size() % 3 == 0;
            b.atoms.push_back({o ? "O" : "H", o ? 6 : 21, v[0], v[1], v[2]});
            b.q.push_back(v[3]);
            b.g.insert(b.g.end(), v + 4, v + 7);
        });
    return b;
}

class EwaldTerm : public ::testing::Test {
protected:
    void TearDown() override
    {
        termfix::unload();
        reset_pbcbox();
        reset_eqq_ewald();
        reset_ff_options();
        reset_ffchoice();
    }
};

TEST_F(EwaldTerm, WaterBoxStructureEqualsOpenMM)
{
    const Box b = read_box();
    ASSERT_EQ(b.atoms.size(), 648u);
    reset_ff_options();
    reset_ffchoice();
    termfix::load_waters(b.atoms, b.q);
    for (int i = 1; i <= natom; ++i)
        atoms[i].mass = i % 3 == 1 ? 15.999 : 1.008;
    pbcbox.nmol = 216;
    pbcbox.a = b.edge[0];
    pbcbox.b = b.edge[1];
    pbcbox.c = b.edge[2];
    ASSERT_EQ(run_shown(setup_lattice), 1);
    ASSERT_EQ(run_shown(kewald), 1);
    ASSERT_EQ(ffterms.use_ewald, 1);

    for (double D : {1.0, 4.0}) {
        SCOPED_TRACE(D);
        ffchoice.dielectric = D;
        const double e = eqq_ewald();
        EXPECT_NEAR(e, b.total / D, 1e-5 * std::fabs(b.total / D));
        double vir[3] = {0, 0, 0};
        const double eg = eqq_ewald_grad(vir);
        EXPECT_DOUBLE_EQ(eg, e);
        double gmax = 0.0, dmax = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                const double want = b.g[3 * static_cast<std::size_t>(i - 1) + c] / D;
                gmax = std::max(gmax, std::fabs(want));
                dmax = std::max(dmax, std::fabs(gradients.gqq[i][c] - want));
            }
        EXPECT_LT(dmax, 1e-5 * gmax);
    }
}

// Hessian rows (real space with all images within the cut-off, the scaled
// pairs' corrections and the reciprocal sum) against the derivative of the
// gradient, in a box whose edges are shorter than twice the cut-off, with a
// 1-4 pair scaled by one half.
TEST_F(EwaldTerm, HessianRowIsTheDerivativeOfTheGradient)
{
    const Box b = read_box();
    reset_ff_options();
    reset_ffchoice();
    std::vector<termfix::TAtom> at(b.atoms.begin(), b.atoms.begin() + 6);
    termfix::load(at, {{1, 2, 1}, {1, 3, 1}, {4, 5, 1}, {4, 6, 1}, {2, 4, 1}});
    build_13_14_lists();
    ffunits.chg14scale = 2.0;
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = b.q[static_cast<std::size_t>(i - 1)] * (i == 6 ? 0.5 : 1.0);
    pbcbox.nmol = 1;
    pbcbox.a = 12.0;
    pbcbox.b = 13.0;
    pbcbox.c = 14.0;
    ASSERT_EQ(run_shown(setup_lattice), 1);
    ASSERT_EQ(run_shown(kewald), 1);
    auto grad = [](const fdcheck::Coords& x, fdcheck::Coords& g) {
        termfix::put(x);
        double vir[3] = {0, 0, 0};
        const double e = eqq_ewald_grad(vir);
        termfix::copy_rows(gradients.gqq, g);
        return e;
    };
    auto hess = [](const fdcheck::Coords& x, int i, std::array<fdcheck::Coords, 3>& rows) {
        termfix::put(x);
        termfix::zero_hess_rows();
        eqq_ewald_hess(i);
        termfix::copy_hess_rows(rows);
    };
    const fdcheck::Mismatch m = fdcheck::hessian_vs_gradient(termfix::coords(), grad, hess, 1e-5);
    EXPECT_LT(m.max_rel, 5e-5) << m.where();   // measured 9.1e-6: float rows, PME against the plain sum
}

} // namespace

namespace {

std::string log_of(const std::function<void()>& run)
{
    FILE* saved = outfile;
    outfile = std::tmpfile();
    EXPECT_NE(outfile, nullptr);
    run();
    std::string log;
    std::rewind(outfile);
    for (int ch; (ch = std::fgetc(outfile)) != EOF;)
        log.push_back(static_cast<char>(ch));
    std::fclose(outfile);
    outfile = saved;
    return log;
}

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

// The listing: the header and its column line at print level full only; a
// real-space pair below -25 kcal/mol gives a "Low energy" line at any
// level, at most PAIR_WARNING_LIMIT of them, then one line saying so.
TEST_F(EwaldTerm, ListingHeaderAndLowEnergyLines)
{
    const Box b = read_box();
    reset_ff_options();
    reset_ffchoice();
    termfix::load_waters(b.atoms, b.q);
    pbcbox.nmol = 216;
    pbcbox.a = b.edge[0];
    pbcbox.b = b.edge[1];
    pbcbox.c = b.edge[2];
    ASSERT_EQ(run_shown(setup_lattice), 1);
    ASSERT_EQ(run_shown(kewald), 1);
    const std::string header = "\nCharge-Charge Interactions\n"
                               "      At1      At2      q1        q2         Rik          Eqq\n";
    for (int level : {0, 1}) {
        printlevel = level;
        const std::string log = log_of([] { eqq_ewald(); });
        EXPECT_EQ(level == 1 ? 1 : 0, count_of(log, header)) << level;
    }
    // The closest O...H pairs of neighbouring waters (about 1.7 A) lie below
    // -25 kcal/mol in real space: each line names such a pair of two waters.
    printlevel = 0;
    reset_pair_warnings();
    const std::string one = log_of([] { eqq_ewald(); });
    const int lines = count_of(one, "Low energy ");
    EXPECT_GT(lines, 0);
    std::istringstream in(one);
    for (std::string line; std::getline(in, line);) {
        int i = 0, j = 0;
        double e = 0.0;
        if (std::sscanf(line.c_str(), "Low energy %d %d %lf", &i, &j, &e) != 3)
            continue;
        EXPECT_LT(e, -25.0) << line;
        EXPECT_LT(i, j) << line;
        EXPECT_NE((i - 1) / 3, (j - 1) / 3) << line;
        EXPECT_NE(atoms[i].charge > 0.0, atoms[j].charge > 0.0) << line;
    }
    // At most PAIR_WARNING_LIMIT lines, then one line saying so.
    const std::string many = log_of([] {
        for (int k = 0; k < 3 * PAIR_WARNING_LIMIT; ++k)
            eqq_ewald();
    });
    EXPECT_EQ(PAIR_WARNING_LIMIT, count_of(one + many, "Low energy "));
    EXPECT_EQ(1, count_of(one + many, "Further low-energy lines are not shown"));
    reset_printlevel();
    reset_pair_warnings();
}

// Two waters whose O...H lies 1.5 A apart: the pair's real-space energy is
// below -25 kcal/mol, and its "Low energy" line comes in a box whose edges
// are longer than twice the cut-off and in one whose edges are shorter
// (where the pair list holds further images too), naming the same pair.
TEST_F(EwaldTerm, LowEnergyLinesInBoxesLongerAndShorterThanTwiceTheCutOff)
{
    const std::vector<termfix::TAtom> waters = {
        {"O", 6, 1.0, 1.0, 1.0},    {"H", 21, 1.9572, 1.0, 1.0}, {"H", 21, 0.7600, 1.9266, 1.0},
        {"O", 6, 3.4572, 1.0, 1.0}, {"H", 21, 4.4144, 1.0, 1.0}, {"H", 21, 3.2172, 1.9266, 1.0}};
    const std::vector<double> q = {-0.834, 0.417, 0.417, -0.834, 0.417, 0.417};
    for (double edge : {20.0, 9.8652}) {
        SCOPED_TRACE(edge);
        reset_ff_options();
        reset_ffchoice();
        termfix::load_waters(waters, q);
        pbcbox.nmol = 2;
        pbcbox.a = pbcbox.b = pbcbox.c = edge;
        ASSERT_EQ(run_shown(setup_lattice), 1);
        ASSERT_EQ(run_shown(kewald), 1);
        ASSERT_EQ(2.0 * ewald.cut < edge, edge > 18.0);
        printlevel = 0;
        reset_pair_warnings();
        const std::string log = log_of([] { eqq_ewald(); });
        int i = 0, j = 0;
        double e = 0.0;
        ASSERT_EQ(count_of(log, "Low energy "), 1) << log;
        ASSERT_EQ(std::sscanf(log.substr(log.find("Low energy ")).c_str(), "Low energy %d %d %lf", &i, &j, &e), 3);
        EXPECT_EQ(i, 2);
        EXPECT_EQ(j, 4);
        // 332.0538 q_H q_O erfc(alpha r) / r at r = 1.5 A
        EXPECT_NEAR(e, COULOMB * 0.417 * -0.834 * std::erfc(ewald.alpha * 1.5) / 1.5, 1e-6);
        reset_eqq_ewald();
    }
    reset_pair_warnings();
}
