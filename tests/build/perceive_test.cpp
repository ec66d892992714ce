// Bond perception from coordinates: Open Babel's connectivity on 31 MMFF94
// suite molecules, the bond-order rules, independence of the atom order, and
// the cell grid against the plain pair loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "build/perceive.h"
#include "formats/format_test_util.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/elements.h"

using namespace fmttest;

namespace {

class Perceive : public FormatTest {};

struct Site {
    std::string sym;
    double x, y, z;
};

// The atoms of record r of the perception set, without their bonds.
std::vector<Site> record_sites(int r)
{
    empty_structure_tables();
    set_input(data_path("perceive_set.sdf"));
    EXPECT_EQ(read_sdf(r, 0), 1);
    std::vector<Site> s;
    for (int i = 1; i <= natom; ++i)
        s.push_back({element_symbol(atoms[i].atnum - 1), atoms[i].x, atoms[i].y, atoms[i].z});
    empty_structure_tables();
    return s;
}

void make_sites(const std::vector<Site>& sites)
{
    for (const Site& s : sites)
        ASSERT_GT(makeatom(0, s.x, s.y, s.z, s.sym.c_str()), 0);
}

// Reference: tests/data/formats/perceive_set.obabel, made by
// `/usr/bin/python3 tests/tools/format_refs.py refs` with Open Babel 3.1.1:
// each record of perceive_set.sdf (every 25th record of MMFF94_hypervalent.sdf
// from the 8th, cut by `format_refs.py cut`) written as XYZ and converted with
// `obabel -ixyz -osdf`.
TEST_F(Perceive, ConnectivityIsOpenBabels)
{
    std::vector<RefRecord> ref = read_ref(data_path("perceive_set.obabel"));
    ASSERT_EQ(ref.size(), 31u);
    for (int r = 1; r <= static_cast<int>(ref.size()); ++r) {
        std::vector<Site> sites = record_sites(r);
        make_sites(sites);
        ASSERT_EQ(natom, ref[r - 1].natom);
        perceive_bonds(1, natom);
        std::vector<std::pair<int, int>> links;
        for (auto& [a, b, o] : bonds_of(1, natom))
            links.emplace_back(a, b);
        EXPECT_EQ(links, ref[r - 1].links) << "record " << r;
    }
}

// Renumbering the atoms gives the same bonds and, on every atom, the same sum
// of bond orders.
TEST_F(Perceive, ResultDoesNotDependOnAtomOrder)
{
    std::mt19937 rng(20240611);
    for (int r = 1; r <= 31; ++r) {
        std::vector<Site> sites = record_sites(r);
        make_sites(sites);
        perceive_bonds(1, natom);
        auto reference = bonds_of(1, natom);
        std::vector<int> sums(natom + 1, 0);
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < MAXIAT; ++k)
                sums[i] += atoms[i].bo[k];
        for (int round = 0; round < 3; ++round) {
            std::vector<int> perm(sites.size());
            std::iota(perm.begin(), perm.end(), 0);
            std::shuffle(perm.begin(), perm.end(), rng);
            empty_structure_tables();
            std::vector<Site> shuffled;
            for (int p : perm)
                shuffled.push_back(sites[p]);
            make_sites(shuffled);
            perceive_bonds(1, natom);
            // Map back: new atom k + 1 is old atom perm[k] + 1.
            std::vector<std::tuple<int, int, int>> mapped;
            std::vector<int> msums(natom + 1, 0);
            for (int i = 1; i <= natom; ++i)
                for (int k = 0; k < MAXIAT; ++k) {
                    int j = atoms[i].iat[k];
                    msums[perm[i - 1] + 1] += atoms[i].bo[k];
                    if (j > i) {
                        int a = perm[i - 1] + 1, b = perm[j - 1] + 1;
                        mapped.emplace_back(std::min(a, b), std::max(a, b), 0);
                    }
                }
            std::sort(mapped.begin(), mapped.end());
            std::vector<std::tuple<int, int, int>> ref_links;
            for (auto& [a, b, o] : reference)
                ref_links.emplace_back(a, b, 0);
            EXPECT_EQ(mapped, ref_links) << "record " << r;
            EXPECT_EQ(msums, sums) << "record " << r;
        }
    }
}

