// Property estimates and molecular weight: groups and estimates of QFX-typed
// molecules against the published Joback/Stein-Brown method worked
// independently (tests/tools/joback_refs.py -> joback.ref), molecular weight
// and exact mass against RDKit (tests/tools/analysis_fixtures.py ->
// molecules.ref), and the structures no estimate can be given for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "analysis/properties.h"
#include "calc/calc.h"
#include "forcefield/ffsupport.h"
#include "typedmol.h"

namespace {

// Linear search with an exact strcmp, so a name must match the table to the last blank: "CH2   "
// is found with its three trailing spaces, "CH2" would not equal it. An unknown name records a
// non-fatal failure and returns 0, a valid index, so the calling test runs on with group 0 instead
// of reading outside the table.
int group_index(const char* name)
{
    for (int g = 0; g < NPROPGROUPS; ++g)
        if (std::strcmp(propgroups[g].name, name) == 0)
            return g;
    ADD_FAILURE() << "no group " << name;
    return 0;
}

// Each line holds a name followed by numbers, and the numbers are read until one fails to parse. A
// name that occurs twice gets its values appended to one vector, and a name without numbers gets
// no entry. A file that can't be opened gives an empty map, which the callers catch by asserting
// on the size before they loop.
std::map<std::string, std::vector<double>> read_ref(const std::string& file)
{
    std::map<std::string, std::vector<double>> out;
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/" + file);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string name;
        in >> name;
        for (double v; in >> v;)
            out[name].push_back(v);
    }
    return out;
}

class Properties : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        typedmol::load_qfx();
    }
    // Undoes SetUp in reverse: the calculation arrays are released first, and the base fixture's
    // teardown comes last.
    void TearDown() override
    {
        free_calc_arrays();
        vxtest::StateTest::TearDown();
    }
    // ASSERT_TRUE returns only from this helper. After a failed load the test body carries on with
    // whatever is in the atom table, so later mismatches in the same test may merely follow from
    // the failure reported here.
    void load(const std::string& name)
    {
        std::string why;
        ASSERT_TRUE(typedmol::load(name, why)) << name << ": " << why;
    }
};

