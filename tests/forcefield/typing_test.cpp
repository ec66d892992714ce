// The typing driver's choice of typer (hydrogen-completeness test, carbons
// without hydrogens, the force-field switch) and FField's column copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "forcefield/ffsupport.h"
#include "forcefield/typing/typing.h"
#include "base/status.h"

namespace {

// Fixture for tests that write the global atom table and force-field choice. Both are cleared
// before and after each test, so builders number atoms from 1. TearDown also puts fftyped back to
// FF_QFX, because the FField tests change it.
class Typing : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::reset_ff_state();
        empty_structure_tables();
    }
    void TearDown() override
    {
        fftest::reset_ff_state();
        empty_structure_tables();
        ffchoice.fftyped = FF_QFX;
    }
};

// Appends an atom and returns its number; the count is raised first, so numbering starts at 1.
// Only the element and QFX type are written, so the record must already be empty, as SetUp leaves
// it.
int add_atom(int atnum, int qfx)
{
    int i = ++natom;
    atoms[i].atnum = atnum;
    atoms[i].type_qfx = qfx;
    return i;
}

// Fills one side of a bond in the first slot whose partner is 0. FAIL returns from this function
// only, so the caller carries on after a full atom.
void add_slot(int a, int b, int order)
{
    for (int k = 0; k < MAXIAT; ++k) {
        if (atoms[a].iat[k] == 0) {
            atoms[a].iat[k] = b;
            atoms[a].bo[k] = order;
            return;
        }
    }
    FAIL() << "no free slot on atom " << a;
}

// Both atoms must list each other, so the bond is stored twice with the same order.
void bond(int a, int b, int order = 1)
{
    add_slot(a, b, order);
    add_slot(b, a, order);
}

// Carbon of QFX type 1 with n hydrogens.
int carbon_with_h(int nh)
{
    // The carbon is added before its hydrogens: carbon i is followed by hydrogens i+1 to i+nh.
    // Tests that address hydrogens by number rely on this.
    int c = add_atom(6, 1);
    for (int k = 0; k < nh; ++k)
        bond(c, add_atom(1, 5));
    return c;
}

// Uses non-fatal checks, so one wrong plan shows all its differing fields, each labelled with the
// case.
void expect_plan(const TypingPlan& p, int qfx, int lp, int rules, int activate, int unsupported, const char* what)
{
    EXPECT_EQ(p.qfx_typing, qfx) << what;
    EXPECT_EQ(p.remove_lp, lp) << what;
    EXPECT_EQ(p.rules, rules) << what;
    EXPECT_EQ(p.activate, activate) << what;
    EXPECT_EQ(p.unsupported, unsupported) << what;
}

// With no atoms there is no structure to judge, so the plan depends on ffparm alone.
TEST_F(Typing, EmptyTableGoesByForceField)
{
    struct Case {
        int ff;
        int rules, activate, unsupported;
    } cases[] = {
        {FF_QFX, 1, FF_QFX, 0},       {FF_MM3, 1, FF_MM3, 0},     {FF_MMFF94, 1, FF_MMFF94, 0},
        {FF_AMBER, 1, FF_AMBER, 0},   {FF_OPLSAA, 1, FF_OPLSAA, 0}, {FF_MM2TEST, 0, 0, 1},
        {FF_CHARMM22, 0, 0, 1},       {FF_OTHER, 0, 0, 1},
    };
    for (const Case& c : cases) {
        ffchoice.ffparm = c.ff;
        expect_plan(plan_typing(), 0, 0, c.rules, c.activate, c.unsupported, std::to_string(c.ff).c_str());
    }
    ffchoice.ffparm = FF_OPLSUA;
    expect_plan(plan_typing(), 1, 0, 0, 0, 0, "OPLS-UA: QFX typing only, no column made active");
}

// One carbon without bonds is enough to change the plan for FF_MM2TEST: the empty table gives
// unsupported 1 and rules 0, this gives the reverse.
TEST_F(Typing, BareMethaneCarbonGoesToTheRules)
{
    add_atom(6, 1);
    ffchoice.ffparm = FF_MM2TEST;   // whatever the force field
    expect_plan(plan_typing(), 0, 0, 1, FF_MM2TEST, 0, "single bare carbon");
}