TEST_F(Perceive, BondOrderRules)
{
    struct Case {
        const char* what;
        std::vector<Site> sites;
        std::vector<std::pair<int, int>> prebonds;
        int a, b, order;
    } cases[] = {
        {"C-C 1.20 triple", {{"C", 0, 0, 0}, {"C", 1.20, 0, 0}}, {}, 1, 2, 3},
        {"C-C 1.34 double", {{"C", 0, 0, 0}, {"C", 1.34, 0, 0}}, {}, 1, 2, 2},
        {"C-C 1.54 single", {{"C", 0, 0, 0}, {"C", 1.54, 0, 0}}, {}, 1, 2, 1},
        {"C-O 1.22 double", {{"C", 0, 0, 0}, {"O", 1.22, 0, 0}}, {}, 1, 2, 2},
        {"C-N 1.15 triple", {{"C", 0, 0, 0}, {"N", 1.15, 0, 0}}, {}, 1, 2, 3},
        {"saturated carbon keeps single",
         {{"C", 0, 0, 0}, {"C", 1.34, 0, 0}, {"H", -0.5, 0.9, 0}, {"H", -0.5, -0.9, 0}, {"H", -0.4, 0, 1.0}},
         {},
         1,
         2,
         1},
        {"amide N with three bonds",
         {{"C", 0, 0, 0}, {"N", 1.33, 0, 0}, {"H", 1.8, 0.9, 0}, {"C", 2.1, -1.2, 0}, {"O", -0.6, 1.05, 0}},
         {},
         1,
         2,
         1},
    };
    for (const Case& c : cases) {
        reset_all();
        make_sites(c.sites);
        perceive_bonds(1, natom);
        EXPECT_EQ(bond_order(c.a, c.b), c.order) << c.what;
    }
}

TEST_F(Perceive, CarboxylateGetsOneDoubleBond)
{
    // Acetate: both C-O at 1.25 Angstrom.
    make_sites({{"C", 0, 0, 0},
                {"O", 1.25, 0, 0},
                {"O", -0.625, 1.0825, 0},
                {"C", -0.76, -1.32, 0},
                {"H", -1.8, -1.1, 0},
                {"H", -0.4, -1.9, 0.85},
                {"H", -0.4, -1.9, -0.85}});
    perceive_bonds(1, natom);
    EXPECT_EQ(bond_order(1, 2) + bond_order(1, 3), 3);
    EXPECT_EQ(bond_order(1, 4), 1);
}

TEST_F(Perceive, LonePairsMetalsAndSingleAtoms)
{
    // A lone pair (type 20, radius 0.01) bonds within 0.16 beyond its partner's radius.
    int o = makeatom_fftype(6, FF_QFX, 0, 0, 0, "");
    int lp1 = makeatom_fftype(20, FF_QFX, 0.66 + 0.01 + 0.14, 0, 0, "");
    int lp2 = makeatom_fftype(20, FF_QFX, 0, 0.66 + 0.01 + 0.18, 0, "");
    perceive_bonds(1, natom);
    EXPECT_EQ(is_bonded(o, lp1), 1);
    EXPECT_EQ(is_bonded(o, lp2), 0);

    // A metal and a carbon: the same limit whichever comes first.
    for (int metal_first = 0; metal_first < 2; ++metal_first) {
        reset_all();
        double r_zn = element_covalent_radius(29);
        double d = r_zn + 0.77 + 0.08;
        if (metal_first) {
            makeatom(0, 0, 0, 0, "Zn");
            makeatom(0, d, 0, 0, "C");
        } else {
            makeatom(0, 0, 0, 0, "C");
            makeatom(0, d, 0, 0, "Zn");
        }
        ASSERT_GE(atoms[metal_first ? 1 : 2].type_qfx, 300);
        perceive_bonds(1, natom);
        EXPECT_EQ(is_bonded(1, 2), 1) << metal_first;
    }

    reset_all();
    makeatom(0, 0, 0, 0, "C");
    makeatom(0, 1.5, 0, 0, "C");
    perceive_bonds(2, 2);
    EXPECT_EQ(is_bonded(1, 2), 0);
}

// A diene whose middle bond is the shortest: a greedy choice of the shortest
// bond would leave both ends single; the result must be C=C-C=C.
TEST_F(Perceive, DieneGetsBothDoubleBonds)
{
    makeatom(0, 0.0, 0.0, 0.0, "C");
    makeatom(0, 1.40, 0.0, 0.0, "C");
    makeatom(0, 2.09, 1.195, 0.0, "C");
    makeatom(0, 3.49, 1.195, 0.0, "C");
    make_bond(1, 2, 1);
    make_bond(2, 3, 1);
    make_bond(3, 4, 1);
    // Hydrogens (placed anywhere) complete the valences: 2, 1, 1 and 2.
    int hs[] = {1, 1, 2, 3, 4, 4};
    for (int c : hs) {
        int h = makeatom(0, 20.0 + natom, 20.0, 0.0, "H");
        make_bond(c, h, 1);
    }
    perceive_bond_orders(1, natom);
    EXPECT_EQ(bond_order(1, 2), 2);
    EXPECT_EQ(bond_order(2, 3), 1);
    EXPECT_EQ(bond_order(3, 4), 2);
}

