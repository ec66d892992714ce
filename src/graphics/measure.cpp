// Measurements between atoms and centroid points, the Karplus relation for
// vicinal H-H couplings and the POAV analysis of trigonal atoms. The query
// measurements work in single precision, as the scans have always seen them.
#include "graphics/measure.h"

#include <cmath>

#include "base/vec3.h"
#include "model/centroids.h"
#include "model/restraints.h"
#include "model/geometry.h"
#include "model/atoms.h"

// Measures distances, angles and dihedrals, and derives vicinal couplings and POAV values from the
// atom table. The query functions turn each point number into float coordinates through point_xyz,
// which takes atoms and centroid points alike, and yield 0 as soon as one point is rejected. The
// coupling code works from atom types and neighbour lists, looks up the two constant tables and
// leaves early with a marker value when a fragment does not fit. The POAV code chains the
// double-precision vector helpers.
const std::array<float, 61> karplus_chi = {
    0.0f,                                  //  0
    2.6f,  2.6f,  2.6f,  2.6f,  2.2f,      //  1- 5
    3.5f,  3.5f,  3.05f, 3.05f, 3.05f,     //  6-10
    3.9f,  3.15f, 2.95f, 2.65f, 2.6f,      // 11-15
    2.44f, 2.44f, 2.44f, 1.9f,  0.0f,      // 16-20
    2.2f,  2.6f,  2.2f,  2.2f,  2.15f,     // 21-25
    2.05f, 2.05f, 2.2f,  2.6f,  2.6f,      // 26-30
    1.9f,  1.9f,  1.55f, 2.55f, 2.3f,      // 31-35
    2.2f,  3.05f, 2.44f, 2.48f, 2.6f,      // 36-40
    3.05f, 3.5f,  0.0f,  1.47f, 0.0f,      // 41-45
    3.5f,  2.06f, 2.6f,  0.0f,  0.0f,      // 46-50
    0.0f,  0.0f,  0.0f,  0.0f,  0.0f,      // 51-55
    2.6f,  2.6f,  0.0f,  0.0f,  0.0f,      // 56-60
};

// Row 1 has to stay all zero: karplus_coupling recognises that case by a sum of exactly 0 and puts
// 7 Hz in its place.
const std::array<std::array<float, 7>, 5> karplus_params = {{
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},          // unused
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},          // one heavy substituent: 7 Hz
    {13.70f, -0.73f, 0.00f, 0.56f, -2.47f, 16.9f, 0.14f},
    {13.22f, -0.99f, 0.00f, 0.87f, -2.46f, 19.9f, 0.00f},
    {13.24f, -0.91f, 0.00f, 0.53f, -2.41f, 15.5f, 0.19f},
}};

namespace {

// Atom numbers start at 1, so 0, which marks an empty neighbour slot, is rejected as well.
bool atom_ok(int i) { return i > 0 && i <= natom; }

// Coordinates of a measurement point in single precision; false when the
// point names no atom of the table and no centroid group in use.
bool point_xyz(int p, float out[3])
{
    if (p > 0) {
        if (!atom_ok(p))
            return false;
        out[0] = static_cast<float>(atoms[p].x);
        out[1] = static_cast<float>(atoms[p].y);
        out[2] = static_cast<float>(atoms[p].z);
        return true;
    }
    // Point 0 arrives here as k = 0 and fails the lower bound below, so it is neither an atom nor
    // a centroid.
    const int k = -p;
    if (k < 1 || k > 10 || k > centroids.count)
        return false;
    // Runs before the arrays are read, and only for a group number that passed the range check.
    // The arrays are 0-based, so point -1 reads element 0.
    update_centroids();
    out[0] = static_cast<float>(centroids.x[k - 1]);
    out[1] = static_cast<float>(centroids.y[k - 1]);
    out[2] = static_cast<float>(centroids.z[k - 1]);
    return true;
}

// The range check keeps unknown types from indexing past the table; callers treat the 0 as "no
// value".
float chi(int type) { return type >= 0 && type <= 60 ? karplus_chi[type] : 0.0f; }

// Types 56 and 57 are carbons of type 1 for the relation.
int centre_type(int atom)
{
    const int t = atoms[atom].type_qfx;
    return t == 56 || t == 57 ? 1 : t;
}

} // namespace

// A y of 0.0 or -0.0 gives a positive result, because the test is y < 0.0; std::copysign would
// return a negative value for -0.0.
double copy_sign(double x, double y) { return y < 0.0 ? -std::fabs(x) : std::fabs(x); }

