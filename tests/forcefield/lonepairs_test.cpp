// Lone-pair removal and atom-table compaction: which atoms go in each mode,
// the order and numbering left behind, and that every table naming atoms
// (slots, selection, restraints, centroids, substructures, measurement
// queries, hover highlight, marked bonds) still names the same atoms afterwards.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "forcefield/graph_support.h"
#include "model/renumber.h"
#include "forcefield/typing/lonepairs.h"
#include "formats/pdb.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "model/toolstate.h"
#include "support/process_state.h"

namespace {

using graphtest::link;
using graphtest::put;

class LonePairs : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        install_view_renumbering();   // as start-up does
    }
};

// Ten carbons in a chain at x = 10, 20, ... 100; returns the record that
// holds the atom first made at x (0 = gone).
void chain_of_ten()
{
    for (int i = 1; i <= 10; ++i)
        put(6, 1, i * 10.0, 0, 0);
    for (int i = 1; i < 10; ++i)
        link(i, i + 1);
}
int now_at(double x)
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].x == x)
            return i;
    return 0;
}
void delete_chain_atom(int n)
{
    for (int nb : {n - 1, n + 1})
        for (int k = 0; k < MAXIAT; ++k)
            if (nb >= 1 && nb <= natom && atoms[nb].iat[k] == n) {
                atoms[nb].iat[k] = 0;
                atoms[nb].bo[k] = 0;
            }
    clear_atom_record(n);
}
void set_query(int e, std::initializer_list<int> pts, bool labelled)
{
    int p = 0;
    for (int v : pts)
        viewqueries.pts[e][p++] = v;
    viewqueries.value[e] = static_cast<float>(e) + 0.5f;
    viewqueries.labx[e] = labelled ? 1.0f + e : 0.0f;
    viewqueries.laby[e] = labelled ? 2.0f + e : 0.0f;
    viewqueries.labz[e] = labelled ? 3.0f + e : 0.0f;
}

// Water-like ethanol skeleton with QFX lone pairs: C1-C2-O3(H)(LP)(LP), H on carbons.
struct Ethanol {
    int c1, c2, o, ho, lp1, lp2, hc1, hc2;
};
Ethanol ethanol_with_lps()
{
    Ethanol e{};
    e.c1 = put(6, 1, 0, 0, 0);
    e.lp1 = put(0, 20, 9, 9, 9);
    e.c2 = put(6, 1, 1.5, 0, 0);
    e.hc1 = put(1, 5, -0.5, 1, 0);
    e.o = put(8, 6, 2, 1.3, 0);
    e.lp2 = put(0, 20, 8, 8, 8);
    e.ho = put(1, 21, 3, 1.3, 0);
    e.hc2 = put(1, 5, 1.5, -1, 0);
    link(e.c1, e.c2);
    link(e.c1, e.hc1);
    link(e.c2, e.o);
    link(e.c2, e.hc2);
    link(e.o, e.ho);
    link(e.o, e.lp1);
    link(e.o, e.lp2);
    return e;
}

TEST_F(LonePairs, ModeOneRemovesLonePairsAndKeepsOrder)
{
    Ethanol e = ethanol_with_lps();
    remove_lone_pairs(1);
    ASSERT_EQ(natom, 6);
    // old order c1, c2, hc1, o, ho, hc2
    const int atnum[] = {0, 6, 6, 1, 8, 1, 1};
    const int qfx[] = {0, 1, 1, 5, 6, 21, 5};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(atoms[i].atnum, atnum[i]) << i;
        EXPECT_EQ(atoms[i].type_qfx, qfx[i]) << i;
    }
    // oxygen (now 4) holds c2 (2) and ho (5), packed to the front
    EXPECT_EQ(atoms[4].iat[0], 2);
    EXPECT_EQ(atoms[4].iat[1], 5);
    EXPECT_EQ(atoms[4].iat[2], 0);
    EXPECT_EQ(nbond, 5);
    EXPECT_EQ(atoms[7].type, 0);
    (void)e;
}

TEST_F(LonePairs, ModeZeroTakesCarbonHydrogensButNotOthers)
{
    ethanol_with_lps();
    int hn = put(1, 23, 0, 0, 5);
    int n = put(7, 8, 0, 0, 4);
    link(n, hn);
    remove_lone_pairs(0);
    int counts[40] = {};
    for (int i = 1; i <= natom; ++i)
        ++counts[atoms[i].type_qfx];
    EXPECT_EQ(counts[5], 0);
    EXPECT_EQ(counts[20], 0);
    EXPECT_EQ(counts[21], 1);
    EXPECT_EQ(counts[23], 1);
    EXPECT_EQ(natom, 6);
}

