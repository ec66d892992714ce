// The Edit-menu commands through the dispatcher: Delete Selected Atoms takes
// the selected atoms with their hydrogens and lone pairs and leaves a packed
// table and a clear selection; Remove LP; Select All; Hide Hydrogens with its
// check mark.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "../resources/resource.h"
#include "edit/commands.h"
#include "forcefield/graph_support.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "platform/headless_menu.h"

namespace {

using graphtest::link;
using graphtest::put;

// Runs a command from its subsystem's own table; fails when the table lacks it.
void run(int id)
{
    const CommandEntry* e = find_command(edit_commands(), id);
    ASSERT_NE(e, nullptr) << id;
    e->run(id);
}

class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphtest::reset();
        headless::clear_menu_checks();
        hideh = 0;
        dirty = 0;
    }
    void TearDown() override
    {
        graphtest::reset();
        hideh = 0;
        dirty = 0;
    }
};

// C1-C2-C3 along x at 10, 20, 30; H4 on C1 (x 11), lone pair 5 on C3 (x 31),
// H6 on C2 (x 21).
void propane_like()
{
    put(6, 1, 10);
    put(6, 1, 20);
    put(6, 1, 30);
    put(1, 5, 11);
    put(0, 20, 31);
    put(1, 5, 21);
    link(1, 2);
    link(2, 3);
    link(1, 4);
    link(3, 5);
    link(2, 6);
}

// The x positions of the atoms left, in table order.
std::vector<double> xs()
{
    std::vector<double> out;
    for (int i = 1; i <= natom; ++i)
        out.push_back(atoms[i].x);
    return out;
}

bool bonded(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return true;
    return false;
}

TEST_F(EditCommands, DeleteSelectedTakesTheAtomsWithTheirHydrogensAndLonePairs)
{
    const struct {
        const char* what;
        std::vector<int> slots;   // slot i holds atom i
        std::vector<double> left;
    } cases[] = {
        {"nothing selected", {}, {10, 20, 30, 11, 31, 21}},
        {"the middle carbon and its hydrogen", {2}, {10, 30, 11, 31}},
        {"the end carbon and its lone pair", {3}, {10, 20, 11, 21}},
        {"a hydrogen alone", {4}, {10, 20, 30, 31, 21}},
        {"the last slot", {6}, {10, 20, 30, 11, 31}},
        {"both ends", {1, 3}, {20, 21}},
        {"everything", {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        graphtest::reset();
        propane_like();
        for (int s : c.slots)
            selected[s] = s;
        dirty = 0;
        run(CMD_DELETE_SELECTED);
        EXPECT_EQ(xs(), c.left);
        // The window's common tail redraws and recounts the status bar.
        EXPECT_NE(dirty & REDRAW_SCENE, 0u);
        for (int i = 1; i < MAXATOM && i <= 6; ++i)
            EXPECT_EQ(selected[i], 0) << "slot " << i;
        // Packed: no record left empty, and the bond list counts what the slots hold.
        int slots_used = 0;
        for (int i = 1; i <= natom; ++i) {
            EXPECT_NE(atoms[i].type, 0) << i;
            for (int k = 0; k < MAXIAT; ++k)
                slots_used += atoms[i].iat[k] != 0;
        }
        EXPECT_EQ(nbond * 2, slots_used);
    }
}

TEST_F(EditCommands, DeleteSelectedRenumbersTheBondsOfTheAtomsLeft)
{
    propane_like();
    selected[1] = 1;
    run(CMD_DELETE_SELECTED);
    // Left: C2 (1), C3 (2), lone pair (3), H6 (4).
    ASSERT_EQ(xs(), (std::vector<double>{20, 30, 31, 21}));
    EXPECT_TRUE(bonded(1, 2));
    EXPECT_TRUE(bonded(2, 3));
    EXPECT_TRUE(bonded(1, 4));
    EXPECT_FALSE(bonded(1, 3));
    EXPECT_EQ(nbond, 3);
}

TEST_F(EditCommands, DeleteSelectedFollowsTheAtomsTheSlotsName)
{
    // The slots need not hold their own number: slot 1 naming atom 3.
    propane_like();
    selected[1] = 3;
    run(CMD_DELETE_SELECTED);
    EXPECT_EQ(xs(), (std::vector<double>{10, 20, 11, 21}));
    EXPECT_EQ(selected[1], 0);
}

TEST_F(EditCommands, RemoveLonePairsKeepsTheRestBonded)
{
    propane_like();
    put(0, 20, 12);
    link(1, 7);
    run(CMD_REMOVE_LP);
    EXPECT_EQ(xs(), (std::vector<double>{10, 20, 30, 11, 21}));
    EXPECT_TRUE(bonded(1, 2));
    EXPECT_TRUE(bonded(2, 3));
    EXPECT_TRUE(bonded(1, 4));
    EXPECT_TRUE(bonded(2, 5));
    EXPECT_EQ(nbond, 4);
    EXPECT_NE(dirty & REDRAW_SCENE, 0u);
}

TEST_F(EditCommands, SelectAllSelectsEveryAtom)
{
    propane_like();
    run(CMD_SELECT_ALL);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(selected[i], i);
    EXPECT_EQ(selected[natom + 1], 0);
    EXPECT_NE(dirty & REDRAW_SCENE, 0u);
}

TEST_F(EditCommands, HideHydrogensHidesHydrogensAndLonePairsAndShowsThemAgain)
{
    propane_like();
    atoms[4].flags |= DF_CPK;
    run(CMD_HIDE_H);
    EXPECT_EQ(hideh, 1);
    EXPECT_EQ(headless::menu_check(CMD_HIDE_H), 1);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ((atoms[i].flags & DF_HIDDEN) != 0, i >= 4) << i;
    run(CMD_HIDE_H);
    EXPECT_EQ(hideh, 0);
    EXPECT_EQ(headless::menu_check(CMD_HIDE_H), 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].flags & DF_HIDDEN, 0u) << i;
    EXPECT_NE(atoms[4].flags & DF_CPK, 0u);
}

} // namespace
