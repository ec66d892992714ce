// Heat of formation and strain energy: bond, structural, ring and path
// increments summed by hand on small hand-built structures over a fixture
// table (tests/data/calc/heat_increments.prm), the pi part by both schemes,
// the log lines, and the report after a QFX minimization.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/heat.h"
#include "calc/pi/pistate.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/calcrun.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string FIXTURE = std::string(VX_TEST_DATA) + "/calc/heat_increments.prm";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

std::string slurp(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A parameter file's text without its heat-of-formation rows, so that a
// fixture's rows are the only ones.
std::string without_heat_rows(const std::string& text)
{
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind("BDHF", 0) != 0 && line.rfind("EVHF", 0) != 0 && line.rfind("PIHF", 0) != 0)
            out += line + "\n";
    return out;
}

// A hand-built structure: atoms with a type (both columns), coordinates
// and bonds in both atoms' slots.
struct Builder {
    int add(int type, double x = 0.0, double y = 0.0, double z = 0.0)
    {
        const int i = ++natom;
        Atom& a = atoms[i];
        a = Atom{};
        a.type = a.type_qfx = type;
        a.x = x;
        a.y = y;
        a.z = z;
        return i;
    }
    static void bond(int a, int b, int order = 1)
    {
        auto put = [](int p, int q, int o) {
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[p].iat[s] == 0) {
                    atoms[p].iat[s] = q;
                    atoms[p].bo[s] = o;
                    return;
                }
            FAIL() << "no free slot";
        };
        put(a, b, order);
        put(b, a, order);
    }
    // n hydrogens of type ht on atom a.
    void hydrogens(int a, int n, int ht = 5)
    {
        for (int k = 0; k < n; ++k)
            bond(a, add(ht));
    }
};

void set_rings3(std::initializer_list<std::vector<int>> rings)
{
    ffrings.ring3.make(static_cast<int>(rings.size()) + 1, 3);
    int r = 0;
    for (const auto& ring : rings) {
        for (int k = 0; k < 3; ++k)
            ffrings.ring3[r][k] = ring[static_cast<std::size_t>(k)];
        ++r;
    }
    ffrings.nring3 = r;
}

class Heat : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        clear_parameters();
        read_parameter(FIXTURE.c_str());
        natom = 0;
        quietflag = 0;
        ffrings = FFRings{};
        pisys = PiSystem{};
        energies = Energies{};
    }
    void TearDown() override
    {
        ffrings = FFRings{};
        pisys = PiSystem{};
        clear_parameters();
        StateTest::TearDown();
    }

    // Pi atoms 1..n in piatom order with the bond orders given above the
    // diagonal of pmat.
    static void set_pi(const std::vector<int>& pi, std::initializer_list<std::pair<std::pair<int, int>, float>> orders,
                       float epi, float pidiff = 0.0f)
    {
        pisys.npi = static_cast<int>(pi.size());
        pisys.piatom = pi;
        pisys.pmat.resize(pisys.npi);
        for (const auto& o : orders)
            pisys.pmat(o.first.first, o.first.second) = o.second;
        for (int p : pi)
            atoms[p].flags |= AF_PI;
        pisys.epi = epi;
        pisys.pidiff = pidiff;
    }

    std::string log() const { return log_.text(); }
    bool has(const std::string& s) const { return log().find(s) != std::string::npos; }

    vxtest::SavedValue<int> keep_quiet_{quietflag};
    fftest::LogCapture log_;
    Builder b_;
};

TEST_F(Heat, FixtureTablesAreRead)
{
    EXPECT_EQ(hfprm.bond.count, 7);
    EXPECT_EQ(hfprm.strct.count, 6);
    EXPECT_EQ(hfprm.pi.count, 27);
    EXPECT_EQ(hfprm.bond.row[1].key, 105);
    EXPECT_STREQ(hfprm.bond.row[1].name, "C-H                 ");
    EXPECT_EQ(hfprm.strct.row[0].lead, 1);
    EXPECT_STREQ(hfprm.strct.row[0].key, make_key({1, 5, 5, 5}).s);
    EXPECT_EQ(hfprm.pi.row[16].key, 242);
}