TEST_F(LonePairs, LonePairsOnHalogensMetalsAndAloneStay)
{
    int cl = put(17, 12);
    int lp_cl = put(0, 20);
    link(cl, lp_cl);
    int m = put(26, 300);
    int lp_m = put(0, 20);
    link(m, lp_m);
    int lone = put(0, 20);
    int h_alone = put(1, 5);
    for (int mode : {0, 1, 2}) {
        remove_lone_pairs(mode);
        EXPECT_EQ(natom, 6) << mode;
    }
    (void)lone;
    (void)h_alone;
}

TEST_F(LonePairs, AmberGlutamicAcidLosesCarboxylHydrogen)
{
    int cd = put(6, 3);
    atoms[cd].type_amber = 2;
    int oe = put(8, 6);
    int he = put(1, 21);
    atoms[he].type_amber = 31;
    for (int i : {cd, oe, he})
        atoms[i].restype = RES_GLU;
    link(cd, oe);
    link(oe, he);
    remove_lone_pairs(2);
    ASSERT_EQ(natom, 2);
    EXPECT_EQ(atoms[2].type_qfx, 42);
    EXPECT_EQ(atoms[2].iat[0], 1);
    EXPECT_EQ(atoms[2].iat[1], 0);
}

// The acid hydrogen goes only from a carboxyl group: tyrosine's ring carbon
// that bears the OH is of AMBER type 2 as well, and keeps its hydroxyl.
TEST_F(LonePairs, AmberTyrosineKeepsItsHydroxylHydrogen)
{
    int ce = put(6, 2);
    atoms[ce].type_amber = 3;
    int cz = put(6, 2);
    atoms[cz].type_amber = 2;
    int oh = put(8, 6);
    atoms[oh].type_amber = 22;
    int hh = put(1, 21);
    atoms[hh].type_amber = 31;
    for (int i : {ce, cz, oh, hh})
        atoms[i].restype = RES_TYR;
    link(ce, cz);
    link(cz, oh);
    link(oh, hh);
    remove_lone_pairs(2);
    ASSERT_EQ(natom, 4);
    EXPECT_EQ(atoms[oh].type_qfx, 6);
    EXPECT_EQ(atoms[oh].iat[1], hh);
}

TEST_F(LonePairs, AdjacentEmptySlotsArePacked)
{
    int c = put(6, 1);
    int a = put(6, 1);
    int b = put(6, 1);
    atoms[c].iat[0] = a;
    atoms[c].bo[0] = 1;
    atoms[c].iat[3] = b;
    atoms[c].bo[3] = 2;
    atoms[a].iat[0] = c;
    atoms[a].bo[0] = 1;
    atoms[b].iat[0] = c;
    atoms[b].bo[0] = 2;
    compact_atoms();
    EXPECT_EQ(atoms[c].iat[0], a);
    EXPECT_EQ(atoms[c].iat[1], b);
    EXPECT_EQ(atoms[c].bo[1], 2);
    EXPECT_EQ(atoms[c].iat[3], 0);
}

