// Geometry utilities: dihedral and out-of-plane angles over a table of
// arrangements, the bond scale of drawn structures and centring of subsets.
#include <gtest/gtest.h>

#include <cmath>

#include "forcefield/graph_support.h"
#include "model/geometry.h"
#include "model/atoms.h"

namespace {

// Geometry tests think in coordinates first.
int put(double x, double y, double z, int type = 1, int atnum = 6)
{
    return graphtest::put(atnum, type, x, y, z);
}

void link(int a, int b, int order = 1)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == 0) {
            atoms[a].iat[k] = b;
            atoms[a].bo[k] = order;
            break;
        }
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[b].iat[k] == 0) {
            atoms[b].iat[k] = a;
            atoms[b].bo[k] = order;
            break;
        }
}

class Geometry : public ::testing::Test {
protected:
    void SetUp() override { empty_structure_tables(); }
    void TearDown() override { empty_structure_tables(); }
};

struct DihedralCase {
    const char* name;
    double dx, dy, dz;   // position of the fourth atom; a, b, c fixed
    double expected;
};

TEST_F(Geometry, DihedralOverArrangements)
{
    // a (1,1,0), b (0,0,0)... b-c along x: b (0,0,0), c (1.5,0,0), a (0,1,0).
    const DihedralCase cases[] = {
        {"cis", 1.5, 1.0, 0.0, 0.0},
        {"trans", 1.5, -1.0, 0.0, 180.0},
        {"gauche+", 1.5, 0.5, std::sqrt(3.0) / 2.0, 60.0},
        {"gauche-", 1.5, 0.5, -std::sqrt(3.0) / 2.0, -60.0},
        {"right angle", 1.5, 0.0, 1.0, 90.0},
    };
    for (const auto& c : cases) {
        empty_structure_tables();
        int a = put(0, 1, 0), b = put(0, 0, 0), cc = put(1.5, 0, 0), d = put(c.dx, c.dy, c.dz);
        double fwd = dihedral_angle(a, b, cc, d);
        EXPECT_NEAR(std::fabs(fwd), std::fabs(c.expected), 1e-3) << c.name;
        if (std::fabs(c.expected) > 1e-6 && std::fabs(c.expected) < 179.9) {
            EXPECT_EQ(fwd > 0, c.expected > 0) << c.name;
        }
        // Reversed order keeps value and sign.
        EXPECT_NEAR(dihedral_angle(d, cc, b, a), fwd, 1e-3) << c.name;
    }
}

TEST_F(Geometry, DihedralOfMissingAtomIsZero)
{
    int a = put(0, 1, 0), b = put(0, 0, 0), c = put(1.5, 0, 0), d = put(1.5, 0, 1);
    EXPECT_NE(dihedral_angle(a, b, c, d), 0.0);
    EXPECT_EQ(dihedral_angle(0, b, c, d), 0.0);
    EXPECT_EQ(dihedral_angle(a, b, c, natom + 1), 0.0);
    EXPECT_EQ(dihedral_angle(a, -1, c, d), 0.0);
}

TEST_F(Geometry, OutOfPlaneAngle)
{
    struct Case {
        double dx, dy, dz, expected;
    } cases[] = {
        {1.0, 1.0, 0.0, 0.0},       // in the plane
        {0.0, 0.0, 1.0, 90.0},      // along the normal
        {0.0, 0.0, -2.0, -90.0},    // the other side
        {1.0, 0.0, 1.0, 45.0},
    };
    for (const auto& c : cases) {
        empty_structure_tables();
        int a = put(1, 0, 0), b = put(0, 0, 0), cc = put(0, 1, 0), d = put(c.dx, c.dy, c.dz);
        EXPECT_NEAR(out_of_plane_angle(a, b, cc, d), c.expected, 1e-9);
    }
    // a, b, c on one line: no plane, a defined 0 and no NaN.
    empty_structure_tables();
    int a = put(1, 0, 0), b = put(0, 0, 0), c = put(-1, 0, 0), d = put(0, 0, 1);
    double r = out_of_plane_angle(a, b, c, d);
    EXPECT_FALSE(std::isnan(r));
    EXPECT_EQ(r, 0.0);
}

TEST_F(Geometry, BondScale)
{
    // Carbons with a mean bond of 1.0.
    int c1 = put(0, 0, 0), c2 = put(1, 0, 0), c3 = put(1, 1, 0);
    link(c1, c2);
    link(c2, c3);
    EXPECT_NEAR(compute_bond_scale(), 1.53f, 1e-6);
    EXPECT_NEAR(bond_rescale, 1.53f, 1e-6);

    // A sulfur bonded to a higher-numbered atom sets the sulfur factor.
    empty_structure_tables();
    int s = put(0, 0, 0, 15, 16);
    int c = put(2, 0, 0);
    int c4 = put(2, 2, 0);
    link(s, c);
    link(c, c4);
    // the S-C bond is skipped (type 15); the C-C bond of 2.0 is averaged
    EXPECT_NEAR(compute_bond_scale(), 1.73f / 2.0f, 1e-6);

    // Two hydrogens bonded only to each other: 1.1 over their distance.
    empty_structure_tables();
    int h1 = put(0, 0, 0, 5, 1), h2 = put(0.5, 0, 0, 5, 1);
    link(h1, h2);
    EXPECT_NEAR(compute_bond_scale(), 2.2f, 1e-6);

    // One atom, or atoms without bonds: 1.2.
    empty_structure_tables();
    put(0, 0, 0);
    EXPECT_NEAR(compute_bond_scale(), 1.2f, 1e-6);
    put(3, 0, 0);
    EXPECT_NEAR(compute_bond_scale(), 1.2f, 1e-6);
}

TEST_F(Geometry, CenterAllAndSubsets)
{
    put(1, 2, 3);
    put(3, 4, 5);
    int s1 = put(10, 10, 10);
    int s2 = put(12, 14, 10);
    atoms[s1].substr = atoms[s2].substr = 1u << 4;

    // Only the atoms in no substructure: their own centroid goes to the origin.
    center_atoms(-1);
    EXPECT_NEAR(atoms[1].x + atoms[2].x, 0.0, 1e-5);
    EXPECT_NEAR(atoms[1].y + atoms[2].y, 0.0, 1e-5);
    EXPECT_NEAR(atoms[1].z + atoms[2].z, 0.0, 1e-5);
    EXPECT_DOUBLE_EQ(atoms[s1].x, 10.0);

    // Substructure 4 alone.
    center_atoms(4);
    EXPECT_NEAR(atoms[s1].x, -1.0, 1e-5);
    EXPECT_NEAR(atoms[s2].y, 2.0, 1e-5);
    EXPECT_NEAR(atoms[s1].z, 0.0, 1e-5);

    // Everything.
    atoms[1].x = 5;
    center_atoms(-2);
    double sx = 0;
    for (int i = 1; i <= natom; ++i)
        sx += atoms[i].x;
    EXPECT_NEAR(sx, 0.0, 1e-5);

    // An empty subset moves nothing.
    double before = atoms[1].x;
    center_atoms(7);
    EXPECT_DOUBLE_EQ(atoms[1].x, before);
}

} // namespace
