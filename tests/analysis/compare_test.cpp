// Comparison of two substructures: pairs by mode, centring, superposition,
// the listed distances and averages, the typed lists and their messages,
// and the text of the Compare window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/compare.h"
#include "base/superpose.h"
#include "model/atoms.h"
#include "support/process_state.h"

namespace {

class Compare : public vxtest::StateTest {
protected:
    // Str 1: a five-atom molecule (atom 5 a hydrogen) in substructure 1;
    // Str 2: the same turned, moved far away and jittered, in substructure 2.
    std::vector<Vec3> a{{0.0, 0.0, 0.0}, {1.5, 0.1, 0.0}, {2.1, 1.4, 0.2}, {-0.6, 1.2, -0.8}, {-0.5, -0.9, 0.4}};
    std::vector<Vec3> b;
    void SetUp() override
    {
        StateTest::SetUp();
        const double c = std::cos(1.1), s = std::sin(1.1);
        const double jitter[5][3] = {{0.05, 0, 0}, {0, -0.04, 0.02}, {0.01, 0.03, -0.05}, {-0.02, 0, 0.04}, {0, 0.3, 0}};
        for (int k = 0; k < 5; ++k) {
            const Vec3 p = a[k];
            b.push_back(Vec3{c * p.x - s * p.y + 500.0 + jitter[k][0], s * p.x + c * p.y - 80.0 + jitter[k][1],
                             p.z + 20.0 + jitter[k][2]});
        }
        natom = 10;
        for (int k = 0; k < 5; ++k) {
            set_atom(k + 1, a[k], 1);
            set_atom(k + 6, b[k], 2);
        }
        atoms[5].type_qfx = atoms[10].type_qfx = 5;
        substr.used[1] = substr.used[2] = 1;
        compare_choose_structures();
    }
    static void set_atom(int i, Vec3 p, int sub)
    {
        atoms[i].x = p.x, atoms[i].y = p.y, atoms[i].z = p.z;
        atoms[i].type_qfx = 1;
        atoms[i].substr = 1u << sub;
    }
};

TEST_F(Compare, AllAndHeavyAtomsMatchTheBestSuperposition)
{
    EXPECT_EQ(cmpsub1, 1);
    EXPECT_EQ(cmpsub2, 2);
    EXPECT_EQ(cmpstate.range1_hi, 5);
    EXPECT_EQ(cmpstate.range2_lo, 6);
    EXPECT_EQ(cmpstate.range2_hi, 10);
    for (int mode : {CMP_MODE_ALL, CMP_MODE_HEAVY}) {
        SetUp();
        cmpmode = mode;
        ASSERT_EQ(compare_calculate("", ""), "");
        const int n = mode == CMP_MODE_ALL ? 5 : 4;
        EXPECT_EQ(ncmppairs, n);
        double ave = 0.0, rms = 0.0;
        const std::vector<std::string> lines = compare_result_lines(&ave, &rms);
        ASSERT_EQ(static_cast<int>(lines.size()), n);
        EXPECT_EQ(lines[0].rfind("1 - 6   ", 0), 0u) << lines[0];
        EXPECT_NEAR(rms, superposed_rmsd(a.data(), b.data(), n), 2e-6);
        EXPECT_LT(rms, mode == CMP_MODE_ALL ? 0.2 : 0.05);
    }
    // The window text: title 1, header 3, pairs from 4, averages after a gap.
    const std::vector<CompareTextLine> text = compare_text();
    ASSERT_EQ(text.size(), 2u + 4u + 2u);
    EXPECT_EQ(text[0].text, "Results from Compare");
    EXPECT_EQ(text[1].number, 3);
    EXPECT_EQ(text[2].number, 4);
    EXPECT_EQ(text[6].number, 7 + 5);
    EXPECT_EQ(text[6].text.rfind("Ave dev = ", 0), 0u);
    EXPECT_EQ(text[7].number, 13);
}

// The printed block: pair lines from the start height down by the step,
// the average four steps below the last pair and the RMS one step lower;
// the same texts as the list.
TEST_F(Compare, PrintedBlockPlacesPairsThenTheAverages)
{
    cmpmode = CMP_MODE_ALL;
    ASSERT_EQ(compare_calculate("", ""), "");
    double ave = 0.0, rms = 0.0;
    const std::vector<std::string> lines = compare_result_lines(&ave, &rms);
    const std::vector<ComparePrintLine> printed = compare_print_lines(1000, 20);
    ASSERT_EQ(printed.size(), 7u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(printed[k].y, 1000 - 20 * k);
        EXPECT_EQ(printed[k].text, lines[k]);
    }
    char want[64];
    std::snprintf(want, sizeof want, "Ave dev = %-8.3f", ave);
    EXPECT_EQ(printed[5].text, want);
    EXPECT_EQ(printed[5].y, 920 - 4 * 20);
    std::snprintf(want, sizeof want, "RMS dev = %-8.3f", rms);
    EXPECT_EQ(printed[6].text, want);
    EXPECT_EQ(printed[6].y, 920 - 5 * 20);
    // Without pairs only the two averages, at 0, as if a pair line stood
    // one step above the start.
    compare_discard_pairs();
    const std::vector<ComparePrintLine> none = compare_print_lines(500, 10);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].text.rfind("Ave dev = 0.000", 0), 0u);
    EXPECT_EQ(none[0].y, 500 - 3 * 10);
    EXPECT_EQ(none[1].y, 500 - 4 * 10);
    // Moments print their three lines.
    cmpmode = CMP_MODE_INERTIA;
    ASSERT_EQ(compare_calculate("", ""), "");
    const std::vector<ComparePrintLine> moments = compare_print_lines(300, 15);
    ASSERT_EQ(moments.size(), 3u);
    EXPECT_EQ(moments[2].text.rfind("Iz ", 0), 0u);
    EXPECT_EQ(moments[2].y, 270);
}