TEST_F(LonePairs, CompactionKeepsEveryReferenceOnItsAtom)
{
    // A chain of ten carbons with distinct x, atoms 2..4 in substructure 1.
    for (int i = 1; i <= 10; ++i)
        put(6, 1, i * 10.0, 0, 0);
    for (int i = 1; i < 10; ++i)
        link(i, i + 1);
    for (int i = 2; i <= 4; ++i)
        atoms[i].substr = 1u << 1;
    selected[1] = 10;
    selected[2] = 3;
    selected[3] = 4;
    fixdist.count = 2;
    fixdist.a[0] = 2; fixdist.b[0] = 9; fixdist.r0[0] = 7.5f;
    fixdist.a[1] = 3; fixdist.b[1] = 5; fixdist.r0[1] = 2.5f;
    fixang.count = 1;
    fixang.a[0] = 4; fixang.b[0] = 5; fixang.c[0] = 6;
    fixtor.count = 1;
    fixtor.a[0] = 5; fixtor.b[0] = 6; fixtor.c[0] = 7; fixtor.d[0] = 8;
    centroids.count = 1;
    centroids.nmember[0] = 3;
    centroids.member[0][0] = 1; centroids.member[0][1] = 3; centroids.member[0][2] = 10;
    toolstate.anchor = 10;

    // Delete atom 3 the way the drawing tool does.
    for (int k = 0; k < MAXIAT; ++k) {
        for (int nb : {2, 4})
            if (atoms[nb].iat[k] == 3) {
                atoms[nb].iat[k] = 0;
                atoms[nb].bo[k] = 0;
            }
    }
    clear_atom_record(3);
    compact_atoms();

    ASSERT_EQ(natom, 9);
    auto num_at = [](double x) {
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].x == x)
                return i;
        return 0;
    };
    EXPECT_EQ(num_at(100.0), 9);   // atom 10's record now at 9
    EXPECT_EQ(atoms[num_at(50.0)].iat[0], num_at(40.0));   // old 4 is now 3
    EXPECT_EQ(atoms[3].x, 40.0);
    // selection: old 10 then old 4 (old 3 is gone), picked order kept
    EXPECT_EQ(selected[1], num_at(100.0));
    EXPECT_EQ(selected[2], num_at(40.0));
    EXPECT_EQ(selected[3], 0);
    // restraints naming the deleted atom are dropped; the others follow
    ASSERT_EQ(fixdist.count, 1);
    EXPECT_EQ(fixdist.a[0], num_at(20.0));
    EXPECT_EQ(fixdist.b[0], num_at(90.0));
    EXPECT_FLOAT_EQ(fixdist.r0[0], 7.5f);
    ASSERT_EQ(fixang.count, 1);
    EXPECT_EQ(fixang.a[0], num_at(40.0));
    EXPECT_EQ(fixang.c[0], num_at(60.0));
    EXPECT_EQ(fixtor.a[0], num_at(50.0));
    EXPECT_EQ(fixtor.d[0], num_at(80.0));
    ASSERT_EQ(centroids.nmember[0], 2);
    EXPECT_EQ(centroids.member[0][1], num_at(100.0));
    EXPECT_EQ(toolstate.anchor, num_at(100.0));
    // substructure membership moved with the records
    EXPECT_EQ(atoms[num_at(20.0)].substr, 1u << 1);
    EXPECT_EQ(atoms[num_at(40.0)].substr, 1u << 1);
    EXPECT_EQ(atoms[num_at(50.0)].substr, 0u);
}

// Queries, the hover highlight and the marked bonds name the same atoms
// after compaction; a query or marked bond naming the deleted atom goes and
// the later ones move down.
TEST_F(LonePairs, CompactionRenumbersQueriesHighlightAndMarkedBonds)
{
    chain_of_ten();
    viewqueries.show = 1;
    set_query(0, {2, 9}, true);          // distance
    set_query(1, {3, 4, 5}, true);       // angle through the atom to go
    set_query(2, {5, 6, 7, 10}, true);   // dihedral
    set_query(3, {10, -1}, true);        // an atom and centroid point 1
    set_query(4, {4}, false);            // being built
    viewqueries.count = 4;
    toolstate.pickcount = 1;
    hilite.atom = 10;
    hilite.query_atom = 2;
    hilite.bond_a = 3;                   // a bond that goes with atom 3
    hilite.bond_b = 4;
    hilite.is_bond = 1;
    bond_marks.a[0] = 1; bond_marks.b[0] = 2;
    bond_marks.a[1] = 3; bond_marks.b[1] = 4;
    bond_marks.a[2] = 9; bond_marks.b[2] = 10;

    delete_chain_atom(3);
    compact_atoms();
    ASSERT_EQ(natom, 9);

    struct Want {
        std::vector<double> xs;   // the atoms' x, or a negative centroid point as is
        float labx;
    };
    const std::vector<Want> want = {
        {{20.0, 90.0}, 1.0f}, {{50.0, 60.0, 70.0, 100.0}, 3.0f}, {{100.0, -1}, 4.0f}, {{40.0}, 0.0f}};
    ASSERT_EQ(viewqueries.count, 3);   // the one being built is still the last
    for (size_t e = 0; e < want.size(); ++e) {
        SCOPED_TRACE(e);
        for (int p = 0; p < QUERYPTS; ++p) {
            int expect = 0;
            if (p < static_cast<int>(want[e].xs.size()))
                expect = want[e].xs[p] < 0 ? static_cast<int>(want[e].xs[p]) : now_at(want[e].xs[p]);
            EXPECT_EQ(viewqueries.pts[e][p], expect) << p;
        }
        EXPECT_FLOAT_EQ(viewqueries.labx[e], want[e].labx);
    }
    EXPECT_FLOAT_EQ(viewqueries.value[1], 2.5f);   // the old entry 2 with its value
    EXPECT_FLOAT_EQ(viewqueries.labz[2], 6.0f);
    EXPECT_EQ(viewqueries.pts[4][0], 0);            // the old last entry is cleared
    EXPECT_FLOAT_EQ(viewqueries.labx[4], 0.0f);
    EXPECT_EQ(toolstate.pickcount, 1);              // its points are still being picked

    EXPECT_EQ(hilite.atom, now_at(100.0));
    EXPECT_EQ(hilite.query_atom, 1);
    EXPECT_EQ(hilite.bond_a, 0);
    EXPECT_EQ(hilite.bond_b, 0);
    EXPECT_EQ(hilite.is_bond, 0);

    EXPECT_EQ(bond_marks.a[0], now_at(10.0));
    EXPECT_EQ(bond_marks.b[0], now_at(20.0));
    EXPECT_EQ(bond_marks.a[1], now_at(90.0));
    EXPECT_EQ(bond_marks.b[1], now_at(100.0));
    EXPECT_EQ(bond_marks.a[2], 0);
    EXPECT_EQ(bond_marks.b[2], 0);
}

