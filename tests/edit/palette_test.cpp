// The palette's tool modes (the immediate work of Build, H/AD, Add_B, Update,
// Query, SelAtm, SelBnd), the rescale of drawn coordinates by the view fit,
// and the atom-type list and Set Atom Type edits with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "build/build_fixture.h"
#include "edit/atomtypes.h"
#include "edit/palette.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/makeatom.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/toolstate.h"
#include "platform/headless.h"
#include "support/saved_value.h"

namespace {

// Takes atom numbers, which start at 1, and reads the coordinates as they stand, so a length
// measured before a view fit and one measured after it differ by the scale the fit applied.
double distance(int a, int b)
{
    return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                     (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                     (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
}

// Atoms are numbered 1 to natom inclusive, so the loop skips index 0. Each comparison adds 0 or 1.
int count_atnum(int z)
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].atnum == z;
    return n;
}

// Looks b up in a's own neighbour slots and returns the order stored in the same slot, or 0 when
// the two are not bonded. The loop goes through every slot instead of stopping at an empty one, so
// a gap in the list does no harm.
int order(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

class Palette : public buildtest::BuildTest {};

// Takes two routes to the same ethane. Calling build_structure directly leaves the bond at its
// built length of 1.523 with the rescale request still pending; going through set_tool_mode also
// runs the fit, which scales the bond to 1.53 and clears the request.
TEST_F(Palette, BuildOnAnEmptyStructureGivesEthaneScaledByTheFit)
{
    ASSERT_EQ(build_structure(), 1);
    ASSERT_EQ(natom, 8);
    EXPECT_EQ(count_atnum(6), 2);
    EXPECT_EQ(count_atnum(1), 6);
    EXPECT_NEAR(distance(1, 2), 1.523, 1e-12);
    EXPECT_DOUBLE_EQ(atoms[2].y, 0.0);
    EXPECT_EQ(substr.used[0], 1);
    EXPECT_EQ(atoms[1].substr, 1u);
    EXPECT_EQ(toolstate.hydrogens, 1);
    // The request is only raised here. Nothing has been scaled yet, which is why the bond above
    // still measures 1.523.
    EXPECT_EQ(toolstate.rescale, 1);

    // Through the button the view fit follows, which scales the drawn
    // coordinates: the mean heavy-atom bond becomes 1.53.
    vxtest::reset_process_state();
    buildtest::load_qfx_file();
    set_tool_mode(TOOL_BUILD);
    EXPECT_EQ(toolmode, TOOL_BUILD);
    ASSERT_EQ(natom, 8);
    EXPECT_NEAR(distance(1, 2), 1.53, 1e-6);
    EXPECT_EQ(toolstate.rescale, 0);
    // The applied factor is kept as well: 1.53 / 1.523 is about 1.0046.
    EXPECT_NEAR(toolstate.bondscale, 1.53 / 1.523, 1e-6);
    EXPECT_GT(nbond, 0);
}

// The first press builds ethane and uses up the rescale request. The second finds a structure that
// already has its hydrogens, so it must neither add atoms nor scale the coordinates again.
TEST_F(Palette, BuildOnAStructureWithHydrogensOnlyChangesTheMode)
{
    set_tool_mode(TOOL_BUILD);
    const int n = natom;
    // One element more than natom, so that x can be indexed by atom number; x[0] stays unused.
    std::vector<double> x(natom + 1);
    for (int i = 1; i <= natom; ++i)
        x[i] = atoms[i].x;
    set_tool_mode(TOOL_BUILD);
    EXPECT_EQ(natom, n);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NEAR(atoms[i].x, x[i], 1e-12) << i;
}

TEST_F(Palette, HydrogensButtonAddsThenRemovesWhatItAdded)
{
    // Propane drawn at one Angstrom per bond.
    buildtest::carbon(0.0, 0.0, 0.0, 1u);
    buildtest::carbon(1.0, 0.0, 0.0, 1u);
    // This bond is sqrt(0.25 + 0.7396), about 0.995, not exactly 1. The mean is then 0.9974 and
    // the scale about 1.534, giving bonds of about 1.534 and 1.526. That is why the test compares
    // the mean with 1.53 and not each bond.
    buildtest::carbon(1.5, 0.86, 0.0, 1u);
    make_bond(1, 2, 1);
    make_bond(2, 3, 1);
    // Raised by hand because the carbons come from the fixture and not from a tool that would ask
    // for the rescale.
    toolstate.rescale = 1;
    set_tool_mode(TOOL_HYDROGENS);
    EXPECT_EQ(toolmode, TOOL_HYDROGENS);
    EXPECT_EQ(count_atnum(1), 8);
    EXPECT_EQ(toolstate.hydrogens, 1);
    // Scaled by the fit to a mean carbon-carbon bond of 1.53 before the
    // hydrogens were placed, which keep their own lengths.
    EXPECT_NEAR((distance(1, 2) + distance(2, 3)) / 2, 1.53, 1e-6);
    // The carbons hold numbers 1 to 3, so added atoms start at 4. A hydrogen has one neighbour,
    // found in its first slot.
    for (int i = 4; i <= natom; ++i)
        if (atoms[i].atnum == 1) {
            EXPECT_NEAR(distance(i, atoms[i].iat[0]), 1.1, 0.05) << i;
        }
    // The same button now works the other way, because toolstate.hydrogens was left at 1 by the
    // first press.
    set_tool_mode(TOOL_HYDROGENS);
    EXPECT_EQ(count_atnum(1), 0);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(toolstate.hydrogens, 0);
}

// With the H-Bonds option on, the hydroxyl hydrogen the button adds is
// marked as a donor; off, nothing is marked.
TEST_F(Palette, HydrogensButtonMarksDonorsByTheOption)
{
    const vxtest::SavedValue<int> keep_opt{hbondopt};
    const vxtest::SavedValue<int> keep_use{ffterms.use_hbond};
    // Counts the marked atoms and also checks that each is attached to oxygen, so a count of 1
    // cannot come from a marked methyl hydrogen.
    const auto marked = [] {
        int n = 0;
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].flags & AF_HBH) {
                ++n;
                EXPECT_EQ(atoms[atoms[i].iat[0]].atnum, 8) << i;
            }
        return n;
    };
    // opt is both the option's setting and the expected number of marks: 1 gives the single
    // hydroxyl hydrogen, 0 gives none. State is reset on each pass, so marks from the first cannot
    // reach the second.
    for (int opt : {1, 0}) {
        vxtest::reset_process_state();
        buildtest::load_qfx_file();
        hbondopt = opt;
        buildtest::carbon(0.0, 0.0, 0.0, 1u);
        ASSERT_EQ(makeatom(6, 1.0, 0.0, 0.0, "O"), 2);
        atoms[2].substr = 1u;
        make_bond(1, 2, 1);
        toolstate.rescale = 1;
        set_tool_mode(TOOL_HYDROGENS);
        // Methanol: three hydrogens on the carbon and one on the oxygen.
        ASSERT_EQ(count_atnum(1), 4) << opt;
        EXPECT_EQ(marked(), opt) << opt;
        // Taken away again: the hydroxyl hydrogen (QFX 21) stays, and
        // stays marked only with the option on.
        set_tool_mode(TOOL_HYDROGENS);
        EXPECT_EQ(count_atnum(1), 1);
        EXPECT_EQ(marked(), opt) << opt;
    }
}

