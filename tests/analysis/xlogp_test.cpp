// XLogP: the atom types and the estimate of QFX-typed molecules (read from
// tests/data/analysis/molecules.sdf, rings and pi atoms perceived) against
// type lists worked by hand from the classification rules, with the
// published XLOGP v1 coefficients (Wang, Fu, Lai 1997) written out here; the
// halogen-pair and hydrophobic corrections; and the Output window line for
// structures the estimate cannot handle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "analysis/xlogp.h"
#include "forcefield/params/params.h"
#include "typedmol.h"

namespace {

// Published coefficients of the types these molecules use.
const std::map<int, double> COEF = {
    {1, 0.484},   {2, 0.168},   {3, -0.181},  {4, 0.358},   {6, -0.344},  {8, 0.051},  {10, -0.417},
    {11, -0.454}, {12, -0.378}, {14, -0.598}, {16, -0.699}, {18, 0.395},  {19, 0.236}, {21, 1.726},
    {24, 1.637},  {26, 0.281},  {29, 0.302},  {30, -0.064}, {31, 0.079},  {35, 0.054}, {37, 0.046},
    {38, -0.399}, {39, -0.029}, {41, 0.397},  {44, -2.057}, {46, -0.582}, {49, 0.040}, {51, 0.443},
    {63, -0.791}, {64, -0.212}, {66, 0.752},  {67, 1.071},  {72, 0.493},  {73, 1.010}, {74, 1.187},
    {75, 1.489},  {77, -0.256},
};

struct Worked {
    const char* name;
    std::map<int, int> types;   // XLogP type -> atoms of it
    int untyped;                // atoms other than lone pairs without a type
    int hydrophobic, pair_f, pair_other;
};

// Worked by hand: each atom's element, hybridisation, neighbour counts and
// pi marks read against the rules, in rule order.
const Worked WORKED[] = {
    // The rules' own examples.
    {"ethane", {{1, 2}, {37, 6}}, 0, 2, 0, 0},
    {"ethanol", {{1, 1}, {6, 1}, {38, 1}, {37, 6}}, 0, 1, 0, 0},
    {"benzene", {{26, 6}, {37, 6}}, 0, 0, 0, 0},
    {"methane", {{37, 4}}, 1, 0, 0, 0},   // CH4 meets no carbon rule
    {"trifluoroethane", {{1, 1}, {16, 1}, {72, 3}, {37, 3}}, 0, 1, 1, 0},
    {"chloroform", {{11, 1}, {73, 3}, {37, 1}}, 0, 0, 0, 1},
    {"dichlorofluoromethane", {{11, 1}, {72, 1}, {73, 2}, {37, 1}}, 0, 0, 1, 0},
    // Twenty more.
    {"acetone", {{1, 2}, {24, 1}, {44, 1}, {37, 6}}, 0, 2, 0, 0},
    {"toluene", {{2, 1}, {29, 1}, {26, 5}, {37, 8}}, 0, 1, 0, 0},
    {"phenol", {{39, 1}, {31, 1}, {26, 5}, {37, 6}}, 0, 0, 0, 0},
    {"chlorobenzene", {{30, 1}, {73, 1}, {26, 5}, {37, 5}}, 0, 0, 0, 0},
    {"bromobenzene", {{30, 1}, {74, 1}, {26, 5}, {37, 5}}, 0, 0, 0, 0},
    {"acetic_acid", {{1, 1}, {24, 1}, {44, 1}, {38, 1}, {37, 4}}, 0, 1, 0, 0},
    {"ethyl_acetate", {{1, 2}, {6, 1}, {41, 1}, {24, 1}, {44, 1}, {37, 8}}, 0, 2, 0, 0},
    {"acetamide", {{1, 1}, {24, 1}, {63, 1}, {44, 1}, {37, 5}}, 0, 1, 0, 0},
    {"n_methylacetamide", {{3, 1}, {64, 1}, {24, 1}, {1, 1}, {44, 1}, {37, 7}}, 0, 1, 0, 0},
    {"diethyl_ether", {{1, 2}, {6, 2}, {41, 1}, {37, 10}}, 0, 2, 0, 0},
    {"propene", {{18, 1}, {19, 1}, {1, 1}, {37, 6}}, 0, 3, 0, 0},
    {"cyclohexane", {{4, 6}, {37, 12}}, 0, 6, 0, 0},
    {"cyclohexanone", {{44, 1}, {24, 1}, {4, 5}, {37, 10}}, 0, 5, 0, 0},
    {"tetrahydrofuran", {{4, 2}, {6, 2}, {41, 1}, {37, 8}}, 0, 2, 0, 0},
    {"propanal", {{1, 1}, {4, 1}, {21, 1}, {44, 1}, {37, 6}}, 0, 2, 0, 0},
    {"isopropanol", {{1, 2}, {10, 1}, {38, 1}, {37, 8}}, 0, 2, 0, 0},
    {"tert_butanol", {{1, 3}, {14, 1}, {38, 1}, {37, 10}}, 0, 3, 0, 0},
    {"isobutane", {{1, 3}, {8, 1}, {37, 10}}, 0, 4, 0, 0},
    {"neopentane", {{1, 4}, {12, 1}, {37, 12}}, 0, 5, 0, 0},
    {"ethylamine", {{1, 1}, {6, 1}, {46, 1}, {37, 7}}, 0, 1, 0, 0},
    {"dimethylamine", {{3, 2}, {49, 1}, {37, 7}}, 0, 0, 0, 0},
    {"trimethylamine", {{3, 3}, {51, 1}, {37, 9}}, 0, 0, 0, 0},
    {"dimethyl_sulfide", {{3, 2}, {67, 1}, {37, 6}}, 0, 0, 0, 0},
    {"ethanethiol", {{1, 1}, {6, 1}, {66, 1}, {37, 6}}, 0, 1, 0, 0},
    {"chloroethane", {{1, 1}, {6, 1}, {73, 1}, {37, 5}}, 0, 1, 0, 0},
    {"iodomethane", {{3, 1}, {75, 1}, {37, 3}}, 0, 0, 0, 0},
    {"acetonitrile", {{1, 1}, {77, 1}, {37, 3}}, 1, 1, 0, 0},   // nitrile N: no rule for its QFX type
    {"propyne", {{1, 1}, {35, 1}, {37, 4}}, 1, 1, 0, 0},        // inner sp carbon has two C neighbours
};

class Xlogp : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        typedmol::load_qfx();
    }
    void TearDown() override
    {
        free_calc_arrays();
        vxtest::StateTest::TearDown();
    }
    void load(const std::string& name)
    {
        std::string why;
        ASSERT_TRUE(typedmol::load(name, why)) << name << ": " << why;
    }
};

