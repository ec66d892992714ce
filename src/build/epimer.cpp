// Epimer and enantiomer over the atom table. The half turn is done in double
// precision in the structure's own frame, so nothing but the two branches
// moves and every bond length stays as it was.
#include "build/epimer.h"

#include <cmath>
#include <vector>

#include "build/rotbond.h"
#include "model/atoms.h"
#include "ui/msgbox.h"

int enant_axis = 1;

namespace {

constexpr double TINY = 0.00001;

bool in_table(int i) { return i >= 1 && i <= natom && i < MAXATOM; }

// Atoms reachable from p without passing a (p itself not included), as the
// bond rotation marks them. The masks are given back untouched.
std::vector<char> branch_of(int p, int a)
{
    std::vector<uint32_t> saved(natom + 1);
    for (int i = 1; i <= natom; ++i)
        saved[i] = atoms[i].substr;
    constexpr int scratch = 12;
    mark_side(p, a, scratch);
    std::vector<char> marked(natom + 1, 0);
    for (int i = 1; i <= natom; ++i) {
        marked[i] = (atoms[i].substr & (1u << scratch)) != 0;
        atoms[i].substr = saved[i];
    }
    return marked;
}

} // namespace

int make_epimer()
{
    const int a = selected[1], p = selected[2], q = selected[3];
    if (!in_table(a) || !in_table(p) || !in_table(q) || a == p || a == q || p == q) {
        show_error("You must select three atoms - center and two attachments - for epimer", "Epimer Setup");
        return 0;
    }
    // The axis: through A, in the A-P-Q plane, at right angles to P-Q.
    const double ux = atoms[q].x - atoms[p].x, uy = atoms[q].y - atoms[p].y, uz = atoms[q].z - atoms[p].z;
    const double ul = std::sqrt(ux * ux + uy * uy + uz * uz);
    double ax = atoms[a].x - atoms[p].x, ay = atoms[a].y - atoms[p].y, az = atoms[a].z - atoms[p].z;
    if (ul >= TINY) {
        const double t = (ax * ux + ay * uy + az * uz) / (ul * ul);
        ax -= t * ux;
        ay -= t * uy;
        az -= t * uz;
    }
    double al = std::sqrt(ax * ax + ay * ay + az * az);
    if (al < TINY) {
        // A on the P-Q line: any direction at right angles to P-Q will do.
        const double ex = std::abs(ux) < std::abs(uy) ? 1.0 : 0.0, ey = 1.0 - ex;
        ax = uy * 0.0 - uz * ey;
        ay = uz * ex - ux * 0.0;
        az = ux * ey - uy * ex;
        al = std::sqrt(ax * ax + ay * ay + az * az);
        if (al < TINY) {
            ax = 0.0;
            ay = 1.0;
            az = 0.0;
            al = 1.0;
        }
    }
    ax /= al;
    ay /= al;
    az /= al;
    const double cx = atoms[a].x, cy = atoms[a].y, cz = atoms[a].z;
    std::vector<char> moved(natom + 1, 0);
    // x' = c + 2 (u . d) u - d with d = x - c: the half turn about the axis.
    auto turn = [&](int i) {
        if (moved[i])
            return;
        moved[i] = 1;
        const double dx = atoms[i].x - cx, dy = atoms[i].y - cy, dz = atoms[i].z - cz;
        const double k = 2.0 * (dx * ax + dy * ay + dz * az);
        atoms[i].x = cx + k * ax - dx;
        atoms[i].y = cy + k * ay - dy;
        atoms[i].z = cz + k * az - dz;
    };
    // P's branch first; a ring through the centre comes along whole, and
    // Q's branch then turns only what is left.
    const std::vector<char> pb = branch_of(p, a);
    for (int i = 1; i <= natom; ++i)
        if (pb[i])
            turn(i);
    const std::vector<char> qb = branch_of(q, a);
    for (int i = 1; i <= natom; ++i)
        if (qb[i])
            turn(i);
    turn(p);
    turn(q);
    return 1;
}

int mirror_structure(int axis)
{
    if (axis < 1 || axis > 3)
        return 0;
    for (int i = 1; i <= natom; ++i) {
        Atom& at = atoms[i];
        if (axis == 1)
            at.x = -at.x;
        else if (axis == 2)
            at.y = -at.y;
        else
            at.z = -at.z;
    }
    return 1;
}