float vector_angle(float ax, float ay, float az, float bx, float by, float bz, float lena, float lenb)
{
    // Coincident points have no direction to measure from.
    if (lena == 0.0f || lenb == 0.0f)
        return 0.0f;
    float c = (ax * bx + ay * by + az * bz) / (lena * lenb);
    // Rounding can lift the quotient for parallel vectors slightly past 1, where acos would return
    // NaN. A cosine of 1.0000001 becomes 1 and gives an angle of 0.
    if (std::fabs(c) > 1.0f)
        c = c > 0.0f ? 1.0f : -1.0f;
    return std::acos(c);
}

// Takes atom numbers only, unlike query_angle, so a negative centroid point gives 0 here. The
// result is cleared first, which leaves *out defined on every return.
float bond_angle(int a, int b, int c, float* out)
{
    *out = 0.0f;
    if (!atom_ok(a) || !atom_ok(b) || !atom_ok(c))
        return 0.0f;
    // Coordinates are narrowed to float before the subtraction, as point_xyz does, so both angle
    // functions round in the same way.
    const float bx = static_cast<float>(atoms[b].x), by = static_cast<float>(atoms[b].y),
                bz = static_cast<float>(atoms[b].z);
    const float ux = static_cast<float>(atoms[a].x) - bx, uy = static_cast<float>(atoms[a].y) - by,
                uz = static_cast<float>(atoms[a].z) - bz;
    const float vx = static_cast<float>(atoms[c].x) - bx, vy = static_cast<float>(atoms[c].y) - by,
                vz = static_cast<float>(atoms[c].z) - bz;
    const float lu = std::sqrt(ux * ux + uy * uy + uz * uz);
    const float lv = std::sqrt(vx * vx + vy * vy + vz * vz);
    *out = vector_angle(ux, uy, uz, vx, vy, vz, lu, lv) * 57.2958f;
    return *out;
}

