// Bond rotation for the Rotate Bond dialog, the searches, scans and builders:
// the moving side is marked with a spare substructure bit and turned about
// the bond in double precision, so the dihedral lands on the angle asked.
#include "build/rotbond.h"

#include <cassert>
#include <cmath>

#include "base/vec3.h"
#include "model/atoms.h"
#include "base/numarray.h"
#include "base/log.h"

namespace {

constexpr double DEG = 3.14159265358979323846 / 180.0;

bool in_table(int i) { return i >= 1 && i <= natom; }

// Marks bit on the unmarked neighbours of atom i, a excepted; true when any was new.
bool spread_mark(int i, int a, uint32_t bit)
{
    bool changed = false;
    for (int s = 0; s < MAXIAT; ++s) {
        const int n = atoms[i].iat[s];
        if (!in_table(n) || n == a || (atoms[n].substr & bit))
            continue;
        atoms[n].substr |= bit;
        changed = true;
    }
    return changed;
}

// 3 x 3 rotation matrices, rows first.
struct Mat3 {
    double m[3][3];
};

Mat3 product(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Rotations by (sine, cosine): about z maps (x, y) to (c x - s y, s x + c y),
// about y maps (x, z) to (c x + s z, -s x + c z), about x maps (y, z) to
// (c y - s z, s y + c z).
Mat3 about_z(double s, double c) { return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}}; }
Mat3 about_y(double s, double c) { return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}; }
Mat3 about_x(double s, double c) { return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}}; }

} // namespace

void mark_side(int a, int b, int n)
{
    assert(n >= 0 && n < MAXSUBSTR);
    const uint32_t bit = 1u << n;
    for (int i = 1; i <= natom; ++i)
        atoms[i].substr &= ~bit;
    if (!in_table(a))
        return;
    for (int s = 0; s < MAXIAT; ++s) {
        const int m = atoms[a].iat[s];
        if (in_table(m) && m != b)
            atoms[m].substr |= bit;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].substr & bit)
                changed |= spread_mark(i, a, bit);
    }
    // Reaching b means a-b lies in a ring: the far end of the bond and what
    // hangs on it must not turn with a's side.
    if (in_table(b) && (atoms[b].substr & bit)) {
        atoms[b].substr &= ~bit;
        for (int s = 0; s < MAXIAT; ++s) {
            const int m = atoms[b].iat[s];
            if (in_table(m) && m != a)
                atoms[m].substr &= ~bit;
        }
    }
}

double measure_dihedral(int a, int b, int c, int d)
{
    if (!in_table(a) || !in_table(b) || !in_table(c) || !in_table(d))
        return 0.0;
    const Atom &A = atoms[a], &B = atoms[b], &C = atoms[c], &D = atoms[d];
    return dihedral_rad({A.x, A.y, A.z}, {B.x, B.y, B.z}, {C.x, C.y, C.z}, {D.x, D.y, D.z}) / DEG;
}

void rotbond(int a, int b, int c, int d, double angle)
{
    int s = -1;
    for (int k = 0; k < MAXSUBSTR; ++k)
        if (substr.used[k] == 0) {
            s = k;
            break;
        }
    if (s < 0) {
        log_line("Error in rotbond- no substructs left\n");
        return;
    }
    if (!in_table(b) || !in_table(c))
        return;
    int* saved = alloc_ivec(0, natom);
    for (int i = 1; i <= natom; ++i)
        saved[i] = static_cast<int>(atoms[i].substr);
    mark_side(b, c, s);

    // Turn v = c - b onto +x (about z, then about y), turn about x by -delta,
    // and turn back. A bond with no length in the x-y plane skips the first turn.
    const double px = atoms[b].x, py = atoms[b].y, pz = atoms[b].z;
    const double vx = atoms[c].x - px, vy = atoms[c].y - py, vz = atoms[c].z - pz;
    double sin1 = 0.0, cos1 = 1.0;
    const double r1 = std::sqrt(vx * vx + vy * vy);
    if (r1 > 0.0) {
        sin1 = -vy / r1;
        cos1 = vx / r1;
    }
    const double vx1 = vx * cos1 - vy * sin1;
    double sin2 = 0.0, cos2 = 1.0;
    const double r2 = std::sqrt(vx1 * vx1 + vz * vz);
    if (r2 > 0.0) {
        sin2 = vz / r2;
        cos2 = vx1 / r2;
    }
    const double delta = (angle - measure_dihedral(a, b, c, d)) * DEG;
    const Mat3 align = product(about_y(sin2, cos2), about_z(sin1, cos1));
    const Mat3 back = product(about_z(-sin1, cos1), about_y(-sin2, cos2));
    const Mat3 rot = product(back, product(about_x(std::sin(-delta), std::cos(-delta)), align));

    const uint32_t bit = 1u << s;
    for (int i = 1; i <= natom; ++i) {
        Atom& at = atoms[i];
        if (!(at.substr & bit))
            continue;
        const double x = at.x - px, y = at.y - py, z = at.z - pz;
        at.x = rot.m[0][0] * x + rot.m[0][1] * y + rot.m[0][2] * z + px;
        at.y = rot.m[1][0] * x + rot.m[1][1] * y + rot.m[1][2] * z + py;
        at.z = rot.m[2][0] * x + rot.m[2][1] * y + rot.m[2][2] * z + pz;
    }

    for (int i = 1; i <= natom; ++i)
        atoms[i].substr = static_cast<uint32_t>(saved[i]);
    free_ivec(saved, 0, natom);
}

double rotbond_scroll_angle(double angle, int action, int pos)
{
    switch (action) {
    case ROTSCROLL_LINELEFT: angle -= 2.0; break;
    case ROTSCROLL_LINERIGHT: angle += 2.0; break;
    case ROTSCROLL_PAGELEFT: angle -= 15.0; break;
    case ROTSCROLL_PAGERIGHT: angle += 15.0; break;
    case ROTSCROLL_TOP: angle = 0.0; break;
    case ROTSCROLL_BOTTOM: angle = 360.0; break;
    case ROTSCROLL_THUMB: angle = pos; break;
    default: break;
    }
    if (angle > 360.0)
        angle -= 360.0;
    if (angle < 0.0)
        angle += 360.0;
    return angle;
}
