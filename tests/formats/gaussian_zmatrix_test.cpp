// A Gaussian input in Z-matrix form, written by the Gaussian writer and read
// back by the Gaussian input reader: every interatomic distance, every bond
// angle and every dihedral over three bonds comes back, on the 40 molecules
// of the format tests, with the lines in numbering order and in a walk from
// three picked atoms. The file carries six decimals of each variable, so the
// tolerances are 1e-4 A and 1e-3 degrees (dihedrals over a near-straight
// angle, where the torsion is not defined, are left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "files/dispatch.h"
#include "formats/format_test_util.h"
#include "formats/qmreaders.h"
#include "formats/qm/qmset.h"
#include "formats/sdf.h"
#include "formats/zmatrix.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "support/saved_value.h"

using namespace fmttest;

namespace {

struct P {
    double x = 0, y = 0, z = 0;
};

P minus(const P& a, const P& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const P& a, const P& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P cross(const P& a, const P& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(const P& a) { return std::sqrt(dot(a, a)); }
const double kDeg = 180.0 / 3.14159265358979323846;

double angle(const P& i, const P& j, const P& k)
{
    const P u = minus(i, j), v = minus(k, j);
    return std::acos(std::clamp(dot(u, v) / (norm(u) * norm(v)), -1.0, 1.0)) * kDeg;
}

double dihedral(const P& i, const P& j, const P& k, const P& l)
{
    const P b1 = minus(j, i), b2 = minus(k, j), b3 = minus(l, k);
    const P n1 = cross(b1, b2), n2 = cross(b2, b3);
    return std::atan2(norm(b2) * dot(b1, n2), dot(n1, n2)) * kDeg;
}

double angle_gap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

class GaussianZmatrix : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        reset_qm_settings();
        set_output(out_.path);
    }
    void TearDown() override
    {
        reset_qm_settings();
        FormatTest::TearDown();
    }
    TempFile out_{"gauz"};
    vxtest::SavedValue<GauSet> keep_gauset_{gauset};
};

struct Worst {
    double r = 0, a = 0, d = 0;
    int dihedrals = 0;
};

// Writes the current structure as a Gaussian Z-matrix input, reads the file
// back and measures the geometry against the structure it came from.
void round_trip(const std::string& out, Worst& w)
{
    std::vector<ZmatLine> lines;
    build_zmatrix(lines);
    const int n = natom;
    std::vector<P> before(static_cast<size_t>(n) + 1);
    std::vector<int> atnum(static_cast<size_t>(n) + 1), line_of(static_cast<size_t>(n) + 1);
    std::vector<std::vector<int>> nbr(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        before[static_cast<size_t>(i)] = {atoms[i].x, atoms[i].y, atoms[i].z};
        atnum[static_cast<size_t>(i)] = atoms[i].atnum;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] > 0)
                nbr[static_cast<size_t>(i)].push_back(atoms[i].iat[s]);
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        line_of[static_cast<size_t>(lines[static_cast<size_t>(k)].atom)] = k + 1;

    // As File > Save does: the set-up dialog, answered OK, writes the file.
    gauset.choice[GAU_ZMAT] = 1;
    outfmt = FMT_GAUSS_INP;
    headless::script_answers({1});
    ASSERT_EQ(write_structure_file(), 1);
    for (int s = 1; s <= 3; ++s)
        selected[s] = 0;
    empty_structure_tables();
    set_input(out);
    ASSERT_EQ(read_gjf(1, 0), 1) << headless::last("error").text;
    ASSERT_EQ(natom, n);
    std::vector<P> after(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        const int a = line_of[static_cast<size_t>(i)];
        ASSERT_EQ(atoms[a].atnum, atnum[static_cast<size_t>(i)]) << "atom " << i << " on line " << a;
        after[static_cast<size_t>(i)] = {atoms[a].x, atoms[a].y, atoms[a].z};
    }
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            w.r = std::max(w.r, std::fabs(norm(minus(after[i], after[j])) - norm(minus(before[i], before[j]))));
    for (int j = 1; j <= n; ++j)
        for (int i : nbr[static_cast<size_t>(j)])
            for (int k : nbr[static_cast<size_t>(j)]) {
                if (i >= k)
                    continue;
                w.a = std::max(w.a, std::fabs(angle(after[i], after[j], after[k]) -
                                              angle(before[i], before[j], before[k])));
                for (int l : nbr[static_cast<size_t>(k)]) {
                    if (l == j || l == i)
                        continue;
                    const double s1 = std::sin(angle(before[i], before[j], before[k]) / kDeg);
                    const double s2 = std::sin(angle(before[j], before[k], before[l]) / kDeg);
                    if (s1 < 0.05 || s2 < 0.05)
                        continue;
                    w.d = std::max(w.d, angle_gap(dihedral(after[i], after[j], after[k], after[l]),
                                                  dihedral(before[i], before[j], before[k], before[l])));
                    ++w.dihedrals;
                }
            }
}

TEST_F(GaussianZmatrix, WrittenAndReadBackKeepsDistancesAnglesAndDihedrals)
{
    Worst numbered, walked;
    int molecules = 0;
    for (const auto& [stem, count] : {std::pair<const char*, int>{"mmff_subset", 37}, {"ligands", 3}})
        for (int r = 1; r <= count; ++r) {
            SCOPED_TRACE(std::string(stem) + " record " + std::to_string(r));
            for (int walk = 0; walk < 2; ++walk) {
                empty_structure_tables();
                set_input(data_path(std::string(stem) + ".sdf"));
                ASSERT_EQ(read_sdf(r, 0), 1);
                if (walk == 1) {
                    // Three picked atoms: the middle of the molecule and two neighbours.
                    const int c = natom / 2 + 1;
                    const int n1 = atoms[c].iat[0];
                    const int n2 = n1 == 0 ? 0 : atoms[n1].iat[0] == c ? atoms[n1].iat[1] : atoms[n1].iat[0];
                    if (n1 == 0 || n2 == 0 || n2 == c)
                        continue;
                    selected[1] = n2;
                    selected[2] = n1;
                    selected[3] = c;
                }
                ASSERT_NO_FATAL_FAILURE(round_trip(out_.path, walk == 1 ? walked : numbered));
            }
            ++molecules;
        }
    std::printf("Gaussian Z-matrix written and read back, %d molecules: largest change %.2e A, %.2e deg (angle), "
                "%.2e deg (%d dihedrals) in numbering order; %.2e A, %.2e deg, %.2e deg (%d dihedrals) walked\n",
                molecules, numbered.r, numbered.a, numbered.d, numbered.dihedrals, walked.r, walked.a, walked.d,
                walked.dihedrals);
    EXPECT_EQ(molecules, 40);
    EXPECT_GT(numbered.dihedrals, 500);
    EXPECT_GT(walked.dihedrals, 500);
    for (const Worst* w : {&numbered, &walked}) {
        EXPECT_LT(w->r, 1e-4);
        EXPECT_LT(w->a, 1e-3);
        EXPECT_LT(w->d, 1e-3);
    }
    EXPECT_EQ(headless::count("error"), 0);
}

} // namespace