// Ethane: one C-C, six C-H (entropy 1.5 each), two CH3 centres matching
// two rows each. BE = 2.5 - 24 + 2 (-1.5 + 0.25) = -24, SL = 2 - 25.5,
// S = 9; with a steric energy of 3: hf = -24 + 3 + 2.4, strain = -24 + 3 + 23.5.
TEST_F(Heat, EthaneSumsAndLogLines)
{
    const int c1 = b_.add(1), c2 = b_.add(1);
    Builder::bond(c1, c2);
    b_.hydrogens(c1, 3);
    b_.hydrogens(c2, 3);
    energies.total = 3.0;
    report_heat_of_formation();
    EXPECT_NEAR(molprops.heatform, -18.6, 1e-6);
    EXPECT_NEAR(molprops.strain, 2.5, 1e-6);
    EXPECT_EQ(molprops.hfmissing, 0);
    const std::string text = log();
    EXPECT_EQ(text.rfind("Heat of Formation, Strain Energies and Entropies at 300 k (units are kcal or eu.)\n"
                         "Bond Enthalpy (be) and Entropy:\n"
                         "#   Bond or Structure          Normal     Total      Strainless Tot    Tot S contrib.\n",
                         0),
              0u);
    EXPECT_TRUE(has("1    C-C                        2.500      2.500      2.000     2.000       0.000\n"));
    EXPECT_TRUE(has("6    C-H                       -4.000    -24.000     -4.250   -25.500       9.000\n"));
    EXPECT_TRUE(has("2    CH3                       -1.500     -3.000 \n"));
    EXPECT_TRUE(has("2    CH3 second row             0.250      0.500 \n"));
    EXPECT_TRUE(has("\n                             BE=  -24.000  S=    9.000\n\n"));
    EXPECT_TRUE(has("   there are no symmetry corrections to the entropy.\n\n Heat of Formation Calculation\n"));
    EXPECT_TRUE(has("                                PFC  =    :   2.400\n"));
    EXPECT_TRUE(has("\n Heat of Formation (hf0) = energy + be + pfc  :          -18.600\n"));
    EXPECT_TRUE(has("\n Strain Energy (energy+environment corrs.)=   :            2.500\n"));
    EXPECT_FALSE(has("Error"));
    EXPECT_FALSE(has("CAUTION"));
}

// Whole structures whose sums are worked out by hand.
struct SumCase {
    const char* name;
    void (*build)(Builder&);
    double be;        // bond and structural enthalpy
    double entropy;   // S of the BE line
};

const SumCase kSums[] = {
    // Isobutane: 3 C-C, 9 + 1 C-H, 3 CH3 (-1.25 each), the tertiary centre
    // by its four neighbour types (1 1 1 5) -0.5.
    {"isobutane",
     [](Builder& b) {
         const int c = b.add(1);
         for (int k = 0; k < 3; ++k) {
             const int m = b.add(1);
             Builder::bond(c, m);
             b.hydrogens(m, 3);
         }
         b.hydrogens(c, 1);
     },
     3 * 2.5 - 40.0 - 3 * 1.25 - 0.5, 15.0},
    // Cyclopropane: 3 ring C-C, 6 C-H, one 3-ring (+25), S = 31.5.
    {"cyclopropane",
     [](Builder& b) {
         const int c1 = b.add(22), c2 = b.add(22), c3 = b.add(22);
         Builder::bond(c1, c2);
         Builder::bond(c2, c3);
         Builder::bond(c3, c1);
         for (int c : {c1, c2, c3})
             b.hydrogens(c, 2);
         set_rings3({{c1, c2, c3}});
     },
     3.0 - 21.0 + 25.0, 31.5},
    // Spiropentane: 6 ring C-C, 8 C-H, two 3-rings (+50) sharing one atom
    // (+4), S = 63.
    {"spiropentane",
     [](Builder& b) {
         const int s = b.add(22), a1 = b.add(22), a2 = b.add(22), b1 = b.add(22), b2 = b.add(22);
         for (auto [p, q] : {std::pair{s, a1}, {a1, a2}, {a2, s}, {s, b1}, {b1, b2}, {b2, s}})
             Builder::bond(p, q);
         for (int c : {a1, a2, b1, b2})
             b.hydrogens(c, 2);
         set_rings3({{s, a1, a2}, {s, b1, b2}});
     },
     6.0 - 28.0 + 50.0 + 4.0, 63.0},
    // Butadiene without pi marks: 2 C=C and the single bond (all 2-2
    // rows), 6 C-H, one W=X-Y=Z path taken from its lower end.
    {"butadiene",
     [](Builder& b) {
         const int c1 = b.add(2), c2 = b.add(2), c3 = b.add(2), c4 = b.add(2);
         Builder::bond(c1, c2, 2);
         Builder::bond(c2, c3, 1);
         Builder::bond(c3, c4, 2);
         b.hydrogens(c1, 2);
         b.hydrogens(c2, 1);
         b.hydrogens(c3, 1);
         b.hydrogens(c4, 2);
     },
     90.0 - 18.0 + 2.75, 0.0},
    // Ethane with a lone pair on one carbon and a coordinated bond to a
    // metal: neither reaches a bond row nor an error line.
    {"ethane with lone pair and metal",
     [](Builder& b) {
         const int c1 = b.add(1), c2 = b.add(1);
         Builder::bond(c1, c2);
         b.hydrogens(c1, 3);
         b.hydrogens(c2, 3);
         Builder::bond(c1, b.add(20));
         Builder::bond(c2, b.add(300), 9);
     },
     -24.0, 9.0},
};

