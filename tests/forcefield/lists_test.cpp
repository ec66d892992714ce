// Interaction lists: the textbook cases, the suite molecules against an
// independent enumeration of the bond graph, improper centres listed once,
// and capacity overflows that stop the calculation but not the program.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "forcefield/ffsupport.h"
#include "forcefield/graph_support.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "support/calc_setup.h"

namespace {

using graphtest::link;
using graphtest::put;

// Builds molecules in the global atom table, by hand or from an SD file, runs the force-field
// setup steps on them and checks the resulting lists. The fixture clears the atoms, options, work
// arrays and parameters, which are all shared global state, so that one test cannot leak into the
// next. Most checks go through build_all, which runs the steps in their working order; the
// overflow test calls the steps itself because it expects one to fail. The suite test compares the
// lists with those enumerate derives straight from the bond slots.
class Lists : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphtest::reset();
        reset_ff_options();
    }
    void TearDown() override
    {
        free_calc_arrays();
        graphtest::reset();
        reset_ff_options();
        clear_parameters();
    }
    // Arrays are freed and allocated again so they fit the molecule now in the atom table, which
    // lets one test build several in turn. A failed ASSERT leaves only this function, not the
    // calling test, so later checks there still run.
    void build_all()
    {
        free_calc_arrays();
        alloc_calc_arrays();
        ASSERT_EQ(run_shown(build_ff_bonds), 1);
        ASSERT_EQ(run_shown(get_angles), 1);
        ASSERT_EQ(run_shown(torsion_setup), 1);
        ASSERT_EQ(run_shown(build_coord_bonds), 1);
        build_13_14_lists();
    }
};

void ethane()
{
    int c1 = put(6, 1), c2 = put(6, 1);
    link(c1, c2);
    for (int c : {c1, c2})
        for (int h = 0; h < 3; ++h)
            link(c, put(1, 5));
}

// H2C=C=CH2 in QFX allene types.
void allene()
{
    int a = put(6, 2), m = put(6, 4), b = put(6, 2);
    link(m, a, 2);
    link(m, b, 2);
    for (int e : {a, b})
        for (int h = 0; h < 2; ++h)
            link(e, put(1, 5));
}

TEST_F(Lists, EthaneAndButadiene)
{
    ethane();
    build_all();
    // Seven bonds are one C-C and six C-H; each carbon has 4*3/2 = 6 angles, giving 12; the C-C
    // bond has 3*3 = 9 torsions.
    EXPECT_EQ(ffbonds.nffbond, 7);
    EXPECT_EQ(angles.nangle, 12);
    EXPECT_EQ(ntors, 9);
    for (int k = 0; k < angles.nangle; ++k)
        EXPECT_EQ(angles.a[k][3], 0);

    graphtest::reset();
    int c[4];
    for (int& x : c)
        x = put(6, 2);
    link(c[0], c[1], 2);
    link(c[1], c[2]);
    link(c[2], c[3], 2);
    for (int h : {2, 1, 1, 2})
        (void)h;
    // Hydrogens per carbon. Each of the three C-C bonds then has two further neighbours at either
    // end, so the torsions are 3 * (2*2) = 12.
    const int nh[4] = {2, 1, 1, 2};
    for (int k = 0; k < 4; ++k)
        for (int h = 0; h < nh[k]; ++h)
            link(c[k], put(1, 5));
    build_all();
    EXPECT_EQ(ntors, 12);
}

TEST_F(Lists, AcetyleneAndAllene)
{
    int c1 = put(6, 4), c2 = put(6, 4);
    link(c1, c2, 3);
    link(c1, put(1, 5));
    link(c2, put(1, 5));
    build_all();
    // The path H-C-C-H exists in the graph, but no torsion is listed about the bond between linear
    // atoms.
    EXPECT_EQ(ntors, 0);

    graphtest::reset();
    allene();
    build_all();
    // Each of the two hydrogens at one end pairs with the two at the other, 2*2 = 4. As ntors is
    // also 4, no H-C-C-C path through the linear middle atom is listed.
    EXPECT_EQ(nallene, 4);
    EXPECT_EQ(ntors, 4);
    for (int k = 0; k < nallene; ++k) {
        // allenetors holds row numbers in torsions, not atoms.
        auto row = torsions[allenetors[k]];
        EXPECT_EQ(atoms[row[0]].atnum, 1);
        EXPECT_EQ(atoms[row[3]].atnum, 1);
    }
}

