// Least-squares superposition of paired points (Kabsch's problem, solved by
// Horn's unit quaternion): the proper rotation that brings one set closest
// to the other, and the deviation left after it.
#pragma once

#include "base/vec3.h"

// The proper rotation r (rows, so p' = r p) that minimises
// sum w_k |fixed_k - r moving_k|^2 over k = 0..n-1, turning about the
// origin (no translation). w may be null (every weight 1). With n = 0, or
// points that fix no turn, r is the identity.
void best_rotation(const Vec3* fixed, const Vec3* moving, const double* w, int n, double r[3][3]);

// Moves the n points to their centroid (the points' mean at the origin).
void centre_points(Vec3* p, int n);

// The root-mean-square distance of the pairs after both sets are moved to
// their centroids and the moving set is turned by best_rotation; 0 for n = 0.
double superposed_rmsd(const Vec3* fixed, const Vec3* moving, int n);

// p turned by the rotation of rows r.
inline Vec3 rotate(const double r[3][3], Vec3 p)
{
    return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z, r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z,
            r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z};
}
