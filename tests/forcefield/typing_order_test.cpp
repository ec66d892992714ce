// Typing does not depend on the order of the atoms nor on the order in which
// a file lists each atom's bonds: the molecules of the MMFF94 fixture (and of
// the whole suite, when VORANEX_MMFF94_SUITE names its folder), renumbered
// and with their neighbour slots shuffled at random, get the same types in
// every column from the rules and from the structure typer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/qfxtyping.h"
#include "forcefield/typing/typerules.h"
#include "formats/qfx_types.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

const std::string fixture = std::string(VX_TEST_DATA) + "/typing/mmff94_sample.sdf";

bool read_record(const std::string& file, int n)
{
    empty_structure_tables();
    testqfx::load();
    headless::clear();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", file.c_str());
    return read_sdf(n, 0) == 1;
}

// Renumbers the atoms: old atom i becomes perm[i]. With a generator, each
// atom's filled neighbour slots (partner and order together) are shuffled
// too, as a file that lists the bonds in another order would give them.
void renumber(const std::vector<int>& perm, std::mt19937* slots = nullptr)
{
    std::vector<Atom> old(atoms.begin(), atoms.begin() + natom + 1);
    for (int i = 1; i <= natom; ++i) {
        Atom a = old[i];
        std::vector<std::pair<int, int>> filled;
        for (int k = 0; k < MAXIAT; ++k)
            if (a.iat[k] != 0)
                filled.emplace_back(perm[a.iat[k]], a.bo[k]);
        if (slots != nullptr)
            std::shuffle(filled.begin(), filled.end(), *slots);
        for (int k = 0; k < MAXIAT; ++k) {
            a.iat[k] = k < static_cast<int>(filled.size()) ? filled[k].first : 0;
            a.bo[k] = k < static_cast<int>(filled.size()) ? filled[k].second : 0;
        }
        atoms[perm[i]] = a;
    }
}

struct Typed {
    int q, m, f, u, a;
    bool operator==(const Typed&) const = default;
};

std::vector<Typed> snapshot(const std::vector<int>& perm)
{
    std::vector<Typed> t(perm.size());
    for (size_t i = 1; i < perm.size(); ++i) {
        const Atom& at = atoms[perm[i]];
        t[i] = {at.type_qfx, at.type_mm3, at.type_mmff, at.type_oplsua, at.type_oplsaa};
    }
    return t;
}

template <typename Typer>
void check_order_independence(Typer typer, const char* what, const std::string& file = fixture, int records = 20,
                              int trials = 3)
{
    std::mt19937 rng(20261214);
    for (int n = 1; n <= records; ++n) {
        ASSERT_TRUE(read_record(file, n)) << file << " " << n;
        std::vector<int> ident(natom + 1);
        std::iota(ident.begin(), ident.end(), 0);
        std::vector<Atom> fresh(atoms.begin(), atoms.begin() + natom + 1);
        int count = natom;
        ffchoice.ffparm = FF_MMFF94;
        typer();
        std::vector<Typed> first = snapshot(ident);
        for (int trial = 0; trial < trials; ++trial) {
            std::copy(fresh.begin(), fresh.end(), atoms.begin());
            natom = count;
            std::vector<int> perm = ident;
            std::shuffle(perm.begin() + 1, perm.end(), rng);
            renumber(perm, trial % 2 == 0 ? &rng : nullptr);
            typer();
            std::vector<Typed> again = snapshot(perm);
            for (int i = 1; i <= count; ++i)
                EXPECT_TRUE(again[i] == first[i]) << what << ": " << file << " record " << n << " atom " << i << " (now " << perm[i]
                                                  << ") QFX " << first[i].q << "/" << again[i].q << " MMFF94 "
                                                  << first[i].f << "/" << again[i].f << " MM3 " << first[i].m
                                                  << "/" << again[i].m << " OPLS-UA " << first[i].u << "/"
                                                  << again[i].u << " OPLS-AA " << first[i].a << "/" << again[i].a;
        }
    }
    empty_structure_tables();
}

TEST(TypingOrder, RulesDoNotDependOnAtomOrder) { check_order_independence(apply_typing_rules, "rules"); }

TEST(TypingOrder, StructureTyperDoesNotDependOnAtomOrder)
{
    check_order_independence(type_qfx_atoms, "structure typer");
}

TEST(TypingOrder, WholeSuiteDoesNotDependOnAtomOrBondOrder)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr)
        GTEST_SKIP() << "VORANEX_MMFF94_SUITE not set";
    for (const char* set : {"/MMFF94_dative.sdf", "/MMFF94_hypervalent.sdf"}) {
        check_order_independence(apply_typing_rules, "rules", std::string(suite) + set, 761, 4);
        check_order_independence(type_qfx_atoms, "structure typer", std::string(suite) + set, 761, 4);
    }
}

} // namespace