TEST_F(Heat, HandSums)
{
    for (const SumCase& c : kSums) {
        SCOPED_TRACE(c.name);
        natom = 0;
        ffrings = FFRings{};
        molprops = MolProps{};
        energies.total = 1.0;
        c.build(b_);
        const std::size_t from = log().size();
        report_heat_of_formation();
        EXPECT_NEAR(molprops.heatform, c.be + 1.0 + 2.4, 1e-4);
        EXPECT_EQ(molprops.hfmissing, 0);
        const std::string text = log().substr(from);
        char line[80];
        std::snprintf(line, sizeof line, "BE=%9.3f  S=%9.3f\n", c.be, c.entropy);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    }
}

// A bond without a row: the error line names the higher-numbered atom
// first, the report goes on, and the caution line ends it.
TEST_F(Heat, MissingBondRowIsReportedAndFlagged)
{
    const int c1 = b_.add(1), c2 = b_.add(1);
    Builder::bond(c1, c2);
    b_.hydrogens(c1, 3);
    b_.hydrogens(c2, 2);
    const int cl = b_.add(12);
    Builder::bond(c2, cl);
    report_heat_of_formation();
    EXPECT_EQ(molprops.hfmissing, 1);
    EXPECT_TRUE(has("Error - bond 8 2 does not have programmed enthalpy increments\n"));
    const std::string text = log();
    const std::string caution = "CAUTION - delta hf is not correct because of missing parameters\n";
    ASSERT_GE(text.size(), caution.size());
    EXPECT_EQ(text.substr(text.size() - caution.size()), caution);
    // C-C, 5 C-H and one CH3 pair of rows: 2.5 - 20 - 1.25.
    EXPECT_NEAR(molprops.heatform, -18.75 + 2.4, 1e-5);
}

TEST_F(Heat, EmptyTablesGiveStericEnergyPlusPfc)
{
    clear_parameters();
    const int c1 = b_.add(1), c2 = b_.add(1);
    Builder::bond(c1, c2);
    b_.hydrogens(c1, 3);
    b_.hydrogens(c2, 3);
    energies.total = 4.25;
    report_heat_of_formation();
    EXPECT_NEAR(molprops.heatform, 6.65, 1e-6);
    EXPECT_NEAR(molprops.strain, 4.25, 1e-6);
    EXPECT_EQ(molprops.hfmissing, 1);
    std::size_t errors = 0;
    for (std::size_t p = log().find("Error - bond"); p != std::string::npos; p = log().find("Error - bond", p + 1))
        ++errors;
    EXPECT_EQ(errors, 7u);
    EXPECT_TRUE(has("CAUTION"));
}

TEST_F(Heat, QuietReportStoresWithoutWriting)
{
    const int c1 = b_.add(1), c2 = b_.add(1);
    Builder::bond(c1, c2);
    b_.hydrogens(c1, 3);
    b_.hydrogens(c2, 2);
    Builder::bond(c2, b_.add(12));   // missing row: no error line either
    quietflag = 1;
    report_heat_of_formation();
    EXPECT_EQ(log(), "");
    EXPECT_NEAR(molprops.heatform, -18.75 + 2.4, 1e-5);
    EXPECT_EQ(molprops.hfmissing, 1);
}

TEST(HeatSort, SortFourAscending)
{
    const int cases[][8] = {
        {4, 3, 2, 1, 1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4}, {5, 0, 5, 0, 0, 0, 5, 5},
        {22, 1, 22, 1, 1, 1, 22, 22}, {0, 0, 0, 0, 0, 0, 0, 0}, {3, 1, 2, 1, 1, 1, 2, 3},
    };
    for (const auto& c : cases) {
        int a = c[0], b = c[1], d = c[2], e = c[3];
        sort_four_ascending(a, b, d, e);
        EXPECT_EQ((std::vector<int>{a, b, d, e}), (std::vector<int>{c[4], c[5], c[6], c[7]}));
    }
}

// The structural row chosen for one centre atom by the types of its
// neighbours (each neighbour a bare atom of its own). Every candidate row is
// in the table under its own name; exactly the expected one must count.
struct CentreCase {
    int centre_type;
    std::vector<int> neighbours;   // in slot order
    int centre;                    // expected centre code; -1: no row
    std::vector<int> key;
};