// The chains are atoms 1-2 and 3-4. With one atom selected the button changes the mode and pick
// kind but leaves the structure alone; with two it bonds them and fills in the hydrogens.
TEST_F(Palette, AddBondBondsTwoSelectedAtomsAndOnlyThen)
{
    buildtest::carbon_chain(2, 0.0, 0.0, 1u);
    buildtest::carbon_chain(2, 0.0, 3.0, 1u);
    rebuild_bond_list();
    selected[1] = 3;
    set_tool_mode(TOOL_ADDBOND);
    EXPECT_EQ(toolmode, TOOL_ADDBOND);
    EXPECT_EQ(toolstate.pickkind, 1);
    EXPECT_EQ(natom, 4);
    EXPECT_EQ(order(2, 3), 0);
    // Both places are written again, so the second press does not depend on what the first left in
    // the selection.
    selected[1] = 3;
    selected[2] = 2;
    set_tool_mode(TOOL_ADDBOND);
    EXPECT_EQ(order(2, 3), 1);
    EXPECT_EQ(count_atnum(1), 10);   // butane
}

TEST_F(Palette, QueryAfterUpdateStartsANewListAndQueryTwiceKeepsIt)
{
    buildtest::carbon_chain(3, 0.0, 0.0, 1u);
    viewqueries.count = 2;
    viewqueries.pts[0][0] = 1;
    viewqueries.pts[0][1] = 2;
    set_tool_mode(TOOL_QUERY);
    EXPECT_EQ(viewqueries.count, 2);
    EXPECT_EQ(viewqueries.show, 1);
    set_tool_mode(TOOL_QUERY);
    EXPECT_EQ(viewqueries.count, 2);
    EXPECT_EQ(viewqueries.pts[0][1], 2);
    set_tool_mode(TOOL_UPDATE);
    // A count of -1 marks a list that Update has ended, as distinct from an empty one. The next
    // Query turns it into 0 and starts afresh, whereas a Query that finds a count of 2 keeps its
    // entries.
    EXPECT_EQ(viewqueries.count, -1);
    EXPECT_EQ(viewqueries.show, 0);
    EXPECT_EQ(viewqueries.pts[0][0], 0);
    set_tool_mode(TOOL_QUERY);
    EXPECT_EQ(viewqueries.count, 0);
    EXPECT_EQ(toolstate.pickcount, 0);
}

