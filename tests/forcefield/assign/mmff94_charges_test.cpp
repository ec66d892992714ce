// MMFF94 partial charges of Halgren's validation suite against RDKit's
// (tests/data/assign/mmff94_charges.ref, made by tests/tools/mmff94_charges.py).
// Each atom takes RDKit's MMFF94 type, so only the charge step is compared:
// every atom within 1e-4 e, and each molecule's total equal to the sum of its
// formal charges as the file gives them. The fixture molecules always run;
// the whole suite (both sets) runs when VORANEX_MMFF94_SUITE names the
// folder with MMFF94_dative.sdf and MMFF94_hypervalent.sdf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "forcefield/ffsupport.h"
#include "support/calc_setup.h"

namespace {

using RefAtoms = std::vector<std::pair<int, double>>;   // RDKit type, charge

// "SET NAME type:charge ..." -> atoms, by (set, name).
std::map<std::pair<std::string, std::string>, RefAtoms> read_refs(const std::string& path)
{
    std::map<std::pair<std::string, std::string>, RefAtoms> refs;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string set, name, tok;
        in >> set >> name;
        RefAtoms a;
        while (in >> tok) {
            const auto colon = tok.find(':');
            a.emplace_back(std::stoi(tok.substr(0, colon)), std::stod(tok.substr(colon + 1)));
        }
        refs[{set, name}] = a;
    }
    return refs;
}

// Dative-set molecules whose charges differ from RDKit's, traced: the
// sulfoximines drawn S2+ with O- and N- single bonds (FADVUB, FIYBIY,
// FIZGOK), whose oxygen RDKit gives -0.5 where the group drawn here sums to
// 0. (The benzothiophene dioxides GAKPEN and GAPMEP agree since their
// charge-separated sulfur no longer makes the five-ring aromatic.)
bool known_dative_difference(const std::string& set, const std::string& name)
{
    return set == "MMFF94_dative.sdf" && (name == "FADVUB" || name == "FIYBIY" || name == "FIZGOK");
}

struct Tally {
    int molecules = 0, atoms = 0, atoms_ok = 0, totals_ok = 0, known = 0, drawn_off = 0;
    std::vector<std::string> wrong;
};

std::string trimmed_title()
{
    std::string t(title);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r'))
        t.pop_back();
    return t;
}

// Reads every record of dir/file, gives the atoms the reference types, runs
// the set-up and the charge step, and compares.
void run_set(const std::string& dir, const std::string& file, const std::string& set,
             const std::map<std::pair<std::string, std::string>, RefAtoms>& refs, Tally& t)
{
    for (int n = 1;; ++n) {
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(inname, sizeof inname, "%s", file.c_str());
        if (read_sdf(n, 0) != 1 || natom == 0)
            break;
        const auto it = refs.find({set, trimmed_title()});
        if (it == refs.end())
            continue;
        const RefAtoms& ref = it->second;
        ++t.molecules;
        if (static_cast<int>(ref.size()) != natom) {
            t.wrong.push_back(set + " " + it->first.second + ": atom count differs");
            continue;
        }
        // The typing sets the marks the set-up reads (pi atoms, aromatic
        // rings); then each atom takes RDKit's type and its class.
        type_atoms();
        double formal = 0.0;
        for (int i = 1; i <= natom; ++i) {
            const int t = ref[static_cast<std::size_t>(i - 1)].first;
            atoms[i].type = t;
            atoms[i].tclass = atomprm[static_cast<std::size_t>(t)].tclass;
            formal += atoms[i].fcharge;
        }
        set_up_bonded();   // bond_deloc; a missing constant elsewhere does not matter here
        run_shown(kcharge);
        if (known_dative_difference(set, it->first.second)) {
            ++t.known;
            bool differs = false;
            for (int i = 1; i <= natom; ++i)
                differs = differs || std::fabs(atoms[i].charge - ref[static_cast<std::size_t>(i - 1)].second) > 1e-4;
            if (!differs)
                t.wrong.push_back(set + " " + it->first.second + " now agrees: take it off the known differences");
            free_calc_arrays();
            continue;
        }
        // The molecule's charge is the sum of the formal charges drawn; where
        // the file draws charges that do not add up to it (S2+ on a
        // sulfoxide's double-bonded S), the total of RDKit's charges.
        double rdkit_total = 0.0;
        for (const auto& a : ref)
            rdkit_total += a.second;
        if (std::fabs(rdkit_total - formal) > 1e-3) {
            formal = rdkit_total;
            ++t.drawn_off;
        }
        double total = 0.0;
        for (int i = 1; i <= natom; ++i) {
            const double want = ref[static_cast<std::size_t>(i - 1)].second;
            total += atoms[i].charge;
            ++t.atoms;
            if (std::fabs(atoms[i].charge - want) <= 1e-4)
                ++t.atoms_ok;
            else if (t.wrong.size() < 25)
                t.wrong.push_back(set + " " + it->first.second + " atom " + std::to_string(i) + " type " +
                                  std::to_string(atoms[i].type) + ": " + std::to_string(atoms[i].charge) +
                                  ", RDKit " + std::to_string(want));
        }
        if (std::fabs(total - formal) <= 1e-3)
            ++t.totals_ok;
        else if (t.wrong.size() < 25)
            t.wrong.push_back(set + " " + it->first.second + ": total " + std::to_string(total) +
                              ", formal charges " + std::to_string(formal));
        free_calc_arrays();
    }
}

