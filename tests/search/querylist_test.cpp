// The query lists: defaults, removal with the targets moving along,
// rebuilding from the measurements placed in the view (coupling pairs only
// between vicinal hydrogens), query.fil (a missing file is a message, a
// full list takes no more), and the query table layouts of the scans.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/filestate.h"
#include "files/newstructure.h"
#include "formats/sdf.h"
#include "forcefield/typing/typing.h"
#include "graphics/measure.h"
#include "graphics/queries.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/kqfx.h"
#include "search/querylist.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace {

using vxtest::ScratchDir;

class QueryLists : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        querylist() = KqfxQueries{};
    }
    static void load_butane()
    {
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s/kqfx/butane.sdf", VX_TEST_DATA);
        new_structure();
        ASSERT_EQ(read_sdf(1, 0), 1);
        type_atoms();
        rebuild_bond_list();
    }
    // A placed measurement of up to four points.
    static void place(int e, std::initializer_list<int> pts)
    {
        int k = 0;
        for (int p : pts)
            viewqueries.pts[e][k++] = p;
        viewqueries.labx[e] = 1.0f;
        viewqueries.laby[e] = 1.0f;
        viewqueries.count = e + 1;
    }
};

TEST_F(QueryLists, StartEmptyWithTheDefaultTolerances)
{
    const KqfxQueries q{};
    EXPECT_EQ(q.ndis + q.nang + q.ntor + q.npmr, 0);
    const float tol[4] = {0.1f, 5.0f, 15.0f, 0.1f};
    for (int r = 0; r < 4; ++r) {
        EXPECT_FLOAT_EQ(q.tol[static_cast<std::size_t>(r)][0], tol[r]);
        EXPECT_FLOAT_EQ(q.tol[static_cast<std::size_t>(r)][49], tol[r]);
        EXPECT_FLOAT_EQ(q.target[static_cast<std::size_t>(r)][0], 0.0f);
    }
}

