// The bond angle in single precision and its helpers.
#include "forcefield/assign/geomhelp.h"

#include <cmath>

#include "model/atoms.h"

// Both vectors point towards b, which leaves the angle between them unchanged. If an end coincides
// with b the cosine is 0/0, and clamp_acos turns that NaN into an angle of 0.
float* bond_angle(int a, int b, int c, float* out)
{
    const float ux = static_cast<float>(atoms[b].x - atoms[a].x);
    const float uy = static_cast<float>(atoms[b].y - atoms[a].y);
    const float uz = static_cast<float>(atoms[b].z - atoms[a].z);
    const float vx = static_cast<float>(atoms[b].x - atoms[c].x);
    const float vy = static_cast<float>(atoms[b].y - atoms[c].y);
    const float vz = static_cast<float>(atoms[b].z - atoms[c].z);
    const float lu = std::sqrt(ux * ux + uy * uy + uz * uz);
    const float lv = std::sqrt(vx * vx + vy * vy + vz * vz);
    const float ang = static_cast<float>(vector_angle(ux, uy, uz, vx, vy, vz, lu, lv));
    *out = static_cast<float>(ang * 57.2958f);
    return out;
}

// The lengths are taken as given, so they must match the vectors. Products are formed in double,
// and a cosine rounded past 1 or -1 is brought back to that limit.
double vector_angle(float ux, float uy, float uz, float vx, float vy, float vz, float lu, float lv)
{
    double c = (static_cast<double>(ux) * vx + static_cast<double>(uy) * vy + static_cast<double>(uz) * vz) /
               (static_cast<double>(lu) * lv);
    if (std::fabs(c) > 1.0)
        c = c / std::fabs(c);
    return clamp_acos(static_cast<float>(c));
}

double clamp_acos(float x)
{
    double d = x;
    // The negated test is also true for NaN, which a plain d > 1.0 would let through.
    if (!(d <= 1.0))
        d = 1.0;
    if (d < -1.0)
        d = -1.0;
    return std::acos(d);
}

double copy_sign(double x, double y) { return y < 0 ? -std::fabs(x) : std::fabs(x); }
