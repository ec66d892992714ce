// Copy and Paste of selected atoms: internal bonds kept and external ones
// dropped, each paste a new selected substructure, an empty clipboard, a
// paste stopped by the atom capacity, and the inside test of box selection.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "edit/clipboard.h"
#include "forcefield/params/params.h"
#include "formats/qfx_types.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "platform/headless.h"
#include "files/newstructure.h"

namespace {

// Propane as H3C1-C2H2-C3H3 (C1=C2 given order 2 so that orders are seen to
// survive); the ethyl part C1, C2 and their five hydrogens is the fragment.
struct Propane {
    int c1, c2, c3;
    int h1[3], h2[2], h3[3];
};

Propane build_propane()
{
    Propane p{};
    p.c1 = makeatom_fftype(1, FF_QFX, 0.0, 0.0, 0.0, "");
    p.c2 = makeatom_fftype(1, FF_QFX, 1.5, 0.2, 0.0, "");
    p.c3 = makeatom_fftype(1, FF_QFX, 2.3, 1.4, 0.3, "");
    const double hx[3][3] = {{-0.4, 1.0, 0.1}, {-0.5, -0.4, 0.9}, {-0.3, -0.6, -0.8}};
    for (int k = 0; k < 3; ++k) {
        p.h1[k] = makeatom_fftype(5, FF_QFX, hx[k][0], hx[k][1], hx[k][2], "");
        make_bond(p.c1, p.h1[k], 1);
    }
    for (int k = 0; k < 2; ++k) {
        p.h2[k] = makeatom_fftype(5, FF_QFX, 1.8, -0.4, k ? 0.9 : -0.9, "");
        make_bond(p.c2, p.h2[k], 1);
    }
    for (int k = 0; k < 3; ++k) {
        p.h3[k] = makeatom_fftype(5, FF_QFX, 3.3, 1.2 + 0.3 * k, 0.5 - 0.4 * k, "");
        make_bond(p.c3, p.h3[k], 1);
    }
    make_bond(p.c1, p.c2, 2);
    make_bond(p.c2, p.c3, 1);
    rebuild_bond_list();
    return p;
}

// The ethyl fragment in a selection order that interleaves carbons and hydrogens.
std::vector<int> fragment(const Propane& p)
{
    return {p.c1, p.h1[0], p.c2, p.h1[1], p.h2[0], p.h1[2], p.h2[1]};
}

void select_list(const std::vector<int>& list)
{
    for (size_t k = 0; k < list.size(); ++k)
        selected[k + 1] = list[k];
}

double distance(int a, int b)
{
    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Bonds of the neighbour slots, each once as (lower, higher, order).
std::set<std::vector<int>> bonds_among(int first, int last)
{
    std::set<std::vector<int>> out;
    for (int i = first; i <= last; ++i)
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] > i)
                out.insert({i, atoms[i].iat[s], atoms[i].bo[s]});
    return out;
}

int bond_order_between(int a, int b)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] == b)
            return atoms[a].bo[s];
    return 0;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        clear_clipboard();
        testqfx::load();
        headless::clear();
    }
    void TearDown() override
    {
        clear_clipboard();
        empty_structure_tables();
        clear_parameters();
        headless::clear();
    }
};

TEST_F(ClipboardTest, CopyKeepsTheBondsAmongTheSelectedAtomsOnly)
{
    const Propane p = build_propane();
    const std::vector<int> frag = fragment(p);
    select_list(frag);
    copy_selection();

    ASSERT_EQ(clipboard.count, 7);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(clipboard.from[j], frag[j]);
        EXPECT_EQ(clipboard.qfxtype[j], atoms[frag[j]].type_qfx);
        EXPECT_EQ(clipboard.x[j], atoms[frag[j]].x);
    }
    // Carbon C2 (clipboard index 2) holds C1 and its two hydrogens; C3 is gone.
    std::set<std::pair<int, int>> row;
    for (int k = 0; k < CLIP_PARTNERS; ++k)
        if (clipboard.order[2][k] != 0)
            row.insert({clipboard.partner[2][k], clipboard.order[2][k]});
    EXPECT_EQ(row, (std::set<std::pair<int, int>>{{0, 2}, {4, 1}, {6, 1}}));

    const int base = natom;
    paste_selection();
    ASSERT_EQ(natom, base + 7);
    // Six bonds in the copy: C1=C2, three C1-H, two C2-H; none reaches the old atoms.
    const auto made = bonds_among(base + 1, natom);
    EXPECT_EQ(made.size(), 6u);
    for (const auto& b : made)
        EXPECT_GT(b[0], base);
    for (int j = 0; j < 7; ++j)
        for (int m = 0; m < 7; ++m)
            EXPECT_EQ(bond_order_between(base + 1 + j, base + 1 + m), bond_order_between(frag[j], frag[m]));
    // The copy is the same shape, placed elsewhere.
    for (int j = 0; j < 7; ++j)
        for (int m = j + 1; m < 7; ++m)
            EXPECT_NEAR(distance(base + 1 + j, base + 1 + m), distance(frag[j], frag[m]), 1e-5);
    // The old structure did not change, and the bond list holds old and new bonds.
    EXPECT_EQ(bond_order_between(p.c2, p.c3), 1);
    EXPECT_EQ(nbond, 10 + 6);
}