TEST_F(Xlogp, TypesAndEstimatesEqualTheWorkedExamples)
{
    double worst = 0.0;
    for (const Worked& w : WORKED) {
        SCOPED_TRACE(w.name);
        load(w.name);
        std::map<int, int> got;
        int untyped = 0;
        for (int i = 1; i <= natom; ++i) {
            const int t = xlogp_atom_type(i);
            if (t == 0)
                ++untyped;
            else
                ++got[t];
        }
        EXPECT_EQ(got, w.types);
        EXPECT_EQ(untyped, w.untyped);
        double expect = 0.19 * w.hydrophobic + 0.08 * w.pair_f - 0.26 * w.pair_other;
        for (const auto& [t, n] : w.types)
            expect += n * COEF.at(t);
        const float value = compute_xlogp();
        EXPECT_NEAR(value, expect, 2e-5);
        worst = std::max(worst, std::fabs(value - expect));
    }
    std::printf("[ figures  ] %zu worked molecules: worst |XLogP - hand sum| %.2g\n", std::size(WORKED), worst);
}

TEST_F(Xlogp, CoefficientTableHoldsThePublishedValues)
{
    for (const auto& [t, c] : COEF)
        EXPECT_NEAR(xlogp_coef[t], c, 1e-7) << t;
    for (int t : {0, 57, 60, 62, 78, 79, 80, 81, 99})
        EXPECT_EQ(xlogp_coef[t], 0.0f) << t;
}

