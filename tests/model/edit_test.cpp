// The editing primitives: atoms made by type and by symbol with every type
// column filled, the capacity of the atom table, bonds made, raised, reset,
// refused and broken in both atoms' slots, deletion and the bond list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/qfx_types.h"
#include "model/colours.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "platform/headless.h"
#include "support/process_state.h"

namespace {

// A few rows of a QFX atom-type table: type, symbol, atomic number, mass.
constexpr testqfx::TypeRow type_rows[] = {
    {1, "C", 6, 12.011f},  {2, "C=", 6, 12.011f}, {5, "H", 1, 1.008f},     {6, "O", 8, 15.999f},
    {11, "F", 9, 18.998f}, {12, "Cl", 17, 35.453f}, {20, "Lp", 0, 0.0f}, {306, "Ca", 20, 40.08f},
};

// The small type table is loaded before each test. A test that needs more rows loads them over it.
class EditTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        testqfx::load(type_rows);
    }
};

// The type columns of one atom, gathered so that a whole row can be compared and printed at once.
// The OPLS-UA column is left out and checked by itself.
struct Columns {
    int type, qfx, mm3, mmff, amber, oplsaa;
};

Columns columns(int a)
{
    const Atom& at = atoms[a];
    return {at.type, at.type_qfx, at.type_mm3, at.type_mmff, at.type_amber, at.type_oplsaa};
}

