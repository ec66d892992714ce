// Rules of the parameter steps on small hand-made structures and tables:
// key fields, the multi-key search, bond look-ups and the missing-bond path,
// ring and delocalised bonds, stretch-bend defaults, angle-angle products,
// stretch-torsion exclusions; and the error functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/log.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "base/filestate.h"
#include "forcefield/assign/erfn.h"
#include "forcefield/assign/kbond.h"
#include "forcefield/assign/kcross.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/ktorsion.h"
#include "forcefield/ffield.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

template <int Cap>
void add_bond_row(ParamTable<BondPrm, Cap>& t, int a, int b, float k, float r0)
{
    const int types[2] = {a, b};
    BondPrm& r = t.row[t.count++];
    make_type_key(r.key, types, 2);
    r.k = k;
    r.len = r0;
}

std::string read_back(FILE* f)
{
    std::string s;
    std::rewind(f);
    char buf[512];
    while (std::fgets(buf, sizeof buf, f) != nullptr)
        s += buf;
    return s;
}

} // namespace

TEST(AssignKeys, TypeFieldsAndKeys)
{
    struct Case {
        int value;
        const char* field;   // nullptr: out of range, buffer unchanged
    } cases[] = {{0, "  0"}, {45, " 45"}, {300, "300"}, {-120, "120"}, {999, "999"}, {1000, nullptr}, {-1000, nullptr}};
    for (const Case& c : cases) {
        char out[4] = {'x', 'y', 'z', '\0'};
        const int ok = format_int_field(c.value, out);
        if (c.field == nullptr) {
            EXPECT_EQ(ok, 0) << c.value;
            EXPECT_STREQ(out, "xyz") << c.value;
        } else {
            EXPECT_EQ(ok, 1) << c.value;
            EXPECT_STREQ(out, c.field) << c.value;
        }
    }
    EXPECT_STREQ(bond_key(5, 1).s, "  1  5");
    EXPECT_STREQ(angle_key(7, 3, 2).s, "  2  3  7");
    EXPECT_STREQ(torsion_key(5, 3, 2, 1).s, "  5  3  2  1");   // nothing sorted
    // A type past 999 gives no key at all (never one built of stale bytes).
    EXPECT_FALSE(make_key({1, 1000, 2}).ok());
    EXPECT_FALSE(bond_key(1, 1200).ok());
}

TEST(AssignKeys, MultiKeySearchTakesTheEarliestRowOfAnyKey)
{
    clear_parameters();
    const int wild[3] = {0, 2, 5}, exact[3] = {1, 2, 5}, other[3] = {0, 2, 0};
    make_type_key(angleprm.row[0].key, other, 3);
    make_type_key(angleprm.row[1].key, wild, 3);
    make_type_key(angleprm.row[2].key, exact, 3);
    angleprm.count = 3;
    const PKey e = make_key({1, 2, 5}), w = make_key({0, 2, 5}), none = make_key({9, 9, 9}), empty;
    EXPECT_EQ(first_row_of(angleprm, {&e}), 2);
    EXPECT_EQ(first_row_of(angleprm, {&e, &w}), 1);   // the wildcard row stands first in the file
    EXPECT_EQ(first_row_of(angleprm, {&none, &empty}), -1);
    clear_parameters();
}

TEST(AssignBonds, LookupBondLengthFirstRowOrDefault)
{
    clear_parameters();
    termfix::load({{"C1", 1, 0, 0, 0}, {"H1", 5, 1.1, 0, 0}, {"O1", 6, 0, 1.4, 0}}, {{1, 2, 1}, {1, 3, 1}});
    add_bond_row(bondprm, 1, 5, 4.7f, 1.093f);
    add_bond_row(bondprm, 1, 5, 9.0f, 2.0f);   // a later row of the same key is never used
    add_bond_row(bondprm, 6, 1, 5.0f, 1.41f);  // written larger type first: never found
    EXPECT_DOUBLE_EQ(lookup_bond_length(1, 2), static_cast<double>(1.093f));
    EXPECT_DOUBLE_EQ(lookup_bond_length(2, 1), static_cast<double>(1.093f));
    EXPECT_DOUBLE_EQ(lookup_bond_length(1, 3), 1.53);
    termfix::unload();
    clear_parameters();
}