// Every pass first fills the state with values that a clearing mode would change, so the checks
// show both that a mode clears its own list and that it leaves the others alone.
TEST_F(Palette, ModeButtonsSetModePickKindAndClearTheirLists)
{
    buildtest::carbon_chain(3, 0.0, 0.0, 1u);
    rebuild_bond_list();
    struct Case {
        int code, pickkind;
    };
    for (const Case& c : {Case{TOOL_DRAW, 0}, Case{TOOL_MOVE, 2}, Case{TOOL_IN, 0}, Case{TOOL_OUT, 0},
                          Case{TOOL_DELETE, 2}, Case{TOOL_SELBOND, 1}, Case{TOOL_SELATOM, 0}}) {
        SCOPED_TRACE(c.code);
        // 7 is not an expected pick kind in the table, so a mode that forgets to set one fails
        // here.
        toolstate.pickkind = 7;
        toolstate.anchor = 2;
        toolstate.pickcount = 3;
        selected[1] = 2;
        // 0 is a real value for this field; the cleared state is -1, which only SelAtm is expected
        // to set.
        substr.cur = 0;
        bond_marks.a[0] = 1;
        bond_marks.b[0] = 2;
        set_tool_mode(c.code);
        EXPECT_EQ(toolmode, c.code);
        EXPECT_EQ(toolstate.pickkind, c.pickkind);
        EXPECT_EQ(toolstate.anchor, c.code == TOOL_DRAW ? 0 : 2);
        EXPECT_EQ(toolstate.pickcount, c.code == TOOL_MOVE ? 0 : 3);
        EXPECT_EQ(selected[1], c.code == TOOL_SELATOM ? 0 : 2);
        EXPECT_EQ(substr.cur, c.code == TOOL_SELATOM ? -1 : 0);
        EXPECT_EQ(bond_marks.a[0], c.code == TOOL_SELBOND ? 0 : 1);
    }
    // A code of no button changes nothing.
    toolmode = TOOL_MOVE;
    set_tool_mode(150);
    EXPECT_EQ(toolmode, TOOL_MOVE);
}

TEST_F(Palette, DrawOnAnEmptyStructureLeavesStereo)
{
    stereoset.stereo = 1;
    set_tool_mode(TOOL_DRAW);
    EXPECT_EQ(stereoset.stereo, 0);
    buildtest::carbon(0, 0, 0, 1u);
    // Set again because the first press cleared it. With an atom present the same button must now
    // leave it on.
    stereoset.stereo = 1;
    set_tool_mode(TOOL_DRAW);
    EXPECT_EQ(stereoset.stereo, 1);
}

