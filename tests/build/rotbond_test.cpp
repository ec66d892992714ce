// Bond rotation: the dihedral lands exactly on the angle asked in any
// orientation of the bond (along z and nearly along z included), only a's
// side moves, ring bonds, no spare substructure slot, masks kept, and the
// scroll-bar angle arithmetic of the Rotate Bond dialog.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build/rotbond.h"
#include "model/geometry.h"
#include "forcefield/params/params.h"
#include "formats/qfx_types.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "platform/headless.h"
#include "shell/program.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

Mat rotation(double ax, double ay, double az)
{
    // Rz(az) Ry(ay) Rx(ax)
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const double cz = std::cos(az), sz = std::sin(az);
    return {{{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
             {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
             {-sy, cy * sx, cy * cx}}};
}

Vec apply(const Mat& m, const Vec& v)
{
    Vec r{};
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

// Butane C1-C2-C3-C4 (atoms 1..4) with its ten hydrogens, built in a frame
// where C2-C3 runs along +z, anti (180 degrees), then turned by m and moved.
struct Butane {
    int c[5];                 // c[1]..c[4]
    std::vector<int> hc1, hc2, hc3, hc4;
};

Butane build_butane(const Mat& m, const Vec& shift)
{
    const double tet = 70.5 * DEG;   // 180 - tetrahedral angle
    auto at = [&](const Vec& local, int type) {
        const Vec p = apply(m, local);
        return makeatom_fftype(type, FF_QFX, p[0] + shift[0], p[1] + shift[1], p[2] + shift[2], "");
    };
    auto arm = [&](const Vec& from, double len, double phi, double up) {
        return Vec{from[0] + len * std::sin(tet) * std::cos(phi), from[1] + len * std::sin(tet) * std::sin(phi),
                   from[2] + up * len * std::cos(tet)};
    };
    const Vec c2{0, 0, 0}, c3{0, 0, 1.54};
    const Vec c1 = arm(c2, 1.54, 0.0, -1.0), c4 = arm(c3, 1.54, PI, 1.0);
    Butane b{};
    b.c[1] = at(c1, 1);
    b.c[2] = at(c2, 1);
    b.c[3] = at(c3, 1);
    b.c[4] = at(c4, 1);
    make_bond(b.c[1], b.c[2], 1);
    make_bond(b.c[2], b.c[3], 1);
    make_bond(b.c[3], b.c[4], 1);
    for (double phi : {120.0, 240.0}) {
        b.hc2.push_back(at(arm(c2, 1.09, phi * DEG, -1.0), 5));
        b.hc3.push_back(at(arm(c3, 1.09, (phi + 180.0) * DEG, 1.0), 5));
    }
    for (int k = 0; k < 3; ++k) {
        const double phi = (60.0 + 120.0 * k) * DEG;
        b.hc1.push_back(at({c1[0] + 0.36 * std::cos(phi) + 0.35, c1[1] + 1.0 * std::sin(phi), c1[2] - 0.4}, 5));
        b.hc4.push_back(at({c4[0] + 0.36 * std::cos(phi) - 0.35, c4[1] + 1.0 * std::sin(phi), c4[2] + 0.4}, 5));
    }
    for (int h : b.hc1)
        make_bond(b.c[1], h, 1);
    for (int h : b.hc2)
        make_bond(b.c[2], h, 1);
    for (int h : b.hc3)
        make_bond(b.c[3], h, 1);
    for (int h : b.hc4)
        make_bond(b.c[4], h, 1);
    return b;
}

std::vector<Vec> coordinates()
{
    std::vector<Vec> out(natom + 1);
    for (int i = 1; i <= natom; ++i)
        out[i] = {atoms[i].x, atoms[i].y, atoms[i].z};
    return out;
}

std::set<int> moved_since(const std::vector<Vec>& before)
{
    std::set<int> out;
    for (int i = 1; i <= natom; ++i)
        if (before[i] != Vec{atoms[i].x, atoms[i].y, atoms[i].z})
            out.insert(i);
    return out;
}

double distance(int a, int b)
{
    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::set<int> marked(int bit)
{
    std::set<int> out;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].substr & (1u << bit))
            out.insert(i);
    return out;
}

class RotbondTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        testqfx::load();
        headless::clear();
    }
    void TearDown() override
    {
        empty_structure_tables();
        clear_parameters();
        headless::clear();
    }
};

struct Orientation {
    const char* name;
    double ax, ay, az;   // radians
};