const CentreCase kCentres[] = {
    {1, {6, 12, 5, 5}, 1, {0, 0, 6, 6}},       // O and Cl
    {1, {6, 8, 5, 5}, 1, {0, 0, 6, 6}},        // O and N
    {1, {8, 11, 5, 5}, 1, {0, 0, 6, 6}},       // N and F
    {1, {11, 11, 5, 5}, 1, {0, 0, 11, 11}},    // CF2
    {1, {15, 15, 5, 5}, 1, {0, 0, 6, 6}},      // two S
    {1, {22, 5, 5, 5}, 1, {5, 5, 5, 22}},      // methyl on a 3-ring carbon, that carbon first
    {1, {5, 5, 5, 22}, 1, {1, 5, 5, 5}},       // the same, the ring carbon last
    {1, {1, 1, 1, 2}, 1, {1, 1, 1, 2}},        // quaternary next to sp2
    {1, {4, 5, 5, 5}, 1, {4, 5, 5, 5}},        // methyl on an sp carbon
    {1, {3, 1, 1, 5}, 301, {1, 1, 1, 5}},      // alpha to a carbonyl, tertiary
    {1, {3, 1, 1, 1}, 301, {1, 1, 1, 1}},      // alpha to a carbonyl, quaternary
    {1, {3, 5, 5, 5}, 1, {1, 5, 5, 5}},        // acetyl methyl: the methyl rule comes first
    {1, {3, 1, 5, 5}, -1, {}},                 // carbonyl, secondary: no key
    {1, {5, 1, 6, 5}, 1, {1, 5, 5, 6}},        // the four neighbour types, sorted
    {56, {56, 56, 5, 5}, 1, {5, 5, 56, 56}},   // cyclobutane carbon
    {8, {1, 1, 5}, 8, {0, 1, 1, 23}},
    {8, {1, 1, 1}, 8, {0, 1, 1, 1}},
    {4, {1, 1}, 4, {1, 5, 5, 5}},
    {4, {2, 1}, -1, {}},
    {29, {1, 5, 5}, 29, {0, 1, 5, 5}},
    {29, {1, 1, 5}, 29, {0, 1, 1, 5}},
    {30, {1, 1, 1}, 30, {0, 1, 1, 1}},
    {2, {41, 5, 5}, 2, {0, 2, 2, 41}},
    {2, {1, 1, 1}, 2, {0, 1, 1, 2}},
    {57, {1, 1, 1}, 2, {0, 1, 1, 2}},
    {6, {1, 1}, -1, {}},
};

TEST_F(Heat, CentreRows)
{
    // One row per distinct (centre, key) of the cases, named by its index.
    clear_parameters();
    std::vector<std::pair<int, std::vector<int>>> rows;
    for (const CentreCase& c : kCentres)
        if (c.centre >= 0) {
            bool seen = false;
            for (const auto& r : rows)
                seen = seen || (r.first == c.centre && r.second == c.key);
            if (!seen)
                rows.emplace_back(c.centre, c.key);
        }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EvhfPrm& r = hfprm.strct.row[hfprm.strct.count++];
        r.lead = rows[i].first;
        const auto& k = rows[i].second;
        std::snprintf(r.key, sizeof r.key, "%s", make_key({k[0], k[1], k[2], k[3]}).s);
        std::snprintf(r.name, sizeof r.name, "row%-17zu", i);
        r.v[0] = static_cast<float>(1 << i);
    }
    for (const CentreCase& c : kCentres) {
        SCOPED_TRACE(::testing::PrintToString(c.centre_type) + " " + ::testing::PrintToString(c.neighbours));
        natom = 0;
        const int a = b_.add(c.centre_type);
        for (int t : c.neighbours)
            Builder::bond(a, b_.add(t));
        quietflag = 1;
        report_heat_of_formation();
        // The neighbours are bare atoms; only the centre can match a row
        // (no neighbour here is a centre type with its own rule met).
        double want = 0.0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].first == c.centre && rows[i].second == c.key)
                want = static_cast<double>(1 << i);
        EXPECT_NEAR(molprops.heatform - 2.4, want, 1e-5);
    }
}

// Ethylene-like and benzene pi systems in the pi-energy scheme, the values
// worked out from the built-in constants: 90.2 sigma energy per pi bond,
// 517 (r - r0)^2 compression, heavy-atom increments, 23.061 kcal/mol per eV.
struct PiEnergyCase {
    const char* name;
    void (*build)(Builder&);
    double be;      // from the bond rows of the fixture
    double esig;
    double ecomp;
    double ecarb;
};

double sq(double x) { return x * x; }

