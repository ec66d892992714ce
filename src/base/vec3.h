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

// Dihedral a-b-c-d in radians (-pi..pi) by atan2 of the normals u x w and
// v x w (u = a - b, w = c - b, v = d - b), which keeps full precision near 0
// and pi; the sign is that of u . (v x w). 0 when either normal vanishes.
inline double dihedral_rad(Vec3 a, Vec3 b, Vec3 c, Vec3 d)
{
    const Vec3 u = a - b, w = c - b, v = d - b;
    const Vec3 p = cross(u, w), q = cross(v, w);
    const double sine = norm(cross(p, q));
    const double cosine = dot(p, q);
    if (sine == 0.0 && cosine == 0.0)
        return 0.0;
    const double ang = std::atan2(sine, cosine);
    return dot(u, q) < 0.0 ? -ang : ang;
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