// Six ints leave no padding, so comparing bytes is the same as comparing members. A member of
// another size could bring in padding bytes and break this.
bool operator==(const Columns& x, const Columns& y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// GoogleTest finds this operator and prints the columns by value when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Columns& c)
{
    return os << "{" << c.type << ", " << c.qfx << ", " << c.mm3 << ", " << c.mmff << ", " << c.amber << ", "
              << c.oplsaa << "}";
}

TEST_F(EditTest, AtomsMadeByTypeAndBySymbol)
{
    // A type given in one force field is carried to the others. MM3 type 38 under QFX becomes type
    // 2, and the remaining columns are those of type 2, giving {2, 2, 38, 2, 2, 10}; compare the
    // row that gives type 2 directly. An element outside the loaded rows, such as Na, still gets
    // its number and mass, and an unknown symbol still makes an atom, with number and mass 0.
    struct Case {
        const char* what;
        int loaded;        // ffparm
        int type;          // makeatom type, or a type of force field `family`
        int family;        // 0: makeatom; otherwise makeatom_fftype with this FF_* code
        const char* symbol;
        Columns cols;
        int atnum;
        float mass;
        const char* name;
        int color;
    } cases[] = {
        {"QFX type", FF_QFX, 1, 0, "", {1, 1, 1, 1, 1, 1}, 6, 12.011f, "C", COL_CYAN},
        {"symbol of a parameter type", FF_QFX, 0, 0, "Cl", {12, 12, 12, 12, 0, 63}, 17, 35.453f, "Cl", COL_GREEN},
        {"symbol with a type given", FF_QFX, 2, 0, "C", {2, 2, 2, 2, 2, 10}, 6, 12.011f, "C", COL_CYAN},
        {"element symbol only", FF_QFX, 0, 0, "Na", {303, 303, 0, 0, 0, 0}, 11, 22.989f, "Na", COL_GREY},
        {"symbol of no element", FF_QFX, 0, 0, "Xx", {0, 0, 0, 0, 0, 0}, 0, 0.0f, "Xx", COL_GREY},
        {"metal type", FF_QFX, 306, 0, "", {306, 306, 306, 306, 306, 306}, 20, 40.08f, "Ca", COL_GREY},
        {"blank symbol is no symbol", FF_QFX, 1, 0, " C", {1, 1, 1, 1, 1, 1}, 6, 12.011f, "C", COL_CYAN},
        {"type of the loaded MM3 file", FF_MM3, 12, 0, "", {12, 12, 12, 12, 0, 63}, 17, 35.453f, "Cl", COL_GREEN},
        {"MM3 type under QFX", FF_QFX, 38, FF_MM3, "", {2, 2, 38, 2, 2, 10}, 6, 12.011f, "C=", COL_CYAN},
        {"OPLS-AA type", FF_QFX, 62, FF_OPLSAA, "", {11, 11, 11, 11, 0, 62}, 9, 18.998f, "F", COL_MAGENTA},
        {"MM3 metal type", FF_QFX, 125, FF_MM3, "", {306, 306, 125, 306, 306, 306}, 20, 40.08f, "Ca", COL_GREY},
        {"MM3 type under MM3", FF_MM3, 12, FF_MM3, "", {12, 12, 12, 12, 0, 63}, 17, 35.453f, "Cl", COL_GREEN},
        {"AMBER hydrogen", FF_QFX, 33, FF_AMBER, "", {5, 5, 5, 5, 33, 29}, 1, 1.008f, "H", COL_GREY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_structure_tables();
        ffchoice.ffparm = c.loaded;
        // Family 0 lets makeatom read the number as a type of the loaded force field; otherwise
        // makeatom_fftype is told which force field the number belongs to.
        int a = c.family == 0 ? makeatom(c.type, 1.0, 2.0, 3.0, c.symbol)
                              : makeatom_fftype(c.type, c.family, 1.0, 2.0, 3.0, c.symbol);
        // The table was emptied for this case, so the new atom must be number 1, the record the
        // checks below read.
        ASSERT_EQ(a, 1);
        EXPECT_EQ(natom, 1);
        EXPECT_EQ(columns(1), c.cols);
        EXPECT_EQ(atoms[1].atnum, c.atnum);
        EXPECT_FLOAT_EQ(static_cast<float>(atoms[1].mass), c.mass);
        EXPECT_STREQ(atoms[1].name, c.name);
        EXPECT_EQ(atoms[1].color, c.color);
        EXPECT_EQ(atoms[1].x, 1.0);
        EXPECT_EQ(atoms[1].z, 3.0);
        // The substructure field is a bit mask: a new atom gets bit 0, and the first substructure
        // is marked as used.
        EXPECT_EQ(atoms[1].substr, 1u);
        EXPECT_EQ(substr.used[0], 1);
        EXPECT_EQ(atoms[1].type_oplsua, 0);
        EXPECT_EQ(headless::count("error"), 0);
    }
}

// The searches read their QFX-typed work files with the QFX column active
// while MMFF94's file stays loaded. MMFF94's row 37 is an aromatic carbon;
// the QFX type 37 (a pyridine nitrogen) must still make a nitrogen, or a
// search turns every pyridine into benzene.
TEST_F(EditTest, QfxTypesMadeWhileAnotherFileIsLoadedTakeTheQfxElement)
{
    testqfx::load(testqfx::rows);
    // The copy has to be taken before row 37 is overwritten below, or it would hold the carbon as
    // well and nothing could give back the nitrogen.
    copy_qfx_types();
    AtomPrm& other = atomprm[37];   // what MMFF94's file holds under that number
    other.atnum = 6;
    other.mass = 12.011f;
    std::snprintf(other.symbol, sizeof other.symbol, "%s", "CB");
    // The active force field is QFX while row 37 of the loaded table now describes a carbon: the
    // mismatch under test.
    ffchoice.ffparm = FF_QFX;
    const int a = makeatom_fftype(37, FF_QFX, 0, 0, 0, "");
    const int b = makeatom(37, 1, 0, 0, "");
    const int c = makeatom_fftype(1, FF_QFX, 2, 0, 0, "");   // the rows agree: the loaded row is used
    // A refused atom does not advance the count, so getting 3 here also shows that a and b are 1
    // and 2 and can be used as indices below.
    ASSERT_EQ(c, 3);
    for (int i : {a, b}) {
        EXPECT_EQ(atoms[i].atnum, 7) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(atoms[i].mass), 14.007f) << i;
        EXPECT_STREQ(atoms[i].name, "N=") << i;
        EXPECT_EQ(atoms[i].type_qfx, 37) << i;
    }
    EXPECT_EQ(atoms[c].atnum, 6);
    EXPECT_STREQ(atoms[c].name, "C");
}

TEST_F(EditTest, SymbolAtomsGetTheCovalentRadiusAndTypedAtomsTheirClassAndResidue)
{
    // The new atom goes into the last residue, so a count of 2 must come back as residue number 2.
    reslist.count = 2;
    int a = makeatom(0, 0, 0, 0, "Cl");
    EXPECT_FLOAT_EQ(atoms[a].vdwrad, 0.99f);
    int b = makeatom(6, 0, 0, 0, "");
    EXPECT_EQ(atoms[b].tclass, 6);
    EXPECT_EQ(atoms[b].qcolor, COL_GREY);
    EXPECT_EQ(atoms[b].resnum, 2);
}

// Covers a missing type with an empty or null symbol, negative types, a number that names no type,
// and two families from which makeatom_fftype takes no type.
TEST_F(EditTest, AtomsWithoutTypeOrSymbolAreRefused)
{
    struct Case {
        int type, family;
        const char* symbol;
    } cases[] = {
        {0, 0, ""}, {-3, 0, ""}, {0, 0, nullptr}, {1000, 0, ""}, {5, FF_OPLSUA, ""}, {5, FF_OTHER, ""}, {-1, FF_MM3, ""},
    };
    // One good atom is made first, so the count of 1 after each refusal shows that nothing was
    // added and nothing was lost.
    ASSERT_EQ(makeatom(1, 0, 0, 0, ""), 1);
    for (const Case& c : cases) {
        headless::clear();
        // A fresh Status for each case makes the message count below belong to this call alone.
        Status why;
        int a = c.family == 0 ? makeatom(c.type, 0, 0, 0, c.symbol, why)
                              : makeatom_fftype(c.type, c.family, 0, 0, 0, "", why);
        EXPECT_EQ(a, -1) << c.type << " " << c.family;
        EXPECT_EQ(natom, 1);
        // The refusal goes back to the caller; making an atom shows nothing itself.
        EXPECT_FALSE(why.ok());
        ASSERT_EQ(why.messages().size(), 1u);
        EXPECT_EQ(why.last_text(), "Input atom does not have valid atomic symbol or atom type");
        EXPECT_EQ(why.messages().back().caption, "Error");
        EXPECT_EQ(headless::count("error"), 0);
    }
}

TEST_F(EditTest, TheNineteenThousandNineHundredNinetiethAtomIsRefused)
{
    // Only the count is set; the records below it stay empty. One more atom fits, as number 19989,
    // and the next must be refused.
    natom = MAXATOM_USABLE - 2;   // 19,988 atoms
    Status why;
    EXPECT_EQ(makeatom(1, 0, 0, 0, "", why), 19989);
    EXPECT_TRUE(why.ok());
    // All three ways in, by type, by force-field type and by symbol, have to meet the same limit.
    EXPECT_EQ(makeatom(1, 0, 0, 0, "", why), -1);
    EXPECT_EQ(makeatom_fftype(1, FF_QFX, 0, 0, 0, "", why), -1);
    EXPECT_EQ(makeatom(0, 0, 0, 0, "C", why), -1);
    EXPECT_EQ(natom, 19989);
    EXPECT_FALSE(why.ok());
    // The same Status went through all four calls: the success added no message and each refusal
    // added one.
    ASSERT_EQ(why.messages().size(), 3u);
    for (const StatusMessage& m : why.messages()) {
        EXPECT_EQ(m.text, "Max atoms exceeded in makeatom: 19989 20000");
        EXPECT_EQ(m.caption, "VORANEX Error");
    }
    EXPECT_EQ(headless::count("error"), 0);
    // The refusal has to come before the record is written, so the slot after the last atom is
    // still empty.
    EXPECT_EQ(atoms[19990].type, 0);
}

// Order of the bond a-b as both atoms see it; -1 when the two sides disagree.
int order(int a, int b)
{
    // Zero on both sides counts as agreement, so a result of 0 means that neither atom lists the
    // other. A bond removed from one side only gives -1.
    int oa = 0, ob = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        if (atoms[a].iat[s] == b)
            oa = atoms[a].bo[s];
        if (atoms[b].iat[s] == a)
            ob = atoms[b].bo[s];
    }
    return oa == ob ? oa : -1;
}