TEST_F(Palette, FitScalesDrawnCoordinatesOnlyWhenAsked)
{
    // A drawn square ring with 1.0 A sides: the fit makes the bonds 1.53.
    const int a = buildtest::carbon(0, 0, 0, 1u), b = buildtest::carbon(1, 0, 0, 1u);
    const int c = buildtest::carbon(1, 1, 0, 1u), d = buildtest::carbon(0, 1, 0, 1u);
    make_bond(a, b, 1);
    make_bond(b, c, 1);
    make_bond(c, d, 1);
    make_bond(d, a, 1);
    toolstate.rescale = 0;
    fit_view();
    EXPECT_NEAR(distance(a, b), 1.0, 1e-12);
    toolstate.rescale = 1;
    fit_view();
    EXPECT_EQ(toolstate.rescale, 0);
    EXPECT_NEAR(distance(a, b), 1.53, 1e-6);
    // The diagonal is not a bond, yet it grows by the same factor, from 1.414 to about 2.164. This
    // shows that the whole drawing is scaled evenly.
    EXPECT_NEAR(distance(a, c), 1.53 * std::sqrt(2.0), 1e-6);
    fit_view();   // once only
    EXPECT_NEAR(distance(a, b), 1.53, 1e-6);
}

// ---- Atom types -----------------------------------------------------------

class AtomTypes : public buildtest::BuildTest {
protected:
    // The base set-up runs first, then progdir is pointed at the data directory so that the
    // parameter files of the fields these tests switch to can be found.
    void SetUp() override
    {
        buildtest::BuildTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    }
    // Initialized when the fixture is constructed, before SetUp runs, so it captures progdir as it
    // was before the change.
    vxtest::SavedValue<decltype(progdir)> keep_progdir{progdir};
};

// ffsel is the field the user chose and ffparm the one whose parameters are loaded. Making the
// list brings ffparm to the chosen field, and closing it must bring back QFX, which drawing relies
// on.
TEST_F(AtomTypes, ListShowsTheChosenFieldsTypesAndOkRestoresQfx)
{
    ffchoice.ffsel = FF_MM3;
    const std::vector<AtomTypeLine> lines = atom_type_lines(0);
    EXPECT_EQ(ffchoice.ffparm, FF_MM3);
    ASSERT_EQ(lines.size(), 237u);   // "atom" lines of mm3.prm
    EXPECT_EQ(lines[0].type, 1);
    // rfind with position 0 tests for a prefix: the text must begin with the type number and a
    // space, so a line for type 10 would not pass.
    EXPECT_EQ(lines[0].text.rfind("1 ", 0), 0u);
    // Type 100 has to be in the MM3 list for the refusal below to mean something: it is then
    // refused for belonging to another field, not for being unknown.
    bool has_100 = false;
    for (const AtomTypeLine& l : lines)
        has_100 = has_100 || l.type == 100;
    EXPECT_TRUE(has_100);
    // An MM3 number is no QFX type to draw with.
    toolstate.drawtype = 1;
    EXPECT_EQ(pick_atom_type(100), 0);
    EXPECT_EQ(toolstate.drawtype, 1);
    close_atom_type_list();
    EXPECT_EQ(ffchoice.ffparm, FF_QFX);
    // Entry 100 held an MM3 type while the list was open; finding it there now would mean that the
    // MM3 table was still loaded.
    EXPECT_FALSE(atomprm[100].type == 100);

    ffchoice.ffsel = FF_QFX;
    const std::vector<AtomTypeLine> qfx = atom_type_lines(1);
    ASSERT_EQ(qfx.size(), 150u);   // "atom" lines of qfxconst.prm (72, the nitro nitrogen, among them)
    // The line's own type number, not its position, becomes the drawing type.
    const AtomTypeLine& last = qfx.back();
    // Guards the next checks: if the last type number equalled its position, 150, a pick by
    // position would pass unnoticed.
    ASSERT_NE(last.type, static_cast<int>(qfx.size()));
    EXPECT_EQ(pick_atom_type(last.type), 1);
    EXPECT_EQ(toolstate.drawtype, last.type);
    EXPECT_EQ(toolmode, TOOL_ELEMENT);
}