TEST(AssignBonds, MissingBondIsWrittenAndStopsTheCalculation)
{
    clear_parameters();
    ffchoice.ffparm = FF_MMFF94;
    termfix::load({{"C1", 1, 0, 0, 0}, {"H1", 5, 1.1, 0, 0}, {"O1", 6, 0, 1.4, 0}}, {{1, 2, 1}, {1, 3, 1}});
    add_bond_row(bondprm, 1, 5, 4.7f, 1.093f);
    FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(run_shown(kbond, err), 0);
    EXPECT_EQ(read_back(err), "Bond constants missing for bond 1 - 3 of type 1 - 6\n"
                              "Bond constants missing for bond 1 - 3 of type 1 - 6\n");
    std::fclose(err);
    EXPECT_FLOAT_EQ(static_cast<float>(bond_k[0]), 4.7f);
    EXPECT_EQ(bond_k[1], 0.0);
    add_bond_row(bondprm, 1, 6, 5.0f, 1.41f);
    EXPECT_EQ(run_shown(kbond, nullptr), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(bond_r0[1]), 1.41f);
    termfix::unload();
    clear_parameters();
    reset_ffchoice();
}

// Two cyclopropanes joined by a bond: the link is no ring bond, so it takes
// the general table even though both its atoms lie in three-rings.
TEST(AssignBonds, RingTablesServeRingBondsOnly)
{
    clear_parameters();
    ffchoice.ffparm = FF_MM3;
    termfix::load({{"C1", 22, 0, 0, 0},
                   {"C2", 22, 1.5, 0, 0},
                   {"C3", 22, 0.75, 1.3, 0},
                   {"C4", 22, -1.5, 0, 0},
                   {"C5", 22, -3.0, 0, 0},
                   {"C6", 22, -2.25, 1.3, 0}},
                  {{1, 2, 1}, {2, 3, 1}, {1, 3, 1}, {1, 4, 1}, {4, 5, 1}, {5, 6, 1}, {4, 6, 1}});
    alloc_calc_arrays_sized(0);
    ffrings.nring3 = 2;   // what the ring set-up counts; the step asks the bonds themselves
    add_bond_row(bond3prm, 22, 22, 4.4f, 1.50f);
    add_bond_row(bondprm, 22, 22, 4.0f, 1.52f);
    ASSERT_EQ(run_shown(kbond, nullptr), 1);
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const bool link = ffbonds.b[e][0] == 1 && ffbonds.b[e][1] == 4;
        EXPECT_FLOAT_EQ(static_cast<float>(bond_r0[e]), link ? 1.52f : 1.50f) << e;
    }
    EXPECT_EQ(bond_in_ring3(1, 4), 0);
    EXPECT_EQ(bond_in_ring3(1, 2), 1);
    ffrings.nring3 = 0;
    termfix::unload();
    clear_parameters();
    reset_ffchoice();
}

TEST(AssignBonds, PowersAndTheFrequencyRule)
{
    struct Case {
        double x;
        int n;
        double want;
    } cases[] = {{0.62, 0, 1.0}, {0.62, 1, 0.62}, {0.62, 3, 0.62 * 0.62 * 0.62}, {2.0, -2, 0.25}, {0.0, 0, 0.0},
                 {0.0, 3, 0.0}, {-1.5, 3, -3.375}};
    for (const Case& c : cases)
        EXPECT_NEAR(int_power(c.x, c.n), c.want, 1e-15) << c.x << "^" << c.n;
    const double pi = std::acos(-1.0);
    const double f = 4 * pi * pi * 2.9979e10 * 2.9979e10 * 1.008 * 1.660531e-24 * 1e-5;
    EXPECT_NEAR(f, 5.9388e-7, 1e-10);
    EXPECT_NEAR(bond_k_from_freq(0.01, 1.43), 2 * f * 0.01 * (1.43 - 1.3982) / (0.0001023 * 0.0001023), 1e-12);
    EXPECT_EQ(bond_k_from_freq(0.0, 1.43), 0.0);
}

