// The deterministic torsion search under MMFF94 through the headless seam:
// the best list's order and size, the pair-energy estimate, the contact
// screen, one torsion's five sorted structures, two torsions' 25, the
// global minimum against the KQFX search's, large structures and the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "build/rotbond.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "search/fastscan.h"
#include "search/kqfx.h"
#include "search/querylist.h"
#include "support/search_fixture.h"

namespace {

using vxtest::Conformer;
using vxtest::dihedral_of;

class Fastscan : public vxtest::KqfxSearch {
protected:
    // The torsions of every rotatable bond, the dialog's comparison.
    void torsions_of(const char* name)
    {
        load(name);
        kqfxset.Comp = 6;
        querylist().ntor = 0;
        add_rotatable_dihedrals();
    }
    // Titles of a result file: number and estimated energy.
    std::vector<std::pair<int, double>> titles(const std::string& name)
    {
        std::vector<std::pair<int, double>> out;
        std::snprintf(indir, sizeof indir, "%s", outdir);
        std::snprintf(inname, sizeof inname, "%s", name.c_str());
        for (int n = 1;; ++n) {
            new_structure();
            if (VRXFIN(n, 0) != 1)
                break;
            int k = -1;
            double e = 0.0;
            std::sscanf(title, "%d %lf", &k, &e);
            out.emplace_back(k, e);
        }
        return out;
    }
};

TEST(FastscanList, EqualEnergiesGoAfterAndTheListKeepsTheBest1000)
{
    std::vector<FastscanEntry> list;
    const struct {
        double e;
        int tag;
    } inserts[] = {{5.0, 1}, {3.0, 2}, {5.0, 3}, {4.0, 4}, {3.0, 5}};
    for (const auto& in : inserts)
        insert_best(list, in.e, {in.tag});
    const int order[] = {2, 5, 4, 1, 3};
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(list[k].values[0], order[k]) << k;

    list.clear();
    for (int k = 0; k < FASTSCAN_KEEP + 10; ++k)
        insert_best(list, 2000.0 - k, {k});
    ASSERT_EQ(list.size(), static_cast<std::size_t>(FASTSCAN_KEEP));
    EXPECT_EQ(list.front().values[0], FASTSCAN_KEEP + 9);
    EXPECT_DOUBLE_EQ(list.back().energy, 2000.0 - 10);
    insert_best(list, 5000.0, {-1});   // worse than all of a full list: not kept
    EXPECT_DOUBLE_EQ(list.back().energy, 2000.0 - 10);
}

// Two unbonded atoms at a distance r, charges q: 10000 inside 1 A, the
// ramp 1600 - 100 r^2 up to 4 A, and 1e6 q q / r^2.
TEST_F(Fastscan, PairEstimate)
{
    const struct {
        double r, q1, q2, e;
    } cases[] = {
        {0.5, 0.0, 0.0, 10000.0},
        {2.0, 0.0, 0.0, 1200.0},
        {5.0, 0.0, 0.0, 0.0},
        {2.0, 0.1, -0.1, 1200.0 - 2500.0},
        {5.0, 0.2, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        new_structure();
        natom = 2;
        atoms[1].x = atoms[1].y = atoms[1].z = 0.0;
        atoms[2].x = c.r;
        atoms[2].y = atoms[2].z = 0.0;
        atoms[1].charge = c.q1;
        atoms[2].charge = c.q2;
        const auto types = fastscan_pair_types();
        EXPECT_EQ(types[1 * 3 + 2], 5);
        EXPECT_NEAR(estimate_pair_energy(types), c.e, 1e-3 * std::fabs(c.e) + 1e-6) << c.r;
    }
}

// Pentane's two torsions: at g+ g- the methyl carbons 1 and 5 (farther than
// 1-4) clash, at anti-anti they do not.
TEST_F(Fastscan, CloseContactsBetweenTorsionAtoms)
{
    torsions_of("pentane");
    ASSERT_EQ(querylist().ntor, 2);
    const auto types = fastscan_pair_types();
    const auto w = static_cast<std::size_t>(natom + 1);
    EXPECT_EQ(types[1 * w + 2], 2);
    EXPECT_EQ(types[1 * w + 3], 3);
    EXPECT_EQ(types[1 * w + 4], 4);
    EXPECT_EQ(types[1 * w + 5], 5);
    const auto& t = querylist().tor;
    const struct {
        int a, b, ok;
    } cases[] = {{180, 180, 1}, {60, -60, 0}, {60, 60, 1}};
    for (const auto& c : cases) {
        rotbond(t[0][0], t[0][1], t[0][2], t[0][3], c.a);
        rotbond(t[1][0], t[1][1], t[1][2], t[1][3], c.b);
        EXPECT_EQ(check_close_contacts(0, types), 1);
        EXPECT_EQ(check_close_contacts(1, types), c.ok) << c.a << " " << c.b;
    }
}

// One torsion: five structures numbered 0-4 in ascending estimate, one per
// value; the second cycle's lowest is the KQFX search's (butane anti,
// -5.076 kcal/mol, see kqfx_search_test.cpp).
TEST_F(Fastscan, OneTorsionGivesFiveSortedStructures)
{
    torsions_of("butane");
    ASSERT_EQ(querylist().ntor, 1);
    const KqfxOutcome out = run_systematic_search();
    EXPECT_NE(out.message.find("is finished"), std::string::npos) << out.message;
    EXPECT_EQ(fastscan_result.insertions, 5);
    ASSERT_EQ(fastscan_result.best.size(), 5u);
    std::set<int> values;
    for (const FastscanEntry& e : fastscan_result.best)
        values.insert(e.values.at(0));
    EXPECT_EQ(values, (std::set<int>{180, 120, 60, -60, -120}));
    const auto t = titles("butane_1.vrx");
    ASSERT_EQ(t.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(t[static_cast<std::size_t>(k)].first, k);
        EXPECT_NEAR(t[static_cast<std::size_t>(k)].second, fastscan_result.best[static_cast<std::size_t>(k)].energy, 1e-3);
        if (k > 0) {
            EXPECT_LE(t[static_cast<std::size_t>(k - 1)].second, t[static_cast<std::size_t>(k)].second);
        }
    }
    // The written structures have their torsion values.
    const auto structures = result("butane_1.vrx");
    const auto& q = querylist().tor[0];
    for (std::size_t k = 0; k < 5; ++k) {
        double d = dihedral_of(structures[k], q[0], q[1], q[2], q[3]) - fastscan_result.best[k].values[0];
        d = std::remainder(d, 360.0);
        EXPECT_NEAR(d, 0.0, 0.5) << k;
    }
    const auto minimized = result("butane_2.vrx");
    ASSERT_FALSE(minimized.empty());
    EXPECT_NEAR(minimized[0].energy, -5.076, 0.005);
    EXPECT_GT(std::fabs(dihedral_of(minimized[0], 1, 2, 3, 4)), 175.0);
}

// Two and more torsions: every combination scored (none of pentane's
// clash before the last torsion), at most 300 written, and the lowest after
// minimization equals the KQFX search's on the same structure.
TEST_F(Fastscan, GlobalMinimumEqualsTheKqfxSearchs)
{
    struct Case {
        const char* name;
        int torsions;
        long scored;   // 0: not checked
    };
    const Case cases[] = {{"pentane", 2, 25}, {"hexenol", 2, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(load(c.name));
        ASSERT_EQ(run_kqfx_search().status, KST_RUNNING);
        const auto kq = result((std::string(c.name) + "2.vrx").c_str());
        ASSERT_FALSE(kq.empty());
        torsions_of(c.name);
        ASSERT_EQ(querylist().ntor, c.torsions);
        run_systematic_search();
        if (c.scored > 0) {
            EXPECT_EQ(fastscan_result.insertions, c.scored);
        }
        const auto t = titles(std::string(c.name) + "_1.vrx");
        EXPECT_EQ(t.size(), std::min<std::size_t>(300, fastscan_result.best.size()));
        const auto fs = result((std::string(c.name) + "_2.vrx").c_str());
        ASSERT_FALSE(fs.empty());
        EXPECT_NEAR(fs[0].energy, kq[0].energy, 0.002);
    }
}

// Escape during the scan ends it with the combinations scored so far (two
// of pentane's five first-torsion branches here), which the second cycle
// then minimizes.
TEST_F(Fastscan, EscapeEndsTheScanWithWhatWasScored)
{
    torsions_of("pentane");
    headless::script_escape_at_poll(3);
    const KqfxOutcome out = run_systematic_search();
    headless::script_escape_at_poll(0);
    EXPECT_TRUE(fastscan_result.stopped);
    EXPECT_EQ(fastscan_result.insertions, 10);
    EXPECT_EQ(out.message.rfind("The scan was stopped after 10 combinations\n", 0), 0u) << out.message;
    EXPECT_NE(out.message.find("is finished"), std::string::npos);
    EXPECT_EQ(titles("pentane_1.vrx").size(), 10u);
    EXPECT_EQ(get_abort_flag(), 0);
}

// Past the 99 atoms of a fixed table the pair kinds grow with the
// structure; past the scan's limit it is refused with a message.
TEST_F(Fastscan, LargeStructuresGrowThePairTableOrAreRefused)
{
    torsions_of("alkane260");
    ASSERT_EQ(natom, 260);
    const auto types = fastscan_pair_types();
    ASSERT_EQ(types.size(), 261u * 261u);
    const int c1 = 1, c2 = atoms[1].iat[0];
    EXPECT_EQ(types[static_cast<std::size_t>(c1) * 261 + static_cast<std::size_t>(c2)], 2);
    EXPECT_EQ(types[1 * 261 + 260], 5);
    EXPECT_EQ(types[260 * 261 + 260], 0);
    natom = FASTSCAN_MAXATOM + 1;
    const KqfxOutcome out = run_systematic_search();
    EXPECT_EQ(out.message, "Deterministic search handles at most 2000 atoms; this structure has 2001");
    natom = 260;
    EXPECT_FALSE(exists("alkane260_1.vrx"));
}

TEST_F(Fastscan, RefusesNoTorsions)
{
    torsions_of("cyclohexane");
    EXPECT_EQ(querylist().ntor, 0);
    const KqfxOutcome out = run_systematic_search();
    EXPECT_EQ(out.message, "No torsions to scan. Choose them with Setup Bonds");
    EXPECT_FALSE(exists("cyclohexane_1.vrx"));
    EXPECT_FALSE(exists("cyclohexane_2.vrx"));
}

} // namespace
