// Least-squares superposition of two point sets: the proper rotation that
// brings paired points of one set onto the other (Horn's unit quaternion) and
// the RMS deviation after it. Callers pass points already centred where they
// want a superposition about centroids.
#pragma once

#include "base/jacobi.h"
#include "base/vec3.h"

// The proper rotation r (rows, so p' = r p, never a reflection) that
// minimises sum w_k |fixed_k - r moving_k|^2 over k = 0..n-1, turning about
// the origin (no translation). w may be null (every weight 1). Pairs that fix
// the turn only partly (two points, points on a line) are settled as the SVD
// form settles them; with n = 0, or points that fix no turn, r is the
// identity.
void best_rotation(const Vec3* fixed, const Vec3* moving, const double* w, int n, double r[3][3]);

// best_rotation for callers that keep their points as they are unless the
// pairs fix the whole turn: false, with u the identity, when the pairs span
// fewer than two independent directions or the eigen-solver fails.
bool kabsch_rotation(int n, const Vec3* target, const Vec3* mobile, const double* w, double u[3][3]);

// u v.
inline Vec3 rotate(const double u[3][3], Vec3 v)
{
    return {u[0][0] * v.x + u[0][1] * v.y + u[0][2] * v.z, u[1][0] * v.x + u[1][1] * v.y + u[1][2] * v.z,
            u[2][0] * v.x + u[2][1] * v.y + u[2][2] * v.z};
}

// Centroid of n points.
Vec3 centroid(int n, const Vec3* p);

// Moves the n points to their centroid (the points' mean at the origin).
void centre_points(Vec3* p, int n);

// The root-mean-square distance of the pairs after both sets are moved to
// their centroids and the moving set is turned by best_rotation; 0 for n = 0.
double superposed_rmsd(const Vec3* fixed, const Vec3* moving, int n);

// superposed_rmsd with the count first.
inline double superposed_rms(int n, const Vec3* target, const Vec3* mobile)
{
    return superposed_rmsd(target, mobile, n);
}