TEST_F(RotbondTest, DihedralBecomesTheAngleAskedInEveryOrientation)
{
    // Turns of about 2.6e-4 rad take C3 some 4e-4 Angstrom off the z axis in
    // both x and y: a bond nearly, but not exactly, along z.
    const Orientation orients[] = {
        {"along z", 0, 0, 0},
        {"nearly along z", 2.6e-4, -2.6e-4, 0},
        {"along x", 0, PI / 2, 0},
        {"along -y", PI / 2, 0, 0},
        {"skew", 0.7, -1.1, 2.3},
    };
    const double asked[] = {60.0, -60.0, 0.0, 180.0, 123.456, -179.99, 359.0};
    for (const Orientation& o : orients)
        for (double angle : asked) {
            empty_structure_tables();
            const Butane b = build_butane(rotation(o.ax, o.ay, o.az), {0.3, -1.2, 2.0});
            const std::vector<Vec> before = coordinates();
            ASSERT_NEAR(std::fabs(measure_dihedral(1, 2, 3, 4)), 180.0, 1e-9) << o.name;
            const double d12 = distance(1, 2), d13 = distance(1, 3), d14 = distance(1, 4);

            rotbond(b.c[1], b.c[2], b.c[3], b.c[4], angle);

            double want = std::remainder(angle, 360.0);
            double got = measure_dihedral(1, 2, 3, 4);
            EXPECT_NEAR(std::remainder(got - want, 360.0), 0.0, 1e-9) << o.name << " " << angle;
            // The single-precision measure agrees within its own precision.
            EXPECT_NEAR(std::remainder(dihedral_angle(1, 2, 3, 4) - want, 360.0), 0.0, 0.05) << o.name;
            // A rigid turn about the bond: C1 keeps its distances to C2 and C3;
            // its distance to C4 changes unless the angle is 180 again.
            EXPECT_NEAR(distance(1, 2), d12, 1e-12);
            EXPECT_NEAR(distance(1, 3), d13, 1e-12);
            if (std::fabs(std::fabs(want) - 180.0) > 1.0) {
                EXPECT_LT(distance(1, 4), d14 - 1e-3) << o.name;
            }
            // Only C1, its hydrogens and the hydrogens on C2 move.
            std::set<int> expect{b.c[1]};
            expect.insert(b.hc1.begin(), b.hc1.end());
            expect.insert(b.hc2.begin(), b.hc2.end());
            if (std::fabs(std::fabs(want) - 180.0) > 1e-6) {
                EXPECT_EQ(moved_since(before), expect) << o.name << " " << angle;
            } else {
                for (int i : moved_since(before))
                    EXPECT_TRUE(expect.count(i)) << o.name << " atom " << i;
            }
        }
}

TEST_F(RotbondTest, ButaneAntiToGauche)
{
    const Butane b = build_butane(rotation(0, 0, 0), {0, 0, 0});
    const std::vector<Vec> before = coordinates();
    rotbond(1, 2, 3, 4, 60.0);
    EXPECT_NEAR(measure_dihedral(1, 2, 3, 4), 60.0, 1e-9);
    const std::set<int> moved = moved_since(before);
    for (int i : {b.c[2], b.c[3], b.c[4]})
        EXPECT_FALSE(moved.count(i)) << i;
    for (int h : b.hc3)
        EXPECT_FALSE(moved.count(h));
    for (int h : b.hc4)
        EXPECT_FALSE(moved.count(h));
    EXPECT_TRUE(moved.count(b.c[1]));
    for (int h : b.hc2)
        EXPECT_TRUE(moved.count(h));
    // Back again, exactly.
    rotbond(1, 2, 3, 4, 180.0);
    EXPECT_NEAR(std::fabs(measure_dihedral(1, 2, 3, 4)), 180.0, 1e-9);
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(coordinates()[i][k], before[i][k], 1e-12);
}

TEST_F(RotbondTest, MeasureAgreesWithTheSinglePrecisionDihedral)
{
    for (double phi : {0.0, 30.0, 60.0, 90.0, 150.0, -45.0, -120.0, -170.0}) {
        empty_structure_tables();
        makeatom_fftype(1, FF_QFX, 0, 1, 0, "");
        makeatom_fftype(1, FF_QFX, 0, 0, 0, "");
        makeatom_fftype(1, FF_QFX, 1.5, 0, 0, "");
        makeatom_fftype(1, FF_QFX, 1.5, std::cos(phi * DEG), std::sin(phi * DEG), "");
        EXPECT_NEAR(measure_dihedral(1, 2, 3, 4), dihedral_angle(1, 2, 3, 4), 1e-3) << phi;
        EXPECT_NEAR(measure_dihedral(1, 2, 3, 4), phi, 1e-12);
    }
    EXPECT_EQ(measure_dihedral(0, 2, 3, 4), 0.0);
    EXPECT_EQ(measure_dihedral(1, 2, 3, 5), 0.0);
}

