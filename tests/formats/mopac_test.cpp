// MOPAC input files: the three heading lines, Cartesian lines with the 99
// mark on the first atom, Z-matrix lines with their flags and line-number
// references, appending, the batch keyword and title, and lone pairs kept
// out of the file but not lost from the structure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "formats/format_test_util.h"
#include "formats/qm/mopac.h"
#include "formats/qm/qmset.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "support/saved_value.h"

using namespace fmttest;

namespace {

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

class Mopac : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        set_output(out_.path);
        mopset.cartesians = 0;
    }
    void water()
    {
        makeatom(0, 0.0, 0.0, 0.1173, "O");
        makeatom(0, 0.0, 0.7572, -0.4692, "H");
        makeatom(0, 0.0, -0.7572, -0.4692, "H");
        make_bond(1, 2, 1);
        make_bond(1, 3, 1);
    }
    void methane()
    {
        const double p[5][3] = {
            {0, 0, 0}, {0.629, 0.629, 0.629}, {-0.629, -0.629, 0.629}, {-0.629, 0.629, -0.629}, {0.629, -0.629, -0.629}};
        for (int i = 0; i < 5; ++i)
            makeatom(0, p[i][0], p[i][1], p[i][2], i == 0 ? "C" : "H");
        for (int h = 2; h <= 5; ++h)
            make_bond(1, h, 1);
    }
    TempFile out_{"mopac"};
    vxtest::SavedValue<MopSet> keep_mopset_{mopset};
};

TEST_F(Mopac, CartesianWaterMarksTheFirstAtom)
{
    water();
    mopset.cartesians = 1;
    std::snprintf(mopset.keywords, sizeof mopset.keywords, "%s", "AM1 VECTORS ");
    std::snprintf(mopset.title, sizeof mopset.title, "%s", "water");
    write_mopac_input();
    EXPECT_EQ(out_.read(), "AM1 VECTORS \n"
                           "water\n"
                           "\n"
                           " O     0.000000  1     0.000000  1     0.117300  1  99  0  0\n"
                           " H     0.000000  1     0.757200  1    -0.469200  1   0  0  0\n"
                           " H     0.000000  1    -0.757200  1    -0.469200  1   0  0  0\n"
                           "\n");
    EXPECT_EQ(mopset.opt_bond, 1);
    EXPECT_EQ(mopset.opt_angle, 1);
    EXPECT_EQ(mopset.opt_dihedral, 1);
}

// C1 and H2..H5: line 2 refers to line 1 only, line 3 to 1 and 2, lines 4
// and 5 to three lines; the first line's values and flags are all 0.
TEST_F(Mopac, ZmatrixOfMethane)
{
    methane();
    mopset.keywords[0] = '\0';
    mopset.title[0] = '\0';
    write_mopac_input();
    const std::vector<std::string> l = split_lines(out_.read());
    ASSERT_EQ(l.size(), 9u) << out_.read();
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], " C    0.000000  0    0.000000  0    0.000000  0   0   0   0 ");
    EXPECT_EQ(l[4], " H    1.089460  1    0.000000  0    0.000000  0   1   0   0 ");
    EXPECT_EQ(l[5], " H    1.089460  1  109.471221  1    0.000000  0   1   2   0 ");
    // Lines 4 and 5: the tetrahedral dihedrals of +-120 about the C-H2 bond.
    for (int k : {6, 7}) {
        const std::string& line = l[static_cast<size_t>(k)];
        EXPECT_EQ(line.substr(0, 32), " H    1.089460  1  109.471221  1") << line;
        EXPECT_NEAR(std::fabs(std::atof(line.substr(32, 12).c_str())), 120.0, 1e-4) << line;
        EXPECT_EQ(line.substr(44), "  1   1   2   3 ") << line;
    }
    EXPECT_EQ(l[8], "");
}

TEST_F(Mopac, AppendFlagAddsAStructure)
{
    water();
    mopset.cartesians = 1;
    write_mopac_input();
    set_append_flag(1);
    write_mopac_input();
    EXPECT_EQ(split_lines(out_.read()).size(), 14u);
    set_append_flag(0);
    write_mopac_input();
    EXPECT_EQ(split_lines(out_.read()).size(), 7u);
}

// The batch writes the set-up keyword and the structure's title; the
// Cartesian choice of the dialog still governs.
TEST_F(Mopac, BatchKeywordAndTitle)
{
    water();
    std::snprintf(title, sizeof title, "%s", "water molecule");
    std::snprintf(mopset.keywords, sizeof mopset.keywords, "%s", "PM6 ");
    mopset.cartesians = 1;
    write_mopac_batch();
    const std::vector<std::string> l = split_lines(out_.read());
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "SETUP=setup ");
    EXPECT_EQ(l[1], "water molecule");
    EXPECT_NE(l[3].find("  99  0  0"), std::string::npos);
    mopset.cartesians = 0;
    write_mopac_batch();
    EXPECT_EQ(split_lines(out_.read())[3], " O    0.000000  0    0.000000  0    0.000000  0   0   0   0 ");
}

// Lone pairs are not written; the structure has them again afterwards.
TEST_F(Mopac, LonePairsLeftOutAndPutBack)
{
    ffchoice.ffparm = FF_QFX;
    water();
    const int lp1 = makeatom(20, 0.0, 0.0, 0.8, "Lp");
    const int lp2 = makeatom(20, 0.3, 0.0, 0.7, "Lp");
    ASSERT_GT(lp1, 0);
    ASSERT_GT(lp2, 0);
    make_bond(1, lp1, 1);
    make_bond(1, lp2, 1);
    mopset.cartesians = 1;
    write_mopac_input();
    const std::vector<std::string> l = split_lines(out_.read());
    ASSERT_EQ(l.size(), 7u) << out_.read();
    for (size_t k = 3; k < 6; ++k)
        EXPECT_NE(l[k].substr(0, 2), "Lp") << l[k];
    int lps = 0;
    for (int i = 1; i <= natom; ++i)
        lps += atoms[i].type_qfx == 20;
    EXPECT_EQ(lps, 2);
    EXPECT_EQ(natom, 5);
}

} // namespace
