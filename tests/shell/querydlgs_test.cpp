// The query list editors and Query Setup through the headless controls:
// Accept, Use SelAtom, Delete, All Rot Bond with its counts, a full list
// refused with a box, and the counts Query Setup shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "files/newstructure.h"
#include "formats/sdf.h"
#include "forcefield/typing/typing.h"
#include "graphics/queries.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "search/querylist.h"
#include "shell/querydlgs.h"
#include "support/process_state.h"
#include "base/status.h"

namespace {

// The tests send control ids to the query editors and compare the resulting lists with the
// expected text. Atom numbers come from edit boxes or from the selected array, pass through
// query_editor_command into the shared querylist(), and are read back as lines by
// query_editor_lines. The ext_editor functions work on the same lists but add a target value and a
// tolerance to each entry. Because the lists are global, the fixture empties them before each
// test. This handle is an arbitrary number under which the headless controls keep their texts.
DlgHandle const kDlg = reinterpret_cast<DlgHandle>(0x9e17);

class QueryEditors : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        headless::clear_controls();
        // The tests count entries from zero, so a list left over from elsewhere would break the
        // size checks.
        querylist() = KqfxQueries{};
    }
    void TearDown() override
    {
        headless::clear_controls();
        headless::clear();
        StateTest::TearDown();
    }
};

TEST_F(QueryEditors, AcceptUseSelAtomAndDelete)
{
    QueryEditorState st;
    struct Case {
        QueryKind kind;
        std::vector<std::string> fields;
        const char* line;
    } cases[] = {
        {QK_DIST, {"1", "4"}, "1 4 "},
        {QK_ANGLE, {"1", "2", ""}, "1 2 0"},   // an empty field reads 0
        {QK_DIHED, {"1", "2", "3", "4"}, "1 2 3 4"},
        {QK_CC, {"8", "10"}, "8 10 "},
    };
    // The kinds take 2, 3, 4 and 2 atoms. Lines for two atoms end in a blank while those for three
    // and four do not, and Delete below uses that exact text.
    for (const Case& c : cases) {
        // The atom boxes have consecutive ids from QE_ATOM1. The two-atom QK_CC case follows the
        // four-atom one and writes just the first two boxes, so its line must not pick up anything
        // from the others.
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            headless::set_control_text(kDlg, QE_ATOM1 + static_cast<int>(i), c.fields[i]);
        EXPECT_EQ(query_editor_command(c.kind, st, kDlg, QE_ACCEPT), 1);
        ASSERT_EQ(query_editor_lines(c.kind).size(), 1u);
        EXPECT_EQ(query_editor_lines(c.kind)[0], c.line);
    }
    selected[1] = 5;
    selected[2] = 6;
    // The selection is read from index 1 and a zero ends it, so this makes exactly two selected
    // atoms: enough for a distance, too few for an angle.
    selected[3] = 0;
    EXPECT_EQ(query_editor_command(QK_DIST, st, kDlg, query_editor_selatom_id(QK_DIST)), 1);
    EXPECT_EQ(query_editor_lines(QK_DIST).back(), "5 6 ");
    EXPECT_EQ(query_editor_command(QK_ANGLE, st, kDlg, query_editor_selatom_id(QK_ANGLE)), 0);   // two selected
    EXPECT_EQ(query_editor_lines(QK_ANGLE).size(), 1u);
    EXPECT_EQ(query_editor_command(QK_DIST, st, kDlg, QE_DELETE), 0);   // no line selected
    // Picking a row in the list is imitated by setting its index and its exact text, trailing
    // blank included. Delete then puts pending back to -1, so a second press cannot remove the row
    // that has moved up.
    st.pending = 0;
    st.text = "1 4 ";
    EXPECT_EQ(query_editor_command(QK_DIST, st, kDlg, QE_DELETE), 1);
    ASSERT_EQ(query_editor_lines(QK_DIST).size(), 1u);
    EXPECT_EQ(query_editor_lines(QK_DIST)[0], "5 6 ");
    EXPECT_EQ(st.pending, -1);
}

TEST_F(QueryEditors, AFullListIsRefusedWithABox)
{
    QueryEditorState st;
    headless::set_control_text(kDlg, QE_ATOM1, "1");
    headless::set_control_text(kDlg, QE_ATOM1 + 1, "2");
    // The same pair is accepted over and over, since duplicates are not refused; only the length
    // of the list stops the next Accept, which leaves ndis as it was.
    for (int k = 0; k < KQFX_MAXQUERY; ++k)
        ASSERT_EQ(query_editor_command(QK_DIST, st, kDlg, QE_ACCEPT), 1);
    EXPECT_EQ(query_editor_command(QK_DIST, st, kDlg, QE_ACCEPT), 0);
    EXPECT_EQ(querylist().ndis, KQFX_MAXQUERY);
    EXPECT_EQ(headless::last("error").text, "The query list is full (200 entries).");
    EXPECT_EQ(headless::last("error").caption, "Query Distances");
}

