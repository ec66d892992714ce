// QFX card files: the cards written for small structures, round trips of
// pi flags, metals with coordinated bonds, transition-state bond orders and
// dihedral drivers, multi-block files, merging, and refused files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/restraints.h"
#include "formats/cards_support.h"
#include "formats/qfxcard.h"
#include "forcefield/ffield.h"

namespace {

using cardtest::StructCopy;
using fmttest::TempFile;

// Fixture for the card tests. Its helper writes the current tables to a file, wipes them and reads
// the file back, so a test can compare the structure before and after.
class QfxCardTest : public fmttest::FormatTest {
protected:
    // The base set-up runs first, so the dielectric given here is the one the tests write with.
    void SetUp() override
    {
        fmttest::FormatTest::SetUp();
        ffchoice.dielectric = 1.5;
    }
    // Writes the structure, empties the tables and reads block 1 back.
    StructCopy round_trip(const TempFile& f, uint32_t mask = AF_PI | AF_HBH)
    {
        // The copy has to be taken before the tables are emptied below. It is returned so that the
        // caller can compare it with the structure read back.
        StructCopy before = StructCopy::now(mask);
        fmttest::set_output(f.path);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one. After a failed write the read still runs and reports its
        // own failure.
        EXPECT_EQ(MOD2MMP2(1), 1);
        // With the tables empty, the atoms and bonds found afterwards can only come from the file.
        empty_structure_tables();
        fmttest::set_input(f.path);
        EXPECT_EQ(MMP22MOD(1, 0), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        return before;
    }
};

// Splits on newlines. A newline at the end of the text adds no empty entry, so the size is the
// number of cards and back() is the last one.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    std::string l;
    while (std::getline(s, l))
        out.push_back(l);
    return out;
}

TEST_F(QfxCardTest, EtheneCardsAndDoubleBondBack)
{
    // Six atoms: carbons 1 and 2 go on the chain card, and hydrogens 3 to 6 on the pair card, each
    // after its carbon.
    cardtest::ethene();
    std::snprintf(title, sizeof title, "%s", "ethene");
    TempFile f("qfx_ethene");
    StructCopy before = round_trip(f);
    auto l = lines_of(f.read());
    ASSERT_EQ(l.size(), 8u);   // header, pi, control, one chain card, one pair card, three coordinate cards
    EXPECT_EQ(l[0], "QFX ethene                                                      6 0  0 0 00  10. ");
    // The first flag card has 60 flag columns whatever the atom count, so six atoms still give 60
    // letters.
    EXPECT_EQ(l[1], std::string(60, 'F') + " 1          000");
    EXPECT_EQ(l[2].substr(0, 5), "    1");      // one connected-atom card
    EXPECT_EQ(l[2].substr(25, 5), "    4");     // four attached pairs
    EXPECT_EQ(l[2].substr(50, 5), "    4");     // charges electrostatics
    EXPECT_EQ(l[3], "    1    2");
    EXPECT_EQ(l[4], "    1    3    1    4    2    5    2    6");
    // Code 201 on atom 1 (partner 2, order 2), 0 on atom 2.
    EXPECT_EQ(l[5].substr(30, 10), "    2  201");
    // An atom takes 40 columns: three coordinates of 10, then type and bond code of 5 each. The
    // second atom's type therefore starts at column 70. The double bond is coded on the
    // lower-numbered atom only, so atom 2 has 0.
    EXPECT_EQ(l[5].substr(70, 10), "    2    0");
    cardtest::expect_same(before, StructCopy::now());
    EXPECT_STREQ(title, "ethene");
}

TEST_F(QfxCardTest, OddAtomCountLastCardHoldsOneAtom)
{
    // Two atoms fill a card of 80 columns, so five atoms need three cards and the last is 40
    // columns long.
    cardtest::chain(3);   // 5 atoms
    TempFile f("qfx_odd");
    StructCopy before = round_trip(f);
    auto l = lines_of(f.read());
    EXPECT_EQ(l.back().size(), 40u);
    cardtest::expect_same(before, StructCopy::now());
}

TEST_F(QfxCardTest, PiFlagsContinueOnCardsOf80)
{
    cardtest::chain(159);   // 161 atoms: pi cards for 1-60, 61-140, 141-161
    // The atoms on both sides of each card boundary, 60/61 and 140/141, would show a flag shifted
    // by one place. Atom 159 lies inside the last card.
    for (int i : {1, 60, 61, 140, 141, 159})
        atoms[i].flags |= AF_PI;
    atoms[160].flags |= AF_HBH;
    TempFile f("qfx_pi");
    StructCopy before = round_trip(f);
    auto l = lines_of(f.read());
    EXPECT_EQ(l[2], "T" + std::string(78, 'F') + "T");   // atoms 61 and 140
    // Only 21 atoms are left for this card (141 to 161), yet it is filled up to 80 columns.
    EXPECT_EQ(l[3].size(), 80u);
    EXPECT_EQ(l[3].substr(0, 1), "T");
    // The card starts at atom 141, so atom 159 is at index 159 - 141 = 18.
    EXPECT_EQ(l[3].substr(18, 1), "T");   // atom 159
    cardtest::expect_same(before, StructCopy::now());
}

TEST_F(QfxCardTest, Atom61WritesOneContinuationCard)
{
    // One atom more than the first card's 60 flags is the smallest structure that needs a
    // continuation card. Its one flag comes first and the other 79 columns are filled with F.
    cardtest::chain(59);   // 61 atoms
    atoms[61].flags |= AF_PI;
    TempFile f("qfx_61");
    fmttest::set_output(f.path);
    ASSERT_EQ(MOD2MMP2(1), 1);
    auto l = lines_of(f.read());
    EXPECT_EQ(l[2], "T" + std::string(79, 'F'));
}

TEST_F(QfxCardTest, BenzeneRingChainAndAlternatingOrders)
{
    cardtest::benzene();
    TempFile f("qfx_benzene");
    StructCopy before = round_trip(f);
    auto l = lines_of(f.read());
    // The chain card names atom 1 again at its end, which is how the ring-closing bond 6-1 is
    // stored without a pair.
    EXPECT_EQ(l[3], "    1    2    3    4    5    6    1");
    cardtest::expect_same(before, StructCopy::now());
}

TEST_F(QfxCardTest, MetalsCoordinatedBondsNamesAndRadii)
{
    // A metal (type 301) coordinated by four oxygens, one of them also bonded
    // to a carbon; a type-80 metal with its name and bonding radius.
    int m = cardtest::add(301, 0, 0, 0);
    int o[4];
    // The oxygens form a square around the metal: k = 0 and 1 give x = 2 and -2, k = 2 and 3 give
    // y = 2 and -2.
    for (int k = 0; k < 4; ++k)
        o[k] = cardtest::add(6, k < 2 ? 2.0 * (k ? -1 : 1) : 0, k >= 2 ? 2.0 * (k == 3 ? -1 : 1) : 0, 0);
    int c = cardtest::add(1, 3.4, 0, 0);
    make_bond(o[0], c, 1);
    // Order 9 asks for a coordinated bond. The ordinary bond from o[0] to the carbon already
    // exists, so that oxygen holds both kinds.
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(make_bond(m, o[k], 9), BOND_MADE);
    atoms[m].flags |= AF_METAL2;   // code 10
    int zn = cardtest::add(80, 0, 0, 5);
    std::snprintf(atoms[zn].name, sizeof atoms[zn].name, "%s", "Zn");
    atoms[zn].radius = 1.25f;
    int o5 = cardtest::add(6, 0, 0, 7);
    ASSERT_EQ(make_bond(zn, o5, 9), BOND_MADE);
    TempFile f("qfx_metal");
    // The helper's default mask leaves the metal bits out. The copy taken after the read has to
    // use this same wider mask, or the two sets of flags would not be comparable.
    StructCopy before = round_trip(f, AF_PI | AF_HBH | AF_METAL1 | AF_METAL2 | AF_METAL3 | AF_METAL4);
    cardtest::expect_same(before, StructCopy::now(AF_PI | AF_HBH | AF_METAL1 | AF_METAL2 | AF_METAL3 | AF_METAL4));
    EXPECT_STREQ(atoms[zn].name, "Zn");
    EXPECT_FLOAT_EQ(atoms[zn].radius, 1.25f);
    // AF_COORD is not in the mask above, so the comparison does not cover it and it is checked by
    // itself.
    EXPECT_TRUE(atoms[m].flags & AF_COORD);
}

TEST_F(QfxCardTest, MetalCodesSetTheMetalBits)
{
    // The flags need not come back as they were set: AF_METAL4 alone returns with AF_METAL1 and
    // AF_METAL2 added. Each case therefore names its expected bits instead of comparing whole
    // structures.
    struct Case {
        uint32_t flags, expected;
    } cases[] = {
        {AF_METAL2, AF_METAL2},
        {AF_METAL1 | AF_METAL2 | AF_METAL3, AF_METAL1 | AF_METAL2 | AF_METAL3},
        {AF_METAL4, AF_METAL1 | AF_METAL2 | AF_METAL4},
    };
    for (const Case& cs : cases) {
        // Atom numbers start again at 1 after this, which the check of atoms[1] below relies on.
        empty_structure_tables();
        int m = cardtest::add(305, 0, 0, 0);
        atoms[m].flags |= cs.flags;
        TempFile f("qfx_mcode");
        round_trip(f);
        // The mask 0xf0 limits the comparison to four flag bits, so other flags set by the read do
        // not matter.
        EXPECT_EQ(atoms[1].flags & 0xf0u, cs.expected) << std::hex << cs.flags;
    }
}

TEST_F(QfxCardTest, TenMetalsRefusedAndExistingFileKept)
{
    // Ten is the first count above the limit of nine.
    for (int k = 0; k < 10; ++k)
        cardtest::add(301, 3.0 * k, 0, 0);
    TempFile f("qfx_ten");
    // The old content shows whether a refused write touched the file: the refusal has to come
    // before the file is opened for writing.
    f.write("kept\n");
    fmttest::set_output(f.path);
    EXPECT_EQ(MOD2MMP2(1), 0);
    EXPECT_EQ(headless::last("error").text,
              "QFX format can only handle up to 9 metal atoms\nPlease use VRX format for this file.");
    EXPECT_EQ(headless::last("error").caption, "QFX File Setup");
    EXPECT_EQ(f.read(), "kept\n");
}

TEST_F(QfxCardTest, StructuresTheColumnsCannotHoldAreRefusedUnwritten)
{
    // A double bond to atom 1000 needs a partner code of 100000 (6 columns);
    // a coordinate of -1000 needs 11 columns.
    cardtest::chain(1000);
    // The order is stored at both ends of a bond and has to agree. Atom 999 has its neighbour 998
    // in slot 0 and atom 1000 in slot 1; for atom 1000 the loop looks the slot up. Partner 999
    // would still give a five-digit code (99900 and up), so 1000 is the first that does not fit.
    atoms[999].bo[1] = 2;   // 999=1000
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[1000].iat[s] == 999)
            atoms[1000].bo[s] = 2;
    TempFile f("qfx_wide");
    f.write("kept\n");
    fmttest::set_output(f.path);
    EXPECT_EQ(MOD2MMP2(1), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(f.read(), "kept\n");

    empty_structure_tables();
    // Clearing the messages lets the count of 1 below belong to this case alone. The output path
    // is still the one set above, so the same kept file is tested again.
    headless::clear();
    // With five decimals, -1000.00000 is 11 characters, while -999.99999 would just fill the 10
    // columns.
    cardtest::add(1, -1000.0, 0, 0);
    EXPECT_EQ(MOD2MMP2(1), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(f.read(), "kept\n");

    // A coordinated bond between two atoms that are no metals has no card
    // (the metal cards hold those of metals only): it used to be left out
    // without a word.
    empty_structure_tables();
    headless::clear();
    cardtest::add(8, 0, 0, 0);
    cardtest::add(1, 1.6, 0, 0);
    ASSERT_EQ(make_bond(1, 2, 9), BOND_MADE);
    EXPECT_EQ(MOD2MMP2(1), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text,
              "QFX format holds coordinated bonds of metal atoms only (atoms 1 and 2).\n"
              "Please use VRX format for this file.");
    EXPECT_EQ(f.read(), "kept\n");
}

TEST_F(QfxCardTest, TransitionStateOrdersAndDriversRoundTrip)
{
    cardtest::chain(4);
    atoms[2].type_qfx = 45;   // a transition-state carbon
    // Multiples of 0.125 are exact in a float and have at most three decimals, so the tolerance of
    // 5e-4 below allows only for rounding at the third decimal.
    for (int k = 0; k < 12; ++k)
        tsbonds[k] = 0.125f * k;
    fixtor.count = 2;
    int v0[7] = {1, 2, 3, 4, -180, 180, 15}, v1[7] = {2, 3, 4, 5, 0, 90, 30};
    // Pointers to the seven columns of the driver table, in the order of v0 and v1, so one loop
    // can fill and later check them. Index 0 is the first driver and index 1 the second.
    int* dst[7] = {fixtor.a, fixtor.b, fixtor.c, fixtor.d, fixtor.start, fixtor.end, fixtor.step};
    for (int k = 0; k < 7; ++k) {
        dst[k][0] = v0[k];
        dst[k][1] = v1[k];
    }
    TempFile f("qfx_ts");
    StructCopy before = round_trip(f);
    // The drivers and bond orders are cleared explicitly, so that values left from the set-up
    // cannot satisfy the checks below. The input file is still the one round_trip chose.
    clear_dihedral_drivers();
    clear_ts_bonds();
    // Read again now that the tables are clear of what was written.
    empty_structure_tables();
    ASSERT_EQ(MMP22MOD(1, 0), 1);
    cardtest::expect_same(before, StructCopy::now());
    EXPECT_EQ(tsflag, 1);
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(tsbonds[k], 0.125f * k, 5e-4) << k;
    ASSERT_EQ(fixtor.count, 2);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(dst[k][0], v0[k]);
        EXPECT_EQ(dst[k][1], v1[k]);
    }
    // The test does not set the targets itself; after the read each equals its driver's start
    // angle, -180 and 0.
    EXPECT_EQ(fixtor.target[0], -180);
    EXPECT_EQ(fixtor.target[1], 0);
}

TEST_F(QfxCardTest, DriverEntriesOfAtomsThatAreGoneAreNotWritten)
{
    cardtest::chain(2);   // 4 atoms
    fixtor.count = 2;
    // The first driver names atoms 10 to 13, which a structure of four atoms does not have. The
    // second runs through existing atoms: end atom 3, chain atoms 1 and 2, end atom 4.
    int first[4] = {10, 11, 12, 13}, second[4] = {3, 1, 2, 4};
    int* col[4] = {fixtor.a, fixtor.b, fixtor.c, fixtor.d};
    for (int k = 0; k < 4; ++k) {
        col[k][0] = first[k];
        col[k][1] = second[k];
    }
    fixtor.step[1] = 10;
    TempFile f("qfx_stale");
    round_trip(f);
    // The valid driver moves up from index 1 to index 0, and its step of 10 has to move with it.
    ASSERT_EQ(fixtor.count, 1);
    EXPECT_EQ(fixtor.a[0], 3);
    EXPECT_EQ(fixtor.step[0], 10);
}

TEST_F(QfxCardTest, ThreeBlocksReadsTheSecondAndMerges)
{
    TempFile f("qfx_three");
    fmttest::set_output(f.path);
    const char* titles[] = {"first", "second", "third"};
    for (int b = 0; b < 3; ++b) {
        empty_structure_tables();
        // chain(n) makes n + 2 atoms, so the blocks hold 3, 4 and 5 atoms and the atom count alone
        // tells which was read.
        cardtest::chain(b + 1);
        std::snprintf(title, sizeof title, "%s", titles[b]);
        // The first write starts the file and the next two add their blocks behind it.
        set_append_flag(b > 0);
        ASSERT_EQ(MOD2MMP2(1), 1);
    }
    empty_structure_tables();
    fmttest::set_input(f.path);
    ASSERT_EQ(MMP22MOD(2, 0), 1);
    EXPECT_STREQ(title, "second");
    EXPECT_EQ(natom, 4);
    StructCopy second = StructCopy::now();
    // Merging block 3 after it: atom numbers offset by 4, its own substructure.
    substr.cur = 1;
    ASSERT_EQ(MMP22MOD(3, 1), 1);
    // Four atoms from block 2 and five from block 3. The title stays that of the first read; the
    // merged block's title becomes the name of substructure 1.
    EXPECT_EQ(natom, 9);
    EXPECT_STREQ(title, "second");
    EXPECT_STREQ(substr.name[1], "third");
    EXPECT_EQ(atoms[5].substr, 1u << 1);
    // The five merged atoms are joined by four bonds once their numbers are shifted by 4; the line
    // after next checks that the bonds among atoms 1 to 4 have not changed.
    auto merged = fmttest::bonds_of(5, 9);
    EXPECT_EQ(merged.size(), 4u);
    EXPECT_EQ(fmttest::bonds_of(1, 4), second.bonds);
    // A block past the last one is refused.
    empty_structure_tables();
    headless::clear();
    EXPECT_EQ(MMP22MOD(4, 0), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(natom, 0);
}

// A file that numbers its named metals 44, 56 and 57 (the metal card names
// them, and no atom has the numbers 80 to 82) reads them as 80, 81 and 82
// with their names.
TEST_F(QfxCardTest, OldMetalTypesBecomeTheNewOnes)
{
    TempFile f("qfx_44");
    // The flag card ends in 010, whose middle digit announces the metal card. The control card
    // starts with 0 connected cards, so the coordinates follow at once. On the metal card each
    // metal has 10 columns, two for the name and eight for the radius, in atom order.
    std::string text = "QFX old metals                                                  3 0  0 0 0   10. \n" +
                       std::string(60, 'F') + " 1          010\n" +
                       "    0 0     1.5    0    1    0    0    0    0    0    4    0    1         1    0\n" +
                       "   0.00000   0.00000   0.00000   44    0   3.00000   0.00000   0.00000   56    0\n" +
                       "   6.00000   0.00000   0.00000   57    0\n" + "Zn 1.20000Cu 1.30000Fe 1.40000\n" +
                       std::string(80, 'F') + "\n" + std::string(80, 'F') + "\n" + std::string(80, 'F') + "\n";
    f.write(text);
    fmttest::set_input(f.path);
    ASSERT_EQ(MMP22MOD(1, 0), 1) << headless::last("error").text;
    EXPECT_EQ(atoms[1].type_qfx, 80);
    EXPECT_EQ(atoms[2].type_qfx, 81);
    EXPECT_EQ(atoms[3].type_qfx, 82);
    EXPECT_STREQ(atoms[2].name, "Cu");
    EXPECT_FLOAT_EQ(atoms[3].radius, 1.4f);
}

// Aluminium (44) and the cyclobutane and cyclobutene carbons (56, 57) read
// back as written, beside metals and named metals too; they used to come
// back as the named metals 80 to 82, without elements.
TEST_F(QfxCardTest, AluminiumAndFourRingCarbonsKeepTheirTypes)
{
    // The same four atoms are read back with different company. In the last case the metal card
    // does carry names, but atoms numbered 80 to 82 are present, so 44, 56 and 57 have to stay as
    // they are.
    struct Case {
        const char* what;
        std::vector<int> extra;   // types of further atoms
    } cases[] = {
        {"alone", {}},
        {"beside a metal, which writes the metal card", {301}},
        {"beside the named metals 80 to 82", {80, 81, 82}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_structure_tables();
        // The counter runs on through both loops, so the extra atoms continue the row at a spacing
        // of 3 and none lie on each other.
        int k = 0;
        for (int t : {44, 56, 57, 56})
            cardtest::add(t, 3.0 * k++, 0, 0);
        // Atoms 2 and 4 are the two of type 56.
        ASSERT_EQ(make_bond(2, 4, 1), BOND_MADE);
        for (int t : c.extra) {
            const int m = cardtest::add(t, 3.0 * k++, 0, 0);
            std::snprintf(atoms[m].name, sizeof atoms[m].name, "%s", "Zn");
        }
        TempFile f("qfx_fourring");
        StructCopy before = round_trip(f);
        cardtest::expect_same(before, StructCopy::now());
    }
}

TEST_F(QfxCardTest, DamagedFilesAreRefusedWhole)
{
    // These pieces form a valid file of two bonded atoms when "    1    2" is put between the
    // control and coordinate cards. Most cases below spoil one thing in it, so the refusal can be
    // traced to that fault.
    const std::string head = "QFX bad                                                         2 0  0 0 0   10. \n";
    const std::string pi = std::string(60, 'F') + " 1          000\n";
    const std::string ctl = "    1 0     1.5    0    1    0    0    0    0    0    4    0    1         1    0\n";
    const std::string coords = "   0.00000   0.00000   0.00000    1    0   1.53000   0.00000   0.00000    1    0\n";
    // A bond code belongs on the lower-numbered atom, so 101 on atom 2, pointing back to atom 1,
    // is refused. The spoilt coordinate "   0.0abc0" keeps the width of 10, so the other columns
    // stay in place and only the number is bad.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"zero atoms", "QFX none                                                        0 0  0 0 0   10. \n"},
        {"count not a number", "QFX x                                                           x 0  0 0 0   10. \n"},
        {"ends after the header", head},
        {"ends in the connected cards", head + pi + ctl},
        {"bond to an atom beyond the count", head + pi + ctl + "    1    3\n" + coords},
        {"atom bonded to itself", head + pi + ctl + "    1    1\n" + coords},
        {"ends in the coordinates", head + pi + ctl + "    1    2\n"},
        {"short coordinate card", head + pi + ctl + "    1    2\n   0.00000   0.00000\n"},
        {"letters in a coordinate", head + pi + ctl + "    1    2\n" + "   0.0abc0" + coords.substr(10)},
        {"partner below the atom", head + pi + ctl + "    1    2\n" +
                                       "   0.00000   0.00000   0.00000    1    0   1.53000   0.00000   0.00000    1  101\n"},
        {"bond order above 4", head + pi + ctl + "    1    2\n" +
                                   "   0.00000   0.00000   0.00000    1  206   1.53000   0.00000   0.00000    1    0\n"},
        {"type zero", head + pi + ctl + "    1    2\n" +
                          "   0.00000   0.00000   0.00000    0    0   1.53000   0.00000   0.00000    1    0\n"},
        {"too many atoms", "QFX big                                                     19990 0  0 0 0   10. \n"},
        {"metal flag without metal card", head + std::string(60, 'F') + " 1          010\n" + ctl + "    1    2\n" +
                                              coords},
    };
    for (const Case& c : cases) {
        empty_structure_tables();
        cardtest::chain(1);   // the structure a refused read must leave alone
        headless::clear();
        fmttest::expect_read_refused(MMP22MOD, "qfx_bad", c.text, 1, c.what);
    }
}

TEST_F(QfxCardTest, GenerateListsWrapsLongChainsAndPairsEachTerminalOnce)
{
    // Twenty chain atoms and two end atoms, 21 on atom 1 and 22 on atom 20. The three hydrogens
    // added next are therefore 23, 24 and 25.
    cardtest::chain(20);
    // H2 on its own: one pair, not two (two would read back as a double bond).
    int h1 = cardtest::add(5, 0, 5, 0), h2 = cardtest::add(5, 0.74, 5, 0);
    make_bond(h1, h2, 1);
    int lone = cardtest::add(5, 0, 9, 0);
    CardLists l;
    generate_lists(l);
    ASSERT_EQ(l.cards.size(), 2u);
    // A connected-atom card holds at most 16 atoms. Atom 16 is repeated at the start of the second
    // card, since otherwise the bond 16-17 would be on neither card.
    EXPECT_EQ(l.cards[0].size(), 16u);
    EXPECT_EQ(l.cards[1].front(), 16);   // the new card starts with the chain end
    EXPECT_EQ(l.cards[1].back(), 20);
    // The order of the pairs counts in this comparison. An atom without a bond is listed with 0 as
    // its partner, so the lone hydrogen gives {0, 25}.
    std::vector<std::pair<int, int>> want = {{1, 21}, {20, 22}, {h1, h2}, {0, lone}};
    EXPECT_EQ(l.pairs, want);
    TempFile f("qfx_h2");
    StructCopy before = round_trip(f);
    cardtest::expect_same(before, StructCopy::now());
}

} // namespace
