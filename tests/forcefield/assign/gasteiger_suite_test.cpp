// Gasteiger-Marsili charges of 50 neutral molecules of Halgren's suite
// (tests/data/assign/gasteiger50.sdf) against Open Babel's
// (gasteiger50.ref, made by tests/tools/gasteiger_refs.py), each atom within
// 1e-3 e, from reading and the QFX typing. Molecules where Open Babel gives
// an atom another valence state are listed with the reason in
// gasteiger50.known; every molecule, listed or not, equals within 2e-4 e the
// same iteration with the published states on Open Babel's typing
// (gasteiger50.states, made by tests/tools/gasteiger_states.py).
// And over the suite: each molecule's total equals the sum of the formal
// charges it is drawn with, and metals keep their charge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "forcefield/ffsupport.h"

namespace {

std::map<std::string, std::vector<double>> read_ref(const std::string& path, std::vector<std::string>& order)
{
    std::map<std::string, std::vector<double>> refs;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string name;
        in >> name;
        double q;
        while (in >> q)
            refs[name].push_back(q);
        order.push_back(name);
    }
    return refs;
}

std::set<std::string> read_known(const std::string& path)
{
    std::set<std::string> known;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line))
        if (!line.empty() && line[0] != '#')
            known.insert(line.substr(0, line.find(' ')));
    return known;
}

} // namespace

TEST(GasteigerSuite, FiftyMoleculesAgainstOpenBabel)
{
    const std::string dir = std::string(VX_TEST_DATA) + "/assign";
    std::vector<std::string> order;
    const auto refs = read_ref(dir + "/gasteiger50.ref", order);
    std::vector<std::string> states_order;
    const auto states = read_ref(dir + "/gasteiger50.states", states_order);
    const auto known = read_known(dir + "/gasteiger50.known");
    ASSERT_EQ(order.size(), 50u);
    ASSERT_EQ(states_order, order);

    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    load_ff_params(FF_QFX);
    copy_qfx_types();
    int atoms_compared = 0, atoms_ok = 0, molecules_ok = 0;
    for (std::size_t n = 0; n < order.size(); ++n) {
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(inname, sizeof inname, "%s", "gasteiger50.sdf");
        ASSERT_EQ(read_sdf(static_cast<int>(n) + 1, 0), 1) << order[n];
        const std::vector<double>& ref = refs.at(order[n]);
        ASSERT_EQ(static_cast<int>(ref.size()), natom) << order[n];
        type_atoms();
        gasteiger_charges();
        const std::vector<double>& published = states.at(order[n]);
        ASSERT_EQ(static_cast<int>(published.size()), natom) << order[n];
        double total = 0.0;
        int bad = 0;
        std::string first_bad;
        for (int i = 1; i <= natom; ++i) {
            total += atoms[i].charge;
            EXPECT_NEAR(atoms[i].charge, published[static_cast<std::size_t>(i - 1)], 2e-4)
                << order[n] << " atom " << i << " QFX type " << atoms[i].type_qfx;
            const double d = std::fabs(atoms[i].charge - ref[static_cast<std::size_t>(i - 1)]);
            if (d > 1e-3 && bad++ == 0)
                first_bad = "atom " + std::to_string(i) + " QFX type " + std::to_string(atoms[i].type_qfx) + ": " +
                            std::to_string(atoms[i].charge) + ", Open Babel " +
                            std::to_string(ref[static_cast<std::size_t>(i - 1)]);
        }
        EXPECT_NEAR(total, 0.0, 1e-9) << order[n];
        const bool listed = known.count(order[n]) != 0;
        atoms_compared += natom;
        atoms_ok += natom - bad;
        molecules_ok += bad == 0;
        if (!listed) {
            EXPECT_EQ(bad, 0) << order[n] << ": " << bad << " atoms differ; " << first_bad;
        } else {
            EXPECT_GT(bad, 0) << order[n] << " now agrees: take it off gasteiger50.known";
        }
    }
    std::printf("Gasteiger vs Open Babel: all atoms within 1e-3 in %d of %zu molecules (%zu listed as known); "
                "atoms %d of %d\n",
                molecules_ok, order.size(), known.size(), atoms_ok, atoms_compared);
    clear_parameters();
    empty_structure_tables();
}

namespace {

struct TotalTally {
    int molecules = 0, totals_ok = 0, metals = 0;
    std::vector<std::string> wrong;
};

// Reads every record of dir/file, types it, and checks that the Gasteiger
// charges of the atoms below the metal types add up to their formal charges
// and that every metal keeps the charge it had.
void check_totals(const std::string& dir, const std::string& file, TotalTally& t)
{
    for (int n = 1;; ++n) {
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(inname, sizeof inname, "%s", file.c_str());
        if (read_sdf(n, 0) != 1 || natom == 0)
            break;
        type_atoms();
        std::vector<double> metal_before(static_cast<std::size_t>(natom) + 1, 0.0);
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].type_qfx >= 300)
                metal_before[static_cast<std::size_t>(i)] = atoms[i].charge = 0.25 * i;   // a charge to keep
        gasteiger_charges();
        ++t.molecules;
        double total = 0.0, formal = 0.0;
        bool metals_kept = true;
        for (int i = 1; i <= natom; ++i) {
            if (atoms[i].type_qfx >= 300) {
                ++t.metals;
                metals_kept = metals_kept && atoms[i].charge == metal_before[static_cast<std::size_t>(i)];
                continue;
            }
            total += atoms[i].charge;
            formal += atoms[i].fcharge;
        }
        if (std::fabs(total - formal) <= 1e-3 && metals_kept)
            ++t.totals_ok;
        else if (t.wrong.size() < 25)
            t.wrong.push_back(file + " " + title + ": total " + std::to_string(total) + ", formal charges " +
                              std::to_string(formal) + (metals_kept ? "" : ", a metal's charge changed"));
    }
}

class GasteigerTotals : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::load_shipped_qfx();
    }
    void TearDown() override
    {
        clear_parameters();
        empty_structure_tables();
    }
};

} // namespace

// Suite molecules with charged groups drawn both ways (carboxylate, nitro,
// sulfonate, phosphate, perchlorate, thiolates, azolates, imidazolium,
// amidinium, guanidinium, diazonium) and ions.
TEST_F(GasteigerTotals, ChargedFixtureMolecules)
{
    const struct {
        const char* file;
        int molecules;
    } sets[] = {{"mmff94_charges_hypervalent.sdf", 28}, {"mmff94_charges_dative.sdf", 12}};
    for (const auto& fs : sets) {
        TotalTally t;
        check_totals(std::string(VX_TEST_DATA) + "/assign", fs.file, t);
        for (const auto& w : t.wrong)
            ADD_FAILURE() << w;
        EXPECT_EQ(t.molecules, fs.molecules) << fs.file;
        EXPECT_EQ(t.totals_ok, t.molecules) << fs.file;
    }
}

TEST_F(GasteigerTotals, WholeSuite)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr)
        GTEST_SKIP() << "VORANEX_MMFF94_SUITE not set";
    for (const char* set : {"MMFF94_dative.sdf", "MMFF94_hypervalent.sdf"}) {
        TotalTally t;
        check_totals(suite, set, t);
        std::printf("Gasteiger %s: %d molecules, totals equal to the formal charges (metals kept, %d metal atoms): "
                    "%d\n",
                    set, t.molecules, t.metals, t.totals_ok);
        for (const auto& w : t.wrong)
            ADD_FAILURE() << w;
        EXPECT_EQ(t.molecules, 761) << set;
        EXPECT_EQ(t.totals_ok, t.molecules) << set;
    }
}
