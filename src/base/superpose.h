// Least-squares superposition of two point sets (Kabsch): the proper
// rotation that brings paired points of one set onto the other, its RMS
// deviation, and the 3 x 3 symmetric eigen-solver it rests on. Callers pass
// points already centred where they want a superposition about centroids.
#pragma once

#include "base/vec3.h"

// Eigenvalues and eigenvectors of a symmetric 3 x 3 matrix by cyclic Jacobi
// rotations. a is destroyed above the diagonal; values[k] pairs with the
// column vectors[.][k]. False when 50 sweeps do not clear the off-diagonal
// elements.
bool jacobi_eigen3(double a[3][3], double values[3], double vectors[3][3]);

// The proper rotation u (never a reflection) minimising
// sum_k w_k |target_k - u mobile_k|^2 over n pairs (w null: unit weights),
// from the eigenvectors of R^T R with R = sum w target mobile^T. False, with
// u the identity, when the pairs do not fix a rotation (fewer than two
// independent directions) or the eigen-solver fails.
bool kabsch_rotation(int n, const Vec3* target, const Vec3* mobile, const double* w, double u[3][3]);

// u v.
inline Vec3 rotate(const double u[3][3], Vec3 v)
{
    return {u[0][0] * v.x + u[0][1] * v.y + u[0][2] * v.z, u[1][0] * v.x + u[1][1] * v.y + u[1][2] * v.z,
            u[2][0] * v.x + u[2][1] * v.y + u[2][2] * v.z};
}

// Centroid of n points.
Vec3 centroid(int n, const Vec3* p);

// RMS deviation of the n pairs after moving both sets to their centroids and
// turning mobile onto target by kabsch_rotation.
double superposed_rms(int n, const Vec3* target, const Vec3* mobile);