// A result of 0 can mean a rejected point or two coincident ones; the caller cannot tell them
// apart from the value.
float query_distance(int p1, int p2)
{
    float a[3], b[3];
    if (!point_xyz(p1, a) || !point_xyz(p2, b))
        return 0.0f;
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float* query_angle(int p1, int p2, int p3, float* out)
{
    *out = 0.0f;
    float a[3], b[3], c[3];
    if (!point_xyz(p1, a) || !point_xyz(p2, b) || !point_xyz(p3, c))
        return out;
    const float ux = a[0] - b[0], uy = a[1] - b[1], uz = a[2] - b[2];
    const float vx = c[0] - b[0], vy = c[1] - b[1], vz = c[2] - b[2];
    const float lu = std::sqrt(ux * ux + uy * uy + uz * uz);
    const float lv = std::sqrt(vx * vx + vy * vy + vz * vz);
    *out = vector_angle(ux, uy, uz, vx, vy, vz, lu, lv) * 57.2958f;
    return out;
}

// The 0 for a rejected point is also a valid cis dihedral, so callers that need the difference
// have to check the points themselves.
float query_dihedral(int p1, int p2, int p3, int p4)
{
    float q1[3], q2[3], q3[3], q4[3];
    if (!point_xyz(p1, q1) || !point_xyz(p2, q2) || !point_xyz(p3, q3) || !point_xyz(p4, q4))
        return 0.0f;
    return dihedral_deg_single(q1, q2, q3, q4);
}

// Picks one of two relations from the types of the two centres. A pair of types 1 and 2 uses a
// short cos²/sin² form; other accepted pairs use the generalised form, which needs three
// substituents with known electronegativity on each centre. The atom numbers are checked first
// because the dihedral and type lookups index the table with them.
double karplus_coupling(int h1, int c1, int c2, int h2)
{
    if (!atom_ok(h1) || !atom_ok(c1) || !atom_ok(c2) || !atom_ok(h2))
        return KARPLUS_NOT_APPLICABLE;
    const float phi = static_cast<float>(dihedral_angle(h1, c1, c2, h2));
    const float phir = phi * 0.01745329f;
    const int tb = centre_type(c1), tc = centre_type(c2);
    if (tb != 1 && tb != 2 && tb != 22)
        return KARPLUS_NOT_APPLICABLE;
    if (tb == 2 && tc == 2)
        return KARPLUS_NOT_APPLICABLE;

    const double cphi = std::cos(static_cast<double>(phir));
    const double sphi = std::sin(static_cast<double>(phir));
    if ((tb == 1 && tc == 2) || (tb == 2 && tc == 1)) {
        // The larger factor applies beyond 90 degrees. At 0 degrees the result is 6.6 Hz, at 180
        // degrees 11.6 Hz, and near 90 degrees only the 2.6 Hz sine term remains.
        const double a = std::fabs(phi) <= 90.0f ? 6.6 : 11.6;
        return a * cphi * cphi + 2.6 * sphi * sphi;
    }

    // The generalised relation: three substituent slots per side, the end
    // atom first, then the centre's first two other neighbours.
    const int ends[2] = {h1, h2};
    const int centres[2] = {c1, c2};
    int slot[2][3];
    for (int s = 0; s < 2; ++s) {
        const int end = ends[s], centre = centres[s], other = centres[1 - s];
        slot[s][0] = end;
        int found = 0;
        // Empty slots, the opposite centre and the end atom are passed over, and the search stops
        // after two hits, so the order of iat decides which substituents count.
        for (int k = 0; k < MAXIAT && found < 2; ++k) {
            const int nb = atoms[centre].iat[k];
            if (nb != 0 && nb != other && nb != end)
                slot[s][1 + found++] = nb;
        }
        if (found < 2)
            return KARPLUS_NOT_APPLICABLE;
        for (int j = 1; j < 3; ++j)
            if (!atom_ok(slot[s][j]))
                return KARPLUS_NOT_APPLICABLE;
    }

    // Types 5 and 36 do not count as heavy. The end atoms are included, so n can reach 6 when they
    // are heavy themselves.
    int n = 0;
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < 3; ++j) {
            const int t = atoms[slot[s][j]].type_qfx;
            if (t != 5 && t != 36)
                ++n;
        }

    // The sign tells on which side of the end atom a substituent lies, seen along the bond between
    // the centres. It later decides whether phi enters the phase as it is or negated. Slot 0 is
    // the end atom and keeps its 1.
    double xi[2][3] = {{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}};
    for (int s = 0; s < 2; ++s)
        for (int j = 1; j < 3; ++j)
            if (dihedral_angle(ends[s], centres[s], centres[1 - s], slot[s][j]) < 0.0)
                xi[s][j] = -1.0;

    // Differences are taken against the value of type 5, 2.2, so a type 5 slot contributes 0 and a
    // type 6 slot 3.5 - 2.2 = 1.3.
    const float chi_h = karplus_chi[5];
    double dchi[2][3];
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < 3; ++j) {
            const float x = chi(atoms[slot[s][j]].type_qfx);
            // A substituent without a table value rejects the whole fragment, whereas a beta atom
            // without one is merely skipped further down.
            if (x == 0.0f)
                return KARPLUS_NOT_APPLICABLE;
            dchi[s][j] = static_cast<double>(x - chi_h);
        }

    if (n == 0)
        return KARPLUS_NO_HEAVY;
    // The table has rows for one to four heavy substituents; more arise only
    // when the end atoms themselves are heavy, which the relation does not cover.
    if (n > 4)
        return KARPLUS_NOT_APPLICABLE;
    const std::array<float, 7>& p = karplus_params[n];

    // Beta substituents lower the effective electronegativity of a slot.
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < 3; ++j) {
            // With n = 2, a type 6 slot (1.3) carrying one type 1 neighbour (2.6) drops to 1.3 -
            // 0.14 * 0.4 = 1.244. Type 5 neighbours change nothing, and neither does any neighbour
            // for n = 3, where the last parameter is 0.
            const int at = slot[s][j];
            for (int k = 0; k < 4; ++k) {
                const int nb = atoms[at].iat[k];
                if (nb == 0 || nb == centres[s] || !atom_ok(nb))
                    continue;
                const float x = chi(atoms[nb].type_qfx);
                if (x != 0.0f)
                    dchi[s][j] -= static_cast<double>(p[6]) * static_cast<double>(x - chi_h);
            }
        }

    // The torsion part alone: for n = 2 it gives 13.70 - 0.73 = 12.97 at 0 degrees and 13.70 +
    // 0.73 = 14.43 at 180 degrees.
    double j_hz = p[0] * cphi * cphi + p[1] * cphi + p[2];
    for (int s = 0; s < 2; ++s)
        for (int j = 1; j < 3; ++j) {
            // Only slots 1 and 2 add a term; the end atoms do not. The phase shift is in degrees
            // per unit of difference, so 0.017453 turns it into radians: for n = 2 and d = 1.3 it
            // is 16.9 * 1.3 = 21.97 degrees.
            const double d = dchi[s][j];
            const double c = std::cos(xi[s][j] * phir + p[5] * std::fabs(d * 0.017453));
            j_hz += d * (p[3] + p[4] * c * c);
        }
    // Row 1 makes every term zero, so one heavy substituent gives 7 Hz whatever the dihedral.
    if (n == 1 && j_hz == 0.0)
        j_hz = 7.0;
    return j_hz;
}