TEST_F(QueryLists, RemovalMovesLaterEntriesUpWithTheirTargets)
{
    KqfxQueries& q = querylist();
    add_angle_query(q, 1, 2, 3);
    add_angle_query(q, 2, 3, 4);
    add_angle_query(q, 1, 2, 3);   // duplicates are allowed
    q.target[QROW_ANGLE][1] = 111.0f;
    q.tol[QROW_ANGLE][1] = 2.0f;
    remove_angle_query(3, 2, 1);   // not in this order: nothing changes
    EXPECT_EQ(q.nang, 3);
    remove_angle_query(0, 2, 3);   // an atom 0: nothing
    EXPECT_EQ(q.nang, 3);
    remove_angle_query(1, 2, 3);   // the first of the two
    ASSERT_EQ(q.nang, 2);
    EXPECT_EQ(q.ang[0], (std::array<int, 3>{2, 3, 4}));
    EXPECT_FLOAT_EQ(q.target[QROW_ANGLE][0], 111.0f);
    EXPECT_FLOAT_EQ(q.tol[QROW_ANGLE][0], 2.0f);
    EXPECT_EQ(q.ang[2], (std::array<int, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(q.tol[QROW_ANGLE][2], 0.1f);   // the freed place
    add_dihedral_query(q, 1, 2, 3, 4);
    remove_dihedral_query(1, 2, 3, 4);
    EXPECT_EQ(q.ntor, 0);
    remove_dihedral_query(1, 2, 3, 4);   // an empty list
    EXPECT_EQ(q.ntor, 0);
    add_distance_query(q, 1, 4);
    add_coupling_query(q, 8, 10);
    remove_distance_query(1, 4);
    remove_coupling_query(8, 10);
    EXPECT_EQ(q.ndis + q.npmr, 0);
}

TEST_F(QueryLists, AFullListTakesNoMoreEntries)
{
    KqfxQueries& q = querylist();
    for (int k = 0; k < KQFX_MAXQUERY; ++k)
        ASSERT_TRUE(add_distance_query(q, 1, k + 2));
    EXPECT_FALSE(add_distance_query(q, 1, 2));
    EXPECT_EQ(q.ndis, KQFX_MAXQUERY);
    bool full = false;
    EXPECT_EQ(parse_query_text("DIST 1 2\nANG 1 2 3\n", q, &full), 1);
    EXPECT_TRUE(full);
    EXPECT_EQ(q.ndis, KQFX_MAXQUERY);
    EXPECT_EQ(q.nang, 1);
}

TEST_F(QueryLists, MeasurementsOfTheViewRebuildTheLists)
{
    load_butane();
    // Butane: C1-C4, H5..H7 on C1, H8 H9 on C2, H10 H11 on C3.
    clear_queries();
    KqfxQueries& q = querylist();
    add_angle_query(q, 1, 2, 3);
    evaluate_queries();   // no measurement list (count -1): kept
    EXPECT_EQ(q.nang, 1);
    viewqueries.count = 0;
    evaluate_queries();   // an empty measurement list empties the lists
    EXPECT_EQ(q.nang, 0);

    place(0, {8, 10});           // vicinal hydrogens: coupling pair and distance
    place(1, {5, 6});            // geminal hydrogens: distance only
    place(2, {1, 2, 3});         // angle
    place(3, {8, 2, 3, 10});     // H-C-C-H: coupling pair and dihedral
    place(4, {1, 2, 3, 4});      // dihedral only
    place(5, {1});               // one atom: nothing
    place(6, {2, 3});
    viewqueries.labx[6] = 0.0f;  // label not placed: skipped
    evaluate_queries();
    ASSERT_EQ(q.ndis, 2);
    EXPECT_EQ(q.dis[0], (std::array<int, 2>{8, 10}));
    EXPECT_EQ(q.dis[1], (std::array<int, 2>{5, 6}));
    ASSERT_EQ(q.npmr, 2);
    EXPECT_EQ(q.pmr[0], (std::array<int, 2>{8, 10}));
    EXPECT_EQ(q.pmr[1], (std::array<int, 2>{8, 10}));
    EXPECT_EQ(q.nang, 1);
    ASSERT_EQ(q.ntor, 2);
    EXPECT_EQ(q.tor[1], (std::array<int, 4>{1, 2, 3, 4}));
    // The coupling value is the Karplus relation over the first neighbours.
    const QueryValues v = measure_queries(q);
    EXPECT_DOUBLE_EQ(v.pmr[0], karplus_coupling(8, 2, 3, 10));
    clear_queries();
}

TEST_F(QueryLists, QueryFileAppendsAndAMissingFileIsAMessage)
{
    ScratchDir dir("queryfile");
    std::snprintf(indir, sizeof indir, "%s", dir.str().c_str());
    KqfxQueries& q = querylist();
    add_distance_query(q, 7, 8);
    const std::string msg = read_query_file();
    EXPECT_NE(msg.find("query.fil"), std::string::npos);   // reported; the program goes on
    EXPECT_EQ(q.ndis, 1);
    dir.write("query.fil", "DIST 1 4\nANG 1 2 3\nDIHED 1 2 3 4\nPMR 8 10\ndist 2 3\n# DIST 9 9\nDIST x y\n");
    EXPECT_EQ(read_query_file(), "");
    ASSERT_EQ(q.ndis, 3);   // malformed numbers read as 0
    EXPECT_EQ(q.dis[1], (std::array<int, 2>{1, 4}));
    EXPECT_EQ(q.dis[2], (std::array<int, 2>{0, 0}));
    EXPECT_EQ(q.nang, 1);
    EXPECT_EQ(q.ntor, 1);
    EXPECT_EQ(q.npmr, 0);   // PMR lines are not read
}

TEST_F(QueryLists, TablesOfTheTwoScansKeepTheirLayouts)
{
    KqfxQueries& q = querylist();
    add_distance_query(q, 1, 4);
    add_dihedral_query(q, 1, 2, 3, 4);
    add_angle_query(q, 1, 2, 3);
    QueryTable t;
    QueryValues v;
    v.dist = {3.5};
    v.dihed = {-60.0};
    v.ang = {112.25};
    t.rows = {"Ang    0    0"};
    t.values = {v};
    const std::string want = std::string(13, ' ') + "   Dist \n" + std::string(13, ' ') + "   1  4 \n" +
                             "Ang    0    0   3.50 \n\n" + std::string(14, ' ') + "   Dihd      \n" +
                             std::string(12, ' ') + "   1  2  3  4\n" + "Ang    0    0    -60.00   \n\n" +
                             std::string(14, ' ') + "   Angl   \n" + std::string(13, ' ') + "   1  2  3\n" +
                             "Ang    0    0   112.25 \n\n";
    EXPECT_EQ(format_query_table(q, t), want);
    QueryTable r = rot_e_query_table();
    r.rows = {"Ang   -65"};
    r.values = {v};
    const std::string text = format_query_table(q, r);
    EXPECT_EQ(text.substr(0, 9 + 8), std::string(9, ' ') + "   Dist ");
    EXPECT_NE(text.find(std::string(9, ' ') + "   Dihd       \n" + std::string(9, ' ') + "   1  2  3  4 \n"),
              std::string::npos);
}

} // namespace
