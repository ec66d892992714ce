// Gasteiger-Marsili charges of 50 neutral molecules of Halgren's suite
// (tests/data/assign/gasteiger50.sdf) against Open Babel's
// (gasteiger50.ref, made by tests/tools/gasteiger_refs.py), each atom within
// 1e-3 e, from reading and the QFX typing; every molecule's total stays 0.
// Molecules whose differences are understood are listed with the reason in
// gasteiger50.known and compared for their total only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
    const auto known = read_known(dir + "/gasteiger50.known");
    ASSERT_EQ(order.size(), 50u);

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
        double total = 0.0;
        int bad = 0;
        std::string first_bad;
        for (int i = 1; i <= natom; ++i) {
            total += atoms[i].charge;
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
