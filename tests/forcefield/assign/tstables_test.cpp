// The QFX transition-state tables: angle, ring-angle, torsion and bond rows
// as functions of the bond orders, the neighbour-type scan, and the rows
// reaching kangle, ktorsion and kbond on a small transition-state structure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kangle.h"
#include "forcefield/assign/kbond.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/ktorsion.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/assign/tstables.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "model/restraints.h"
#include "support/termfixture.h"
#include "forcefield/ffsupport.h"
#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Orders given as (slot, value) pairs; nset counted from them.
TsState orders(std::initializer_list<std::pair<int, double>> set, int nbt = 0, int nbt_bond = 0)
{
    // Slots not named keep what a fresh TsState holds. A slot given as 0 is stored but not
    // counted, so nset is the number of positive orders: {0, 0.5} with {1, 0.2} gives 2. The
    // partner types are passed straight in, without the neighbour scan that ts_state() makes.
    TsState s;
    for (const auto& p : set) {
        s.b[p.first] = p.second;
        if (p.second > 0)
            ++s.nset;
    }
    s.nbt = nbt;
    s.nbt_bond = nbt_bond;
    return s;
}

// The angle keys as kangle forms them for atoms of types t1-t2-t3.
struct AKeys {
    // K is the full key, L1 leaves the third type at 0, R3 the first, and C0 keeps the centre
    // alone. The table functions take the four in this order.
    PKey K, L1, R3, C0;
    AKeys(int t1, int t2, int t3)
        : K(angle_key(t1, t2, t3)), L1(make_key({t1, t2, 0})), R3(make_key({0, t2, t3})), C0(make_key({0, t2, 0}))
    {
    }
};

// The torsion keys 1 to 7 as ktorsion forms them (not MMFF94).
struct TKeys {
    // Slot 0 stays unused and p[0] null, so that indices match the key numbers 1 to 7. p only
    // borrows the strings of k, so the object has to stay alive while p is being read.
    PKey k[8];
    const char* p[8] = {nullptr};
    TKeys(int t1, int t2, int t3, int t4)
    {
        // The full key is read so that the smaller inner type comes first, with the outer types
        // deciding a tie. Types 50-50-49-49 have t2 above t3, so key 1 is built as 49-49-50-50,
        // the same as for the chain read the other way.
        const bool fwd = t2 < t3 || (t2 == t3 && t1 < t4);
        k[1] = fwd ? torsion_key(t1, t2, t3, t4) : torsion_key(t4, t3, t2, t1);
        // Keys 2 to 5 each leave one outer type at 0, and 6 and 7 leave both. Keys 2, 3 and 6 run
        // backward and 4, 5 and 7 forward, so a row written in either direction can match.
        k[2] = torsion_key(0, t3, t2, t1);
        k[3] = torsion_key(t4, t3, t2, 0);
        k[4] = torsion_key(0, t2, t3, t4);
        k[5] = torsion_key(t1, t2, t3, 0);
        k[6] = torsion_key(0, t3, t2, 0);
        k[7] = torsion_key(0, t2, t3, 0);
        for (int n = 1; n <= 7; ++n)
            p[n] = k[n].s;
    }
};

} // namespace