TEST_F(Xlogp, HalogenPairsCountOncePerCarbon)
{
    // Tetrachloromethane built from chloroform: one other pair, however many Cl.
    load("chloroform");
    const float with3 = compute_xlogp();
    int h = 0, c = 0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum == 1) h = i;
        if (atoms[i].atnum == 6) c = i;
    }
    atoms[h].atnum = 17;
    atoms[h].type = atoms[h].type_qfx = 12;
    // C: nH 0, nC 0, nX 4 -> type 17; the new Cl is type 73; still one pair.
    EXPECT_EQ(xlogp_atom_type(c), 17);
    EXPECT_NEAR(compute_xlogp(), with3 - 0.046f + 0.454f - 0.362f + 1.010f, 2e-5);
}

TEST_F(Xlogp, ClassTwoCarbonWithoutADoubleBondAndSulfurWithManyOxygens)
{
    load("propene");
    int sp2 = 0;
    for (int i = 1; i <= natom && sp2 == 0; ++i)
        if (atoms[i].type_qfx == 2)
            sp2 = i;
    ASSERT_GT(sp2, 0);
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[sp2].bo[s] == 2)
            atoms[sp2].bo[s] = 1;
    EXPECT_EQ(xlogp_atom_type(sp2), 0);

    // A sulfur with three oxygens meets no oxygen rule: type 67 (open chain).
    load("dimethyl_sulfide");
    int s = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 16)
            s = i;
    for (int k = 0; k < 3; ++k) {
        const int o = ++natom;
        atoms[o] = Atom{};
        atoms[o].atnum = 8;
        atoms[o].type_qfx = 7;
        atoms[o].iat[0] = s;
        atoms[o].bo[0] = 1;
        atoms[s].iat[2 + k] = o;
        atoms[s].bo[2 + k] = 1;
    }
    EXPECT_EQ(xlogp_atom_type(s), 67);
}

TEST_F(Xlogp, EmptyStructureIsZero)
{
    EXPECT_EQ(compute_xlogp(), 0.0f);
    char buf[64];
    format_xlogp_line(buf, sizeof buf);
    EXPECT_STREQ(buf, "XLogP = n/a: no atoms");
}

TEST_F(Xlogp, OutputLineGivesTheValueOrSaysWhyNot)
{
    char buf[64], expect[64];
    load("ethanol");
    format_xlogp_line(buf, sizeof buf);
    std::snprintf(expect, sizeof expect, "XLogP = %-8.3f", static_cast<double>(compute_xlogp()));
    EXPECT_STREQ(buf, expect);

    struct Case {
        const char* molecule;
        void (*spoil)();
        const char* line;
    } cases[] = {
        {"water", [] {}, "XLogP = n/a: no value for O1"},
        {"methane", [] {}, "XLogP = n/a: no value for C1"},
        {"ethanol", [] {
             const int m = ++natom;
             atoms[m] = Atom{};
             atoms[m].atnum = 29;
             atoms[m].type = atoms[m].type_qfx = 301;
         }, "XLogP = n/a: metal atoms"},
        {"ethanol", [] {
             for (int i = 1; i <= natom; ++i)
                 atoms[i].type_qfx = 0;
         }, "XLogP = n/a: atoms not typed"},
        {"ethane", [] {
             for (int i = 1; i <= natom; ++i)
                 for (int s = 0; s < MAXIAT; ++s)
                     if (atoms[i].iat[s] != 0 && atoms[atoms[i].iat[s]].atnum == 1)
                         atoms[i].iat[s] = atoms[i].bo[s] = 0;
         }, "XLogP = n/a: hydrogens missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load(c.molecule);
        c.spoil();
        format_xlogp_line(buf, sizeof buf);
        EXPECT_STREQ(buf, c.line);
    }
}

} // namespace

#include "shell/outwin.h"

