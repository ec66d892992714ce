// Dihedral and out-of-plane angles, the drawing-tool bond scale and the
// centring of the structure. The dihedral is computed in single precision
// as measurements and searches have always seen it.
#include "model/geometry.h"

#include <cassert>
#include <cmath>

#include "base/vec3.h"
#include "model/atoms.h"

// Measures torsion and out-of-plane angles on the global atom table, derives a scale for drawn
// bonds and shifts atoms to the origin. The two angle functions only read coordinates and answer 0
// for an atom number outside 1..natom. compute_bond_scale averages bond lengths and leaves its
// result in bond_rescale without moving an atom; center_atoms is the one function here that
// changes coordinates.
float bond_rescale = 1.0f;

namespace {

bool in_table(int i) { return i > 0 && i <= natom; }

// Active types that mark hydrogens and sulfurs drawn with their own lengths.
bool skipped_near_type(int t)
{
    switch (t) {
    case 5: case 15: case 21: case 23: case 24: case 28: case 36: case 38:
        return true;
    default:
        return false;
    }
}

double bond_length(int i, int j)
{
    double dx = atoms[i].x - atoms[j].x;
    double dy = atoms[i].y - atoms[j].y;
    double dz = atoms[i].z - atoms[j].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

double dihedral_angle(int a, int b, int c, int d)
{
    // 0 is also a genuine angle (a planar cis arrangement), so a caller cannot tell a bad atom
    // number from the result.
    if (!in_table(a) || !in_table(b) || !in_table(c) || !in_table(d))
        return 0.0;
    float p[4][3];
    const int ids[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        p[k][0] = static_cast<float>(atoms[ids[k]].x);
        p[k][1] = static_cast<float>(atoms[ids[k]].y);
        p[k][2] = static_cast<float>(atoms[ids[k]].z);
    }
    return dihedral_deg_single(p[0], p[1], p[2], p[3]);
}

double out_of_plane_angle(int a, int b, int c, int d)
{
    if (!in_table(a) || !in_table(b) || !in_table(c) || !in_table(d))
        return 0.0;
    // All three vectors start at b. With b at the origin, a = (1,0,0), c = (0,1,0) and d =
    // (1,0,1), the normal is (0,0,1) and s = 1/sqrt(2), giving 45 degrees. Swapping a and c flips
    // the normal and with it the sign.
    double ux = atoms[a].x - atoms[b].x, uy = atoms[a].y - atoms[b].y, uz = atoms[a].z - atoms[b].z;
    double wx = atoms[c].x - atoms[b].x, wy = atoms[c].y - atoms[b].y, wz = atoms[c].z - atoms[b].z;
    double vx = atoms[d].x - atoms[b].x, vy = atoms[d].y - atoms[b].y, vz = atoms[d].z - atoms[b].z;
    double lu = std::sqrt(ux * ux + uy * uy + uz * uz);
    double lw = std::sqrt(wx * wx + wy * wy + wz * wz);
    double lv = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (lu == 0.0 || lw == 0.0 || lv == 0.0)
        return 0.0;
    double cosang = (ux * wx + uy * wy + uz * wz) / (lu * lw);
    // Rounding can push the cosine of nearly parallel vectors just past 1, and the square root
    // below would then be NaN.
    if (cosang > 1.0)
        cosang = 1.0;
    if (cosang < -1.0)
        cosang = -1.0;
    double sinang = std::sqrt(1.0 - cosang * cosang);
    // a, b and c on one line span no plane.
    if (sinang < 1e-12)
        return 0.0;
    double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    // The cross product has length lu * lw * sinang, so this division leaves the sine of the angle
    // between b-d and the plane.
    double s = (cx * vx + cy * vy + cz * vz) / (lu * lw * lv * sinang);
    if (s > 1.0)
        s = 1.0;
    if (s < -1.0)
        s = -1.0;
    return std::asin(s) * 57.29577951308;
}

float compute_bond_scale()
{
    double sum = 0.0;
    int count = 0;
    bool sulfur = false;
    for (int i = 1; i <= natom; ++i) {
        const Atom& ai = atoms[i];
        if (ai.type == 0 || ai.type == 20)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = ai.iat[k];
            // j < i drops the second sighting of each bond, which is listed at both of its atoms.
            if (j == 0 || ai.bo[k] == 9 || j < i || j > natom)
                continue;
            // Set before the type test below, so a sulfur whose bond is left out of the mean can
            // still select the 1.73 target.
            if (ai.atnum == 16)
                sulfur = true;
            if (skipped_near_type(ai.type) || skipped_near_type(atoms[j].type) || atoms[j].type == 20)
                continue;
            sum += bond_length(i, j);
            ++count;
        }
    }
    double factor = 1.2;
    if (count > 0 && sum > 0.0) {
        // A mean drawn length of 0.9 without sulfur gives 1.53 / 0.9 = 1.7.
        factor = (sulfur ? 1.73 : 1.53) / (sum / count);
    } else if (natom > 1) {
        // Reached when the filters left no usable bond. This pass takes every type and aims at
        // 1.1, so a lone bond drawn 2.2 long gives 0.5.
        double all = 0.0;
        int nall = 0;
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < MAXIAT; ++k) {
                int j = atoms[i].iat[k];
                if (j > i && j <= natom && atoms[i].bo[k] != 9) {
                    all += bond_length(i, j);
                    ++nall;
                }
            }
        // Coincident atoms give no usable mean; keep the default then.
        if (nall > 0 && all > 0.0)
            factor = 1.1 / (all / nall);
    }
    bond_rescale = static_cast<float>(factor);
    return bond_rescale;
}

void center_atoms(int n)
{
    assert(n >= -2 && n < MAXSUBSTR);
    // Both loops below must use this one test, so that the atoms moved are exactly those averaged.
    auto chosen = [n](int i) {
        if (n == -2)
            return true;
        if (n == -1)
            return atoms[i].substr == 0;
        return (atoms[i].substr & (1u << n)) != 0;
    };
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    int count = 0;
    for (int i = 1; i <= natom; ++i)
        if (chosen(i)) {
            sx += static_cast<float>(atoms[i].x);
            sy += static_cast<float>(atoms[i].y);
            sz += static_cast<float>(atoms[i].z);
            ++count;
        }
    // The subset's own centroid: dividing by every atom would leave a part
    // of the structure off the origin.
    if (count == 0)
        return;
    // Chosen atoms at x = 1 and x = 3 give a centroid of 2 and end at -1 and 1.
    sx /= static_cast<float>(count);
    sy /= static_cast<float>(count);
    sz /= static_cast<float>(count);
    for (int i = 1; i <= natom; ++i)
        if (chosen(i)) {
            atoms[i].x -= sx;
            atoms[i].y -= sy;
            atoms[i].z -= sz;
        }
}
