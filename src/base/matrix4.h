// 4 x 4 float matrices for the view and substructure transforms.
#pragma once

// Row-major, column-vector convention (x' = M x).
using Matrix4 = float[4][4];
void set_identity_matrix4(Matrix4 m);
void make_shift_matrix4(Matrix4 m, float tx, float ty, float tz);
// Rotation about axis 1 (x), 2 (y) or 3 (z) by angle degrees; another axis gives the identity.
void make_rotation_matrix4(Matrix4 m, int axis, float angle);
void make_axis_rotation_matrix4(Matrix4 m, int axis, float sine, float cosine);
// out = b x a: successive calls append transforms applied later.
void multiply_matrix4(Matrix4 a, Matrix4 b, Matrix4 out);