TEST_F(Properties, GroupsAndEstimatesEqualThePublishedMethodWorkedIndependently)
{
    // The groups a chemist assigns, in the table's names.
    const std::map<std::string, std::map<std::string, int>> groups = {
        {"ethanol", {{"Methyl", 1}, {"CH2   ", 1}, {"1-OH", 1}}},
        {"acetone", {{"Methyl", 2}, {"-C=O", 1}}},
        {"benzene", {{"=CH ring", 6}}},
        {"toluene", {{"Methyl", 1}, {"=CH ring", 5}, {"=C- ring", 1}}},
        {"diethyl_ether", {{"Methyl", 2}, {"CH2   ", 2}, {"-O-", 1}}},
        {"acetic_acid", {{"Methyl", 1}, {"-COOH", 1}}},
        {"ethyl_acetate", {{"Methyl", 2}, {"CH2   ", 1}, {"-COO-", 1}}},
        {"chlorobenzene", {{"=CH ring", 5}, {"=C- ring", 1}, {"Ph-Cl", 1}}},
        {"cyclohexane", {{"CH2 ring", 6}}},
        {"propanal", {{"Methyl", 1}, {"CH2   ", 1}, {"-CHO", 1}}},
        {"isopropanol", {{"Methyl", 2}, {"CH-", 1}, {"2-OH", 1}}},
        {"trimethylamine", {{"Methyl", 3}, {"-N-", 1}}},
        {"acetonitrile", {{"Methyl", 1}, {"-CN", 1}}},
        {"phenol", {{"=CH ring", 5}, {"=C- ring", 1}, {"Ph-OH", 1}}},
    };
    const auto ref = read_ref("joback.ref");
    ASSERT_EQ(ref.size(), groups.size());
    double worst_tb = 0, worst_hf = 0, worst_tc = 0, worst_pc = 0;
    for (const auto& [name, want] : groups) {
        SCOPED_TRACE(name);
        load(name);
        estimate_properties();
        // Starts at zero for every group, so the comparison also catches groups counted by
        // mistake: for ethanol three entries must be 1 and all the others 0.
        int expect[NPROPGROUPS] = {};
        for (const auto& [g, n] : want)
            expect[group_index(g.c_str())] = n;
        for (int g = 0; g < NPROPGROUPS; ++g)
            EXPECT_EQ(propest.groups[g], expect[g]) << propgroups[g].name;
        // Columns in order: atom count, Tb, Tm, Hf, Gf, Hv, Tc, Pc. Equal map sizes don't prove
        // equal names; at() throws if this molecule is not in the file.
        const std::vector<double>& r = ref.at(name);
        EXPECT_EQ(static_cast<int>(r[0]), natom);
        EXPECT_NEAR(propest.tb, r[1], 1e-3);
        // The boiling point is kept in two places, propest.tb and molprops.boilpt, and both must
        // hold the same estimate.
        EXPECT_NEAR(molprops.boilpt, r[1], 1e-3);
        EXPECT_NEAR(propest.tm, r[2], 1e-3);
        EXPECT_NEAR(propest.hf, r[3], 1e-3);
        EXPECT_NEAR(propest.gf, r[4], 1e-3);
        EXPECT_NEAR(propest.hv, r[5], 0.01);   // the table keeps Hv in whole cal/mol
        EXPECT_NEAR(propest.tc, r[6], 0.01);
        EXPECT_NEAR(propest.pc, r[7], 0.01);
        EXPECT_TRUE(propest.has_tm && propest.has_hf && propest.has_gf && propest.has_hv);
        // The worst deviations only feed the printed summary; the pass or fail decision is made by
        // the EXPECT lines above.
        worst_tb = std::max(worst_tb, std::fabs(propest.tb - r[1]));
        worst_hf = std::max(worst_hf, std::fabs(propest.hf - r[3]));
        worst_tc = std::max(worst_tc, std::fabs(propest.tc - r[6]));
        worst_pc = std::max(worst_pc, std::fabs(propest.pc - r[7]));
    }
    std::printf("[ figures  ] %zu molecules: worst |dTb| %.2g K, |dHf| %.2g kJ/mol, |dTc| %.2g K, |dPc| %.2g bar\n",
                groups.size(), worst_tb, worst_hf, worst_tc, worst_pc);
}

TEST_F(Properties, MolecularWeightAndExactMassEqualRdkit)
{
    const auto ref = read_ref("molecules.ref");
    ASSERT_GE(ref.size(), 30u);
    double worst_mw = 0, worst_exact = 0;
    for (const auto& [name, r] : ref) {
        SCOPED_TRACE(name);
        load(name);
        compute_molecular_weight();
        // Column 0 is the average molecular weight, column 1 the exact mass, which is held to a
        // ten times tighter tolerance.
        EXPECT_NEAR(molprops.molweight, r[0], 0.01);
        EXPECT_NEAR(molprops.exactmass, r[1], 1e-3);
        worst_mw = std::max(worst_mw, std::fabs(molprops.molweight - r[0]));
        worst_exact = std::max(worst_exact, std::fabs(molprops.exactmass - r[1]));
    }
    std::printf("[ figures  ] %zu molecules: worst |dMW| %.3g, |dExactMass| %.3g vs RDKit\n", ref.size(), worst_mw,
                worst_exact);
}

