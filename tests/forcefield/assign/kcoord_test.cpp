// Coordinated-bond parameters (distance, depth, attraction, pi-ligand plane
// atoms, by the metal's state options) and the hydrogen-bond parameter list
// (donor and acceptor rules, the 50-entry limit).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "forcefield/assign/kcoord.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/calc_setup.h"

namespace {

using CoordHbond = vxtest::StateTest;

void words(const char* rule, const char* epsrule)
{
    std::snprintf(radiusrule, sizeof radiusrule, "%s", rule);
    std::snprintf(epsilonrule, sizeof epsilonrule, "%s", epsrule);
}

// Atoms with QFX types (the active column the same) and atomic numbers.
void atoms_of(const std::vector<std::pair<int, int>>& typed)
{
    empty_structure_tables();
    natom = static_cast<int>(typed.size());
    for (int i = 1; i <= natom; ++i) {
        atoms[i].type = atoms[i].type_qfx = typed[static_cast<std::size_t>(i - 1)].first;
        atoms[i].atnum = typed[static_cast<std::size_t>(i - 1)].second;
    }
}

void bond(int a, int b, int order = 1)
{
    for (int s = 0; s < 2; ++s) {
        const int from = s == 0 ? a : b, to = s == 0 ? b : a;
        int slot = 0;
        while (atoms[from].iat[slot] != 0)
            ++slot;
        atoms[from].iat[slot] = to;
        atoms[from].bo[slot] = order;
    }
}

int shown_count(const char* text, const char* caption)
{
    int n = 0;
    for (const headless::Shown& s : headless::shown())
        n += s.text == text && s.caption == caption;
    return n;
}

} // namespace

TEST_F(CoordHbond, MetalStateClassFromTheOptionBits)
{
    struct Case {
        unsigned bits;
        int cls;
    };
    for (const Case& c : {Case{0x78, 1}, Case{0x28, 2}, Case{0xB8, 3}, Case{0x18, 0}, Case{0x00, 0},
                          Case{0x08 | 0x10 | 0x20 | 0x40 | 0x80, 0}, Case{0x20 | 0x40, 2}}) {
        atoms_of({{300, 26}});
        atoms[1].flags = c.bits;
        EXPECT_EQ(metal_state_class(1), c.cls) << std::hex << c.bits;
    }
}

