// 4 x 4 transform matrices and their application to the atom table.
#include <gtest/gtest.h>

#include "base/matrix4.h"
#include "model/edit.h"
#include "model/atoms.h"

namespace {

void place(int i, double x, double y, double z, uint32_t mask)
{
    atoms[i].x = x;
    atoms[i].y = y;
    atoms[i].z = z;
    atoms[i].substr = mask;
}

TEST(Matrix4, RotationsFollowTheirSignConvention)
{
    // A positive angle turns points clockwise seen down the axis: x goes to -y about z.
    // Degrees convert with 0.017453, so 90 degrees is 1.3e-5 short of a right angle.
    Matrix4 m;
    make_rotation_matrix4(m, 3, 90.0f);
    EXPECT_NEAR(m[0][0], 0.0f, 1e-4);
    EXPECT_NEAR(m[0][1], 1.0f, 1e-4);
    EXPECT_NEAR(m[1][0], -1.0f, 1e-4);
    make_rotation_matrix4(m, 1, 90.0f);
    EXPECT_NEAR(m[1][2], 1.0f, 1e-4);
    EXPECT_NEAR(m[2][1], -1.0f, 1e-4);
    make_rotation_matrix4(m, 2, 90.0f);
    EXPECT_NEAR(m[0][2], -1.0f, 1e-4);
    EXPECT_NEAR(m[2][0], 1.0f, 1e-4);
    make_rotation_matrix4(m, 7, 90.0f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
}

TEST(Matrix4, ShiftRotateShiftTurnsAboutAPoint)
{
    empty_structure_tables();
    natom = 2;
    place(1, 2.0, 1.0, 0.0, 1);   // one unit right of the centre (1, 1, 0)
    place(2, 5.0, 5.0, 5.0, 2);   // another substructure: must not move

    Matrix4 t, r, acc;
    make_shift_matrix4(acc, -1.0f, -1.0f, 0.0f);
    make_rotation_matrix4(r, 3, -90.0f);
    multiply_matrix4(acc, r, acc);
    make_shift_matrix4(t, 1.0f, 1.0f, 0.0f);
    multiply_matrix4(acc, t, acc);
    transform_atoms(acc, 0);

    EXPECT_NEAR(atoms[1].x, 1.0, 1e-4);
    EXPECT_NEAR(atoms[1].y, 2.0, 1e-4);
    EXPECT_NEAR(atoms[1].z, 0.0, 1e-4);
    EXPECT_EQ(atoms[2].x, 5.0);

    transform_atoms(t, -1);   // all atoms
    EXPECT_NEAR(atoms[2].x, 6.0, 1e-4);
    EXPECT_NEAR(atoms[1].x, 2.0, 1e-4);
}

TEST(Matrix4, AxisRotationFromSineAndCosine)
{
    Matrix4 m;
    make_axis_rotation_matrix4(m, 3, 1.0f, 0.0f);
    EXPECT_EQ(m[0][0], 0.0f);
    EXPECT_EQ(m[0][1], -1.0f);
    EXPECT_EQ(m[1][0], 1.0f);
    EXPECT_EQ(m[1][1], 0.0f);
    EXPECT_EQ(m[2][2], 1.0f);
}

} // namespace