TEST_F(Lists, MetalCentres)
{
    // square-planar metal: six metal angles, no angle records
    int m = put(46, 300);
    for (int k = 0; k < 4; ++k)
        link(m, put(17, 12));
    // five-coordinate phosphorus: ten hicoord triples
    int p = put(15, 25);
    for (int k = 0; k < 5; ++k)
        link(p, put(9, 11));
    build_all();
    EXPECT_EQ(angles.nangle, 0);
    // Six ligand pairs at the metal (4*3/2) plus ten at the phosphorus (5*4/2): the
    // five-coordinate centre is counted here as well as in nhicoord.
    EXPECT_EQ(angles.nmetalangle, 16);
    EXPECT_EQ(angles.nhicoord, 10);
    EXPECT_EQ(ffterms.use_hicoord, 1);
}

TEST_F(Lists, CoordinatedBonds)
{
    int m = put(26, 300);
    int cp = graphtest::cycle(5, 6, 2);
    for (int k = 0; k < 5; ++k)
        link(m, cp + k, 9);
    int n = put(7, 8);
    int lp = put(0, 20);
    link(n, lp);
    link(m, n, 9);
    int n2 = put(7, 8);
    link(m, n2, 9);   // no lone pair: no record
    build_all();
    // Five ring carbons plus the one nitrogen that bears a lone pair. That nitrogen was linked
    // last, so its record is number 5, with the donor in column 1 and the lone pair in column 2.
    EXPECT_EQ(coordbonds.ncoordbond, 6);
    EXPECT_EQ(coordbonds.c[5][1], n);
    EXPECT_EQ(coordbonds.c[5][2], lp);
    EXPECT_EQ(ffterms.use_coord, 1);
    EXPECT_EQ(is_metal_pi_bond(m, cp), 1);
    EXPECT_EQ(is_metal_pi_bond(m, n), 0);
}

// Independent enumeration: simple paths of 2, 3 and 4 atoms over ordinary bonds.
struct Graph {
    std::set<std::pair<int, int>> bonds;
    std::multiset<std::tuple<int, int, int>> angles;   // centre, lower end, higher end
    // A multiset, so a torsion listed twice by the setup shows up as a difference.
    std::multiset<std::tuple<int, int, int, int>> torsions;
    std::vector<std::set<int>> p13, p14;
};

Graph enumerate()
{
    Graph g;
    g.p13.resize(natom + 1);
    g.p14.resize(natom + 1);
    // Empty slots can lie between filled ones, so all MAXIAT are scanned. Bonds of order 9, the
    // coordinated ones, are left out.
    auto nbrs = [](int a) {
        std::vector<int> v;
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[a].iat[k] && atoms[a].bo[k] != 9)
                v.push_back(atoms[a].iat[k]);
        return v;
    };
    for (int a = 1; a <= natom; ++a)
        for (int b : nbrs(a)) {
            if (a < b)
                g.bonds.insert({a, b});
            for (int c : nbrs(b)) {
                if (c == a)
                    continue;
                // Every path is walked from both ends; keeping only the lower-numbered start
                // counts it once.
                if (a < c)
                    g.angles.insert({b, a, c});
                g.p13[a].insert(c);
                for (int d : nbrs(c))
                    if (d != b && d != a && a < d)
                        g.torsions.insert({a, b, c, d});
            }
        }
    // A 1-4 partner must not also be bonded or 1-3. In a five-membered ring the path 1-2-3-4 gives
    // nothing, because 4 is reached from 1 through 5 as a 1-3 partner. This needs p13 complete,
    // hence a second loop.
    for (int a = 1; a <= natom; ++a) {
        std::vector<int> na = nbrs(a);
        for (int b : na)
            for (int c : nbrs(b))
                for (int d : nbrs(c))
                    if (d != a && c != a && d != b && !g.p13[a].count(d) && !std::count(na.begin(), na.end(), d))
                        g.p14[a].insert(d);
    }
    return g;
}