// The coordinated-bond cases: metal type 300 (radius 1.2, depth 0.3), one
// ligand per case, its first neighbour given where the rule looks at it.
TEST_F(CoordHbond, CoordinatedBondCases)
{
    struct Case {
        const char* what;
        unsigned metal_bits;
        int ligand_type, ligand_atnum, ligand_hbacc;
        float ligand_rad, ligand_eps;
        int first_neighbour_qfx;   // 0: the ligand has no other neighbour
        const char* epsrule;
        double rad, eps;
        int attr;
    };
    const Case cases[] = {
        {"pi ligand, no state bits", 0x00, 2, 6, 0, 1.9f, 0.3f, 0, "GEOMETRIC", 1.2 + 0.66, 0.3, 100},
        {"pi ligand, low spin", 0x78, 2, 6, 0, 1.9f, 0.3f, 0, "GEOMETRIC", 1.2 + 0.81, 0.3, 85},
        {"pi ligand with hbacc", 0x00, 40, 6, 30, 1.9f, 0.3f, 0, "GEOMETRIC", 1.86, 0.3, 30},
        {"pi ligand with hbacc, >18e", 0x28, 40, 6, 30, 1.9f, 0.3f, 0, "GEOMETRIC", 2.01, 0.3, 25},
        {"type 7 ligand, hbacc 20", 0x00, 7, 8, 20, 1.8f, 0.12f, 0, "GEOMETRIC", 1.8, 0.1897366596, 60},
        {"type 10 ligand, hbacc 0, nitrogen", 0x00, 10, 7, 0, 1.8f, 0.12f, 0, "ARITHMETIC", 1.8, 0.21, 50},
        {"type 6 ligand, hbacc 0, oxygen", 0x00, 6, 8, 0, 1.8f, 0.12f, 0, "ARITHMETIC", 1.8, 0.21, 50},
        {"hbacc 0 chlorine stays 0", 0x00, 12, 17, 0, 1.8f, 0.12f, 0, "ARITHMETIC", 1.8, 0.21, 0},
        {">18 electron, hbacc 100", 0x28, 6, 8, 100, 1.8f, 0.12f, 0, "ARITHMETIC", 1.95, 0.21, 85},
        {"low spin", 0x78, 6, 8, 40, 1.8f, 0.12f, 0, "ARITHMETIC", 1.7, 0.21, 40},
        {"square planar, ligand on a type 6", 0xB8, 1, 6, 40, 1.8f, 0.12f, 6, "ARITHMETIC", 1.7, 0.21, 40},
        {"square planar, ligand on a type 15", 0xB8, 1, 6, 40, 1.8f, 0.12f, 15, "ARITHMETIC", 1.7, 0.21, 40},
        {"square planar, ligand on a type 1", 0xB8, 1, 6, 40, 1.8f, 0.12f, 1, "ARITHMETIC", 1.8, 0.21, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        words("ARITHMETIC", c.epsrule);
        vdwprm[300].radius = 1.2f;
        vdwprm[300].epsilon = 0.3f;
        vdwprm[c.ligand_type].radius = c.ligand_rad;
        vdwprm[c.ligand_type].epsilon = c.ligand_eps;
        vdwprm[c.ligand_type].hbclass = c.ligand_hbacc;
        // 1 metal, 2 ligand, 3 the ligand's other neighbour when asked for.
        if (c.first_neighbour_qfx != 0) {
            atoms_of({{300, 26}, {c.ligand_type, c.ligand_atnum}, {c.first_neighbour_qfx, 6}});
            bond(2, 3);
        } else {
            atoms_of({{300, 26}, {c.ligand_type, c.ligand_atnum}});
        }
        bond(1, 2, 9);
        atoms[1].flags = c.metal_bits;
        coordbonds.ncoordbond = 1;
        coordbonds.c[0] = {1, 2, 0};
        kcoord();
        EXPECT_NEAR(coord_rad[0], c.rad, 1e-6);
        EXPECT_NEAR(coord_eps[0], c.eps, 1e-7);
        EXPECT_EQ(coord_attr[0], c.attr);
        vdwprm[c.ligand_type] = VdwPrm{};
    }
}

// A pi ligand's plane atoms: its first two neighbours other than the metal,
// in slot order, 0 for those it lacks; a second bond in the list gets its own.
TEST_F(CoordHbond, PiLigandPlaneNeighbours)
{
    // 1 metal; 2 pi carbon with neighbours metal (slot 0), 3 and 4; 5 pi
    // carbon with the metal and 6 only.
    atoms_of({{300, 26}, {2, 6}, {1, 6}, {1, 6}, {2, 6}, {1, 6}});
    bond(1, 2, 9);
    bond(2, 3);
    bond(2, 4);
    bond(1, 5, 9);
    bond(5, 6);
    coordbonds.ncoordbond = 2;
    coordbonds.c[0] = {1, 2, 0};
    coordbonds.c[1] = {1, 5, 0};
    coord_nbr2[1] = 77;
    kcoord();
    EXPECT_EQ(coord_nbr1[0], 3);
    EXPECT_EQ(coord_nbr2[0], 4);
    EXPECT_EQ(coord_nbr1[1], 6);
    EXPECT_EQ(coord_nbr2[1], 0);
}

// The hydrogen-bond list: which hydrogens are donors, which lone pairs are
// skipped, one entry per key, and the values of an entry.
TEST_F(CoordHbond, HydrogenBondSetUpCases)
{
    words("ARITHMETIC", "ARITHMETIC");
    vdwprm[21].radius = 1.1f;
    vdwprm[21].epsilon = 0.2f;
    vdwprm[21].hbdonor = 4;
    vdwprm[20].epsilon = 0.1f;
    vdwprm[6].hbclass = 7;
    vdwprm[6].hbdonor2 = 9;

    // Hydrogens but no lone pairs: nothing.
    atoms_of({{6, 8}, {21, 1}, {1, 6}, {5, 1}});
    bond(1, 2);
    bond(1, 3);
    bond(3, 4);
    run_shown(hbond_setup);
    EXPECT_EQ(hbparams.n, 0);

    // Two type-21 donors, lone pairs on two type-6 hosts: one entry.
    // 1 O - 2 H; 3 O - 4 H; 5 O - 6 LP; 7 O - 8 LP.
    atoms_of({{6, 8}, {21, 1}, {6, 8}, {21, 1}, {6, 8}, {20, 0}, {6, 8}, {20, 0}});
    bond(2, 1);
    bond(4, 3);
    bond(6, 5);
    bond(8, 7);
    run_shown(hbond_setup);
    ASSERT_EQ(hbparams.n, 1);
    EXPECT_EQ(hbparams.key[0], 6021);
    EXPECT_NEAR(hbparams.rad[0], 1.1 + 0.2, 1e-6);
    EXPECT_NEAR(hbparams.eps[0], 0.15, 1e-7);
    EXPECT_EQ(hbparams.don[0], 4);
    EXPECT_EQ(hbparams.acc[0], 7);

    // Lone pairs only on the donor's own host (1) and on an atom bonded to
    // that host (4): no entry.
    atoms_of({{6, 8}, {21, 1}, {20, 0}, {6, 8}, {20, 0}});
    bond(2, 1);
    bond(3, 1);
    bond(1, 4);
    bond(5, 4);
    run_shown(hbond_setup);
    EXPECT_EQ(hbparams.n, 0);
}

TEST_F(CoordHbond, HydrogenBondDonorTypesAndStrengths)
{
    struct Case {
        const char* what;
        int h_type, host_type;
        const char *rule, *epsrule;
        int entries, don, acc;
        double rad;
    };
    // Acceptor: a type-7 oxygen with a lone pair; its first neighbour is of
    // QFX type 17 in the "tripled" case, else of type 3.
    const Case cases[] = {
        {"type 5 on a type 2 carbon is a donor", 5, 2, "ARITHMETIC", "ARITHMETIC", 1, 2, 10, 1.2},
        {"type 5 on a type 1 carbon is not", 5, 1, "ARITHMETIC", "ARITHMETIC", 0, 0, 0, 0},
        {"type 23 on type 8 takes hbdon23 of type 8", 23, 8, "ARITHMETIC", "ARITHMETIC", 1, 6, 10, 1.2},
        {"type 24 donor, geometric radius", 24, 8, "GEOMETRIC", "GEOMETRIC", 1, 2, 10, 2.2},
        {"type 28 donor, other radius word", 28, 8, "CUBIC-MEAN", "GEOMETRIC", 1, 2, 10, 1.2},
        {"type 21 donor, acceptor on type 17: tripled", 21, 8, "ARITHMETIC", "ARITHMETIC", 1, 2, 30, 1.2},
        {"type 22 is no donor", 22, 8, "ARITHMETIC", "ARITHMETIC", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        words(c.rule, c.epsrule);
        for (int t : {5, 21, 22, 23, 24, 28}) {
            vdwprm[t].radius = 1.0f;
            vdwprm[t].hbdonor = 2;
        }
        vdwprm[8].hbdonor2 = 6;
        vdwprm[7].hbclass = 10;
        const bool tripled = c.acc == 30;
        // 1 host, 2 H, 3 O(7), 4 LP on 3, 5 the oxygen's first neighbour.
        atoms_of({{c.host_type, 6}, {c.h_type, 1}, {7, 8}, {20, 0}, {tripled ? 17 : 3, tripled ? 16 : 6}});
        bond(2, 1);
        bond(3, 5);
        bond(3, 4);
        run_shown(hbond_setup);
        ASSERT_EQ(hbparams.n, c.entries);
        if (c.entries == 0)
            continue;
        EXPECT_EQ(hbparams.key[0], std::min(c.h_type, 7) * 1000 + std::max(c.h_type, 7));
        EXPECT_EQ(hbparams.don[0], c.don);
        EXPECT_EQ(hbparams.acc[0], c.acc);
        EXPECT_NEAR(hbparams.rad[0], c.rad, 1e-6);
    }
}

// 51 distinct acceptor host types: the first 50 keys are kept in order of
// meeting, the 51st is refused with the message once, and nothing is
// written past the table.
TEST_F(CoordHbond, FiftyFirstHydrogenBondKeyIsRefused)
{
    words("ARITHMETIC", "ARITHMETIC");
    std::vector<std::pair<int, int>> typed = {{6, 8}, {21, 1}};
    for (int k = 0; k < 51; ++k) {
        typed.push_back({100 + k, 8});
        typed.push_back({20, 0});
    }
    atoms_of(typed);
    bond(2, 1);
    for (int k = 0; k < 51; ++k)
        bond(3 + 2 * k, 4 + 2 * k);
    run_shown(hbond_setup);
    EXPECT_EQ(hbparams.n, 50);
    for (int e = 0; e < 50; ++e)
        EXPECT_EQ(hbparams.key[static_cast<std::size_t>(e)], 21 * 1000 + 100 + e);
    EXPECT_EQ(shown_count("Error = Too many hbond parameters!", "HBOND Setup"), 1);

    // 50 keys exactly: no message.
    headless::clear();
    natom -= 2;
    run_shown(hbond_setup);
    EXPECT_EQ(hbparams.n, 50);
    EXPECT_EQ(shown_count("Error = Too many hbond parameters!", "HBOND Setup"), 0);
}
