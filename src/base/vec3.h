// The 3-D vector kit of the program: double-precision vectors, the bond,
// angle and dihedral of points, and their first derivatives by the points
// (the energy terms' chain rule starts from these).
#pragma once

#include <cmath>

struct Vec3 {
    double x, y, z;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Vec3 operator*(Vec3 a, double s) { return {s * a.x, s * a.y, s * a.z}; }
constexpr double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(Vec3 a) { return std::sqrt(dot(a, a)); }

// The frame every dihedral a-b-c-d of the program is measured from, in the
// precision T of the points: with u = a - b, w = c - b, v = d - b the
// normals p = u x w and q = v x w, and the sign of the angle, negative when
// u . q < 0.
template <class T>
struct DihedralFrame {
    T p[3], q[3];
    bool negative;
};

template <class T>
inline DihedralFrame<T> dihedral_frame(const T a[3], const T b[3], const T c[3], const T d[3])
{
    const T ux = a[0] - b[0], uy = a[1] - b[1], uz = a[2] - b[2];
    const T wx = c[0] - b[0], wy = c[1] - b[1], wz = c[2] - b[2];
    const T vx = d[0] - b[0], vy = d[1] - b[1], vz = d[2] - b[2];
    DihedralFrame<T> f;
    f.p[0] = uy * wz - uz * wy;
    f.p[1] = uz * wx - ux * wz;
    f.p[2] = ux * wy - uy * wx;
    f.q[0] = vy * wz - vz * wy;
    f.q[1] = vz * wx - vx * wz;
    f.q[2] = vx * wy - vy * wx;
    f.negative = ux * f.q[0] + uy * f.q[1] + uz * f.q[2] < T(0);
    return f;
}

// Dihedral a-b-c-d in radians (-pi..pi) by atan2 of the frame's normals,
// which keeps full precision near 0 and pi. 0 when either normal vanishes.
inline double dihedral_rad(Vec3 a, Vec3 b, Vec3 c, Vec3 d)
{
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z}, pd[3] = {d.x, d.y, d.z};
    const DihedralFrame<double> f = dihedral_frame(pa, pb, pc, pd);
    const Vec3 p = {f.p[0], f.p[1], f.p[2]}, q = {f.q[0], f.q[1], f.q[2]};
    const double sine = norm(cross(p, q));
    const double cosine = dot(p, q);
    if (sine == 0.0 && cosine == 0.0)
        return 0.0;
    const double ang = std::atan2(sine, cosine);
    return f.negative ? -ang : ang;
}

// Dihedral a-b-c-d in degrees (-180..180) in single precision, by the arc
// cosine of the frame's normals and 57.29578 degrees a radian: the value the
// measurements, searches and listings have always shown. 90 when three of the
// points lie on a line.
inline float dihedral_deg_single(const float a[3], const float b[3], const float c[3], const float d[3])
{
    const DihedralFrame<float> f = dihedral_frame(a, b, c, d);
    const float lp = std::sqrt(f.p[0] * f.p[0] + f.p[1] * f.p[1] + f.p[2] * f.p[2]);
    const float lq = std::sqrt(f.q[0] * f.q[0] + f.q[1] * f.q[1] + f.q[2] * f.q[2]);
    float cosang = 0.0f;
    if (lp > 0.0f && lq > 0.0f)
        cosang = (f.p[0] * f.q[0] + f.p[1] * f.q[1] + f.p[2] * f.q[2]) / (lp * lq);
    if (cosang > 1.0f)
        cosang = 1.0f;
    if (cosang < -1.0f)
        cosang = -1.0f;
    const float ang = std::acos(cosang) * 57.29578f;
    return f.negative ? -ang : ang;
}

// Derivatives of the dihedral a-b-c-d (radians) by the four points, for the
// sign convention of dihedral_rad. With the bond vectors f = a - b, g = b - c,
// h = d - c and the normals m = f x g, n = h x g:
//   dphi/da = -|g| m / |m|^2, dphi/dd = |g| n / |n|^2,
//   dphi/db = -dphi/da - (f.g/|g|^2) dphi/da - (h.g/|g|^2) dphi/dd,
//   dphi/dc = -dphi/dd + (f.g/|g|^2) dphi/da + (h.g/|g|^2) dphi/dd.
// Returns false (and zeros) when a normal or the axis vanishes.
inline bool dihedral_derivatives(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 out[4])
{
    const Vec3 f = a - b, g = b - c, h = d - c;
    const Vec3 m = cross(f, g), n = cross(h, g);
    const double mm = dot(m, m), nn = dot(n, n), gg = dot(g, g);
    if (mm == 0.0 || nn == 0.0 || gg == 0.0) {
        out[0] = out[1] = out[2] = out[3] = Vec3{0.0, 0.0, 0.0};
        return false;
    }
    const double gl = std::sqrt(gg);
    const Vec3 da = (-gl / mm) * m;
    const Vec3 dd = (gl / nn) * n;
    const double fg = dot(f, g) / gg, hg = dot(h, g) / gg;
    out[0] = da;
    out[1] = -1.0 * da - fg * da - hg * dd;
    out[2] = -1.0 * dd + fg * da + hg * dd;
    out[3] = dd;
    return true;
}

// Angle a-b-c in radians (0..pi); 0 when a or c coincides with b.
inline double angle_rad(Vec3 a, Vec3 b, Vec3 c)
{
    const Vec3 u = a - b, v = c - b;
    const double s = norm(cross(u, v)), co = dot(u, v);
    if (s == 0.0 && co == 0.0)
        return 0.0;
    return std::atan2(s, co);
}