namespace {

TEST_F(Xlogp, TheOutputWindowShowsItOnItsFourthLine)
{
    load("toluene");
    char line[128], direct[64];
    ASSERT_EQ(format_output_line(4, line, sizeof line), 1);
    format_xlogp_line(direct, sizeof direct);
    EXPECT_STREQ(line, direct);
    EXPECT_EQ(std::string(line).rfind("XLogP = 2.43", 0), 0u) << line;
}

} // namespace

namespace {

TEST_F(Xlogp, AStructureNoCalculationMarkedGetsItsPiAtomsPerceivedAndKeepsItsMarks)
{
    load("toluene");   // the loader perceives the pi atoms as a set-up does
    const float with_marks = compute_xlogp();
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~AF_PI;
    atoms[1].flags |= DF_CPK;
    char line[64], expect[64];
    format_xlogp_line(line, sizeof line);
    std::snprintf(expect, sizeof expect, "XLogP = %-8.3f", static_cast<double>(with_marks));
    EXPECT_STREQ(line, expect);
    EXPECT_EQ(compute_xlogp(), with_marks);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].flags & AF_PI, 0u) << i;
    EXPECT_NE(atoms[1].flags & DF_CPK, 0u);
}

TEST_F(Xlogp, RingsComeFromTheStructureNotFromAnEarlierCalculation)
{
    // The ring lists of the last set-up freed and left with counts, as after
    // a calculation on another structure: the estimate reads the bonds.
    load("tetrahydrofuran");
    const float value = compute_xlogp();
    free_calc_arrays();
    ffrings.nring6 = 3;
    ffrings.nring5 = 0;
    EXPECT_EQ(compute_xlogp(), value);
    // The ring sulfur rule: thiophane-like S in a 5-ring with carbon
    // neighbours that are not pi meets no rule; the open-chain S is type 67.
    int o = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 8)
            o = i;
    atoms[o].atnum = 16;
    atoms[o].type_qfx = 15;
    EXPECT_EQ(xlogp_atom_type(o), 0);
    ffrings.nring6 = 0;
}

} // namespace

namespace {

// The estimate is a property of the molecule: the same whichever force
// field's parameters are loaded and whatever pi marks its set-up left. MM3's
// pi table marks other atoms than QFX's, so a structure set up under MM3
// once gave another value.
TEST_F(Xlogp, TheSameUnderEveryForceFieldAndWhateverPiMarksAreLeft)
{
    const char* const names[] = {"toluene", "phenol", "aniline", "acetamide", "n_methylacetamide", "acetic_acid",
                                 "ethyl_acetate", "acetone", "propene", "chlorobenzene", "acetonitrile", "benzene"};
    int marks_differ = 0;
    char saved_progdir[sizeof progdir];
    std::memcpy(saved_progdir, progdir, sizeof progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        typedmol::load_qfx();
        load(name);
        const float qfx = compute_xlogp();
        std::vector<uint32_t> qfx_marks(natom + 1);
        for (int i = 1; i <= natom; ++i)
            qfx_marks[i] = atoms[i].flags & AF_PI;
        // The MM3 set-up's marks, then none, then every atom marked.
        load_ff_params(FF_MM3);
        type_atoms();
        find_pi_atoms();
        bool differ = false;
        for (int i = 1; i <= natom; ++i)
            differ = differ || (atoms[i].flags & AF_PI) != qfx_marks[i];
        marks_differ += differ ? 1 : 0;
        EXPECT_EQ(compute_xlogp(), qfx);
        std::vector<uint32_t> before(natom + 1);
        for (int i = 1; i <= natom; ++i)
            before[i] = atoms[i].flags;
        EXPECT_EQ(compute_xlogp(), qfx);
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].flags, before[i]) << i;   // the MM3 marks stay
        load_ff_params(FF_MMFF94);
        type_atoms();
        clear_pi_marks();
        EXPECT_EQ(compute_xlogp(), qfx);
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags |= AF_PI;
        EXPECT_EQ(compute_xlogp(), qfx);
    }
    std::memcpy(progdir, saved_progdir, sizeof progdir);
    // The check bites: MM3's marks are not QFX's on some of these.
    EXPECT_GT(marks_differ, 0);
    typedmol::load_qfx();
}

} // namespace