// The query being built loses its atom: an empty entry takes its place and
// the points picked for it are forgotten; a highlighted bond and query entry
// that stay are renumbered.
TEST_F(LonePairs, CompactionRestartsAQueryBeingBuilt)
{
    chain_of_ten();
    set_query(0, {1, 2}, true);
    set_query(1, {3, 5}, false);
    viewqueries.count = 1;
    toolstate.pickcount = 2;
    hilite.bond_a = 4;
    hilite.bond_b = 5;
    hilite.is_bond = 1;
    hilite.query_atom = 1;
    delete_chain_atom(3);
    compact_atoms();
    EXPECT_EQ(viewqueries.count, 1);
    EXPECT_EQ(viewqueries.pts[0][0], now_at(10.0));
    EXPECT_EQ(viewqueries.pts[0][1], now_at(20.0));
    for (int p = 0; p < QUERYPTS; ++p)
        EXPECT_EQ(viewqueries.pts[1][p], 0);
    EXPECT_EQ(toolstate.pickcount, 0);
    EXPECT_EQ(hilite.query_atom, -1);
    EXPECT_EQ(hilite.bond_a, now_at(40.0));
    EXPECT_EQ(hilite.bond_b, now_at(50.0));
    EXPECT_EQ(hilite.is_bond, 1);
}

// A full list (200 finished queries) that loses one gets room again: the
// entry after the last kept one is the one to build in.
TEST_F(LonePairs, CompactionOfAFullQueryListLeavesRoom)
{
    chain_of_ten();
    for (int e = 0; e < MAXQUERY; ++e)
        set_query(e, {e == 7 ? 3 : 1 + e % 2, 10}, true);
    viewqueries.count = MAXQUERY - 1;
    delete_chain_atom(3);
    compact_atoms();
    EXPECT_EQ(viewqueries.count, MAXQUERY - 1);
    EXPECT_FLOAT_EQ(viewqueries.labx[7], 9.0f);   // the old entry 8 moved down
    EXPECT_FLOAT_EQ(viewqueries.labx[MAXQUERY - 2], static_cast<float>(MAXQUERY));
    EXPECT_FLOAT_EQ(viewqueries.labx[MAXQUERY - 1], 0.0f);   // free to build in
    EXPECT_EQ(viewqueries.pts[MAXQUERY - 1][0], 0);
    EXPECT_EQ(viewqueries.pts[MAXQUERY - 2][1], now_at(100.0));
}

TEST_F(LonePairs, SlotNamingAFreeRecordIsDropped)
{
    int a = put(6, 1), b = put(6, 1), c = put(6, 1);
    link(a, b);
    link(b, c);
    atoms[b].type = 0;   // freed without its bonds being broken
    compact_atoms();
    ASSERT_EQ(natom, 2);
    EXPECT_EQ(atoms[1].iat[0], 0);
    EXPECT_EQ(atoms[2].iat[0], 0);
}

} // namespace