// Calls the open-chain angle table directly with hand-made keys and orders, so no structure or
// parameter file is involved. Several cases differ only in one order or in the partner type, which
// pins down the sequence in which the rows are tried: a row whose condition fails has to hand over
// to the later one named in the label.
TEST(TsTables, SpecialAnglesRows)
{
    // The centre atom is t2. A found of 0 goes with k and theta0 of -1, the values the outputs
    // hold before the call.
    struct Case {
        const char* what;
        int t1, t2, t3;
        TsState s;
        int found;
        double k, theta0;
    } cases[] = {
        {"row 1, no orders set", 45, 49, 50, orders({}), 1, 0.05, 90},
        {"row 1 order kept from either side", 50, 49, 45, orders({{3, 0.4}}), 1, 0.17, 97.8},
        {"row 1 passed over when C#-B# is set: row 6", 45, 49, 50, orders({{3, 0.4}, {4, 0.5}}), 1, 0.4, 97.8},
        {"row 2", 1, 45, 49, orders({{2, 0.6}}), 1, 0.21, 109.5},
        {"row 3 with one order and partner 30", 3, 49, 49, orders({{0, 0.5}}, 30), 1, 0.46, 75},
        {"row 3 needs partner 30: row 4", 3, 49, 49, orders({{0, 0.5}}, 29), 1, 0.21, 99.75},
        {"row 3 needs a single order: row 4", 3, 49, 49, orders({{0, 0.5}, {1, 0.2}}, 30), 1, 0.21, 99.75},
        {"row 5", 50, 50, 1, orders({{1, 0.5}}), 1, 0.21, 99.75},
        {"row 7", 45, 43, 2, orders({{4, 0.5}}), 1, 0.176, 105},
        {"row 11", 1, 53, 52, orders({{9, 0.4}}), 1, 0.17, 151.8},
        {"row 13", 1, 53, 1, orders({{6, 0.4}}), 1, 0.4, 115.8},
        {"row 14 wins with b1 even when b6 is set", 20, 8, 49, orders({{0, 0.5}, {1, 0.3}, {6, 0.6}}), 1, 0.33, 105.6},
        {"row 15 with b6 alone", 20, 8, 49, orders({{0, 0.5}, {6, 0.6}}), 1, 0.45, 111.45},
        {"rows 14, 15 unset: row 18", 20, 8, 49, orders({{0, 0.5}}), 1, 0.4, 114.75},
        {"row 22", 49, 51, 1, orders({{5, 0.5}}), 1, 0.3, 105},
        {"row 23", 1, 51, 1, orders({{5, 0.5}}), 1, 0.3, 150},
        {"row 24", 49, 52, 54, orders({{7, 0.5}, {8, 0.5}}), 1, 0.11, 180},
        {"row 25", 43, 50, 49, orders({{4, 0.4}}), 1, 0.19, 64},
        {"row 28 with O#-C%", 49, 52, 1, orders({{7, 0.6}, {8, 0.3}, {9, 0.5}}), 1, 0.33, 92},
        {"row 28 without O#-C%", 49, 52, 1, orders({{7, 0.6}, {8, 0.3}}), 1, 0.27, 96},
        {"row 29 without O#-C%", 1, 52, 54, orders({{7, 0.6}, {8, 0.3}}), 1, 0.27, 84},
        {"row 30 with C%-I%", 1, 52, 53, orders({{8, 0.3}, {9, 0.5}}), 1, 0.24, 94},
        // The reference angle follows the product of the boron orders
        // continuously (a whole-number cut would give 110 here).
        {"row 34", 50, 43, 53, orders({{4, 0.8}, {11, 0.5}}), 1, 0.2, 118},
        {"row 35 needs b4: row 37", 50, 43, 1, orders({}), 1, 0.4, 120},
        {"row 35", 50, 43, 1, orders({{4, 0.5}}), 1, 0.2, 105},
        {"row 36", 53, 43, 1, orders({{11, 0.5}}), 1, 0.3, 105},
        {"row 38 nothing set", 1, 50, 2, orders({}), 1, 0.4, 115},
        {"row 38 the last set order stands", 1, 50, 2, orders({{1, 0.2}, {4, 0.4}}), 1, 0.4, 115.8},
        {"row 39 nothing set", 1, 49, 2, orders({}), 1, 0.4, 115},
        {"row 39", 1, 49, 2, orders({{0, 0.5}}), 1, 0.4, 114.75},
        {"row 40", 1, 29, 2, orders({}), 1, 0.4, 120},
        {"row 43", 50, 55, 1, orders({{10, 0.5}}), 1, 0.21, 99.75},
        {"row 44", 1, 55, 1, orders({{10, 0.5}}), 1, 0.4, 114.75},
        {"no row for ordinary types", 1, 2, 5, orders({{0, 0.5}}), 0, -1, -1},
        {"no row for an H* centre without B#", 1, 45, 2, orders({}), 0, -1, -1},
    };
    for (const Case& c : cases) {
        // The assertions are shared by the whole table, so the label is what tells which row
        // failed.
        SCOPED_TRACE(c.what);
        const AKeys m(c.t1, c.t2, c.t3);
        // The preset of -1 shows whether the function wrote anything: on a miss both outputs must
        // come back untouched.
        float k = -1.0f, th = -1.0f;
        EXPECT_EQ(special_angles(c.s, m.K.s, m.L1.s, m.R3.s, m.C0.s, k, th), c.found);
        EXPECT_FLOAT_EQ(k, static_cast<float>(c.k));
        EXPECT_FLOAT_EQ(th, static_cast<float>(c.theta0));
    }
}