const PiEnergyCase kPiEnergy[] = {
    {"ethylene",
     [](Builder& b) {
         const int c1 = b.add(2, 0.0, 0.0, 0.0), c2 = b.add(2, 1.34, 0.0, 0.0);
         Builder::bond(c1, c2, 2);
         b.hydrogens(c1, 2);
         b.hydrogens(c2, 2);
     },
     -12.0, 90.2, 517.0 * sq(1.34 - 1.51), 2 * 92.2},
    // Propene: 3 vinyl C-H, 3 C-H, the 1-2 bond 1.5 and a CH3 (-1.25);
    // the middle carbon 92.2 - 3.5 (one H, one methyl).
    {"propene",
     [](Builder& b) {
         const int c1 = b.add(2, 0.0, 0.0, 0.0), c2 = b.add(2, 1.34, 0.0, 0.0);
         Builder::bond(c1, c2, 2);
         b.hydrogens(c1, 2);
         b.hydrogens(c2, 1);
         const int m = b.add(1);
         Builder::bond(c2, m);
         b.hydrogens(m, 3);
     },
     -9.0 - 12.0 + 1.5 - 1.25, 90.2, 517.0 * sq(1.34 - 1.51), 92.2 + 88.7},
    // Isobutene's substituted carbon: two methyls give 92.2 - 7.
    {"isobutene",
     [](Builder& b) {
         const int c1 = b.add(2, 0.0, 0.0, 0.0), c2 = b.add(2, 1.34, 0.0, 0.0);
         Builder::bond(c1, c2, 2);
         b.hydrogens(c1, 2);
         for (int k = 0; k < 2; ++k) {
             const int m = b.add(1);
             Builder::bond(c2, m);
             b.hydrogens(m, 3);
         }
     },
     -6.0 - 24.0 + 3.0 - 2.5, 90.2, 517.0 * sq(1.34 - 1.51), 92.2 + 85.2},
    // Formaldehyde: C=O key 307 compresses towards 1.31; carbon with two
    // hydrogens 98.5, carbonyl oxygen 25.7. No C-H row for type 3: two errors.
    {"formaldehyde",
     [](Builder& b) {
         const int c = b.add(3, 0.0, 0.0, 0.0), o = b.add(7, 1.21, 0.0, 0.0);
         Builder::bond(c, o, 2);
         b.hydrogens(c, 2);
     },
     0.0, 90.2, 517.0 * sq(1.21 - 1.31), 98.5 + 25.7},
    // Two type-37 nitrogens: esig 90.2 - 25, no compression; each nitrogen
    // with one pi neighbour, 92.8 - 3.5.
    {"37-37 pi bond",
     [](Builder& b) {
         const int n1 = b.add(37, 0.0, 0.0, 0.0), n2 = b.add(37, 1.25, 0.0, 0.0);
         Builder::bond(n1, n2, 2);
     },
     0.0, 65.2, 0.0, 2 * 89.3},
};

TEST_F(Heat, PiEnergyScheme)
{
    const float epi = -4.0f;
    for (const PiEnergyCase& c : kPiEnergy) {
        SCOPED_TRACE(c.name);
        natom = 0;
        pisys = PiSystem{};
        energies.total = 2.0;
        c.build(b_);
        set_pi({1, 2}, {{{0, 1}, 0.95f}}, epi);
        const std::size_t from = log().size();
        report_heat_of_formation();
        EXPECT_EQ(hfpischeme, 0);
        const double eppi = static_cast<double>(epi) * 23.061;
        const double want = c.be + 2.0 + 2.4 - c.esig - eppi + c.ecarb + c.ecomp;
        EXPECT_NEAR(molprops.heatform, want, 2e-3);
        const std::string text = log().substr(from);
        char line[96];
        std::snprintf(line, sizeof line, "strainless  sigma energy (esig)                = %9.3f\n", -c.esig);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        std::snprintf(line, sizeof line, "heavy atom contribution to delta hf (ecarb)    = %9.3f\n", c.ecarb);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        std::snprintf(line, sizeof line, "pople pi energy (eppi)                         = %9.3f\n", -eppi);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        // No sigma PFC block when pi bonds are present; the strain line is.
        EXPECT_EQ(text.find("Heat of Formation (hf0)"), std::string::npos);
        EXPECT_NE(text.find("Strain Energy (energy+environment corrs.)"), std::string::npos);
        EXPECT_LT(text.find("Strain Energy"), text.find("partition function contribution (pfc)"));
    }
}