TEST_F(Typing, StructuresWithoutHydrogensGoToQfxTyping)
{
    struct Case {
        const char* what;
        std::function<void()> build;
        bool lacks;
    } cases[] = {
        {"ethane without hydrogens",
         [] {
             int a = add_atom(6, 1), b = add_atom(6, 1);
             bond(a, b);
         },
         true},
        {"ethanol complete",
         [] {
             // Declarators run left to right, so c1 is atom 1, c2 atom 5 and the oxygen atom 8,
             // after both carbons.
             int c1 = carbon_with_h(3), c2 = carbon_with_h(2), o = add_atom(8, 6);
             bond(c1, c2);
             bond(c2, o);
             bond(o, add_atom(1, 21));
         },
         false},
        {"hydroxyl oxygen typed 6 with only its carbon",
         [] {
             int c = carbon_with_h(3), o = add_atom(8, 6);
             bond(c, o);
         },
         true},
        {"the same oxygen first in the table is not tested",
         [] {
             // Declaring the oxygen first makes it atom 1; the bonds are those of the case before,
             // so only the table order turns the expected result round.
             int o = add_atom(8, 6), c = carbon_with_h(3);
             bond(c, o);
         },
         false},
        {"carbonyl oxygen (one double bond) passes",
         [] {
             // The oxygen fills a single slot, as in the hydroxyl case, but with order 2 and type
             // 7.
             int c = carbon_with_h(2), o = add_atom(8, 7);
             bond(c, o, 2);
         },
         false},
        {"oxygen with no bond",
         [] {
             carbon_with_h(4);
             add_atom(8, 6);
         },
         true},
        {"type-40 carbon needs three bonds",
         [] {
             carbon_with_h(4);
             int c = add_atom(6, 40);
             bond(c, add_atom(1, 5));
             bond(c, add_atom(6, 1));   // the second carbon is tested after: give it hydrogens
         },
         true},
        {"coordinated bonds do not count",
         [] {
             carbon_with_h(4);
             int c = carbon_with_h(3);
             // Order 9 marks the coordinated bond. The carbon has four filled slots, but only its
             // three hydrogens count, so it is one short.
             int m = add_atom(26, 300);
             bond(c, m, 9);
         },
         true},
        {"only carbons after the sixteenth lack hydrogens",
         [] {
             // Sixteen complete carbons use up the tested number, so the 24 bare ones behind them
             // go unseen. With the next case, where 15 complete carbons precede a bare one, this
             // pins the limit at exactly 16.
             for (int k = 0; k < 16; ++k)
                 carbon_with_h(4);
             for (int k = 0; k < 24; ++k)
                 add_atom(6, 1);
         },
         false},
        {"the sixteenth carbon is still tested",
         [] {
             for (int k = 0; k < 15; ++k)
                 carbon_with_h(4);
             add_atom(6, 1);
         },
         true},
    };
    for (const Case& c : cases) {
        // The builders append to the global table, so it must be emptied or one case's atoms would
        // take part in the next.
        empty_structure_tables();
        c.build();
        ffchoice.ffparm = FF_MM3;
        TypingPlan p = plan_typing();
        // A lacking structure has its whole plan checked: QFX typing replaces the rules while MM3
        // is still activated. For the others only the absence of QFX typing matters here.
        if (c.lacks)
            expect_plan(p, 1, 0, 0, FF_MM3, 0, c.what);
        else
            EXPECT_EQ(p.qfx_typing, 0) << c.what;
    }
}

TEST_F(Typing, LonePairsAreRemovedForTheOtherForceFields)
{
    // A hydrogen-complete methanol whose oxygen also carries an atom of atomic number 0, the lone
    // pair. Being complete, it goes to the rules in each case, and only remove_lp varies.
    int c = carbon_with_h(3);
    int o = add_atom(8, 6);
    bond(c, o);
    bond(o, add_atom(1, 21));
    bond(o, add_atom(0, 20));
    struct Case {
        int ff;
        int lp;
    } cases[] = {{FF_QFX, 0}, {FF_MM3, 1}, {FF_MMFF94, 1}, {FF_AMBER, 1}, {FF_OPLSAA, 1}};
    for (const Case& k : cases) {
        ffchoice.ffparm = k.ff;
        expect_plan(plan_typing(), 0, k.lp, 1, k.ff, 0, std::to_string(k.ff).c_str());
    }
}

TEST_F(Typing, UnsupportedForceFieldIsReported)
{
    carbon_with_h(4);
    // A marker value: finding 77 afterwards shows that no column was copied into the active type.
    atoms[1].type = 77;
    ffchoice.ffparm = FF_CHARMM22;
    show_status(type_atoms());
    EXPECT_EQ(fftest::count_shown("error", "No typing rules for this force field are implemented!", "ERROR"), 1);
    EXPECT_EQ(atoms[1].type, 77);
}

// Adds a small parameter table to the fixture, so FField can look up classes by type number.
class FieldCopy : public Typing {
protected:
    void SetUp() override
    {
        Typing::SetUp();
        // Two atom lines with a gap: type 40 is read second, its class is 2.
        fftest::ScratchDir dir;
        ::testing::internal::CaptureStdout();
        read_parameter(dir.write("types.prm", "atom 7 O7 \"SEVEN\"                8 16.0 2 0 3 3 30\n"
                                              "atom 40 C40 \"FORTY\"               6 12.0 3 0 2 2 31\n")
                           .c_str());
        ::testing::internal::GetCapturedStdout();
        // Counts the lines read, not the highest type number, which is 40. A fatal failure here
        // keeps the test body from running.
        ASSERT_EQ(ntypes, 2);
    }
};