// The length is taken before scaling. At 1e-10 or below the raw difference stays in out, which
// avoids a division by zero but means out is then not a unit vector.
void vec_unit(const double a[3], const double b[3], double out[3], double* len)
{
    for (int i = 0; i < 3; ++i)
        out[i] = b[i] - a[i];
    *len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (*len > 1e-10)
        for (int i = 0; i < 3; ++i)
            out[i] /= *len;
}

void vec_cross(const double u[3], const double v[3], double out[3])
{
    // All three components are computed before out is written, so out may be the same array as u
    // or v.
    const double x = u[1] * v[2] - u[2] * v[1];
    const double y = u[2] * v[0] - u[0] * v[2];
    const double z = u[0] * v[1] - u[1] * v[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The dot product equals the cosine only for vectors of unit length. Limiting it to 0.999999 means
// parallel vectors report about 0.08 degrees rather than 0.
void vec_angle(const double u[3], const double v[3], double* cosout, double* degout)
{
    double c = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    if (std::fabs(c) >= 1.0)
        c = copy_sign(0.999999, c);
    *cosout = c;
    *degout = std::acos(c) * 57.29577951308;
}

// Reduces the bonds to unit vectors, finds the axis that makes the same angle with all three, and
// reports that angle. The s-character measure comes from the three angles between the bonds.
void poav_angle(int atom, double* poav, double* schar)
{
    *poav = 0.0;
    *schar = 0.0;
    if (!atom_ok(atom))
        return;
    double nb[3][3];
    int found = 0;
    for (int k = 0; k < MAXIAT && found < 3; ++k) {
        const int j = atoms[atom].iat[k];
        // Entries with bo 9 are passed over, and neighbours after the third accepted one are
        // ignored.
        if (j == 0 || atoms[atom].bo[k] == 9 || !atom_ok(j))
            continue;
        nb[found][0] = atoms[j].x;
        nb[found][1] = atoms[j].y;
        nb[found][2] = atoms[j].z;
        ++found;
    }
    // Fewer than three bonds give no trigonal centre to analyse.
    if (found < 3)
        return;
    const double centre[3] = {atoms[atom].x, atoms[atom].y, atoms[atom].z};
    double u1[3], u2[3], u3[3], len;
    vec_unit(centre, nb[0], u1, &len);
    vec_unit(centre, nb[1], u2, &len);
    vec_unit(centre, nb[2], u3, &len);

    double d21[3], d23[3], cr[3], n[3];
    const double zero[3] = {0.0, 0.0, 0.0};
    // The tips of the three unit vectors span a plane. Its normal is perpendicular to both
    // differences, so its dot product with each bond vector is the same, and measuring against u1
    // alone is enough later.
    for (int i = 0; i < 3; ++i) {
        d21[i] = u2[i] - u1[i];
        d23[i] = u2[i] - u3[i];
    }
    vec_cross(d21, d23, cr);
    vec_unit(zero, cr, n, &len);
    // The axis is turned away from the bonds, which puts the angle at 90 degrees or more: 90 for a
    // planar centre, about 109.47 for a tetrahedral one.
    if (n[0] * u1[0] + n[1] * u1[1] + n[2] * u1[2] >= 0.0)
        for (double& v : n)
            v = -v;

    double c12, c13, c23, deg;
    vec_angle(u1, u2, &c12, &deg);
    vec_angle(u1, u3, &c13, &deg);
    vec_angle(u2, u3, &c23, &deg);
    double csp, theta_sp;
    vec_angle(n, u1, &csp, &theta_sp);
    *poav = theta_sp;

    // A bond at right angles to another has no s share (the term's limit is 0).
    auto term = [](double num, double den) {
        if (den == 0.0)
            return 0.0;
        return 1.0 / (1.0 + std::fabs(num / den));
    };
    // Planar, with all cosines -0.5: each term is 1 / (1 + 2) = 1/3, the sum is 1 and the measure
    // 0. Tetrahedral, with cosines -1/3: each term is 1/4, the sum 3/4 and the measure 1/3.
    const double s = term(c23, c12 * c13) + term(c13, c23 * c12) + term(c12, c23 * c13);
    *schar = s > 0.0 ? std::fabs(1.0 / s - 1.0) : 0.0;
}