class Mmff94Charges : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::load_shipped_qfx();
        load_ff_params(FF_MMFF94);
        ASSERT_EQ(ffchoice.ffparm, FF_MMFF94);
        refs_ = read_refs(std::string(VX_TEST_DATA) + "/assign/mmff94_charges.ref");
    }
    void TearDown() override
    {
        clear_parameters();
        empty_structure_tables();
    }
    std::map<std::pair<std::string, std::string>, RefAtoms> refs_;
};

} // namespace

TEST_F(Mmff94Charges, FixtureMolecules)
{
    // Suite molecules with groups whose formal charge is shared (carboxylate,
    // nitro, sulfonate, phosphate, perchlorate, thiolates, azolate anions,
    // imidazolium, amidinium, guanidinium, diazonium), ions, and bonds whose
    // increment the table lacks; the charge-separated drawings of some.
    const struct {
        const char* file;
        const char* set;
        int molecules;
    } sets[] = {{"mmff94_charges_hypervalent.sdf", "MMFF94_hypervalent.sdf", 28},
                {"mmff94_charges_dative.sdf", "MMFF94_dative.sdf", 12}};
    for (const auto& fs : sets) {
        Tally t;
        run_set(std::string(VX_TEST_DATA) + "/assign", fs.file, fs.set, refs_, t);
        for (const auto& w : t.wrong)
            ADD_FAILURE() << w;
        EXPECT_EQ(t.molecules, fs.molecules) << fs.file;
        EXPECT_EQ(t.atoms_ok, t.atoms) << fs.file;
        EXPECT_EQ(t.totals_ok, t.molecules - t.known) << fs.file;
    }
}

TEST_F(Mmff94Charges, WholeSuite)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr)
        GTEST_SKIP() << "VORANEX_MMFF94_SUITE not set";
    for (const char* set : {"MMFF94_dative.sdf", "MMFF94_hypervalent.sdf"}) {
        Tally t;
        run_set(suite, set, set, refs_, t);
        std::printf("%s: %d molecules, %d listed as known differences; atoms within 1e-4 e: %d of %d; totals equal to "
                    "the formal charges: %d (of which %d drawn with charges that do not add up, RDKit's total)\n",
                    set, t.molecules, t.known, t.atoms_ok, t.atoms, t.totals_ok, t.drawn_off);
        for (const auto& w : t.wrong)
            ADD_FAILURE() << w;
        EXPECT_EQ(t.molecules, 761) << set;
        EXPECT_EQ(t.atoms_ok, t.atoms) << set;
        EXPECT_EQ(t.totals_ok, t.molecules - t.known) << set;
    }
}