TEST_F(RotbondTest, MarkSideOfAChainAndOfARingBond)
{
    // Cyclohexane C1..C6 with two hydrogens each (atoms 7..18, H on Ck are 5 + 2k, 6 + 2k).
    for (int k = 0; k < 6; ++k)
        makeatom_fftype(1, FF_QFX, 1.5 * std::cos(k * PI / 3), 1.5 * std::sin(k * PI / 3), 0.2 * (k % 2), "");
    for (int k = 0; k < 6; ++k)
        make_bond(k + 1, (k + 1) % 6 + 1, 1);
    for (int k = 1; k <= 6; ++k)
        for (int h = 0; h < 2; ++h) {
            const int n = makeatom_fftype(5, FF_QFX, 2.5 * std::cos((k - 1) * PI / 3), 2.5 * std::sin((k - 1) * PI / 3),
                                          h ? 0.9 : -0.9, "");
            make_bond(k, n, 1);
        }
    auto hs = [](int k) { return std::set<int>{5 + 2 * k, 6 + 2 * k}; };
    // Stale bit 4 on C4 and another bit that must survive.
    atoms[4].substr |= 1u << 4;
    atoms[3].substr |= 1u << 7;

    mark_side(2, 3, 4);
    // Everything reached from C2 past C1 comes round to C3; C3 and its other
    // neighbours (C4 and its own hydrogens) are taken out again.
    std::set<int> expect{1, 6, 5};
    for (int k : {1, 2, 4, 5, 6})
        for (int h : hs(k))
            expect.insert(h);
    EXPECT_EQ(marked(4), expect);
    EXPECT_EQ(atoms[3].substr, 1u | (1u << 7));

    // Turning the ring bond moves neither end of it nor C4.
    const std::vector<Vec> before = coordinates();
    rotbond(1, 2, 3, 4, 30.0);
    const std::set<int> moved = moved_since(before);
    for (int i : {2, 3, 4})
        EXPECT_FALSE(moved.count(i)) << i;
    EXPECT_FALSE(moved.empty());
    EXPECT_LT(moved.size(), static_cast<size_t>(natom - 3));
}

TEST_F(RotbondTest, MarkSideOfAChainStopsAtTheBond)
{
    const Butane b = build_butane(rotation(0.2, 0.3, 0.4), {0, 0, 0});
    mark_side(b.c[2], b.c[3], 9);
    std::set<int> expect{b.c[1]};
    expect.insert(b.hc1.begin(), b.hc1.end());
    expect.insert(b.hc2.begin(), b.hc2.end());
    EXPECT_EQ(marked(9), expect);
    // Without an excluded neighbour everything around a is marked.
    mark_side(b.c[1], 0, 9);
    EXPECT_EQ(marked(9).size(), static_cast<size_t>(natom - 1));
}

TEST_F(RotbondTest, MasksAreKept)
{
    build_butane(rotation(0.5, 0.1, -0.3), {1, 2, 3});
    substr.used[1] = 1;
    substr.used[2] = 1;   // with 0 taken by makeatom, 3 is the spare slot; atom 5 carries a stale bit 3
    std::vector<uint32_t> masks(natom + 1);
    for (int i = 1; i <= natom; ++i) {
        atoms[i].substr = (i % 3 == 0 ? 1u << 1 : 1u) | (i % 4 == 0 ? 1u << 31 : 0u) | (i == 5 ? 1u << 3 : 0u);
        masks[i] = atoms[i].substr;
    }
    rotbond(1, 2, 3, 4, -75.0);
    EXPECT_NEAR(measure_dihedral(1, 2, 3, 4), -75.0, 1e-9);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].substr, masks[i]) << i;
    for (int s = 3; s < MAXSUBSTR; ++s)
        EXPECT_EQ(substr.used[s], 0) << s;
}

TEST_F(RotbondTest, NoSpareSubstructureSlotMovesNothing)
{
    build_butane(rotation(0, 0, 0), {0, 0, 0});
    for (int s = 0; s < MAXSUBSTR; ++s)
        substr.used[s] = 1;
    const vxtest::ScratchDir dir("rotbond_log");
    const std::string path = dir.file("voran.out");
    const std::vector<Vec> before = coordinates();
    {
        const vxtest::SavedValue keep_log(outfile);
        outfile = std::fopen(path.c_str(), "w");
        ASSERT_NE(outfile, nullptr);
        rotbond(1, 2, 3, 4, 60.0);
        std::fclose(outfile);
    }
    EXPECT_TRUE(moved_since(before).empty());
    std::stringstream text;
    {
        std::ifstream f(path);
        text << f.rdbuf();
    }
    EXPECT_EQ(text.str(), "Error in rotbond- no substructs left\n");
}

TEST(RotbondScroll, AngleArithmetic)
{
    struct Case {
        double from;
        int action, pos;
        double to;
    };
    const Case cases[] = {
        {350, ROTSCROLL_PAGERIGHT, 0, 5},  {1, ROTSCROLL_LINELEFT, 0, 359},   {10, ROTSCROLL_PAGELEFT, 0, 355},
        {359, ROTSCROLL_LINERIGHT, 0, 1},  {0, ROTSCROLL_LINELEFT, 0, 358},   {100, ROTSCROLL_LINERIGHT, 0, 102},
        {100, ROTSCROLL_PAGERIGHT, 0, 115}, {200, ROTSCROLL_TOP, 0, 0},       {200, ROTSCROLL_BOTTOM, 0, 360},
        {20, ROTSCROLL_THUMB, 270, 270},   {-60, ROTSCROLL_LINELEFT, 0, 298}, {359.5, ROTSCROLL_LINERIGHT, 0, 1.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(rotbond_scroll_angle(c.from, c.action, c.pos), c.to) << c.from << " " << c.action;
}

} // namespace
