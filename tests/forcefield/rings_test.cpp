// Ring perception and rotatable bonds: hand-built rings and cages, the ring
// sizes of MMFF94-suite molecules against RDKit's smallest set of smallest
// rings, and the rotatable-bond rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "forcefield/graph_support.h"
#include "forcefield/setup/rings.h"
#include "base/status.h"

namespace {

using graphtest::cycle;
using graphtest::link;
using graphtest::put;

// Ring and rotatable-bond results live in globals, so the fixture clears both the molecule and the
// two include switches before a test and again after it. A test that sets a switch therefore
// cannot change what the next one sees.
class Rings : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphtest::reset();
        incl_alkenes = incl_amide_ester = 0;
    }
    void TearDown() override
    {
        graphtest::reset();
        // The result stores are emptied as well as the molecule, because ring entries hold atom
        // numbers that mean nothing once the atoms are gone.
        rings.nring = 0;
        rotbonds = RotBonds{};
        incl_alkenes = incl_amide_ester = 0;
    }
};

// Gives the ring sizes as one comparable word. Sorting makes the text independent of the order in
// which rings were found: sizes 6 and 5 both ways give "5,6". With no rings it gives "-", never an
// empty string, so it can match a whitespace-separated reference field.
std::string sizes_text()
{
    std::vector<int> s;
    for (int r = 0; r < rings.nring; ++r)
        s.push_back(rings.ringsize[r]);
    std::sort(s.begin(), s.end());
    if (s.empty())
        return "-";
    std::string out;
    for (size_t k = 0; k < s.size(); ++k)
        out += (k ? "," : "") + std::to_string(s[k]);
    return out;
}

// Checks every record of an SD file against a reference made by
// tests/tools/ring_refs.py; returns the number of records compared.
int compare_file(const std::string& sdf, const std::string& ref, int* mismatches)
{
    std::vector<std::string> lines = graphtest::ref_lines(ref);
    int compared = 0;
    for (const std::string& line : lines) {
        // A reference line is three whitespace-separated fields: record number, title and the
        // expected size list. A title must therefore be a single word, or part of it would be read
        // as the sizes.
        std::istringstream in(line);
        int rec = 0;
        std::string title, want;
        in >> rec >> title >> want;
        // Records marked unreadable are left out of the returned count, so the totals the callers
        // expect cover only the records that have a size list.
        if (want == "unreadable")
            continue;
        // A record that cannot be read fails the test without ending the loop, and it is not
        // counted either, so the caller's check on the count fails too.
        if (!graphtest::read_record(sdf, rec)) {
            ADD_FAILURE() << "record " << rec << " not read";
            continue;
        }
        show_status(perceive_rings());
        ++compared;
        if (sizes_text() != want) {
            // The counter is added to and never zeroed here; the caller must initialise it, and
            // may carry it over several files.
            ++*mismatches;
            ADD_FAILURE() << title << " (record " << rec << "): got " << sizes_text() << " want " << want;
        }
    }
    return compared;
}

TEST_F(Rings, SmallCases)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each one builds
        // its whole graph through the shared molecule.
        void (*build)();
        const char* sizes;
    } cases[] = {
        {"acyclic", [] { int a = put(6, 1), b = put(6, 1), c = put(6, 1); link(a, b); link(b, c); }, "-"},
        {"cyclohexane", [] { cycle(6); }, "6"},
        {"naphthalene",
         [] {
             // cycle() returns its first atom and numbers the rest consecutively, so a and a + 1
             // are bonded neighbours. The four new atoms bridge that bond, giving a second
             // six-ring a, b, c, d, e, a + 1 that shares it.
             int a = cycle(6);
             int b = put(6, 2), c = put(6, 2), d = put(6, 2), e = put(6, 2);
             link(a, b); link(b, c); link(c, d); link(d, e); link(e, a + 1);
         },
         "6,6"},
        {"two rings joined by a chain",
         [] {
             int a = cycle(5), b = cycle(6);
             int m = put(6, 1);
             link(a, m); link(m, b);
         },
         "5,6"},
        {"chelate closed by a coordinated bond",
         [] {
             // The ring m, n1, c1, c2, n2 has five members only if both metal bonds, given order
             // 9, count as ring edges. Were they left out, the rest would be an open chain and the
             // result "-".
             int m = put(26, 300), n1 = put(7, 8), c1 = put(6, 1), c2 = put(6, 1), n2 = put(7, 8);
             link(m, n1, 9); link(n1, c1); link(c1, c2); link(c2, n2); link(n2, m, 9);
         },
         "5"},
        {"spiro", [] { int a = cycle(5); int b = put(6, 1), c = put(6, 1), d = put(6, 1); link(a, b); link(b, c); link(c, d); link(d, a); }, "4,5"},
    };
    for (const auto& c : cases) {
        graphtest::reset();
        c.build();
        show_status(perceive_rings());
        EXPECT_EQ(sizes_text(), c.sizes) << c.name;
        // Sizes alone would not show a wrong atom order, so each stored ring is walked as a closed
        // path. The modulo pairs the last atom with the first: in a six-ring, k = 5 is checked
        // against position 0.
        for (int r = 0; r < rings.nring; ++r)
            for (int k = 0; k < rings.ringsize[r]; ++k) {
                // consecutive ring atoms are bonded
                int a = rings.ringatoms[r][k], b = rings.ringatoms[r][(k + 1) % rings.ringsize[r]];
                bool bonded = false;
                for (int s = 0; s < MAXIAT; ++s)
                    bonded = bonded || atoms[a].iat[s] == b;
                EXPECT_TRUE(bonded) << c.name << " ring " << r;
            }
    }
    EXPECT_EQ(headless::count("error"), 0);
}