TEST_F(Lists, SuiteAgainstIndependentEnumeration)
{
    const std::string sdf = graphtest::data("forcefield/ring_suite.sdf");
    int records = graphtest::sd_records(sdf);
    ASSERT_GT(records, 100);
    int checked = 0;
    for (int r = 1; r <= records; ++r) {
        ASSERT_TRUE(graphtest::read_record(sdf, r));
        // Only molecules without metals or linear/allene atoms, whose lists
        // are plain graph paths.
        bool plain = true;
        for (int i = 1; i <= natom; ++i)
            plain = plain && atoms[i].type < 300 && !is_linear_atom(i) && atoms[i].type_qfx != 4;
        int nb[MAXIAT];
        for (int i = 1; i <= natom && plain; ++i) {
            int n = 0;
            for (int k = 0; k < MAXIAT; ++k)
                n += atoms[i].iat[k] && atoms[i].bo[k] != 9;
            // Centres with more than four ordinary neighbours get metal-angle and hicoord records
            // instead of plain angles, so they would not match the enumeration.
            plain = n <= 4;
            (void)nb;
        }
        if (!plain)
            continue;
        build_all();
        Graph g = enumerate();
        std::set<std::pair<int, int>> bonds;
        for (int k = 0; k < ffbonds.nffbond; ++k)
            EXPECT_TRUE(bonds.insert({ffbonds.b[k][0], ffbonds.b[k][1]}).second) << r;
        EXPECT_EQ(bonds, g.bonds) << r;
        std::multiset<std::tuple<int, int, int>> ang;
        for (int k = 0; k < angles.nangle; ++k)
            ang.insert({angles.a[k][1], std::min(angles.a[k][0], angles.a[k][2]), std::max(angles.a[k][0], angles.a[k][2])});
        EXPECT_EQ(ang, g.angles) << r;
        std::multiset<std::tuple<int, int, int, int>> tor;
        // Rows are compared as stored, so the setup must put the lower-numbered end atom first;
        // angle ends above are sorted before comparing.
        for (int k = 0; k < ntors; ++k)
            tor.insert({torsions[k][0], torsions[k][1], torsions[k][2], torsions[k][3]});
        EXPECT_EQ(tor, g.torsions) << r;
        for (int i = 1; i <= natom; ++i) {
            std::set<int> s13, s14;
            // The partner lists are indexed by position first and atom second.
            for (int k = 0; k < count13[i]; ++k)
                EXPECT_TRUE(s13.insert(partners13[k][i]).second) << r << " atom " << i;
            for (int k = 0; k < count14[i]; ++k)
                EXPECT_TRUE(s14.insert(partners14[k][i]).second) << r << " atom " << i;
            EXPECT_EQ(s13, g.p13[i]) << r << " atom " << i;
            EXPECT_EQ(s14, g.p14[i]) << r << " atom " << i;
        }
        ++checked;
    }
    // Guards against the filter skipping so many records that the test passes without checking
    // much.
    EXPECT_GT(checked, 80);
}

TEST_F(Lists, ImproperCentreListedOnce)
{
    ffchoice.ffparm = FF_AMBER;
    improperprm.count = 1;
    // Four type numbers, three columns each: 1, 5 and 23 are the atoms round the nitrogen, whose
    // own type 8 stands third. In the resulting row the centre comes first.
    std::snprintf(improperprm.row[0].key, KEY4, "%s", "  1  5  8 23");
    improperprm.row[0].v[1] = 2.0f;
    int n = put(7, 8), c = put(6, 1), h1 = put(1, 5), h2 = put(1, 23);
    link(n, c);
    link(n, h1);
    link(n, h2);
    ffterms.use_imptor = 1;
    build_all();
    run_shown(kimptors);
    ASSERT_EQ(impropers.nimptor, 1);
    EXPECT_EQ(impropers.t[0][0], n);
    EXPECT_EQ(impropers.t[0][1], c);
    EXPECT_EQ(impropers.t[0][2], h1);
    EXPECT_EQ(impropers.t[0][3], h2);
    EXPECT_FLOAT_EQ(impropers.v[0][1], 2.0f);
}

TEST_F(Lists, OverflowsStopTheCalculationNotTheProgram)
{
    fftest::LogCapture log;
    // Three allenes: twelve allene torsions pass the ten allowed.
    for (int k = 0; k < 3; ++k)
        allene();
    free_calc_arrays();
    alloc_calc_arrays();
    ASSERT_EQ(run_shown(build_ff_bonds), 1);
    EXPECT_EQ(run_shown(torsion_setup), 0);
    EXPECT_EQ(headless::last("error").text, "Too many allene torsions. VORANEX will now exit");
    EXPECT_NE(log.text().find("Too many allene torsions in torsion setup.\n"), std::string::npos);

    // More than 80,000 torsions: two copies of a star of stars (44,100 each).
    graphtest::reset();
    // Drops the allene error, so the last error read below can only come from the second molecule.
    headless::clear();
    // Per copy, the 15 hub bonds give 14*14 torsions each (2,940) and the 210 bonds of the next
    // shell 14*14 each (41,160), 44,100 in all. One copy would stay under the limit; two make
    // 88,200.
    for (int copy = 0; copy < 2; ++copy) {
    int hub = put(6, 1);
    for (int k = 0; k < 15; ++k) {
        int a = put(6, 1);
        link(hub, a);
        for (int j = 0; j < 14; ++j) {
            int b = put(6, 1);
            link(a, b);
            for (int l = 0; l < 14; ++l)
                link(b, put(1, 5));
        }
    }
    }
    free_calc_arrays();
    alloc_calc_arrays();
    ASSERT_GT(ntorsalloc, MAXTORS);
    EXPECT_EQ(run_shown(torsion_setup), 0);
    // The count stops exactly at the limit and does not run past it.
    EXPECT_EQ(ntors, MAXTORS);
    EXPECT_EQ(headless::last("error").caption, "Torsion Setup");
    EXPECT_NE(log.text().find("Too many torsions in torsion setup.\n"), std::string::npos);
}

} // namespace