TEST_F(Compare, SelectedAtomsFromTypedListsAndTheirMessages)
{
    cmpmode = CMP_MODE_SELECTED;
    ASSERT_EQ(compare_calculate("1, 2 3", "6,7 8"), "");
    EXPECT_EQ(ncmppairs, 3);
    EXPECT_EQ(selected[1], 1);
    EXPECT_EQ(selected[3], 3);
    EXPECT_EQ(selected[4], 0);
    EXPECT_EQ(selected[5], 6);
    EXPECT_EQ(selected[7], 8);
    EXPECT_EQ(compare_calculate("1 9", "6"), "Compare Atom 9 out of range");
    EXPECT_EQ(compare_calculate("1", "3"), "Compare Atom 3 out of range");
    EXPECT_EQ(compare_calculate("", "6"), "No atoms selected for comparison");
    // Update 1 takes the selected atoms of Str 1 in selection order.
    selected.fill(0);
    selected[1] = 4;
    selected[2] = 7;
    selected[3] = 2;
    EXPECT_EQ(compare_update_list(1), "4 2 ");
    EXPECT_EQ(compare_update_list(2), "7 ");
}

TEST_F(Compare, MomentsOfBothSetsAgreeForTurnedCopies)
{
    // Exact copies (no jitter): the principal moments are equal.
    for (int k = 0; k < 5; ++k) {
        atoms[k + 1].mass = atoms[k + 6].mass = k == 4 ? 1.008 : 12.0;
        atoms[k + 6].x = b[k].x;
    }
    for (int k = 0; k < 5; ++k) {
        const double c = std::cos(0.4), s = std::sin(0.4);
        atoms[k + 6].x = c * a[k].x - s * a[k].z + 9.0;
        atoms[k + 6].y = a[k].y - 3.0;
        atoms[k + 6].z = s * a[k].x + c * a[k].z;
    }
    cmpmode = CMP_MODE_INERTIA;
    ASSERT_EQ(compare_calculate("", ""), "");
    double ave, rms;
    const std::vector<std::string> lines = compare_result_lines(&ave, &rms);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Ix ", 0), 0u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(cmpstate.moments[c][0], 0.0);
        EXPECT_NEAR(cmpstate.moments[c][0], cmpstate.moments[c][1], 1e-9);
    }
}

} // namespace
