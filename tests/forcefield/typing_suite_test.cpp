// MMFF94 types from the typing rules against Halgren's validation suite:
// always over the molecules copied into the fixtures, and over the whole
// suite (both the dative and the hypervalent set) when VORANEX_MMFF94_SUITE
// names its folder (scripts/test does when it lies beside the checkout).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typerules.h"
#include "formats/qfx_types.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

using RefTypes = std::map<int, int>;   // atom number -> reference MMFF94 type

std::map<std::string, RefTypes> read_refs(const std::string& path)
{
    std::map<std::string, RefTypes> refs;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string name, pair;
        in >> name;
        RefTypes& r = refs[name];
        while (in >> pair) {
            size_t colon = pair.find(':');
            r[std::stoi(pair.substr(0, colon))] = std::stoi(pair.substr(colon + 1));
        }
    }
    return refs;
}

// Titles of the records of an SD file, in order.
std::vector<std::string> record_titles(const std::string& path)
{
    std::vector<std::string> titles;
    std::ifstream f(path);
    std::string line;
    bool first = true;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            titles.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
            first = false;
        }
        if (line.rfind("$$$$", 0) == 0)
            first = true;
    }
    return titles;
}

void clean_tables()
{
    empty_structure_tables();
    testqfx::load();   // the QFX atom lines a reader needs to make N and O atoms
    headless::clear();
}

// Reads record n of an SD file and types it by the rules with MMFF94 loaded.
bool read_and_type(const std::string& path, int n)
{
    clean_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
    if (read_sdf(n, 0) != 1)
        return false;
    ffchoice.ffparm = FF_MMFF94;
    apply_typing_rules();
    return true;
}

struct Agreement {
    int molecules = 0, molecules_ok = 0, atoms = 0, atoms_ok = 0;
    std::vector<std::string> differences;   // "NAME atom element got/ref"
};

Agreement run_set(const std::string& sdf, const std::map<std::string, RefTypes>& refs)
{
    Agreement ag;
    std::vector<std::string> titles = record_titles(sdf);
    for (size_t k = 0; k < titles.size(); ++k) {
        auto it = refs.find(titles[k]);
        if (it == refs.end())
            continue;
        ++ag.molecules;
        if (!read_and_type(sdf, static_cast<int>(k) + 1)) {
            ag.differences.push_back(titles[k] + " not read");
            continue;
        }
        const char* dump = std::getenv("VORANEX_MMFF94_DUMP");
        if (dump != nullptr && titles[k] == dump)
            for (int i = 1; i <= natom; ++i) {
                std::printf("%3d el%-2d q%-3d f%-3d a%-3d u%-3d fl%x :", i, atoms[i].atnum, atoms[i].type_qfx,
                            atoms[i].type_mmff, atoms[i].type_oplsaa, atoms[i].type_oplsua, atoms[i].flags);
                for (int s = 0; s < MAXIAT; ++s)
                    if (atoms[i].iat[s] != 0)
                        std::printf(" %d/%d", atoms[i].iat[s], atoms[i].bo[s]);
                std::printf("\n");
            }
        bool all = true;
        for (const auto& [atom, ref] : it->second) {
            ++ag.atoms;
            int got = atom <= natom ? atoms[atom].type_mmff : -1;
            if (got == ref) {
                ++ag.atoms_ok;
                continue;
            }
            all = false;
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s %d el%d got %d ref %d", titles[k].c_str(), atom,
                          atom <= natom ? atoms[atom].atnum : -1, got, ref);
            ag.differences.push_back(buf);
        }
        ag.molecules_ok += all ? 1 : 0;
    }
    clean_tables();
    return ag;
}

// mmff94_sample: molecules of the suite with its reference types;
// mmff94_nitrogen: ynamines, cyanamides and the amines, enamines and amides
// around them, with RDKit's types (tests/data/typing/README.md).
TEST(TypingSuite, FixtureMoleculesGetTheirReferenceTypes)
{
    for (const char* name : {"mmff94_sample", "mmff94_nitrogen"}) {
        SCOPED_TRACE(name);
        std::string stem = std::string(VX_TEST_DATA) + "/typing/" + name;
        auto refs = read_refs(stem + ".ref");
        ASSERT_GE(refs.size(), 30u);
        Agreement ag = run_set(stem + ".sdf", refs);
        EXPECT_EQ(ag.molecules, static_cast<int>(refs.size()));
        for (const auto& d : ag.differences)
            ADD_FAILURE() << d;
        EXPECT_EQ(ag.atoms_ok, ag.atoms);
    }
}

// The atoms whose type differs from the reference, with the reason, one
// line each: set, molecule, atom, type made, reference type, reason.
std::map<std::string, std::string> read_known(const std::string& path)
{
    std::map<std::string, std::string> known;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string set, name, atom, got, ref;
        in >> set >> name >> atom >> got >> ref;
        known[set + " " + name + " " + atom] = got + " " + ref;
    }
    return known;
}

// Every atom of both sets gets its reference type, except the differences
// listed with their reasons in typing/mmff94_suite.known; a listed atom that
// now agrees must come off the list.
TEST(TypingSuite, WholeMmff94Suite)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr)
        GTEST_SKIP() << "VORANEX_MMFF94_SUITE not set";
    const std::string stem = std::string(VX_TEST_DATA) + "/typing/mmff94_suite";
    auto refs = read_refs(stem + ".ref");
    ASSERT_EQ(refs.size(), 761u);
    ASSERT_TRUE(std::ifstream(stem + ".known").good()) << stem << ".known missing";
    const auto known = read_known(stem + ".known");
    std::set<std::string> differing;   // set, molecule and atom of every difference
    for (const char* set : {"MMFF94_dative.sdf", "MMFF94_hypervalent.sdf"}) {
        Agreement ag = run_set(std::string(suite) + "/" + set, refs);
        std::printf("%s: molecules %d/%d all atoms right, atoms %d/%d (%.2f%%)\n", set, ag.molecules_ok,
                    ag.molecules, ag.atoms_ok, ag.atoms, ag.atoms > 0 ? 100.0 * ag.atoms_ok / ag.atoms : 0.0);
        EXPECT_EQ(ag.molecules, 761) << set;
        for (const auto& d : ag.differences) {
            // "NAME atom elN got G ref R", or "NAME not read"
            std::istringstream in(d);
            std::string name, atom, el, got_word, got, ref_word, ref;
            in >> name >> atom >> el >> got_word >> got >> ref_word >> ref;
            const std::string key = std::string(set) + " " + name + " " + atom;
            differing.insert(key);
            auto k = known.find(key);
            if (k == known.end())
                ADD_FAILURE() << set << " " << d;
            else if (k->second != got + " " + ref)
                ADD_FAILURE() << set << " " << d << " (listed as " << k->second << ")";
        }
    }
    for (const auto& [key, types] : known)
        if (differing.count(key) == 0)
            ADD_FAILURE() << key << " now agrees: take it off typing/mmff94_suite.known";
}

} // namespace