TEST_F(Perceive, LookUps)
{
    makeatom(0, 0, 0, 0, "C");
    makeatom(0, 1.3, 0, 0, "C");
    makeatom(0, 9, 0, 0, "C");
    make_bond(1, 2, 2);
    EXPECT_EQ(bond_order(1, 2), 2);
    EXPECT_EQ(bond_order(2, 1), 2);
    EXPECT_EQ(bond_order(1, 3), 0);
    EXPECT_EQ(is_bonded(2, 1), 1);
    EXPECT_EQ(is_bonded(1, 3), 0);
    EXPECT_EQ(is_bonded(1, 0), 0);
}

// The grid makes exactly the bonds of the pair loop, slot by slot, on random
// clouds with metals, lone pairs and far-away atoms, and on clouds spread
// along 800 A (more cells than atoms: only the occupied ones are kept).
TEST_F(Perceive, GridEqualsPairLoop)
{
    std::mt19937 rng(7);
    const char* syms[] = {"C", "C", "H", "H", "O", "N", "Zn", "Fe", "S", "Cl"};
    for (int round = 0; round < 10; ++round) {
        std::vector<Site> sites;
        std::uniform_real_distribution<double> u(0.0, 4.0 + 3.0 * round);
        int n = 200 + 150 * round;
        for (int i = 0; i < n; ++i)
            sites.push_back({syms[rng() % 10], u(rng) + (round >= 8 ? 80.0 * (i % 10) : 0.0), u(rng), u(rng)});
        if (round % 2 == 1) {
            sites.push_back({"C", 1e13, 0, 0});     // beyond the grid
            sites.push_back({"C", 1e13 + 1.0, 0, 0});
            sites.push_back({"H", -5e5, 3, 3});
        }
        reset_all();
        make_sites(sites);
        perceive_connectivity_pairs(1, natom);
        std::vector<Atom> by_pairs(atoms.begin(), atoms.begin() + natom + 1);
        reset_all();
        make_sites(sites);
        perceive_connectivity(1, natom);
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < MAXIAT; ++k) {
                ASSERT_EQ(atoms[i].iat[k], by_pairs[i].iat[k]) << "round " << round << " atom " << i;
                ASSERT_EQ(atoms[i].bo[k], by_pairs[i].bo[k]);
            }
    }
}

// The close pairs are every pair within the cut-off (and its 0.01 A
// margin), by the lower atom and then the higher, whether the cells are
// found through the flat table (a compact cloud) or through the hash (a
// cloud with atoms at far corners, whose box holds too many cells); atoms
// piled on one point keep their first MAX_CLOSE partners above them.
TEST_F(Perceive, ClosePairsAreThePairsWithinTheCutOff)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 18.0);
    struct Cloud {
        const char* what;
        int n;
        bool far_corners;
        bool piled;
    } clouds[] = {
        {"compact", 900, false, false},
        {"far corners", 900, true, false},
        {"piled on one point", 300, false, true},
    };
    for (const Cloud& c : clouds) {
        std::vector<Site> sites;
        for (int i = 0; i < c.n; ++i) {
            const double off = c.far_corners ? 500.0 * (i % 3) : 0.0;
            if (c.piled)
                sites.push_back({"C", 1.0, 1.0, 1.0});
            else
                sites.push_back({"C", u(rng) + off, u(rng) - off, u(rng) + 0.5 * off});
        }
        reset_all();
        make_sites(sites);
        const double cutoff = 3.0, reach = cutoff + 0.01;
        std::vector<std::pair<int, int>> want;
        int capped_want = 0;
        for (int i = 1; i < natom; ++i) {
            size_t partners = 0;
            for (int j = i + 1; j <= natom && partners < MAX_CLOSE; ++j) {
                const double dx = atoms[j].x - atoms[i].x, dy = atoms[j].y - atoms[i].y, dz = atoms[j].z - atoms[i].z;
                if (dx * dx + dy * dy + dz * dz <= reach * reach) {
                    want.emplace_back(i, j);
                    ++partners;
                }
            }
            capped_want += partners == MAX_CLOSE ? 1 : 0;
        }
        std::vector<std::pair<int, int>> got;
        close_pairs(1, natom, cutoff, got);
        EXPECT_EQ(got, want) << c.what;
        EXPECT_GT(want.size(), static_cast<size_t>(c.n)) << c.what;
        const int capped = visit_close_pairs(1, natom, cutoff, [](int, const std::vector<int>&) {});
        EXPECT_EQ(capped, capped_want) << c.what;
        EXPECT_EQ(capped > 0, c.piled) << c.what;
    }
}

} // namespace