TEST_F(EditTest, BondsMadeRaisedResetRefusedAndBroken)
{
    enum Op { MAKE, BREAK };
    struct Step {
        Op op;
        int order;     // for MAKE
        int result;    // for MAKE
        int after;     // order of the bond afterwards
        const char* message;
    };
    // Order 1 on an existing bond adds one, up to 4, while order 2 on a single sets 2 and does not
    // add up to 3. Order 9 is a coordinated bond: making it again leaves it at 9, and it does not
    // mix with real orders in either direction. Breaking takes one order off a real bond, 2 to 1
    // to 0, but removes a coordinated bond at once; breaking a bond that is gone changes nothing.
    // Orders 0, 5 and -1 are turned down without a message.
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"single raised to 4, then refused",
         {{MAKE, 1, BOND_MADE, 1, ""},
          {MAKE, 1, BOND_MADE, 2, ""},
          {MAKE, 1, BOND_MADE, 3, ""},
          {MAKE, 1, BOND_MADE, 4, ""},
          {MAKE, 1, BOND_REFUSED, 4, "Bond order > 3 check input file"}}},
        {"order 2 on a single sets 2", {{MAKE, 1, BOND_MADE, 1, ""}, {MAKE, 2, BOND_MADE, 2, ""}}},
        {"coordinating a real bond is refused",
         {{MAKE, 1, BOND_MADE, 1, ""}, {MAKE, 9, BOND_REFUSED, 1, "Real bond exists, delete before coordinating"}}},
        {"break, then coordinate, then one break removes it",
         {{MAKE, 1, BOND_MADE, 1, ""},
          {BREAK, 0, 0, 0, ""},
          {MAKE, 9, BOND_MADE, 9, ""},
          {MAKE, 9, BOND_MADE, 9, ""},
          {MAKE, 1, BOND_REFUSED, 9, "Coordinated bond exists, delete before making real bond"},
          {BREAK, 0, 0, 0, ""}}},
        {"breaking a double leaves a single",
         {{MAKE, 2, BOND_MADE, 2, ""}, {BREAK, 0, 0, 1, ""}, {BREAK, 0, 0, 0, ""}, {BREAK, 0, 0, 0, ""}}},
        {"bad orders", {{MAKE, 0, BOND_BAD_ATOM, 0, ""}, {MAKE, 5, BOND_BAD_ATOM, 0, ""}, {MAKE, -1, BOND_BAD_ATOM, 0, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with two unbonded atoms, so no bond is carried over from the case
        // before.
        empty_structure_tables();
        ASSERT_EQ(makeatom(1, 0, 0, 0, ""), 1);
        ASSERT_EQ(makeatom(1, 1.5, 0, 0, ""), 2);
        // The steps of a case build on each other, while the recorded messages are cleared before
        // each step so that a message can be tied to the step that raised it.
        for (const Step& s : c.steps) {
            headless::clear();
            // Bonds are made as 1-2 and broken as 2-1, so the order of the atoms must not matter
            // to either call.
            if (s.op == MAKE)
                EXPECT_EQ(make_bond(1, 2, s.order), s.result);
            else
                break_bond(2, 1);
            EXPECT_EQ(order(1, 2), s.after);
            if (s.message[0] != '\0') {
                EXPECT_EQ(headless::last("error").text, s.message);
                EXPECT_EQ(headless::last("error").caption, "Error");
            } else {
                EXPECT_EQ(headless::count("error"), 0);
            }
        }
    }
}

TEST_F(EditTest, BondsToMissingAtomsOrFullAtomsAreRefusedOnBothSides)
{
    for (int i = 0; i < 18; ++i)
        ASSERT_GT(makeatom(1, i, 0, 0, ""), 0);
    // Atoms 2 to 16 are fifteen neighbours, which fill every slot of atom 1. Atoms 17 and 18 stay
    // free for the refusals.
    for (int j = 2; j <= 16; ++j)
        ASSERT_EQ(make_bond(1, j, 1), BOND_MADE);
    Atom before1 = atoms[1], before17 = atoms[17];
    // Atom 17 has room and atom 1 has none. Both must be checked before either is written, or atom
    // 17 would be left with half a bond; the second call tries the same from the other side.
    EXPECT_EQ(make_bond(1, 17, 1), BOND_NO_SLOT);
    EXPECT_EQ(make_bond(17, 1, 2), BOND_NO_SLOT);
    EXPECT_EQ(std::memcmp(&before1, &atoms[1], sizeof(Atom)), 0);
    EXPECT_EQ(std::memcmp(&before17, &atoms[17], sizeof(Atom)), 0);
    // A full atom can still raise one of its bonds.
    EXPECT_EQ(make_bond(1, 16, 1), BOND_MADE);
    EXPECT_EQ(order(1, 16), 2);

    Atom before18 = atoms[18];
    // In turn: one past the last atom, zero, a negative number, one far beyond the count, and the
    // atom itself.
    for (int b : {19, 0, -4, 20000, 18})
        EXPECT_EQ(make_bond(18, b, 1), BOND_BAD_ATOM) << b;
    EXPECT_EQ(std::memcmp(&before18, &atoms[18], sizeof(Atom)), 0);
    // Record 19 is above natom, so a bond half written there would go unnoticed by code that walks
    // the atoms in use.
    EXPECT_EQ(atoms[19].iat[0], 0);
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(EditTest, NewBondsTakeTheFirstEmptySlot)
{
    for (int i = 0; i < 5; ++i)
        makeatom(1, i, 0, 0, "");
    make_bond(1, 2, 1);
    make_bond(1, 3, 1);
    make_bond(1, 4, 1);
    // Slots 0, 1 and 2 hold atoms 2, 3 and 4. The break empties slot 1 without moving atom 4 down,
    // and atom 5 then takes the hole.
    break_bond(1, 3);
    EXPECT_EQ(atoms[1].iat[1], 0);
    make_bond(1, 5, 1);
    EXPECT_EQ(atoms[1].iat[1], 5);
    EXPECT_EQ(atoms[1].iat[2], 4);
}

TEST_F(EditTest, DeletingACarbonTakesItsHydrogensAlong)
{
    int c = makeatom(1, 0, 0, 0, "");
    int other = makeatom(1, 1.5, 0, 0, "");
    int h[3];
    for (int& x : h) {
        x = makeatom(5, 0, 1, 0, "");
        make_bond(c, x, 1);
        // The flag is set by hand so that the checks after the deletion can show that it is
        // cleared with the rest of the record.
        atoms[x].flags = AF_HBH;
    }
    make_bond(c, other, 2);
    ASSERT_EQ(natom, 5);
    delete_atom(c);
    EXPECT_EQ(natom, 4);
    // Carbon and hydrogens are emptied where they stand. No record moves down, so `other` is still
    // read under its old number.
    for (int a : {c, h[0], h[1], h[2]}) {
        EXPECT_EQ(atoms[a].type, 0) << a;
        EXPECT_EQ(atoms[a].flags, 0u) << a;
        EXPECT_EQ(atoms[a].y, 0.0) << a;
    }
    // The bond to `other` was a double. It must go completely and from both atoms, where a single
    // break_bond would have left a single bond.
    for (int s = 0; s < MAXIAT; ++s) {
        EXPECT_EQ(atoms[other].iat[s], 0);
        EXPECT_EQ(atoms[c].iat[s], 0);
    }
    EXPECT_EQ(atoms[other].type, 1);
}

TEST_F(EditTest, BondListSkipsHolesAndListsEachBondOnce)
{
    for (int i = 0; i < 6; ++i)
        makeatom(1, i, 0, 0, "");
    make_bond(1, 2, 1);
    make_bond(1, 3, 2);
    make_bond(1, 4, 1);
    make_bond(1, 5, 1);
    make_bond(5, 6, 9);
    break_bond(1, 4);   // slot 2 of atom 1 is now a hole before slot 3
    ASSERT_EQ(atoms[1].iat[2], 0);
    rebuild_bond_list();
    ASSERT_EQ(nbond, 4);
    // Bonds come out by atom and then by slot, each under its lower-numbered atom. The 1-5 bond
    // sits behind the hole, so a scan that stopped at the first empty slot would lose it.
    // Coordinated bonds are listed too, with order 9.
    int expect[4][3] = {{1, 2, 1}, {1, 3, 2}, {1, 5, 1}, {5, 6, 9}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bondlist.ia[k], expect[k][0]);
        EXPECT_EQ(bondlist.ib[k], expect[k][1]);
        EXPECT_EQ(bondlist.bo[k], expect[k][2]);
    }
}

TEST_F(EditTest, BondListStopsAtItsCapacity)
{
    // 19,000 atoms each bonded to the next two: more bonds than the list holds.
    natom = 19000;
    // The count was set directly, so the records have to be given a type by hand before they can
    // stand for atoms.
    for (int i = 1; i <= natom; ++i)
        atoms[i].type = 1;
    // This makes 18,999 bonds to the next atom and 18,998 to the one after it, 37,997 in all. No
    // atom has more than four neighbours, so the slots never run out and only the list is put to
    // its limit.
    for (int i = 1; i < natom; ++i) {
        ASSERT_EQ(make_bond(i, i + 1, 1), BOND_MADE);
        if (i + 2 <= natom) {
            ASSERT_EQ(make_bond(i, i + 2, 1), BOND_MADE);
        }
    }
    rebuild_bond_list();
    EXPECT_EQ(nbond, MAXBOND);
    for (int k = 0; k < nbond; ++k)
        ASSERT_LT(bondlist.ia[k], bondlist.ib[k]);
}

TEST_F(EditTest, SetAtomTypesColoursLonePairsAndMetals)
{
    int a = makeatom(1, 0, 0, 0, "");
    // In QFX numbering 20 is the lone pair, which is coloured blue. It goes into the QFX column,
    // the first argument after the atom.
    set_atom_types(a, 20, 0, 0, 0, 0);
    EXPECT_EQ(atoms[a].color, COL_BLUE);
    EXPECT_EQ(atoms[a].type_qfx, 20);
    EXPECT_EQ(atoms[a].type_mm3, 1);   // a column given as 0 keeps its value
    EXPECT_EQ(atoms[a].type, 1);       // the active type is not changed

    // An ordinary type also brings the element number, name and colour of its row with it.
    set_atom_types(a, 6, 0, 0, 0, 0);
    EXPECT_EQ(atoms[a].atnum, 8);
    EXPECT_EQ(atoms[a].color, COL_RED);
    EXPECT_STREQ(atoms[a].name, "O");

    // The atom was an oxygen just before, so the 8 checked below is what remains from type 6,
    // while the colour does change to grey.
    set_atom_types(a, 306, 306, 306, 306, 306);
    EXPECT_EQ(atoms[a].color, COL_GREY);
    EXPECT_EQ(atoms[a].atnum, 8);   // metals keep their element data

    // Element and colour follow the column of the active force field. With MM3 active, 20 in the
    // QFX column no longer turns the atom blue, while 12 in the MM3 column makes it a chlorine.
    ffchoice.ffparm = FF_MM3;
    set_atom_types(a, 20, 0, 0, 0, 0);
    EXPECT_EQ(atoms[a].color, COL_GREY);
    set_atom_types(a, 0, 12, 0, 0, 0);
    EXPECT_EQ(atoms[a].atnum, 17);
    EXPECT_EQ(atoms[a].color, COL_GREEN);
    EXPECT_EQ(atoms[a].type_amber, 306);

    // Zero and negative values both leave a column alone, so MM3 keeps 12 and OPLS-AA keeps 306.
    // AMBER has no argument here and keeps its 306 as well.
    store_fftypes(a, 5, 0, 7, 9, -1);
    EXPECT_EQ(atoms[a].type_qfx, 5);
    EXPECT_EQ(atoms[a].type_mm3, 12);
    EXPECT_EQ(atoms[a].type_mmff, 7);
    EXPECT_EQ(atoms[a].type_oplsua, 9);
    EXPECT_EQ(atoms[a].type_oplsaa, 306);
    EXPECT_EQ(atoms[a].type_amber, 306);
}

TEST_F(EditTest, RotationMatrix)
{
    struct Case {
        // The angle in degrees comes first, then the x, y and z of the axis. At angle 0 the result
        // is the identity whatever the axis, even one that is not of unit length, as in the third
        // case.
        float rot[4];
        float m[9];   // the 3x3 part
    } cases[] = {
        {{90.0f, 0.0f, 0.0f, 1.0f}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {{180.0f, 1.0f, 0.0f, 0.0f}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{0.0f, 0.3f, 0.4f, 0.5f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{-90.0f, 0.0f, 1.0f, 0.0f}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        float m[16];
        make_rotation_matrix(c.rot, m);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(m[4 * r + k], c.m[3 * r + k], 1e-6) << c.rot[0] << " row " << r;
            // The rest of the 4x4 matrix must be exact: no translation, and 1 in the last corner.
            EXPECT_EQ(m[4 * r + 3], 0.0f);
            EXPECT_EQ(m[12 + r], 0.0f);
        }
        EXPECT_EQ(m[15], 1.0f);
    }
}

} // namespace