// The same scheme for the ring-angle table. Its rows 1 to 4 are met again through the full set-up
// in the four-membered ring test below, where row 1 has order 0.5 instead of 0.4 and its constant
// falls from 0.2101 to 0.1751.
TEST(TsTables, SpecialAngles2Rows)
{
    struct Case {
        const char* what;
        int t1, t2, t3;
        TsState s;
        int found;
        double k, theta0;
    } cases[] = {
        {"row 1", 45, 43, 50, orders({{4, 0.4}}), 1, 0.2101, 112.2},
        {"row 2", 43, 50, 49, orders({{4, 0.5}}), 1, 0.225, 72.375},
        {"row 3", 43, 45, 49, orders({}), 1, 0.05, 77},
        {"row 4", 45, 49, 50, orders({{4, 0.5}}), 1, 0.2, 104},
        // Below the threshold the angle gets nothing, although the centre-49
        // row would match it.
        {"row 4 blocks the rows below", 45, 49, 50, orders({{4, 0.001}, {0, 0.5}}), 0, -1, -1},
        {"row 5", 1, 49, 2, orders({{0, 0.4}}), 1, 0.35, 115.8},
        {"row 6", 1, 50, 2, orders({{1, 0.4}}), 1, 0.35, 115.8},
        {"row 7", 45, 1, 2, orders({{2, 0.5}}), 1, 1.9, 99.75},
        {"no row", 1, 43, 2, orders({}), 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AKeys m(c.t1, c.t2, c.t3);
        float k = -1.0f, th = -1.0f;
        EXPECT_EQ(special_angles2(c.s, m.K.s, m.L1.s, m.R3.s, m.C0.s, k, th), c.found);
        EXPECT_FLOAT_EQ(k, static_cast<float>(c.k));
        EXPECT_FLOAT_EQ(th, static_cast<float>(c.theta0));
    }
}

// Where two orders compete, the larger one sets the barrier: in B4, 0.5 and 0.7 give V2 = 30 (1 -
// 0.7) = 9. B6 also needs both orders, so 0.4 alone yields 0 while 0.4 with 0.6 yields 12.
TEST(TsTables, SpecialTorsionsRows)
{
    struct Case {
        const char* what;
        int t[4];
        TsState s;
        // This return value is needed to tell a row that matches with all three terms zero, such
        // as B2 or B27, from no match at all.
        int found;
        double v1, v2, v3;
    } cases[] = {
        {"A2 with one order and partner 29", {1, 29, 49, 49}, orders({{0, 0.5}}, 29), 1, 0, -10, 0},
        {"A2 with the wrong partner goes to B22", {1, 29, 49, 49}, orders({{0, 0.5}}, 30), 1, 0, 0, 0},
        {"block A skipped with two orders", {1, 29, 49, 49}, orders({{0, 0.5}, {1, 0.2}}, 29), 1, 0, 0, 0},
        {"A1", {1, 50, 49, 49}, orders({{0, 0.5}}, 50), 1, 0, -10, 0},
        {"B1", {1, 49, 49, 29}, orders({{0, 0.5}}, 29), 1, -0.55, 0.55, 0.34},
        {"B1 needs partner 29: B28", {1, 49, 49, 29}, orders({{0, 0.5}}), 1, 0, 0, 0.26},
        {"B2", {50, 29, 49, 49}, orders({}), 1, 0, 0, 0},
        {"B4 nothing set", {49, 49, 50, 50}, orders({}), 1, 0, 30, 0},
        {"B4 the larger b1", {49, 49, 50, 50}, orders({{0, 0.5}, {1, 0.7}}), 1, 0, 9, 0},
        {"B4 read backward", {50, 50, 49, 49}, orders({{0, 0.5}}), 1, 0, 15, 0},
        {"B5", {49, 49, 50, 53}, orders({{0, 0.4}, {6, 0.6}}), 1, 0, 12, 0},
        {"B6 nothing set", {45, 49, 50, 53}, orders({}), 1, 0, 0, 0},
        {"B6 one order only", {45, 49, 50, 53}, orders({{3, 0.4}}), 1, 0, 0, 0},
        {"B6 the larger b6", {45, 49, 50, 53}, orders({{3, 0.4}, {6, 0.6}}), 1, 0, 12, 0},
        {"B6 the larger b3", {45, 49, 50, 53}, orders({{3, 0.6}, {6, 0.4}}), 1, 0, 12, 0},
        {"B9", {49, 49, 50, 55}, orders({{0, 0.2}, {10, 0.5}}), 1, 0, 15, 0},
        {"B12", {45, 1, 29, 50}, orders({}), 1, 0, -30, 0},
        {"B13", {49, 1, 45, 29}, orders({}), 1, 0, 0, -0.5},
        {"B14", {45, 49, 50, 50}, orders({{1, 0.5}}), 1, 0, 15, 0},
        {"B15", {29, 29, 49, 45}, orders({}), 1, 0, -30, 0},
        {"B16", {1, 2, 49, 49}, orders({}), 1, 0.2, -3.5, 0},
        {"B17", {49, 49, 3, 1}, orders({}), 1, 0.5, -5, 0},
        {"B18", {1, 2, 49, 50}, orders({}), 1, 0, 2, 0},
        {"B19", {50, 49, 3, 7}, orders({}), 1, 0, 2, 0},
        {"B20", {7, 3, 49, 50}, orders({}), 1, 0, 3, 0},
        {"B21", {29, 51, 2, 1}, orders({}), 1, 0, -10, 0},
        {"B21 with b5", {29, 51, 2, 1}, orders({{5, 0.5}}), 1, 0, 5, 0},
        {"B23", {1, 29, 49, 1}, orders({{0, 0.4}}), 1, 0, 2, 0},
        {"B23 unset ends the search", {1, 29, 49, 1}, orders({}), 0, 0, 0, 0},
        {"B25", {1, 49, 29, 1}, orders({{0, 0.4}}), 1, 0, 2, 0},
        {"B26 unset ends the search", {1, 50, 29, 1}, orders({}), 0, 0, 0, 0},
        {"B27", {1, 49, 50, 1}, orders({{0, 0.4}}), 1, 0, 0, 0},
        {"B28 unset", {1, 49, 49, 1}, orders({}), 1, 0, 0, 0.01},
        {"B29", {1, 50, 50, 1}, orders({{1, 0.5}}), 1, 0, 0, 0.26},
        {"B30", {1, 29, 29, 1}, orders({}), 1, 0, 8, 0},
        {"no row", {1, 43, 1, 1}, orders({{4, 0.5}}), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TKeys K(c.t[0], c.t[1], c.t[2], c.t[3]);
        // Unlike the angle functions, special_torsions must overwrite these presets even on a
        // miss: the cases with found 0 expect three zeros, not -1.
        float v[3] = {-1.0f, -1.0f, -1.0f};
        EXPECT_EQ(special_torsions(c.s, K.p, v), c.found);
        EXPECT_FLOAT_EQ(v[0], static_cast<float>(c.v1));
        EXPECT_FLOAT_EQ(v[1], static_cast<float>(c.v2));
        EXPECT_FLOAT_EQ(v[2], static_cast<float>(c.v3));
    }
}

// Lengths with a logarithm grow as the order falls: for 49-49 an order of 0.5 gives 1.53 + 0.6 ln
// 2, about 1.946. For 49-50 a pair of orders enters as a product, 0.5 * 0.4 = 0.2, and when two
// pairs qualify the later one replaces the earlier.
TEST(TsTables, SpecialBondsRows)
{
    struct Case {
        const char* what;
        // The key is literal text: two type numbers, each right-aligned in three columns, the
        // smaller type first. The leading blank belongs to it.
        const char* key;
        TsState s;
        int found;
        double k, r0;
    } cases[] = {
        {"29-49 from C*1 - C*2", " 29 49", orders({{0, 0.5}}), 1, 7.0, 1.422},
        {"49-49 logarithmic length", " 49 49", orders({{0, 0.5}}), 1, 2.2, 1.53 + 0.6 * std::log(2.0)},
        {"49-49 with its order unset: no match", " 49 49", orders({{1, 0.5}}), 0, -1, -1},
        {"43-45 with b3 unset", " 43 45", orders({{0, 0.5}}), 1, 3.5, 1.05},
        {"43-45 with b3 at 1: no finite length", " 43 45", orders({{3, 1.0}}), 0, -1, -1},
        {"49-51", " 49 51", orders({{5, 0.5}}), 1, 2.2, 1.5 + 0.6 * std::log(2.0)},
        {"49-50 pair (b0, b6)", " 49 50", orders({{0, 0.5}, {6, 0.4}}), 1, 9.6 - 5.2 * 0.2, 1.427},
        {"49-50 later pair (b3, b6) stands", " 49 50", orders({{0, 0.5}, {3, 0.3}, {6, 0.4}}), 1, 9.6 - 5.2 * 0.12,
         1.407},
        {"49-50 single order, partner 50", " 49 50", orders({{0, 0.5}}, 0, 50), 1, 7.0, 1.432},
        {"49-50 single order, no partner", " 49 50", orders({{0, 0.5}}), 0, -1, -1},
        {"49-53 single order, partner 53", " 49 53", orders({{0, 0.6}}, 0, 53), 1, 7.0, 1.33},
        {"49-53 first table", " 49 53", orders({{0, 0.6}, {11, 0.4}}), 1, 8.8, 1.34},
        {"29-29", " 29 29", orders({{0, 0.5}}), 1, 7.0, 1.4},
        {"41-51", " 41 51", orders({{5, 0.5}}), 1, 14.4, 1.225},
        {"49-55", " 49 55", orders({{0, 0.5}, {10, 0.4}}), 1, 9.9, 1.29},
        {"37-55", " 37 55", orders({}), 1, 7.8, 1.4},
        {"29-43: no rule", " 29 43", orders({{0, 0.5}}), 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A bond without a match, or one whose length would not be finite, has to leave both
        // values at -1.
        float k = -1.0f, r0 = -1.0f;
        EXPECT_EQ(special_bonds(c.s, c.key, k, r0), c.found);
        EXPECT_FLOAT_EQ(k, static_cast<float>(c.k));
        EXPECT_FLOAT_EQ(r0, static_cast<float>(c.r0));
    }
}

TEST(TsTables, PartnerTypeScan)
{
    // Atom 2 (C*) holds a coordinated C# first and an ordinary C+ after it;
    // atom 3 (C*) a radical carbon. The lowest C* with a partner decides.
    termfix::load({{"C1", 1, 0, 0, 0}, {"C2", 49, 1, 0, 0}, {"C3", 49, 2, 0, 0}, {"C4", 50, 1, 1, 0},
                   {"C5", 30, 1, -1, 0}, {"C6", 29, 3, 0, 0}},
                  {{2, 1, 1}, {2, 4, 9}, {2, 5, 1}, {3, 6, 1}});
    // tsbonds is global and ts_state() reads it, so it is cleared here to be independent of
    // earlier tests, and again before leaving for the sake of later ones.
    for (float& b : tsbonds)
        b = 0.0f;
    TsState s = ts_state();
    EXPECT_EQ(s.nset, 0);
    EXPECT_EQ(s.nbt, 0);   // nothing set: no scan
    tsbonds[0] = 0.5f;
    // This slot has no part in the partner scan checked below, but as a positive order it still
    // raises nset to 2.
    tsbonds[14] = 0.2f;
    s = ts_state();
    EXPECT_EQ(s.nset, 2);
    EXPECT_DOUBLE_EQ(s.b[0], 0.5);
    // The two partner types come from the same atom 2. nbt passes over the bond 2-4, entered with
    // order 9, and takes type 30 from atom 5, while nbt_bond accepts that bond and takes type 50
    // from atom 4. Type 29 on atom 3 is not reached.
    EXPECT_EQ(s.nbt, 30);
    EXPECT_EQ(s.nbt_bond, 50);
    for (float& b : tsbonds)
        b = 0.0f;
    termfix::unload();
}

namespace {

// Fixture for tests that run the real set-up on a small structure. It directs the program to the
// shipped data files and to a scratch working directory, and on the way out it ends the
// calculation and clears the bond orders.
class TsSetup : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        const std::string data = std::string(VX_TEST_DATA) + "/../../data";
        // Both directories are global buffers of fixed size; snprintf keeps within them and cuts a
        // longer path short.
        std::snprintf(progdir, sizeof progdir, "%s", data.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 0;
        jobmode = JOB_MINIMIZE;
    }
    void TearDown() override
    {
        // The calculation is closed while the fixture's directories and the base class state are
        // still in place, hence before StateTest::TearDown().
        end_calculation();
        // The set-up test that expects unset orders assigns none itself and relies on finding
        // zeros here.
        for (float& b : tsbonds)
            b = 0.0f;
        StateTest::TearDown();
    }
    // Returns the whole error file of the run. If it was not written, the result is an empty
    // string, in which a search finds nothing.
    std::string voran_err() const
    {
        std::ifstream f(work_.file("voran.err"));
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Members are constructed before SetUp() runs, so the scratch directory already exists there
    // and the SavedValue objects receive the four globals before they are overwritten.
    vxtest::ScratchDir work_{"tssetup"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    vxtest::SavedValue<int> keep_job_{jobmode};
};

// The chain H* - C* - C* - C# - C# (QFX types 45, 49, 49, 50, 50), typed by hand.
void load_ts_chain()
{
    termfix::load({{"H1", 45, 0, 0, 0},
                   {"C2", 49, 1.6, 0, 0},
                   {"C3", 49, 2.2, 1.8, 0},
                   {"C4", 50, 3.6, 2.0, 0.5},
                   {"C5", 50, 4.3, 3.5, 0.2}},
                  {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}});
    // Atoms count from 1 up to and including natom. The hand-given type is copied to the QFX
    // field, and everything that is not type 45 becomes carbon, which holds for this chain only;
    // the ring test below fills in boron itself.
    for (int i = 1; i <= natom; ++i) {
        atoms[i].type_qfx = atoms[i].type;
        atoms[i].atnum = atoms[i].type == 45 ? 1 : 6;
        atoms[i].mass = atoms[i].type == 45 ? 1.008 : 12.0;
    }
}

// Index of bond a-b, angle a-b-c, torsion a-b-c-d in the calculation lists (either direction).
int bond_of(int a, int b)
{
    // The list index counts from 0 although the atom numbers in it count from 1. A missing bond
    // gives -1, so callers assert on the result before using it as an index.
    for (int i = 0; i < ffbonds.nffbond; ++i)
        if ((ffbonds.b[i][0] == a && ffbonds.b[i][1] == b) || (ffbonds.b[i][0] == b && ffbonds.b[i][1] == a))
            return i;
    return -1;
}
// The centre atom is the second argument; the two end atoms may be stored in either order.
int angle_at(int a, int c, int b)
{
    for (int e = 0; e < angles.nangle; ++e)
        if (angles.a[e][1] == c && ((angles.a[e][0] == a && angles.a[e][2] == b) ||
                                    (angles.a[e][0] == b && angles.a[e][2] == a)))
            return e;
    return -1;
}
// Only a complete reversal counts as the same torsion: 1-2-3-4 also finds 4-3-2-1, but not
// 1-3-2-4.
int torsion_of(int a, int b, int c, int d)
{
    for (int i = 0; i < ntors; ++i) {
        const auto& t = torsions[i];
        if ((t[0] == a && t[1] == b && t[2] == c && t[3] == d) || (t[0] == d && t[1] == c && t[2] == b && t[3] == a))
            return i;
    }
    return -1;
}

} // namespace

// Every bond, angle and torsion of the chain comes from the built-in tables:
// the shipped QFX file has no row for these types, yet nothing is missing.
TEST_F(TsSetup, TransitionStateChainIsParameterisedByTheTables)
{
    load_ts_chain();
    // The orders have to be in place before run_setup(), which refuses a transition-state
    // structure when none is set.
    tsbonds[0] = 0.5f;   // C*1 - C*2
    tsbonds[1] = 0.7f;   // C#1 - C#2
    tsbonds[3] = 0.4f;   // C* - H*
    ffchoice.ffsel = FF_QFX;
    // The parameters only: the van der Waals sum of these types is not a
    // number, which the first energy refuses.
    ASSERT_EQ(run_setup(0), 1) << voran_err();
    EXPECT_EQ(ffchoice.ffparm, FF_QFX);
    // Three separate traces of a missing parameter are checked: the counter, the text of the error
    // file and the messages shown.
    EXPECT_EQ(parmiss, 0);
    EXPECT_EQ(voran_err().find("missing"), std::string::npos) << voran_err();
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;

    // The single-order bonds follow k = 4.4 b: orders 0.4, 0.5 and 0.7 give 1.76, 2.2 and 3.08.
    // Bond 3-4 uses a product instead, 0.7 * 0.4 = 0.28, so its k is 9.6 - 1.456 = 8.144.
    struct B {
        int a, b;
        double k, r0;
    } bonds[] = {{1, 2, 1.76, 1.1 - 0.6 * std::log(0.4)},
                 {2, 3, 2.2, 1.53 - 0.6 * std::log(0.5)},
                 {3, 4, 9.6 - 5.2 * 0.28, 1.447},   // the last qualifying pair (b1, b3)
                 {4, 5, 3.08, 1.53 - 0.6 * std::log(0.7)}};
    for (const B& x : bonds) {
        SCOPED_TRACE(x.a * 10 + x.b);
        const int i = bond_of(x.a, x.b);
        ASSERT_GE(i, 0);
        // Both sides are narrowed to float, so that the comparison is made at single precision
        // whatever width the array has.
        EXPECT_FLOAT_EQ(static_cast<float>(bond_k[i]), static_cast<float>(x.k));
        EXPECT_FLOAT_EQ(static_cast<float>(bond_r0[i]), static_cast<float>(x.r0));
    }
    // The numbers fit k = 0.4 b + 0.01 and theta0 = 90 + 19.5 b. The first two angles go with b0 =
    // 0.5, giving 0.21 and 99.75, and the one centred on atom 4 with b1 = 0.7, giving 0.29 and
    // 103.65.
    struct A {
        int a, c, b;
        float k, theta0;
    } angs[] = {{1, 2, 3, 0.21f, 99.75f}, {2, 3, 4, 0.21f, 99.75f}, {3, 4, 5, 0.29f, 103.65f}};
    for (const A& x : angs) {
        SCOPED_TRACE(x.c);
        const int i = angle_at(x.a, x.c, x.b);
        ASSERT_GE(i, 0);
        EXPECT_FLOAT_EQ(angle_k[i], x.k);
        EXPECT_FLOAT_EQ(angle_theta0[i], x.theta0);
    }
    // Five atoms in a chain have exactly two torsions. In torsion_v and torsion_sign the first
    // index is the term less one, so [2] is V3, and the second is the torsion.
    const int t1 = torsion_of(1, 2, 3, 4), t2 = torsion_of(2, 3, 4, 5);
    ASSERT_GE(t1, 0);
    ASSERT_GE(t2, 0);
    EXPECT_FLOAT_EQ(torsion_v[2][t1], 0.26f);   // V3 = 0.5 b0 + 0.01
    EXPECT_FLOAT_EQ(torsion_v[1][t1], 0.0f);
    EXPECT_FLOAT_EQ(torsion_v[1][t2], 9.0f);    // V2 = 30 (1 - b1), b1 above b0
    // The signs of the three terms alternate: plus for V1, minus for V2, plus for V3.
    EXPECT_EQ(torsion_sign[0][t2], 1);
    EXPECT_EQ(torsion_sign[1][t2], -1);
    EXPECT_EQ(torsion_sign[2][t2], 1);
}

// A transition-state bond without any bond order set stops the set-up.
TEST_F(TsSetup, UnsetOrdersStopTheSetUp)
{
    // The same chain as above, but with every slot of tsbonds still at zero. The set-up must
    // return 0 and show its message exactly once.
    load_ts_chain();
    ffchoice.ffsel = FF_QFX;
    EXPECT_EQ(run_setup(), 0);
    EXPECT_EQ(fftest::count_shown("error", "TS bond orders are not set", "ERROR"), 1);
}

// Angles of a four-membered transition-state ring (B# - C# - C* - H*) take
// the ring table, not the open-chain one. Of the ring's torsions the table
// serves only H*-C*-C#-B#; the other three are the files' and missing there.
TEST_F(TsSetup, FourRingAnglesTakeTheRingTable)
{
    // The fourth bond, 4-1, closes the ring, so each atom is the centre of one angle and each bond
    // the middle of one torsion.
    termfix::load({{"B1", 43, 0, 0, 0}, {"C2", 50, 1.6, 0, 0}, {"C3", 49, 1.6, 1.5, 0}, {"H4", 45, 0, 1.3, 0}},
                  {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 1, 1}});
    for (int i = 1; i <= natom; ++i) {
        atoms[i].type_qfx = atoms[i].type;
        atoms[i].atnum = atoms[i].type == 45 ? 1 : (atoms[i].type == 43 ? 5 : 6);
        atoms[i].mass = atoms[i].type == 45 ? 1.008 : (atoms[i].type == 43 ? 10.81 : 12.0);
    }
    tsbonds[3] = 0.4f;   // C* - H*
    tsbonds[4] = 0.5f;   // C# - B#
    ffchoice.ffsel = FF_QFX;
    // Missing torsion constants do not make the set-up fail: it returns 1 and the gaps are only
    // listed in the error file, which is read next.
    ASSERT_EQ(run_setup(), 1) << voran_err();
    const std::string err = voran_err();
    // The search is case-sensitive. The torsion lines contain a lower-case "angle:", so only the
    // capitalised word can point to a missing angle constant.
    EXPECT_EQ(err.find("Angle"), std::string::npos) << err;
    EXPECT_EQ(err.find("Bond"), std::string::npos) << err;
    // Torsion 1-2-3-4 is the one served by the table and must not be listed, while 1-4-3-2, which
    // runs round the ring the other way, must be.
    EXPECT_EQ(err.find("angle: 1 2 3 4"), std::string::npos) << err;
    EXPECT_NE(err.find("Torsion constants missing: angle: 1 4 3 2  types: 43 45 49 50\n"), std::string::npos) << err;
    const int t = torsion_of(1, 2, 3, 4);
    ASSERT_GE(t, 0);
    EXPECT_FLOAT_EQ(torsion_v[1][t], 15.0f);   // V2 = 30 (1 - b4), b4 above b3
    // The values tell the two tables apart. For 4-3-2 (types 45-49-50) with b3 = 0.4 and b4 = 0.5
    // the open-chain table gives 0.4 and 97.8, its row 6 above, whereas the ring table gives 0.2
    // and 104.
    struct A {
        int a, c, b;
        float k, theta0;
    } angs[] = {{4, 1, 2, 0.1751f, 110.25f}, {1, 2, 3, 0.225f, 72.375f}, {1, 4, 3, 0.05f, 77.0f}, {4, 3, 2, 0.2f, 104.0f}};
    for (const A& x : angs) {
        SCOPED_TRACE(x.c);
        const int i = angle_at(x.a, x.c, x.b);
        ASSERT_GE(i, 0);
        EXPECT_FLOAT_EQ(angle_k[i], x.k);
        EXPECT_FLOAT_EQ(angle_theta0[i], x.theta0);
    }
}
