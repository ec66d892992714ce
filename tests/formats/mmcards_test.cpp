// MM2 and MM3 card files: the MM2 cards written, MM3 round trips with pi
// flags past atom 140 and three-digit types, lone pairs left out of the file
// only, and refused files.
#include <gtest/gtest.h>

#include <sstream>

#include "forcefield/ffield.h"
#include "formats/cards_support.h"
#include "formats/mmcards.h"
#include "formats/qfxcard.h"
#include "forcefield/typing/typexref.h"

namespace {

using cardtest::StructCopy;
using fmttest::TempFile;

// Since getline drops each newline and adds no empty entry after the last one, the vector's size
// is the number of cards. Trailing blanks are kept, so tests can compare full card widths.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    std::string l;
    while (std::getline(s, l))
        out.push_back(l);
    return out;
}

// Gives mm3_read the two-argument form that expect_read_refused calls; the first argument is
// dropped, as mm3_read takes only the merge flag.
int read_mm3(int, int merge) { return mm3_read(merge); }

class MmCardsTest : public fmttest::FormatTest {
protected:
    // Writes the current structure, empties the tables and reads the file back without merging.
    // The returned copy is taken first, because nothing of the original is left in memory
    // afterwards. The caller owns the TempFile, so it can still look at the cards after the call.
    StructCopy mm3_round_trip(const TempFile& f)
    {
        StructCopy before = StructCopy::now();
        fmttest::set_output(f.path);
        // EXPECT rather than ASSERT: googletest's fatal assertions need a function that returns
        // void, and this one returns the copy.
        EXPECT_EQ(MOD2MM3(), 1);
        empty_structure_tables();
        fmttest::set_input(f.path);
        EXPECT_EQ(mm3_read(0), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        return before;
    }
};

TEST_F(MmCardsTest, Mm2ThreeAtomsTwoCoordinateCards)
{
    cardtest::add(1, 0, 0, 0);
    cardtest::add(6, 1.43, 0, 0);
    cardtest::add(5, -0.5, 0.9, 0);
    make_bond(1, 2, 1);
    make_bond(1, 3, 1);
    std::snprintf(title, sizeof title, "%s", "methanol part");
    TempFile f("mm2_three");
    fmttest::set_output(f.path);
    ASSERT_EQ(write_mm2(), 1);
    auto l = lines_of(f.read());
    // Title, control card, one card of bonded pairs, then two atoms to a coordinate card: three
    // atoms need two cards, 1 + 1 + 1 + 2 = 5.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "methanol part                                               0   3 3  0 0  0999  ");
    EXPECT_EQ(l[1], "    0                        2    0    0    0    0    0    0    0         1    0");
    EXPECT_EQ(l[2], "    1    2    1    3");
    EXPECT_EQ(l[3], "   0.00000   0.00000   0.00000    1        1.43000   0.00000   0.00000    6");
    EXPECT_EQ(l[4], "  -0.50000   0.90000   0.00000    5");
}

TEST_F(MmCardsTest, Mm2RefusesMetalsAndWritesNothing)
{
    cardtest::chain(2);
    cardtest::add(301, 5, 0, 0);
    TempFile f("mm2_metal");
    // The old text must outlive the refusal, which shows that the metal check comes before the
    // output file is opened and truncated.
    f.write("kept\n");
    fmttest::set_output(f.path);
    EXPECT_EQ(write_mm2(), 0);
    EXPECT_EQ(headless::last("error").text, "MM2 file does not support metal atoms");
    EXPECT_EQ(headless::last("error").caption, "MM2 Setup");
    EXPECT_EQ(f.read(), "kept\n");
}

TEST_F(MmCardsTest, LongTitleKeepsTheCountInItsColumns)
{
    cardtest::chain(2);
    std::snprintf(title, sizeof title, "%s", std::string(90, 'x').c_str());
    TempFile f("mm3_title");
    StructCopy before = mm3_round_trip(f);
    // The title has columns 1 to 60 of the heading and the pi flag and atom count follow it, so 30
    // of the 90 characters are cut. Without the cut they would push the count out of the columns
    // the reader takes it from.
    EXPECT_EQ(std::string(title), std::string(60, 'x'));
    cardtest::expect_same(before, StructCopy::now());
}

TEST_F(MmCardsTest, Mm3BenzeneRoundTrip)
{
    cardtest::benzene();
    TempFile f("mm3_benzene");
    StructCopy before = mm3_round_trip(f);
    // MM3 cards keep no bond orders: the reader takes them from the bond
    // lengths, so every ring carbon comes back with its double bond (the
    // Kekule structure may be the other one).
    StructCopy after = StructCopy::now();
    for (int i = 1; i <= 6; ++i) {
        int sum = 0;
        // A zero in iat marks an empty slot, whose bo must not enter the sum. A ring carbon should
        // give 2 + 1 in the ring and 1 outside it, 4 in all.
        for (int k = 0; k < MAXIAT; ++k)
            sum += atoms[i].iat[k] != 0 ? atoms[i].bo[k] : 0;
        EXPECT_EQ(sum, 4) << "carbon " << i;
    }
    // With every order set to 1 in both copies, the comparison checks which atoms are bonded and
    // cannot fail on the other Kekule structure. The orders themselves were tested by the sums
    // above.
    for (auto& b : before.bonds)
        std::get<2>(b) = 1;
    for (auto& b : after.bonds)
        std::get<2>(b) = 1;
    cardtest::expect_same(before, after, true);
    EXPECT_EQ(ffchoice.fftyped, FF_QFX);
}

TEST_F(MmCardsTest, PiFlagsPast140Survive)
{
    cardtest::chain(168);   // 170 atoms
    // The atoms sit at the card limits. The first pi card holds atoms 1 to 60 and later ones 80
    // each, so 140 is the last column of the second card (140 - 60 = 80) and 141 the first of the
    // third.
    for (int i : {3, 65, 140, 141, 150, 168})
        atoms[i].flags |= AF_PI;
    TempFile f("mm3_pi");
    StructCopy before = mm3_round_trip(f);
    auto l = lines_of(f.read());
    EXPECT_EQ(l[1].substr(79, 1), "1");   // continuation flag
    EXPECT_EQ(l[2].size(), 80u);          // atoms 61-140
    // Only atoms 141 to 170 exist here, yet the card is filled to its full 80 columns.
    EXPECT_EQ(l[3].size(), 80u);          // atoms 141-220
    cardtest::expect_same(before, StructCopy::now(), true);
}

TEST_F(MmCardsTest, ThreeDigitTypesSurviveInTheReadersColumns)
{
    cardtest::chain(3);
    atoms[2].type_mm3 = 153;
    atoms[3].type_mm3 = 199;
    TempFile f("mm3_types");
    fmttest::set_output(f.path);
    ASSERT_EQ(MOD2MM3(), 1);
    auto l = lines_of(f.read());
    // The atom cards: symbol in columns 32-33, type in 34-36.
    const std::string& card = l[l.size() - 5 + 1];
    EXPECT_EQ(card.substr(31, 2), "C ");
    EXPECT_EQ(card.substr(33, 3), "153");
    empty_structure_tables();
    fmttest::set_input(f.path);
    ASSERT_EQ(mm3_read(0), 1);
    EXPECT_EQ(atoms[1].type_mm3, qfx_to_mm3_type(1));
    EXPECT_EQ(atoms[2].type_mm3, 153);
    EXPECT_EQ(atoms[3].type_mm3, 199);
    EXPECT_EQ(atoms[2].type_qfx, mm3_to_qfx_type(153));
    EXPECT_EQ(atoms[3].atnum, 6);   // no QFX counterpart: made from its symbol
}

TEST_F(MmCardsTest, Type22CardMakesItsQfxType)
{
    TempFile f("mm3_22");
    f.write("one atom                                                    0   1 3  0 0  0999  \n"
            "0   0     0.0000800                0    0    0    0    0    0    0    0         1    0\n"
            "   1.00000   2.00000   3.00000 C  22\n");
    fmttest::set_input(f.path);
    ASSERT_EQ(mm3_read(0), 1);
    ASSERT_EQ(natom, 1);
    EXPECT_EQ(atoms[1].type_mm3, 22);
    EXPECT_EQ(atoms[1].type_qfx, mm3_to_qfx_type(22));
    EXPECT_DOUBLE_EQ(atoms[1].z, 3.0);
    // The blanks that pad the title field are not part of the title read.
    EXPECT_STREQ(title, "one atom");
}

TEST_F(MmCardsTest, LonePairsLeftOutOfTheFileOnly)
{
    cardtest::add(1, 0, 0, 0);
    cardtest::add(6, 1.43, 0, 0);
    cardtest::add(20, 1.8, 0.5, 0);
    cardtest::add(20, 1.8, -0.5, 0);
    make_bond(1, 2, 1);
    make_bond(2, 3, 1);
    make_bond(2, 4, 1);
    // Taken before writing, so that a writer that removed the lone pairs from memory and did not
    // restore them exactly would be noticed.
    fmttest::Snapshot before;
    TempFile f("mm3_lp");
    fmttest::set_output(f.path);
    ASSERT_EQ(MOD2MM3(), 1);
    EXPECT_TRUE(before.same_as_now());
    auto l = lines_of(f.read());
    // Four atoms less two lone pairs: the count must match the atom cards written, or the reader
    // would look for cards that are not there.
    EXPECT_EQ(l[0].substr(61, 4), "   2");
    empty_structure_tables();
    fmttest::set_input(f.path);
    ASSERT_EQ(mm3_read(0), 1);
    EXPECT_EQ(natom, 2);
    EXPECT_EQ(fmttest::bonds_of(1, 2).size(), 1u);
}

TEST_F(MmCardsTest, MergeOffsetsTheAtoms)
{
    cardtest::chain(2);
    TempFile f("mm3_merge");
    fmttest::set_output(f.path);
    ASSERT_EQ(MOD2MM3(), 1);
    // The tables are not emptied here, so the file's four atoms are added after the four in
    // memory, and its bonds must move up by 4 with them.
    fmttest::set_input(f.path);
    substr.cur = 2;
    ASSERT_EQ(mm3_read(1), 1);
    EXPECT_EQ(natom, 8);
    EXPECT_EQ(fmttest::bonds_of(5, 8), fmttest::bonds_of(1, 4));
    // Membership is a bit mask: current substructure 2 sets bit 2, value 4, on the added atoms.
    EXPECT_EQ(atoms[6].substr, 1u << 2);
}

TEST_F(MmCardsTest, DamagedFilesAreRefusedWhole)
{
    const std::string ctl = "0   1     0.0000800                0    0    0    0    0    0    0    0         1    0\n";
    const std::string head = "two                                                         0   2 3  0 0  0999  \n";
    const std::string a1 = "   0.00000   0.00000   0.00000 C   1\n", a2 = "   1.53000   0.00000   0.00000 C   1\n";
    // Each text breaks one thing. In "bond beyond the count", for example, the heading announces 2
    // atoms while the bond card joins 1 to 3.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"count 20001", "big                                                         020001 3  0 0  0999  \n"},
        {"count negative", "neg                                                         0  -1 3  0 0  0999  \n"},
        {"ends in the atoms", head + ctl + "    1    2\n" + a1},
        {"bond beyond the count", head + ctl + "    1    3\n" + a1 + a2},
        {"letters in a coordinate", head + ctl + "    1    2\n" + a1 + "   1.5x000   0.00000   0.00000 C   1\n"},
        {"type and symbol unknown", head + ctl + "    1    2\n" + a1 + "   1.53000   0.00000   0.00000     0\n"},
        {"unknown element and type", head + ctl + "    1    2\n" + a1 + "   1.53000   0.00000   0.00000 Qq  0\n"},
        {"pi cards missing", "pi                                                          1   2 3  0 0  0999  \n"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh small structure, so there is something a refused read
        // could damage, and from an empty message log, so an earlier case's error cannot pass for
        // this one's.
        empty_structure_tables();
        cardtest::chain(1);
        headless::clear();
        fmttest::expect_read_refused(read_mm3, "mm3_bad", c.text, 1, c.what);
    }
    fmttest::TempFile f("mm3_big");
    f.write("big                                                         020001 3  0 0  0999  \n");
    fmttest::set_input(f.path);
    headless::clear();
    EXPECT_EQ(mm3_read(0), 0);
    EXPECT_EQ(headless::last("error").text,
              "Error reading number of atoms. File will not be read. Please check file type");
    EXPECT_EQ(headless::last("error").caption, "File Read Error");
}

TEST(MmCardFields, ParseFloat8AndInt4ReadTheirColumnsOnly)
{
    // Eight columns from index 2 are "  1.2500"; the digits 999 that follow directly belong to the
    // next field and must not be read.
    EXPECT_FLOAT_EQ(parse_float8("xx  1.2500999", 2), 1.25f);
    EXPECT_EQ(parse_int4("0   7 99", 1), 7);
    // A field that starts past the end of the line reads as 0.
    EXPECT_EQ(parse_int4("ab", 5), 0);
}

} // namespace
