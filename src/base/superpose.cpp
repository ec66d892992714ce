// Least-squares superposition by Horn's unit quaternion.
#include "base/superpose.h"

#include "base/jacobi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Eigenvector of the largest eigenvalue of the symmetric 4x4 matrix a
// (cyclic Jacobi sweeps; a is destroyed).
void largest_eigenvector(double (&a)[4][4], double q[4])
{
    double v[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int sweep = 0; sweep < 64; ++sweep) {
        double off = 0.0, scale = 0.0;
        for (int i = 0; i < 4; ++i) {
            scale += a[i][i] * a[i][i];
            for (int j = i + 1; j < 4; ++j)
                off += a[i][j] * a[i][j];
        }
        // off and scale are sums of squares, so 1e-30 means off-diagonal entries near 1e-15 of the
        // diagonal. An all-zero matrix stops here at once, with v still the identity.
        if (off <= 1e-30 * (scale + 1e-300))
            break;
        for (int p = 0; p < 3; ++p)
            for (int k = p + 1; k < 4; ++k)
                jacobi_rotate(a, v, p, k);
    }
    int best = 0;
    // The strict comparison keeps column 0 on a tie, so an all-zero matrix gives q = (1, 0, 0, 0),
    // the identity turn.
    for (int i = 1; i < 4; ++i)
        if (a[i][i] > a[best][best])
            best = i;
    for (int i = 0; i < 4; ++i)
        q[i] = v[i][best];
}

} // namespace

void best_rotation(const Vec3* fixed, const Vec3* moving, const double* w, int n, double r[3][3])
{
    // S[a][b] = sum w m_a f_b
    double s[3][3] = {};
    for (int k = 0; k < n; ++k) {
        const double wk = w ? w[k] : 1.0;
        const double m[3] = {moving[k].x, moving[k].y, moving[k].z};
        const double f[3] = {fixed[k].x, fixed[k].y, fixed[k].z};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                s[a][b] += wk * m[a] * f[b];
    }
    const double xx = s[0][0], xy = s[0][1], xz = s[0][2], yx = s[1][0], yy = s[1][1], yz = s[1][2], zx = s[2][0],
                 zy = s[2][1], zz = s[2][2];
    // For a unit q, q^T nmat q is the weighted sum of fixed . (r moving). Turning keeps lengths,
    // so the largest sum means the smallest squared distance, and the eigenvector of the largest
    // eigenvalue reaches it.
    double nmat[4][4] = {{xx + yy + zz, yz - zy, zx - xz, xy - yx},
                         {yz - zy, xx - yy - zz, xy + yx, zx + xz},
                         {zx - xz, xy + yx, -xx + yy - zz, yz + zy},
                         {xy - yx, zx + xz, yz + zy, -xx - yy + zz}};
    double q[4];
    largest_eigenvector(nmat, q);
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as a negation so that a NaN length also ends in the identity quaternion.
    if (!(len > 0.0)) {
        q[0] = 1.0;
        q[1] = q[2] = q[3] = 0.0;
    } else {
        for (double& c : q)
            c /= len;
    }
    const double q0 = q[0], qx = q[1], qy = q[2], qz = q[3];
    // Each entry is built from products of two components, so q and -q give the same r and the
    // eigenvector's sign does not matter. With q0 = qz = 0.7071, r[0][1] is -1 and r[1][0] is 1: a
    // quarter turn taking x to y.
    r[0][0] = q0 * q0 + qx * qx - qy * qy - qz * qz;
    r[0][1] = 2.0 * (qx * qy - q0 * qz);
    r[0][2] = 2.0 * (qx * qz + q0 * qy);
    r[1][0] = 2.0 * (qx * qy + q0 * qz);
    r[1][1] = q0 * q0 - qx * qx + qy * qy - qz * qz;
    r[1][2] = 2.0 * (qy * qz - q0 * qx);
    r[2][0] = 2.0 * (qx * qz - q0 * qy);
    r[2][1] = 2.0 * (qy * qz + q0 * qx);
    r[2][2] = q0 * q0 - qx * qx - qy * qy + qz * qz;
}

// Two independent directions are enough, since a proper rotation's third axis follows from the
// other two. u is set first so that both early returns leave the identity.
bool kabsch_rotation(int n, const Vec3* target, const Vec3* mobile, const double* w, double u[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            u[i][j] = i == j ? 1.0 : 0.0;
    // The pairs fix the turn when R = sum w t m^T has rank two or more: the
    // second singular value (root of the second eigenvalue of R^T R) not
    // negligible against the first.
    double r[3][3] = {};
    for (int k = 0; k < n; ++k) {
        const double wk = w != nullptr ? w[k] : 1.0;
        const double t[3] = {target[k].x, target[k].y, target[k].z};
        const double m[3] = {mobile[k].x, mobile[k].y, mobile[k].z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] += wk * t[i] * m[j];
    }
    double rtr[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rtr[i][j] = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j];
    double values[3], vec[3][3];
    if (!jacobi_eigen3(rtr, values, vec))
        return false;
    // Picks the two largest values whatever their order: 1, 4, 9 gives first 4 and second 1, then
    // first 9 and second 4.
    double first = values[0], second = values[1];
    if (second > first)
        std::swap(first, second);
    if (values[2] > first) {
        second = first;
        first = values[2];
    } else if (values[2] > second) {
        second = values[2];
    }
    const double scale = std::fabs(first) > 0 ? std::sqrt(std::fabs(first)) : 1.0;
    // Rounding can leave a zero eigenvalue slightly negative, hence the clamp before the root.
    // Eigenvalues 100 and 4 give singular values 10 and 2, well above the limit of 1e-11; points
    // on one line through the origin leave second near 0 and fail.
    if (!(std::sqrt(std::fmax(second, 0.0)) > 1e-12 * scale))
        return false;
    best_rotation(target, mobile, w, n, u);
    return true;
}

Vec3 centroid(int n, const Vec3* p)
{
    Vec3 c{0.0, 0.0, 0.0};
    for (int k = 0; k < n; ++k)
        c = c + p[k];
    return n > 0 ? (1.0 / n) * c : c;
}

void centre_points(Vec3* p, int n)
{
    if (n <= 0)
        return;
    const Vec3 c = centroid(n, p);
    for (int k = 0; k < n; ++k)
        p[k] = p[k] - c;
}

double superposed_rmsd(const Vec3* fixed, const Vec3* moving, int n)
{
    if (n <= 0)
        return 0.0;
    // Works on copies because centre_points shifts in place; centring is needed because
    // best_rotation turns about the origin only.
    std::vector<Vec3> f(fixed, fixed + n), m(moving, moving + n);
    centre_points(f.data(), n);
    centre_points(m.data(), n);
    double r[3][3];
    best_rotation(f.data(), m.data(), nullptr, n, r);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        const Vec3 d = f[k] - rotate(r, m[k]);
        sum += dot(d, d);
    }
    return std::sqrt(sum / n);
}