TEST_F(Properties, LonePairsWeighNothingAndDeuteriumWeighsMore)
{
    load("water");
    compute_molecular_weight();
    const double mw = molprops.molweight, exact = molprops.exactmass;
    // The atom table counts from 1, so the raised natom is itself the index of the new last atom.
    // Assigning Atom{} clears anything left in that slot before the fields are set.
    const int lp = ++natom;
    atoms[lp] = Atom{};
    atoms[lp].type_qfx = 20;
    atoms[lp].mass = 5.0;   // whatever a lone pair record holds, it adds nothing
    int h = 0;
    // Stops short of the added record and keeps the last hydrogen found; either one of water would
    // do.
    for (int i = 1; i < lp; ++i)
        if (atoms[i].atnum == 1)
            h = i;
    // Only type_qfx changes while atnum stays 1, so the weight has to follow the type and not the
    // element number.
    atoms[h].type_qfx = 36;
    compute_molecular_weight();
    // The whole rise must come from the one retyped hydrogen. If the lone pair's mass of 5.0 were
    // counted as well, the difference would be 6.0062.
    EXPECT_NEAR(molprops.molweight, mw + 1.0062, 1e-9);
    EXPECT_NEAR(molprops.exactmass, exact + 1.006175, 1e-9);
}

TEST_F(Properties, TheLogListsGroupsAndEstimatesInKilojoules)
{
    fftest::LogCapture log;
    load("ethanol");
    estimate_properties();
    const std::string text = log.text();
    EXPECT_NE(text.find("\nGroups and Boiling Point Data\n"), std::string::npos);
    EXPECT_NE(text.find("1  Methyl - "), std::string::npos);
    EXPECT_NE(text.find("1  1-OH - "), std::string::npos);
    char line[80];
    // The expected text is built from the computed values, so this checks the wording, units and
    // rounding of the log, not the estimates themselves.
    std::snprintf(line, sizeof line, "\nBoiling Point: %6.1f K   %6.1f C\n", propest.tb, propest.tb - 273.15);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    std::snprintf(line, sizeof line, "\nHf: %6.1f kJ/mol\n", propest.hf);
    EXPECT_NE(text.find(line), std::string::npos);
    EXPECT_NE(text.find("\nCritical Pressure: "), std::string::npos);
    std::snprintf(line, sizeof line, "\nMol Wt: %f, Exact Mass: %f\n", molprops.molweight, molprops.exactmass);
    EXPECT_NE(text.find(line), std::string::npos);
}