TEST(AssignCross, MmffDefaultStretchBendRows)
{
    struct Case {
        int r1, r2, r3;
        int found;
        float f1, f2;
    } cases[] = {{1, 1, 2, 1, 0.30f, 0.50f}, {2, 1, 1, 1, 0.50f, 0.30f}, {0, 1, 0, 1, 0.15f, 0.15f},
                 {1, 1, 0, 1, 0.30f, 0.10f}, {4, 2, 4, 1, 0.25f, 0.25f}, {0, 3, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        float f1 = -1, f2 = -1;
        EXPECT_EQ(mmff_default_strbnd(c.r1, c.r2, c.r3, &f1, &f2), c.found);
        if (c.found) {
            EXPECT_EQ(f1, c.f1) << c.r1 << c.r2 << c.r3;
            EXPECT_EQ(f2, c.f2) << c.r1 << c.r2 << c.r3;
        }
    }
    EXPECT_EQ(mmff_table_row(1), 0);
    EXPECT_EQ(mmff_table_row(10), 1);
    EXPECT_EQ(mmff_table_row(17), 2);
    EXPECT_EQ(mmff_table_row(35), 3);
    EXPECT_EQ(mmff_table_row(53), 4);
    EXPECT_EQ(mmff_table_row(55), -1);
}

TEST(AssignCross, AngleAngleProductsAtOneCentre)
{
    clear_parameters();
    // C1 centre with C2, C3 (type 2, its own row) and H4: angles (2,1,3), (2,1,4), (3,1,4).
    termfix::load({{"C1", 1, 0, 0, 0}, {"C2", 1, 1.5, 0, 0}, {"C3", 1, 0, 1.5, 0}, {"H4", 5, 0, 0, 1.1}},
                  {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
    atoms[4].atnum = 1;
    atoms[1].atnum = atoms[2].atnum = atoms[3].atnum = 6;
    angangprm.row[0] = {1, {0.5f, -0.2f, 0.0f}};
    angangprm.count = 1;
    angles.nangle = 3;
    angles.a[0] = {2, 1, 3, 0};
    angles.a[1] = {2, 1, 4, 0};
    angles.a[2] = {3, 1, 4, 0};
    // Angles with parameters couple; one left without (reference 0) couples to nothing.
    const std::vector<float> keep_theta0 = angle_theta0;
    angle_theta0.assign(3, 109.5f);
    kangang();
    ASSERT_EQ(nangang, 3);
    EXPECT_EQ(angangs[0].angle1, 0);
    EXPECT_EQ(angangs[0].angle2, 1);
    EXPECT_FLOAT_EQ(angang_k[0], 0.5f * -0.2f);
    EXPECT_FLOAT_EQ(angang_k[2], -0.2f * -0.2f);
    angle_theta0[1] = 0.0f;
    kangang();
    EXPECT_EQ(nangang, 1);   // only (2,1,3)-(3,1,4) is left
    angle_theta0 = keep_theta0;
    angles.nangle = 0;
    clear_cross_params();
    termfix::unload();
    clear_parameters();
}

TEST(AssignCross, StretchTorsionExclusions)
{
    clear_parameters();
    ffterms.use_strtor = 1;
    struct Case {
        int t1, t2, t3, t4;
        int terms;
    } cases[] = {{2, 2, 1, 5, 0}, {1, 2, 1, 5, 1}, {7, 3, 1, 5, 0}, {5, 1, 3, 7, 0}, {5, 1, 2, 57, 0}, {5, 1, 2, 1, 1}};
    for (const Case& c : cases) {
        termfix::load({{"A", c.t1, 0, 0, 0}, {"B", c.t2, 1.5, 0, 0}, {"C", c.t3, 2, 1.4, 0}, {"D", c.t4, 3.5, 1.4, 0}},
                      {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
        strtorsprm.count = 0;
        const int types[2] = {std::min(c.t2, c.t3), std::max(c.t2, c.t3)};
        make_type_key(strtorsprm.row[0].key, types, 2);
        strtorsprm.row[0].k = 0.059f;
        strtorsprm.count = 1;
        clear_param_indexes();
        alloc_calc_arrays_sized(1);
        ntors = 1;
        torsions[0][0] = 1;
        torsions[0][1] = 2;
        torsions[0][2] = 3;
        torsions[0][3] = 4;
        ffterms.use_strtor = 1;
        kstrtors();
        EXPECT_EQ(nstrtor, c.terms) << c.t1 << " " << c.t2 << " " << c.t3 << " " << c.t4;
        EXPECT_EQ(ffterms.use_strtor, c.terms);
        if (c.terms == 1) {
            EXPECT_EQ(strtors[0].bond, find_ff_bond(2, 3));
            EXPECT_FLOAT_EQ(strtor_k[0], 0.059f);
        }
        ntors = 0;
        termfix::unload();
    }
    clear_cross_params();
    clear_parameters();
}

TEST(ErrorFunctions, ErfAndErfcAgreeWithTheLibrary)
{
    // Across the three ranges and their joins (0.46875, 4, 26.543), both signs.
    double worst_erf = 0, worst_erfc = 0;
    for (double y = 0.0; y <= 27.0; y += 1.0 / 1024.0) {
        for (double x : {y, -y}) {
            const double e = erf_fn(x), ref = std::erf(x);
            if (ref != 0.0)
                worst_erf = std::max(worst_erf, std::fabs(e - ref) / std::fabs(ref));
            else
                EXPECT_EQ(e, 0.0);
            const double c = erfc_fn(x), refc = std::erfc(x);
            if (refc > 1e-300)
                worst_erfc = std::max(worst_erfc, std::fabs(c - refc) / refc);
        }
    }
    EXPECT_LT(worst_erf, 1e-15);
    EXPECT_LT(worst_erfc, 1e-15);
    struct Case {
        double x, erf, erfc;
    } cases[] = {{0.0, 0.0, 1.0}, {30.0, 1.0, 0.0}, {-30.0, -1.0, 2.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(erf_fn(c.x), c.erf);
        EXPECT_EQ(erfc_fn(c.x), c.erfc);
    }
    EXPECT_NEAR(erf_fn(0.5), 0.5204998778, 1e-10);
    EXPECT_NEAR(erfc_fn(2.0), 0.0046777350, 1e-10);
    EXPECT_NEAR(erf_fn(0.46875), std::erf(0.46875), 1e-16);
    EXPECT_NEAR(erfc_fn(4.0), std::erfc(4.0), 1e-24);
}

// The pair loops take erfc and exp(-x^2) from one evaluation: erfc the very
// value of erfc_fn in every range, the Gaussian exp(-x^2) to rounding
// (std::exp(-x * x) itself carries the rounding of x * x, x^2 ulps).
TEST(ErrorFunctions, ErfcWithItsGaussian)
{
    double worst = 0.0;
    for (double y = 0.0; y <= 27.0; y += 1.0 / 1024.0) {
        for (double x : {y, -y}) {
            double g = -1.0;
            const double c = erfc_gauss(x, &g);
            ASSERT_EQ(c, erfc_fn(x)) << x;
            const double ref = std::exp(-x * x);
            if (ref > 1e-300)
                worst = std::max(worst, std::fabs(g - ref) / ref / (1.0 + x * x));
            else
                EXPECT_LT(g, 1e-290) << x;
        }
    }
    EXPECT_LT(worst, 1e-15);
    // A broken argument: erfc as erfc_fn gives it, the Gaussian NaN.
    double g = 0.0;
    EXPECT_EQ(erfc_gauss(std::nan(""), &g), erfc_fn(std::nan("")));
    EXPECT_TRUE(std::isnan(g));
}

TEST(ErrorFunctions, InverseAndItsEdges)
{
    EXPECT_EQ(erfinv(0.0), 0.0);
    EXPECT_NEAR(erfinv(0.5), 0.4769362762, 1e-10);
    EXPECT_NEAR(erfinv(-0.9), -1.1630871537, 1e-10);
    for (double x = -0.999; x < 1.0; x += 0.0333)
        EXPECT_NEAR(erf_fn(erfinv(x)), x, 1e-14) << x;
    // The edges return to the caller (the program used to end here with
    // exit code 0 and lose the structure) and say so in the log.
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    FILE* saved = outfile;
    outfile = log;
    EXPECT_EQ(erfinv(1.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(erfinv(-1.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(erfinv(2.5), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(erfinv(std::numeric_limits<double>::quiet_NaN())));
    outfile = saved;
    EXPECT_EQ(read_back(log), "Error in erfinv\nError in erfinv\nError in erfinv\nError in erfinv\n");
    std::fclose(log);
}

// Over the real MMFF94 tables, the indexed multi-key search gives the row a
// scan of the table in file order gives, for keys that are there and keys
// that are not, with wildcards.
TEST(AssignKeys, IndexedSearchEqualsTheFileOrderScan)
{
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    load_ff_params(FF_MMFF94);
    ASSERT_GT(torsionprm.count, 600);
    auto scan = [](const auto& table, std::initializer_list<const PKey*> keys) {
        for (int r = 0; r < table.count; ++r)
            for (const PKey* k : keys)
                if (k->ok() && std::strcmp(table.row[r].key, k->s) == 0)
                    return r;
        return -1;
    };
    unsigned seed = 12345;
    auto pick = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    const int types[] = {0, 1, 2, 3, 5, 6, 7, 9, 10, 20, 22, 37, 39, 40, 63, 64, 81};
    const int nt = static_cast<int>(sizeof types / sizeof types[0]);
    int found = 0;
    for (int i = 0; i < 4000; ++i) {
        const int t1 = types[pick(nt)], t2 = types[pick(nt)], t3 = types[pick(nt)], t4 = types[pick(nt)];
        const PKey k1 = torsion_key(t1, t2, t3, t4), k6 = torsion_key(0, t3, t2, 0), k7 = torsion_key(0, t2, t3, 0);
        const int r = first_row_of(torsionprm, {&k1, &k6, &k7});
        EXPECT_EQ(r, scan(torsionprm, {&k1, &k6, &k7}));
        const PKey a = angle_key(t1, t2, t3), w = make_key({0, t2, t3});
        EXPECT_EQ(first_row_of(angleprm, {&a, &w}), scan(angleprm, {&a, &w}));
        found += r >= 0 ? 1 : 0;
    }
    EXPECT_GT(found, 100);   // the draw reaches rows, not only misses
    clear_parameters();
}
