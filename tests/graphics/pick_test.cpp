// Choosing among GL selection hit records: the nearest target wins, bonds
// count only for the kinds that ask for them, and malformed or overflowing
// buffers give nothing; and which atoms and bonds carry pick targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/pick.h"
#include "model/atoms.h"
#include "graphics/display.h"

namespace {

struct Rec {
    uint32_t zmin;
    uint32_t name;
};

std::vector<uint32_t> records(const std::vector<Rec>& recs)
{
    std::vector<uint32_t> buf;
    for (const Rec& r : recs) {
        buf.push_back(1);
        buf.push_back(r.zmin);
        buf.push_back(r.zmin + 10);
        buf.push_back(r.name);
    }
    return buf;
}

class Pick : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        hideh = 0;
        // Three atoms, bonds 1-2 and 2-3 (bond names 0 and 1).
        natom = 3;
        nbond = 2;
        bondlist.ia[0] = 1;
        bondlist.ib[0] = 2;
        bondlist.ia[1] = 2;
        bondlist.ib[1] = 3;
    }
    void TearDown() override
    {
        empty_structure_tables();
        hideh = 0;
    }
};

TEST_F(Pick, NearestHitRecordDecides)
{
    // Combined names: bonds 0 and 1, atom i = 2 + i.
    struct Case {
        const char* what;
        PickTargets targets;
        int kind;
        std::vector<Rec> recs;
        int result, a, b;
    } cases[] = {
        {"atom behind atom: the front one", PICK_ATOMS_OR_BONDS, 0, {{900, 3}, {100, 4}}, PICKED_ATOM, 2, 0},
        {"front atom listed first", PICK_ATOMS_OR_BONDS, 0, {{100, 3}, {900, 4}}, PICKED_ATOM, 1, 0},
        {"bond midpoint in front of an atom", PICK_ATOMS_OR_BONDS, 2, {{200, 1}, {700, 5}}, PICKED_BOND, 2, 3},
        {"atom in front of a bond midpoint", PICK_ATOMS_OR_BONDS, 2, {{700, 0}, {200, 5}}, PICKED_ATOM, 3, 0},
        {"bond alone, middle of the bond", PICK_ATOMS_OR_BONDS, 1, {{500, 0}}, PICKED_BOND, 1, 2},
        {"bond names ignored for kind 0", PICK_ATOMS_OR_BONDS, 0, {{100, 0}, {800, 4}}, PICKED_ATOM, 2, 0},
        {"only a bond, kind 0: nothing", PICK_ATOMS_OR_BONDS, 0, {{100, 1}}, PICKED_NOTHING, 0, 0},
        {"equal depth: the earlier record", PICK_ATOMS_OR_BONDS, 2, {{300, 1}, {300, 3}}, PICKED_BOND, 2, 3},
        {"atom-only names", PICK_ATOMS, 0, {{800, 1}, {300, 3}, {500, 2}}, PICKED_ATOM, 3, 0},
        {"bond-only: the nearer bond", PICK_BONDS, 1, {{800, 0}, {300, 1}}, PICKED_BOND, 2, 3},
        {"bond-only, kind 0", PICK_BONDS, 0, {{300, 1}}, PICKED_NOTHING, 0, 0},
        {"atom name beyond natom skipped", PICK_ATOMS, 0, {{100, 3}, {50, 3 + 7}}, PICKED_ATOM, 3, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> buf = records(c.recs);
        int out[4] = {-1, -1, -1, -1};
        const int r = choose_pick_hit(buf.data(), static_cast<int>(buf.size()), static_cast<int>(c.recs.size()),
                                      c.targets, c.kind, nbond, natom, out);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(out[0], c.a) << c.what;
        EXPECT_EQ(out[1], c.b) << c.what;
    }
}

TEST_F(Pick, BadBuffersGiveNothing)
{
    int out[4];
    const std::vector<uint32_t> good = records({{100, 3}});
    // Overflow: render mode reports a negative count.
    EXPECT_EQ(choose_pick_hit(good.data(), 4, -1, PICK_ATOMS, 0, nbond, natom, out), PICKED_NOTHING);
    EXPECT_EQ(choose_pick_hit(good.data(), 4, 0, PICK_ATOMS, 0, nbond, natom, out), PICKED_NOTHING);
    // A record claims more names than there are targets.
    std::vector<uint32_t> many = {5, 100, 200, 1, 2, 3, 1, 2};
    EXPECT_EQ(choose_pick_hit(many.data(), 8, 1, PICK_ATOMS, 0, nbond, natom, out), PICKED_NOTHING);
    // A record cut off by the end of the buffer.
    EXPECT_EQ(choose_pick_hit(good.data(), 3, 1, PICK_ATOMS, 0, nbond, natom, out), PICKED_NOTHING);
    // More records than the buffer holds.
    EXPECT_EQ(choose_pick_hit(good.data(), 4, 2, PICK_ATOMS, 0, nbond, natom, out), PICKED_NOTHING);
    // The same record read properly.
    EXPECT_EQ(choose_pick_hit(good.data(), 4, 1, PICK_ATOMS, 0, nbond, natom, out), PICKED_ATOM);
    EXPECT_EQ(out[0], 3);
    // No atoms: nothing, whatever the buffer says.
    EXPECT_EQ(choose_pick_hit(good.data(), 4, 1, PICK_ATOMS, 0, 0, 0, out), PICKED_NOTHING);
}

TEST_F(Pick, TargetsFollowHiddenHydrogensAndLonePairs)
{
    natom = 4;
    atoms[1].atnum = 6;
    atoms[1].type_qfx = 1;
    atoms[2].atnum = 1;
    atoms[2].type_qfx = 5;
    atoms[3].atnum = 0;
    atoms[3].type_qfx = 20;   // lone pair
    atoms[4].atnum = 8;
    atoms[4].type_qfx = 6;
    atoms[4].flags = DF_HIDDEN;
    nbond = 3;
    bondlist.ia[0] = 1;
    bondlist.ib[0] = 2;
    bondlist.ia[1] = 1;
    bondlist.ib[1] = 4;
    bondlist.ia[2] = 3;
    bondlist.ib[2] = 4;

    EXPECT_TRUE(pick_atom_target(1));
    EXPECT_TRUE(pick_atom_target(2));
    EXPECT_FALSE(pick_atom_target(3));   // lone pairs are never picked by atom
    EXPECT_TRUE(pick_atom_target(4));    // hidden (dummy) atoms stay pickable
    EXPECT_TRUE(pick_bond_target(0));
    EXPECT_TRUE(pick_bond_target(2));    // a bond to a lone pair keeps its midpoint
    hideh = 1;
    EXPECT_FALSE(pick_atom_target(2));
    EXPECT_FALSE(pick_bond_target(0));
    EXPECT_TRUE(pick_bond_target(1));
    EXPECT_TRUE(pick_atom_target(1));
}

} // namespace