TEST_F(Properties, StructuresWithoutAnEstimateSaySoInsteadOfANumber)
{
    struct Case {
        const char* what;
        void (*spoil)();
        const char* note;
    } cases[] = {
        {"hydrogens stripped", [] {
             // Cuts the bonds from one side only: heavy atoms lose their links to hydrogen, while
             // the hydrogens stay in the table, still count in natom and keep their own links. A
             // zero in iat marks an empty slot.
             for (int i = 1; i <= natom; ++i)
                 for (int s = 0; s < MAXIAT; ++s)
                     if (atoms[i].iat[s] != 0 && atoms[atoms[i].iat[s]].atnum == 1) {
                         atoms[i].iat[s] = 0;
                         atoms[i].bo[s] = 0;
                     }
         }, "hydrogens missing on"},
        {"a metal", [] {
             const int m = ++natom;
             atoms[m] = Atom{};
             atoms[m].atnum = 26;
             atoms[m].type = atoms[m].type_qfx = 300;
         }, "metal atoms have no groups"},
        {"an atom of no group", [] {
             const int b = ++natom;
             atoms[b] = Atom{};
             atoms[b].atnum = 5;   // boron
             atoms[b].type = atoms[b].type_qfx = 26;
         }, "atoms fit no group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloaded for each case, so that the damage done by one spoil function doesn't carry over
        // into the next.
        load("ethanol");
        c.spoil();
        fftest::LogCapture log;
        // A non-zero start value shows that a refused estimate resets the boiling point; otherwise
        // an old result could pass for a new one.
        molprops.boilpt = 123.0;
        estimate_properties();
        const std::string text = log.text();
        EXPECT_NE(text.find("No property estimates: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.note), std::string::npos) << text;
        EXPECT_EQ(text.find("Boiling Point:"), std::string::npos);
        EXPECT_EQ(molprops.boilpt, 0.0);
        EXPECT_NE(text.find("Mol Wt:"), std::string::npos);   // the weight is still exact
    }
}

TEST_F(Properties, AGroupWithoutAValueLeavesThatEstimateOut)
{
    // Dimethyl sulfone made from dimethyl sulfide by two oxygens on S: -SO2
    // has only a boiling-point increment.
    load("dimethyl_sulfide");
    int s = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 16)
            s = i;
    for (int k = 0; k < 2; ++k) {
        const int o = ++natom;
        atoms[o] = Atom{};
        atoms[o].atnum = 8;
        atoms[o].type = atoms[o].type_qfx = 7;
        atoms[o].iat[0] = s;
        atoms[o].bo[0] = 2;
        // The bond must be entered on both atoms. The oxygen uses its slot 0, the sulfur its first
        // free slot, and the break keeps one oxygen from filling all the free slots.
        for (int slot = 0; slot < MAXIAT; ++slot)
            if (atoms[s].iat[slot] == 0) {
                atoms[s].iat[slot] = o;
                atoms[s].bo[slot] = 2;
                break;
            }
    }
    fftest::LogCapture log;
    estimate_properties();
    EXPECT_EQ(propest.groups[group_index("-SO2")], 1);
    EXPECT_EQ(propest.groups[group_index("-CS")], 0);   // S=O is no thiocarbonyl
    EXPECT_EQ(propest.groups[group_index("Methyl")], 2);
    // Base value plus two methyls plus one sulfone group: 198.0 + 43.96 + 171.58 = 413.54 K.
    EXPECT_NEAR(propest.tb, 198.0 + 2 * 21.98 + 171.58, 1e-3);
    EXPECT_FALSE(propest.has_tm);
    EXPECT_FALSE(propest.has_hf);
    const std::string text = log.text();
    EXPECT_NE(text.find("\nMelting Point: no estimate"), std::string::npos);
    EXPECT_NE(text.find("\nCritical Temperature: no estimate"), std::string::npos);
    // A missing increment has to appear as words; the number -999 may not turn up anywhere in the
    // log.
    EXPECT_EQ(text.find("-999"), std::string::npos);
}

// Nothing is loaded here, so the estimate runs on the atom table as the fixture leaves it.
TEST_F(Properties, EmptyStructure)
{
    fftest::LogCapture log;
    estimate_properties();
    EXPECT_NE(log.text().find("No property estimates: no atoms"), std::string::npos);
    EXPECT_EQ(molprops.molweight, 0.0);
}

} // namespace

namespace {

TEST_F(Properties, RingMembershipFromTheBonds)
{
    struct Case {
        const char* molecule;
        int ring_atoms;
    } cases[] = {{"cyclohexane", 6}, {"tetrahydrofuran", 5}, {"benzene", 6}, {"toluene", 6}, {"diethyl_ether", 0},
                 {"neopentane", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.molecule);
        load(c.molecule);
        free_calc_arrays();   // the force-field lists are not what is asked
        int n = 0;
        // Adding up the results gives the number of ring atoms only if in_small_ring returns
        // exactly 0 or 1. Toluene must give 6, as its methyl carbon and the hydrogens don't count.
        for (int i = 1; i <= natom; ++i)
            n += in_small_ring(i);
        EXPECT_EQ(n, c.ring_atoms);
    }
    // Cyclohexane with one C-C bond broken: no atom is left in a ring.
    load("cyclohexane");
    int c1 = 0, c2 = 0;
    // Takes the first carbon-carbon bond. The break leaves only the slot loop; the test on c2 in
    // the outer condition ends the search over atoms.
    for (int i = 1; i <= natom && c2 == 0; ++i)
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].atnum == 6 && atoms[i].iat[s] != 0 && atoms[atoms[i].iat[s]].atnum == 6) {
                c1 = i;
                c2 = atoms[i].iat[s];
                break;
            }
    // Clears the link in both neighbour lists, since a link left on one side would still join the
    // two atoms when followed from there.
    for (int s = 0; s < MAXIAT; ++s) {
        if (atoms[c1].iat[s] == c2) atoms[c1].iat[s] = 0;
        if (atoms[c2].iat[s] == c1) atoms[c2].iat[s] = 0;
    }
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(in_small_ring(i), 0) << i;
}

} // namespace