TEST_F(QueryEditors, AllRotBondAndTheSetupCounts)
{
    // With an empty directory the full path in inname stands on its own.
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s/kqfx/propranolol.sdf", VX_TEST_DATA);
    new_structure();
    ASSERT_EQ(read_sdf(1, 0), 1);
    // Typing and the bond list follow the read, so that All Rot Bond works on the structure just
    // loaded.
    show_status(type_atoms());
    rebuild_bond_list();
    QueryEditorState st;
    EXPECT_EQ(query_editor_command(QK_DIHED, st, kDlg, QE_ALLROT), 1);
    const int n = querylist().ntor;
    EXPECT_GT(n, 3);
    EXPECT_EQ(headless::control_text(kDlg, QE_NBONDS), std::to_string(n));
    char conf[32];
    // Three positions are counted per torsion, so four torsions would give 3^4 = 81. The %.0f
    // format keeps large counts free of an exponent.
    std::snprintf(conf, sizeof conf, "%.0f", std::pow(3.0, n));
    EXPECT_EQ(headless::control_text(kDlg, QE_NCONF), conf);
    for (int k = 0; k < n; ++k) {
        // In a torsion a-b-c-d the end atoms must be neighbours outside the central bond: a may
        // not be c, and d may not be b.
        const auto& t = querylist().tor[static_cast<std::size_t>(k)];
        EXPECT_NE(t[0], t[2]);
        EXPECT_NE(t[3], t[1]);
    }
    // Query Setup: without view measurements the lists are kept and counted.
    clear_queries();
    query_setup_init(kDlg);
    EXPECT_EQ(headless::control_text(kDlg, QS_COUNT_FIRST + QK_DIHED), std::to_string(n));
    EXPECT_EQ(headless::control_text(kDlg, QS_COUNT_FIRST + QK_DIST), "0");
    // An emptied list leaves its old count standing until shown again.
    querylist().ntor = 0;
    query_setup_show_count(kDlg, QK_DIHED, false);
    EXPECT_EQ(headless::control_text(kDlg, QS_COUNT_FIRST + QK_DIHED), std::to_string(n));
}

TEST_F(QueryEditors, ValueEditorsAddChangeAndDelete)
{
    // Shorter kinds leave the rest of atoms at zero. In the lines the target takes 8 columns and
    // the tolerance 6, both with two decimals, which is why -178.00 has one blank before it and
    // 2.50 has four.
    struct Case {
        QueryKind kind;
        int atoms[4];
        const char* line;
        const char* changed;   // the line typed for Change
        const char* after;
    } cases[] = {
        {QK_DIST, {1, 4}, "1 4    2.50  0.10", "1 5 3.25 0.2", "1 5    3.25  0.20"},
        {QK_ANGLE, {1, 2, 3}, "1 2 3    2.50  0.10", "3 2 1 111.5 4", "3 2 1  111.50  4.00"},
        {QK_DIHED, {1, 2, 3, 4}, "1 2 3 4    2.50  0.10", "1 2 3 4 -178 10", "1 2 3 4 -178.00 10.00"},
        {QK_CC, {8, 10}, "8 10    2.50  0.10", "8 10 7.5 0.5", "8 10    7.50  0.50"},
    };
    // Indexed by the QueryKind value, so the order must stay distance, angle, dihedral, QK_CC; the
    // last uses the QROW_PMR row.
    const int row[4] = {QROW_DIST, QROW_ANGLE, QROW_DIHED, QROW_PMR};
    for (const Case& c : cases) {
        ASSERT_TRUE(ext_editor_add(c.kind, c.atoms, 2.5, 0.1));
        ASSERT_EQ(ext_editor_lines(c.kind), std::vector<std::string>{c.line});
        // A line without its cutoff changes nothing.
        EXPECT_FALSE(ext_editor_change(c.kind, 0, "1 2"));
        // The text is valid but there is just one row, so index 1 is out of range and refused.
        EXPECT_FALSE(ext_editor_change(c.kind, 1, c.changed));
        ASSERT_TRUE(ext_editor_change(c.kind, 0, c.changed));
        EXPECT_EQ(ext_editor_lines(c.kind), std::vector<std::string>{c.after});
        // The row is found by its text, which therefore has to match the displayed line exactly.
        ext_editor_delete(c.kind, c.after);
        EXPECT_TRUE(ext_editor_lines(c.kind).empty());
        // The change had set another tolerance, 0.2 for the distance, so reading 0.1 here shows
        // that Delete puts the freed slot back to its default.
        EXPECT_EQ(querylist().tol[static_cast<size_t>(row[static_cast<int>(c.kind)])][0], 0.1f);
    }
    // Only the first 50 entries carry a target: the 51st is refused.
    const int a[2] = {1, 2};
    for (int k = 0; k < 50; ++k)
        ASSERT_TRUE(ext_editor_add(QK_DIST, a, 1.0, 0.1));
    EXPECT_FALSE(ext_editor_add(QK_DIST, a, 1.0, 0.1));
    EXPECT_EQ(querylist().ndis, 50);
    // One box in the whole test: the refused changes above were silent, and just the full list
    // speaks up.
    EXPECT_EQ(headless::count("error"), 1);
}

} // namespace