// Benzene: six pi C-C bonds at 1.40 A, each carbon 141.95.
TEST_F(Heat, PiEnergySchemeBenzene)
{
    std::vector<int> ring;
    for (int k = 0; k < 6; ++k) {
        const double a = k * std::numbers::pi / 3.0;
        ring.push_back(b_.add(2, 1.40 * std::cos(a), 1.40 * std::sin(a), 0.0));
    }
    for (int k = 0; k < 6; ++k)
        Builder::bond(ring[static_cast<std::size_t>(k)], ring[static_cast<std::size_t>((k + 1) % 6)], k % 2 == 0 ? 2 : 1);
    for (int c : ring)
        b_.hydrogens(c, 1);
    set_pi(ring, {{{0, 1}, 0.667f}, {{1, 2}, 0.667f}, {{2, 3}, 0.667f}, {{3, 4}, 0.667f}, {{4, 5}, 0.667f},
                  {{0, 5}, 0.667f}},
           -16.0f, 0.001f);
    energies.total = 1.5;
    report_heat_of_formation();
    const double want = -18.0 + 1.5 + 2.4 - 6 * 90.2 + 16.0 * 23.061 + 6 * 141.95 + 6 * 517.0 * sq(1.40 - 1.51);
    EXPECT_NEAR(molprops.heatform, want, 2e-3);
    EXPECT_NEAR(molprops.strain, -18.0 + 1.5 + 19.5, 1e-5);
    EXPECT_TRUE(has("The pi vescf calculation converged.  The energy difference between\n"
                    "the last two cycles was    0.00100 kcal\n"));
    EXPECT_FALSE(has("CAUTION"));
}

TEST_F(Heat, PiConvergenceLine)
{
    const struct {
        float pidiff;
        bool converged;
    } cases[] = {{0.0f, true}, {0.002306f, true}, {0.00231f, false}, {1.5f, false}};
    for (const auto& c : cases) {
        natom = 0;
        pisys = PiSystem{};
        const int c1 = b_.add(2), c2 = b_.add(2, 1.34);
        Builder::bond(c1, c2, 2);
        set_pi({c1, c2}, {{{0, 1}, 1.0f}}, -3.0f, c.pidiff);
        const std::size_t from = log().size();
        report_heat_of_formation();
        const std::string text = log().substr(from);
        EXPECT_EQ(text.find("converged.") != std::string::npos, c.converged) << c.pidiff;
        EXPECT_EQ(text.find("Caution, the energy difference in the last two cycles was") != std::string::npos,
                  !c.converged)
            << c.pidiff;
    }
}