TEST_F(FieldCopy, ClassComesFromTheTypesOwnLine)
{
    // Types 7 and 40 have parameter lines; 41 and 1500 have none and keep their own number as
    // class; 0 stands for an untyped atom.
    int types[] = {7, 40, 41, 1500, 0};
    for (int t : types) {
        int i = add_atom(6, 0);
        atoms[i].type_mm3 = t;
        atoms[i].type_oplsua = t;
        atoms[i].type_qfx = 5;
    }
    show_status(FField(FF_MM3));
    EXPECT_EQ(ffchoice.fftyped, FF_MM3);
    int want_class[] = {3, 2, 41, 1500, 0};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(atoms[i].type, types[i - 1]) << i;
        EXPECT_EQ(atoms[i].tclass, want_class[i - 1]) << i;
    }
    // The untyped fifth atom is reported, once.
    EXPECT_EQ(fftest::count_shown("error", "Error setting atom types in FField: 3 5 0 6\n", "ERROR"), 1);
    // The total is also one, so types 41 and 1500 are not reported for lacking a line.
    EXPECT_EQ(headless::count("error"), 1);

    headless::clear();
    show_status(FField(FF_OPLSUA));
    int want_opls[] = {30, 31, 41, 1500, 0};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(atoms[i].tclass, want_opls[i - 1]) << i;

    // Drops earlier messages so that the final count covers the QFX copy alone, where every atom
    // has type 5 and none is untyped.
    headless::clear();
    show_status(FField(FF_QFX));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(atoms[i].type, 5);
        EXPECT_EQ(atoms[i].tclass, 5);   // no line for type 5 here
    }
    EXPECT_EQ(headless::count("error"), 0);
}

// The AMBER column is typed as it is activated (the atom of no residue by
// its bonds: methane's carbon is CT, 1, whatever the column held), then
// copied like the others.
TEST_F(FieldCopy, EveryColumn)
{
    int i = carbon_with_h(4);
    Atom& a = atoms[i];
    // The values differ from column to column, so a copy from the wrong one shows. QFX and AMBER
    // both expect 1, but MM3 runs between them and leaves 2, so AMBER cannot pass on a leftover.
    a.type_mm3 = 2;
    a.type_amber = 3;
    a.type_mmff = 4;
    a.type_oplsua = 5;
    a.type_oplsaa = 6;
    struct Case {
        int ff;
        int type;
    } cases[] = {{FF_QFX, 1}, {FF_MM3, 2}, {FF_AMBER, 1}, {FF_MMFF94, 4}, {FF_OPLSUA, 5}, {FF_OPLSAA, 6}};
    for (const Case& c : cases) {
        show_status(FField(c.ff));
        EXPECT_EQ(a.type, c.type) << c.ff;
        EXPECT_EQ(ffchoice.fftyped, c.ff);
    }
}

TEST_F(FieldCopy, CodesWithoutColumnCopyNothingButStillReport)
{
    int i = add_atom(6, 1);
    // Type 0 makes the atom untyped and so reported, while class 9 and fftyped FF_MM3 are markers
    // that must survive the call.
    atoms[i].type = 0;
    atoms[i].tclass = 9;
    ffchoice.fftyped = FF_MM3;
    show_status(FField(FF_MM2TEST));
    EXPECT_EQ(atoms[i].type, 0);
    EXPECT_EQ(atoms[i].tclass, 9);
    EXPECT_EQ(ffchoice.fftyped, FF_MM3);
    EXPECT_EQ(fftest::count_shown("error", "Error setting atom types in FField: 2 1 0 6\n", "ERROR"), 1);
}

TEST_F(FieldCopy, TypeAtomsActivatesTheColumn)
{
    int c = carbon_with_h(4);
    // Types set by hand are kept by the typing rules, so the column the
    // driver activates is the one written here.
    atoms[c].type_mm3 = 40;
    // The mark makes the rules keep the type set by hand; without it they could replace 40 before
    // the column is copied.
    atoms[c].flags |= DF_MARK;
    for (int h = 2; h <= 5; ++h) {
        atoms[h].type_mm3 = 7;
        atoms[h].flags |= DF_MARK;
    }
    ffchoice.ffparm = FF_MM3;
    show_status(type_atoms());
    EXPECT_EQ(atoms[c].type, 40);
    // Class 2 comes from the parameter line of type 40, which shows that type_atoms went through
    // the class lookup and did not just copy the number.
    EXPECT_EQ(atoms[c].tclass, 2);
    EXPECT_EQ(ffchoice.fftyped, FF_MM3);
}

} // namespace