TEST_F(ClipboardTest, EachPasteIsANewSelectedSubstructure)
{
    const Propane p = build_propane();
    select_list(fragment(p));
    copy_selection();
    const int base = natom;

    paste_selection();
    EXPECT_EQ(substr.cur, 1);
    EXPECT_EQ(substr.used[1], 1);
    for (int j = 1; j <= 7; ++j) {
        EXPECT_EQ(selected[j], base + j);
        EXPECT_EQ(atoms[base + j].substr, 1u << 1);
    }
    EXPECT_EQ(selected[8], 0);

    paste_selection();
    ASSERT_EQ(natom, base + 14);
    EXPECT_EQ(substr.cur, 2);
    for (int j = 1; j <= 7; ++j) {
        EXPECT_EQ(selected[j], base + 7 + j);
        EXPECT_EQ(atoms[base + 7 + j].substr, 1u << 2);
        EXPECT_EQ(atoms[base + j].substr, 1u << 1);
    }
    for (int j = 8; j <= natom; ++j)
        EXPECT_EQ(selected[j], 0) << j;
    // The original atoms stay in substructure 0.
    EXPECT_EQ(atoms[p.c1].substr, 1u);
}

TEST_F(ClipboardTest, EmptyClipboardChangesNothing)
{
    const Propane p = build_propane();
    selected[1] = p.c3;
    selected[2] = p.h3[1];
    substr.cur = 0;
    const int before = natom;
    paste_selection();
    EXPECT_EQ(natom, before);
    EXPECT_EQ(selected[1], p.c3);
    EXPECT_EQ(selected[2], p.h3[1]);
    EXPECT_EQ(substr.cur, 0);
    EXPECT_EQ(substr.used[1], 0);
}

TEST_F(ClipboardTest, ClipboardOutlivesTheStructure)
{
    const Propane p = build_propane();
    select_list(fragment(p));
    copy_selection();
    new_structure();
    ASSERT_EQ(natom, 0);
    ASSERT_EQ(clipboard.count, 7);
    paste_selection();
    EXPECT_EQ(natom, 7);
    EXPECT_EQ(bonds_among(1, 7).size(), 6u);
}

TEST_F(ClipboardTest, PasteStoppedAtCapacityLeavesNoHalfBondsNorStaleSelection)
{
    const Propane p = build_propane();
    select_list(fragment(p));
    copy_selection();
    // Room for three more atoms: 19,987..19,989. The records up to there are empty.
    natom = MAXATOM_USABLE - 4;
    selected[MAXATOM - 5] = 4321;   // a stale entry beyond every atom
    paste_selection();

    ASSERT_EQ(natom, MAXATOM_USABLE - 1);
    const int first = MAXATOM_USABLE - 3;
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_NE(headless::last("error").text.find("Max atoms exceeded"), std::string::npos);
    // Made: C1, H1a, C2 (clipboard 0, 1, 2). Their bonds among themselves are
    // there in both slots; the bonds to atoms never made are not.
    const auto made = bonds_among(first, natom);
    EXPECT_EQ(made, (std::set<std::vector<int>>{{first, first + 1, 1}, {first, first + 2, 2}}));
    for (int i = first; i <= natom; ++i)
        for (int s = 0; s < MAXIAT; ++s) {
            const int n = atoms[i].iat[s];
            if (n == 0)
                continue;
            EXPECT_TRUE(n >= first && n <= natom) << i << " holds " << n;
            EXPECT_EQ(bond_order_between(n, i), atoms[i].bo[s]);
        }
    for (int j = 1; j < MAXATOM; ++j)
        EXPECT_EQ(selected[j], j <= 3 ? first + j - 1 : 0) << j;
    EXPECT_EQ(substr.cur, 1);
}

TEST_F(ClipboardTest, PasteWithNoRoomAtAllSelectsNothing)
{
    const Propane p = build_propane();
    select_list(fragment(p));
    copy_selection();
    natom = MAXATOM_USABLE - 1;
    paste_selection();
    EXPECT_EQ(natom, MAXATOM_USABLE - 1);
    for (int j = 1; j < MAXATOM; ++j)
        ASSERT_EQ(selected[j], 0) << j;
    EXPECT_EQ(substr.cur, -1);
    EXPECT_EQ(substr.used[1], 0);   // the slot taken for the copy went back
}

TEST_F(ClipboardTest, CopyOfNothingEmptiesTheClipboard)
{
    const Propane p = build_propane();
    select_list(fragment(p));
    copy_selection();
    for (int j = 1; j <= natom; ++j)
        selected[j] = 0;
    copy_selection();
    EXPECT_EQ(clipboard.count, 0);
    const int before = natom;
    paste_selection();
    EXPECT_EQ(natom, before);
}

TEST_F(ClipboardTest, BoxSelectionInsideTest)
{
    // A 3 x 3 grid of atoms at x, y = 0, 1, 2.
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 3; ++gx)
            makeatom_fftype(1, FF_QFX, gx, gy, 0.25 * gx, "");
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"upper left to lower right", -0.5, 2.5, 1.5, 0.5, {4, 5, 7, 8}},
        {"lower right to upper left", 1.5, 0.5, -0.5, 2.5, {4, 5, 7, 8}},
        {"lower left to upper right", -0.5, 0.5, 1.5, 2.5, {4, 5, 7, 8}},
        {"edges through atoms", 0.0, 0.0, 2.0, 2.0, {5}},
        {"edge on one side only", 1.0, -0.5, 2.5, 2.5, {3, 6, 9}},
        {"empty", 0.2, 0.2, 0.8, 0.8, {}},
    };
    for (const Case& c : cases) {
        for (int j = 1; j <= natom; ++j)
            selected[j] = 0;
        const int n = select_atoms_in_box(c.x1, c.y1, c.x2, c.y2);
        std::vector<int> got(selected.begin() + 1, selected.begin() + 1 + n);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(selected[n + 1], 0) << c.name;
    }
}

} // namespace