TEST_F(AtomTypes, SetAtomTypeWritesEverySelectedAtomAndReloadsQfx)
{
    buildtest::carbon_chain(3, 0.0, 0.0, 1u);
    selected[1] = 1;
    selected[3] = 3;   // an empty place between is skipped
    int old[SETTYPE_ROWS];
    // Remembers the column of atom 1 as it was before the edit. apply_atom_types compares the
    // entered text with these values to decide which rows changed.
    for (int r = 0; r < SETTYPE_ROWS; ++r)
        old[r] = atom_type_column(1, r);
    {
        // Rows 0, 2 and 4 are the QFX, MMFF and OPLS-AA types. The 2 and the 79 are applied, the
        // empty and blank rows change nothing, and abc is passed over without an error.
        const char* fields[SETTYPE_ROWS] = {"2", "", "abc", " ", "79"};
        ASSERT_EQ(apply_atom_types(old, fields), 1);
    }
    for (int a : {1, 3}) {
        EXPECT_EQ(atoms[a].type_qfx, 2) << a;
        EXPECT_EQ(atoms[a].type_oplsaa, 79) << a;
        EXPECT_EQ(atoms[a].type_mmff, 1) << a;   // not an integer: unchanged
    }
    EXPECT_EQ(atoms[2].type_qfx, 1);
    EXPECT_EQ(ffchoice.ffparm, FF_QFX);
    EXPECT_EQ(headless::count("error"), 0);

    // The same QFX value as the remembered old one is no change, even for
    // selected atoms whose own type differs.
    atoms[3].type_qfx = 6;
    old[0] = 2;
    {
        const char* fields[SETTYPE_ROWS] = {"2", "", "", "", ""};
        ASSERT_EQ(apply_atom_types(old, fields), 1);
    }
    // Comparing with each atom's own type instead of the remembered value would have turned this 6
    // into 2.
    EXPECT_EQ(atoms[3].type_qfx, 6);
}

// The edit is all or nothing: one unknown number refuses every row, gives a single error that
// names the value and its field, and leaves both selected atoms as they were. That is also why old
// can be read once and serve every pass.
TEST_F(AtomTypes, ATypeTheFieldDoesNotHaveIsRefusedAndNothingChanges)
{
    buildtest::carbon_chain(2, 0.0, 0.0, 1u);
    selected[1] = 1;
    selected[2] = 2;
    int old[SETTYPE_ROWS];
    for (int r = 0; r < SETTYPE_ROWS; ++r)
        old[r] = atom_type_column(1, r);
    struct Bad {
        int row;
        const char* value;
        const char* text;
    };
    for (const Bad& b : {Bad{0, "0", "0 is not a QFX atom type.\nNo type was changed."},
                         Bad{0, "1000", "1000 is not a QFX atom type.\nNo type was changed."},
                         Bad{0, "-5", "-5 is not a QFX atom type.\nNo type was changed."},
                         Bad{1, "998", "998 is not a MM3 atom type.\nNo type was changed."},
                         Bad{2, "400", "400 is not a MMFF94 atom type.\nNo type was changed."}}) {
        SCOPED_TRACE(b.value);
        headless::clear();
        // A good value in another row must not be applied either.
        const char* fields[SETTYPE_ROWS] = {"2", "", "", "", ""};
        // For row 0 the bad value replaces the good 2, so it is the MM3 and MMFF94 cases that test
        // a valid row next to a refused one.
        fields[b.row] = b.value;
        EXPECT_EQ(apply_atom_types(old, fields), 0);
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").text, b.text);
        EXPECT_EQ(headless::last("error").caption, "Set Atom Type");
        for (int a : {1, 2}) {
            EXPECT_EQ(atoms[a].type_qfx, 1);
            EXPECT_EQ(atoms[a].type_mm3, 1);
            EXPECT_EQ(atoms[a].type_mmff, 1);
        }
        // Must hold after the MM3 and MMFF94 cases too: a refusal may not leave another field's
        // parameters loaded.
        EXPECT_EQ(ffchoice.ffparm, FF_QFX);
    }
}

} // namespace