// An empty PIHF table. The pi-energy scheme's increments are built in, so
// ethylene's pi bond still gets its enthalpy (it used to be left out without
// a word, which put every pi molecule's heat of formation off by its pi bonds'
// share); the bond-order scheme has no row for any pi bond, reports each and
// ends with the caution line.
TEST_F(Heat, EmptyPiTable)
{
    hfprm.pi.count = 0;
    {
        SCOPED_TRACE("pi-energy scheme");
        const int c1 = b_.add(2), c2 = b_.add(2, 1.34);
        Builder::bond(c1, c2, 2);
        b_.hydrogens(c1, 2);
        b_.hydrogens(c2, 2);
        set_pi({c1, c2}, {{{0, 1}, 1.0f}}, -3.0f);
        energies.total = 1.0;
        report_heat_of_formation();
        EXPECT_EQ(hfpischeme, 0);
        const double want = -12.0 + 1.0 + 2.4 - 90.2 + 3.0 * 23.061 + 2 * 92.2 + 517.0 * sq(1.34 - 1.51);
        EXPECT_NEAR(molprops.heatform, want, 2e-3);
        EXPECT_EQ(molprops.hfmissing, 0);
        EXPECT_TRUE(has("pople pi energy (eppi)"));
        EXPECT_FALSE(has("CAUTION"));
    }
    {
        SCOPED_TRACE("bond-order scheme");
        natom = 0;
        pisys = PiSystem{};
        const std::size_t from = log().size();
        const int c1 = b_.add(2, 0.0), c2 = b_.add(2, 1.34), n3 = b_.add(42, 2.74);
        Builder::bond(c1, c2, 2);
        Builder::bond(c2, n3, 1);
        b_.hydrogens(c1, 2);
        b_.hydrogens(c2, 1);
        set_pi({c1, c2, n3}, {{{0, 1}, 0.9f}, {{1, 2}, 0.5f}}, -7.0f);
        energies.total = 0.5;
        report_heat_of_formation();
        EXPECT_EQ(hfpischeme, 1);
        EXPECT_EQ(molprops.hfmissing, 1);
        const std::string text = log().substr(from);
        EXPECT_NE(text.find(" Error  pi-bond 2 - 1 does not have programmed enthalphy increments\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find(" Error  pi-bond 3 - 2 does not have programmed enthalphy increments\n"), std::string::npos);
        EXPECT_NE(text.find("CAUTION - delta hf is not correct because of missing parameters\n"), std::string::npos);
        // No pi bond adds anything: the sigma rows, the steric energy and the PFC.
        EXPECT_NEAR(molprops.heatform, -9.0 + 0.5 + 2.4, 1e-5);
    }
}

// A pi bond the pi-energy scheme has no constants for (2 with the
// aromatic carbon 40): error line, flag and caution.
TEST_F(Heat, PiEnergyUnknownBond)
{
    const int c1 = b_.add(2), c2 = b_.add(40, 1.40);
    Builder::bond(c1, c2, 1);
    set_pi({c1, c2}, {{{0, 1}, 0.5f}}, -3.0f);
    report_heat_of_formation();
    EXPECT_EQ(molprops.hfmissing, 1);
    EXPECT_TRUE(has(" Error  pi-bond 2 - 1 does not have programmed enthalphy increments\n"));
    EXPECT_TRUE(has("CAUTION - delta hf"));
}

// Bond-order scheme: C1=C2-N3 with N of type 42 (key 242 chooses it).
// Rows: class 0 (202) contribution 2; class 16 (242) contribution 5,
// bb 8. pibe = 2 * c0 + (c0 - M12) * 35 + 5 + 8 * M23; esig = 400
// (r12 - 1.51)^2. A double C1=C2 halves class 0 twice (1 -> 0); drawn
// with single bonds only, nothing is halved (c0 = 1).
TEST_F(Heat, BondOrderScheme)
{
    for (int order12 : {2, 1}) {
        SCOPED_TRACE(order12);
        natom = 0;
        pisys = PiSystem{};
        const int c1 = b_.add(2, 0.0), c2 = b_.add(2, 1.34), n3 = b_.add(42, 2.74);
        Builder::bond(c1, c2, order12);
        Builder::bond(c2, n3, 1);
        b_.hydrogens(c1, 2);
        b_.hydrogens(c2, 1);
        set_pi({c1, c2, n3}, {{{0, 1}, 0.9f}, {{1, 2}, 0.5f}}, -7.0f);
        energies.total = 0.5;
        const std::size_t from = log().size();
        report_heat_of_formation();
        EXPECT_EQ(hfpischeme, 1);
        const int c0 = order12 == 2 ? 0 : 1;
        const double pibe = 2.0 * c0 + (c0 - 0.9) * 35.0 + 5.0 + 8.0 * 0.5;
        const double esig = 400.0 * sq(1.34 - 1.51);
        EXPECT_NEAR(molprops.heatform, -9.0 + 0.5 + pibe + 2.4 + esig, 1e-4);
        const std::string text = log().substr(from);
        EXPECT_NE(text.find(" 2   2  C=C class                2.000      0.000      0.000     0.000\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find(" 2   42  C-N+ class               5.000      0.000      8.000     0.000\n"),
                  std::string::npos);
        char line[64];
        std::snprintf(line, sizeof line, "\n                   pibe =  %9.3f\n", pibe);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_NE(text.find("csp2-csp2 sigma compression energy (ecomp)     =     0.000\n"), std::string::npos);
    }
}

// A table that holds only the rows of the classes it has data for, in any
// order: each class count multiplies the row of its own pair. C1-C2-N3
// (single bonds, so class 0 counts 1) gives the same heat with the rows 242
// and 202 alone, the 242 row first, as with the full table in class order.
// (Taken by position, the 2-2 count had multiplied the C-N+ row's
// contribution and the C-N+ count nothing.) A bond whose class has no row is
// reported, not charged to another row.
TEST_F(Heat, BondOrderSchemeFindsEachClassRowByItsPair)
{
    const auto build = [this] {
        natom = 0;
        pisys = PiSystem{};
        const int c1 = b_.add(2, 0.0), c2 = b_.add(2, 1.34), n3 = b_.add(42, 2.74);
        Builder::bond(c1, c2, 1);
        Builder::bond(c2, n3, 1);
        b_.hydrogens(c1, 2);
        b_.hydrogens(c2, 1);
        set_pi({c1, c2, n3}, {{{0, 1}, 0.9f}, {{1, 2}, 0.5f}}, -7.0f);
        energies.total = 0.5;
    };
    build();
    report_heat_of_formation();
    const double full = molprops.heatform;
    const double pibe = 2.0 * 1 + (1 - 0.9) * 35.0 + 5.0 + 8.0 * 0.5;
    EXPECT_NEAR(full, -9.0 + 0.5 + pibe + 2.4 + 400.0 * sq(1.34 - 1.51), 1e-4);

    const PihfPrm cc = hfprm.pi.row[0], cn = hfprm.pi.row[16];
    ASSERT_EQ(cc.key, 202);
    ASSERT_EQ(cn.key, 242);
    hfprm.pi.row[0] = cn;
    hfprm.pi.row[1] = cc;
    hfprm.pi.count = 2;
    build();
    const std::size_t from = log().size();
    report_heat_of_formation();
    EXPECT_EQ(molprops.hfmissing, 0) << log().substr(from);
    EXPECT_NEAR(molprops.heatform, full, 1e-4);

    hfprm.pi.row[0] = cc;
    hfprm.pi.count = 1;
    build();
    report_heat_of_formation();
    EXPECT_EQ(molprops.hfmissing, 1);
    EXPECT_TRUE(has(" Error  pi-bond 3 - 2 does not have programmed enthalphy increments\n"));
    EXPECT_NEAR(molprops.heatform, -9.0 + 0.5 + 2.0 + (1 - 0.9) * 35.0 + 2.4 + 400.0 * sq(1.34 - 1.51), 1e-4);
}

// A pi bond with no row of its own takes the first free row for the
// report (adding nothing); the loaded table keeps its free rows, so a second
// report gives the same value.
TEST_F(Heat, BondOrderSchemeFreeRowIsPerReport)
{
    const int c1 = b_.add(2, 0.0), c2 = b_.add(2, 1.34), n3 = b_.add(42, 2.74), x4 = b_.add(40, -1.4);
    Builder::bond(c1, c2, 2);
    Builder::bond(c2, n3, 1);
    Builder::bond(c1, x4, 1);
    set_pi({c1, c2, n3, x4}, {{{0, 1}, 0.9f}, {{1, 2}, 0.5f}, {{0, 3}, 0.3f}}, -7.0f);
    report_heat_of_formation();
    const double first = molprops.heatform;
    EXPECT_EQ(molprops.hfmissing, 0);
    EXPECT_EQ(hfprm.pi.row[25].key, 0);
    EXPECT_TRUE(has("  1001  free row                    0.000\n"));
    report_heat_of_formation();
    EXPECT_EQ(molprops.heatform, first);
    EXPECT_EQ(hfprm.pi.row[25].key, 0);
    // Without free rows the same bond is an error.
    hfprm.pi.count = 25;
    report_heat_of_formation();
    EXPECT_EQ(molprops.hfmissing, 1);
    EXPECT_TRUE(has(" Error  pi-bond 4 - 1 does not have programmed enthalphy increments\n"));
}

// The report after a QFX minimization: ethane with the fixture's rows in
// place of the shipped QFX file's own; the heat of formation is the final
// steric energy plus the increments, and comes before the final block.
// MMFF94 gets no such report.
TEST(HeatAfterMinimize, QfxReportsMmffDoesNot)
{
    vxtest::StateGuard guard;
    vxtest::SavedValue<decltype(progdir)> keep_progdir{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir{workdir};
    vxtest::SavedValue<int> keep_quiet{quietflag};
    const vxtest::ScratchDir prm("heat-prm");
    prm.write("qfxconst.prm", without_heat_rows(slurp(DATA_DIR + "/qfxconst.prm")) + slurp(FIXTURE));
    prm.write("mmff94.prm", slurp(DATA_DIR + "/mmff94.prm"));
    std::snprintf(progdir, sizeof progdir, "%s", prm.str().c_str());
    std::snprintf(workdir, sizeof workdir, "%s", prm.str().c_str());
    quietflag = 0;
    for (int ff : {FF_QFX, FF_MMFF94}) {
        SCOPED_TRACE(ff);
        fftest::LogCapture log;
        load_ff_params(FF_QFX);
        copy_qfx_types();
        empty_structure_tables();
        const int c1 = makeatom(1, 0.0, 0.0, 0.0, "");
        const int c2 = makeatom(1, 1.60, 0.0, 0.0, "");
        make_bond(c1, c2, 1);
        rebuild_bond_list();
        add_hydrogens();
        type_atoms();
        headless::clear();
        molprops.heatform = 12345.0;
        ffchoice.ffsel = ff;
        ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1);
        const std::string text = log.text();
        if (ff == FF_QFX) {
            EXPECT_NEAR(molprops.heatform, -24.0 + energies.total + 2.4, 1e-4);
            EXPECT_EQ(molprops.hfmissing, 0);
            const std::size_t hf = text.find("Heat of Formation (hf0) = energy + be + pfc");
            ASSERT_NE(hf, std::string::npos) << text;
            EXPECT_LT(hf, text.find("\n\nFinal Energy : "));
        } else {
            EXPECT_EQ(molprops.heatform, 12345.0);
            EXPECT_EQ(text.find("Heat of Formation"), std::string::npos);
        }
    }
}

} // namespace
