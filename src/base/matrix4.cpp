// 4 x 4 transform matrices for view motions and substructure moves.
#include <cmath>
#include <cstring>

#include "base/matrix4.h"

void set_identity_matrix4(Matrix4 m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = (i == j) ? 1.0f : 0.0f;
}

void make_shift_matrix4(Matrix4 m, float tx, float ty, float tz)
{
    set_identity_matrix4(m);
    m[0][3] = tx;
    m[1][3] = ty;
    m[2][3] = tz;
}

void make_axis_rotation_matrix4(Matrix4 m, int axis, float s, float c)
{
    set_identity_matrix4(m);
    switch (axis) {
    case 1:
        m[1][1] = c; m[1][2] = -s; m[2][1] = s; m[2][2] = c;
        break;
    case 2:
        m[0][0] = c; m[0][2] = s; m[2][0] = -s; m[2][2] = c;
        break;
    case 3:
        m[0][0] = c; m[0][1] = -s; m[1][0] = s; m[1][1] = c;
        break;
    default:
        break;
    }
}

void make_rotation_matrix4(Matrix4 m, int axis, float angle)
{
    // The angle is negated: a positive angle turns the view, not the frame.
    float c = static_cast<float>(std::cos(-angle * 0.017453));
    float s = static_cast<float>(std::sin(-angle * 0.017453));
    make_axis_rotation_matrix4(m, axis, s, c);
}

void multiply_matrix4(Matrix4 a, Matrix4 b, Matrix4 out)
{
    // out[j][i] = sum_k b[j][k] a[k][i]; out may alias a or b.
    float t[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += b[j][k] * a[k][i];
            t[j][i] = sum;
        }
    std::memcpy(out, t, sizeof t);
}