// Cages: every node keeps three or more edges after pruning.
TEST_F(Rings, CagesFinish)
{
    // cubane: a cube of eight carbons, SSSR 5 four-rings
    {
        graphtest::reset();
        int c[8];
        for (int& x : c)
            x = put(6, 1);
        // Two squares and the four uprights between them. Twelve edges on eight atoms give 12 - 8
        // + 1 = 5 independent rings, so one of the six faces must not be listed.
        const int e[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (auto& p : e)
            link(c[p[0]], c[p[1]]);
        show_status(perceive_rings());
        EXPECT_EQ(sizes_text(), "4,4,4,4,4") << "cubane";
    }
    // adamantane: 10 carbons, 3 six-rings in its SSSR (12 bonds - 10 + 1)
    {
        graphtest::reset();
        int ch[4], ch2[6];
        for (int& x : ch)
            x = put(6, 1);
        for (int& x : ch2)
            x = put(6, 1);
        // Each of the six pairs of CH carbons is joined through its own CH2, so no two CH carbons
        // are bonded directly.
        const int e[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
        for (int k = 0; k < 6; ++k) {
            link(ch[e[k][0]], ch2[k]);
            link(ch2[k], ch[e[k][1]]);
        }
        show_status(perceive_rings());
        EXPECT_EQ(sizes_text(), "6,6,6") << "adamantane";
    }
    // An octahedron: every atom has four ring edges (a borane-like cage).
    {
        graphtest::reset();
        int v[6];
        for (int& x : v)
            x = put(5, 26);
        // Bonds every pair except the opposite corners 0-3, 1-4 and 2-5. That leaves 15 - 3 = 12
        // edges on six atoms, so 12 - 6 + 1 = 7 independent rings out of the eight triangular
        // faces.
        for (int a = 0; a < 6; ++a)
            for (int b = a + 1; b < 6; ++b)
                if (b != a + 3 || a >= 3)
                    if (!(a < 3 && b == a + 3))
                        link(v[a], v[b]);
        show_status(perceive_rings());
        EXPECT_EQ(sizes_text(), "3,3,3,3,3,3,3") << "octahedron";
    }
}

// C60 from its face-spiral-free construction: vertices of a truncated
// icosahedron as the 60 even permutations, bonded below 1.1 (edge 2).
TEST_F(Rings, FullereneFinishes)
{
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> base = {{0, 1, 3 * phi}, {1, 2 + phi, 2 * phi}, {phi, 2, 2 * phi + 1}};
    std::vector<std::array<double, 3>> v;
    for (auto b : base)
        for (int rot = 0; rot < 3; ++rot) {
            // Rotating the three coordinates yields exactly the even permutations; a swap of two
            // would produce points that are not vertices of the same solid.
            std::array<double, 3> p = {b[rot % 3], b[(rot + 1) % 3], b[(rot + 2) % 3]};
            for (int sx : {-1, 1})
                for (int sy : {-1, 1})
                    for (int sz : {-1, 1}) {
                        std::array<double, 3> q = {p[0] * sx, p[1] * sy, p[2] * sz};
                        // Flipping the sign of a zero coordinate gives the same point again. The
                        // first base point therefore adds 3 x 4 = 12 vertices and the other two 3
                        // x 8 = 24 each, 60 in total.
                        bool dup = false;
                        for (auto& w : v)
                            dup = dup || (std::fabs(w[0] - q[0]) + std::fabs(w[1] - q[1]) + std::fabs(w[2] - q[2]) < 1e-6);
                        if (!dup)
                            v.push_back(q);
                    }
        }
    ASSERT_EQ(v.size(), 60u);
    for (auto& p : v)
        put(6, 2, p[0], p[1], p[2]);
    int nb = 0;
    for (int a = 1; a <= 60; ++a)
        for (int b = a + 1; b <= 60; ++b) {
            double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
            // Bonded vertices are 2 apart and the next nearest about 3.24, so 2.1 separates them
            // with room for rounding. Three neighbours per atom make 60 x 3 / 2 = 90 bonds.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < 2.1) {
                link(a, b);
                ++nb;
            }
        }
    ASSERT_EQ(nb, 90);
    show_status(perceive_rings());
    // 90 - 60 + 1 = 31 independent rings: the 12 pentagons and 19 hexagons
    ASSERT_EQ(rings.nring, 31);
    int n5 = 0;
    for (int r = 0; r < rings.nring; ++r)
        n5 += rings.ringsize[r] == 5;
    EXPECT_EQ(n5, 12);
    // The text is sorted by size, so a ring smaller than five would come first and break this
    // prefix.
    EXPECT_EQ(sizes_text().substr(0, 11), "5,5,5,5,5,5");
}

TEST_F(Rings, CryptandFinishes)
{
    // [2.2.2]cryptand skeleton: two bridgehead nitrogens joined by three
    // -CH2CH2-O-CH2CH2-O-CH2CH2- strands; SSSR: three 18-rings less one = two.
    int n1 = put(7, 8), n2 = put(7, 8);
    for (int s = 0; s < 3; ++s) {
        int prev = n1;
        // Eight atoms per strand: two strands plus both nitrogens close a ring of 18. The three
        // strands make 27 bonds on 26 atoms, hence two independent rings.
        const int seq[] = {6, 6, 8, 6, 6, 8, 6, 6};
        for (int atnum : seq) {
            int a = put(atnum, atnum == 6 ? 1 : 6);
            link(prev, a);
            prev = a;
        }
        link(prev, n2);
    }
    show_status(perceive_rings());
    EXPECT_EQ(sizes_text(), "18,18");
}

TEST_F(Rings, SuiteSampleMatchesRdkit)
{
    int bad = 0;
    int n = compare_file(graphtest::data("typing/mmff94_sample.sdf"), graphtest::data("forcefield/mmff94_sample.rings"), &bad);
    // The count matters as much as the mismatches: an empty reference would compare nothing and
    // still report zero bad records.
    EXPECT_EQ(n, 40);
    EXPECT_EQ(bad, 0);
    n = compare_file(graphtest::data("forcefield/ring_suite.sdf"), graphtest::data("forcefield/ring_suite.rings"), &bad);
    EXPECT_GT(n, 100);
    EXPECT_EQ(bad, 0);
}

// The whole suite, when VORANEX_MMFF94_SUITE names its folder: both sets
// against one reference, as the two only draw some bonds differently.
TEST_F(Rings, WholeSuiteWhenGiven)
{
    const char* dir = std::getenv("VORANEX_MMFF94_SUITE");
    if (dir == nullptr)
        GTEST_SKIP() << "VORANEX_MMFF94_SUITE not set";
    const std::string ref = graphtest::data("forcefield/mmff94_suite.rings");
    for (const char* set : {"/MMFF94_dative.sdf", "/MMFF94_hypervalent.sdf"}) {
        int bad = 0;
        int n = compare_file(std::string(dir) + set, ref, &bad);
        EXPECT_EQ(n, 761) << set;
        EXPECT_EQ(bad, 0) << set;
    }
}

TEST_F(Rings, RotatableBonds)
{
    // butane with hydrogens: the central bond only, step 120
    int c[4];
    for (int& x : c)
        x = put(6, 1);
    link(c[0], c[1]); link(c[1], c[2]); link(c[2], c[3]);
    // The hydrogens fill each carbon to four neighbours, three on the end carbons and two on the
    // inner ones. The end bonds thus lead to methyl groups and must not be listed.
    for (int k = 0; k < 4; ++k)
        for (int h = 0; h < (k == 0 || k == 3 ? 3 : 2); ++h)
            link(c[k], put(1, 5));
    show_status(find_bond_setup());
    ASSERT_EQ(rotbonds.nrotbond, 1);
    EXPECT_EQ(rotbonds.a[0], c[1]);
    EXPECT_EQ(rotbonds.b[0], c[2]);
    EXPECT_EQ(rotbonds.rotstep[0], 120);

    // tert-butyl on a ring carbon: neither the ring bonds nor the rotor bond
    graphtest::reset();
    int r = cycle(6);
    int q = put(6, 1);
    link(r, q);
    for (int m = 0; m < 3; ++m) {
        int me = put(6, 1);
        link(q, me);
        for (int h = 0; h < 3; ++h)
            link(me, put(1, 5));
    }
    show_status(find_bond_setup());
    // Zero also covers the three bonds from the quaternary carbon to its methyls.
    EXPECT_EQ(rotbonds.nrotbond, 0);

    // ester C(=O)-O: step 180, listed only with amide and ester bonds
    graphtest::reset();
    int me1 = put(6, 1), cc = put(6, 3), od = put(8, 7), oe = put(8, 6), me2 = put(6, 1);
    link(me1, cc); link(cc, od, 2); link(cc, oe); link(oe, me2);
    show_status(find_bond_setup());
    // Looks for the one bond rather than a total, so other listed bonds would not matter. The
    // search after the switch is set uses the same atom order and must succeed, which shows that
    // this order is the one stored.
    for (int k = 0; k < rotbonds.nrotbond; ++k)
        EXPECT_FALSE(rotbonds.a[k] == cc && rotbonds.b[k] == oe);
    incl_amide_ester = 1;
    show_status(find_bond_setup());
    bool found = false;
    for (int k = 0; k < rotbonds.nrotbond; ++k)
        if (rotbonds.a[k] == cc && rotbonds.b[k] == oe) {
            found = true;
            EXPECT_EQ(rotbonds.rotstep[k], 180);
        }
    EXPECT_TRUE(found);

    // C=C only with alkenes
    graphtest::reset();
    int a1 = put(6, 1), a2 = put(6, 2), a3 = put(6, 2), a4 = put(6, 1);
    // The outer carbons have no further neighbours, so the double bond is the only candidate and
    // the count goes from 0 to 1 with the switch.
    link(a1, a2); link(a2, a3, 2); link(a3, a4);
    show_status(find_bond_setup());
    EXPECT_EQ(rotbonds.nrotbond, 0);
    incl_alkenes = 1;
    show_status(find_bond_setup());
    ASSERT_EQ(rotbonds.nrotbond, 1);
    EXPECT_EQ(rotbonds.rotstep[0], 30);
}

TEST_F(Rings, StoreStopsAtItsCapacity)
{
    // 250 separate cyclopropanes: 200 kept, nothing written beyond.
    for (int k = 0; k < 250; ++k)
        cycle(3);
    // The triangles share no atoms, so all 250 are independent and the search must stop because
    // the store is full, not because it has run out of rings.
    show_status(perceive_rings());
    EXPECT_EQ(rings.nring, MAXRING);
}

} // namespace

namespace {

// A protein-sized structure: 19,000 atoms of chains carrying rings every
// few atoms (long ring-joining chains stay after pruning).
TEST_F(Rings, ProteinSizedStructureFinishes)
{
    int prev = 0;
    // Each pass adds ten atoms: six in the ring, three in the linker and one hydrogen. An empty
    // molecule thus ends at 18,990 atoms with 1,899 rings, far more than the store holds.
    while (natom < 18990) {
        int r = cycle(6);
        int a = put(6, 1), b = put(6, 1), c = put(7, 8);
        link(r, a);
        link(a, b);
        link(b, c);
        // The previous linker ends on the ring atom opposite r, where the next linker starts, so
        // the chain runs through every ring. The links close no further cycle, which is why every
        // stored ring must have six atoms.
        if (prev != 0)
            link(prev, r + 3);
        prev = c;
        link(c, put(1, 23));
    }
    show_status(perceive_rings());
    EXPECT_EQ(rings.nring, MAXRING);
    for (int r = 0; r < rings.nring; ++r)
        EXPECT_EQ(rings.ringsize[r], 6);
}

} // namespace
