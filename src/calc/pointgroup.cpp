// Point groups from coincidence tests of transformed copies of a structure.
// Atoms are grouped into shells of equivalent atoms (same mass, same
// distance from the centre or from the axis) so that the trial axes and
// planes come only from pairs and triples of equivalent atoms.
#include "calc/pointgroup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/numarray.h"
#include "calc/calc.h"
#include "calc/diagonalize.h"
#include "model/atoms.h"

// Names the point group of a structure by turning, reflecting or inverting a copy of its
// coordinate table and asking match_coords whether the copy coincides with the original.
// find_point_group turns the table to its principal axes, classes it by its moments of inertia and
// follows a decision tree for that class. Several finders turn the caller's table when they
// succeed, so that later tests find the main axis along z; the order of the tests is therefore
// binding. Tables count atoms from 1, and the operations act about the origin.
SymResult symres{};

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double AMU_A2_TO_E39 = 0.16603573088928736;   // amu*A^2 -> 10^-39 g*cm^2

void copy_rows(double** src, double** dst)
{
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < 3; ++k)
            dst[i][k] = src[i][k];
}

// Shells of equivalent atoms. shell[i] = 0 for atoms on the axis (axial
// shells only); shells are numbered from 1 in order of their first atom.
struct Shells {
    std::vector<int> shell;             // by atom
    std::vector<std::vector<int>> list; // list[s] = atoms of shell s in atom order (list[0] unused)
};

// Distances are taken from the origin, so t must be centred there. Atoms are compared with the
// first atom of a shell rather than with one another, so small differences cannot add up along a
// chain.
Shells shells_by_radius(double** t)
{
    Shells sh;
    sh.shell.assign(natom + 2, -1);
    // A dummy entry for shell 0 makes the index in list equal to the shell number.
    sh.list.emplace_back();
    std::vector<double> r(natom + 1);
    for (int i = 1; i <= natom; ++i)
        r[i] = std::sqrt(t[i][0] * t[i][0] + t[i][1] * t[i][1] + t[i][2] * t[i][2]);
    for (int i = 1; i <= natom; ++i) {
        if (sh.shell[i] >= 0)
            continue;
        const int s = static_cast<int>(sh.list.size());
        sh.list.emplace_back(1, i);
        sh.shell[i] = s;
        for (int j = i + 1; j <= natom; ++j)
            if (sh.shell[j] < 0 && std::fabs(atoms[j].mass - atoms[i].mass) <= SYM_TOL &&
                std::fabs(r[j] - r[i]) <= SYM_TOL) {
                sh.shell[j] = s;
                sh.list[s].push_back(j);
            }
    }
    return sh;
}

// Members of a shell share mass, height z and distance from the axis, which a turn about z or a
// plane through it preserves. Atoms on the axis are in no list, because they give no direction for
// a trial axis or plane.
Shells shells_about_z(double** t)
{
    Shells sh;
    sh.shell.assign(natom + 2, -1);
    sh.list.emplace_back();
    std::vector<double> rho(natom + 1);
    for (int i = 1; i <= natom; ++i) {
        rho[i] = std::sqrt(t[i][0] * t[i][0] + t[i][1] * t[i][1]);
        if (rho[i] <= SYM_TOL)
            sh.shell[i] = 0;
    }
    for (int i = 1; i <= natom; ++i) {
        if (sh.shell[i] >= 0)
            continue;
        const int s = static_cast<int>(sh.list.size());
        sh.list.emplace_back(1, i);
        sh.shell[i] = s;
        for (int j = i + 1; j <= natom; ++j)
            if (sh.shell[j] < 0 && std::fabs(atoms[j].mass - atoms[i].mass) <= SYM_MTOL &&
                std::fabs(t[j][2] - t[i][2]) <= SYM_TOL && std::fabs(rho[j] - rho[i]) <= SYM_TOL) {
                sh.shell[j] = s;
                sh.list[s].push_back(j);
            }
    }
    return sh;
}

// The turn about z that puts the point (x, y) on the y axis.
double angle_to_y(double x, double y, double tol)
{
    // For (1, 1) the angle is -45 degrees, and rotate_coords takes the point to (0, 1.414). With y
    // near 0 a quarter turn is used instead of the quotient. Landing on -y is just as good, since
    // callers need a line and not a direction.
    return std::fabs(y) > tol ? -std::atan(x / y) : PI / 2.0;
}

// Sides are ordered ab, ac, bc and angles lie at a, b, c; the triple tests rely on this order.
void triangle_geometry(double** t, int a, int b, int c, double side[3], double angle[3])
{
    auto dist = [t](int p, int q) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k)
            s += (t[p][k] - t[q][k]) * (t[p][k] - t[q][k]);
        return std::sqrt(s);
    };
    auto ang = [t](int at, int p, int q) {
        double u[3], v[3], uu = 0, vv = 0, uv = 0;
        for (int k = 0; k < 3; ++k) {
            u[k] = t[p][k] - t[at][k];
            v[k] = t[q][k] - t[at][k];
            uu += u[k] * u[k];
            vv += v[k] * v[k];
            uv += u[k] * v[k];
        }
        if (uu == 0.0 || vv == 0.0)
            return 0.0;
        double c = uv / std::sqrt(uu * vv);
        // Rounding can take the cosine of collinear points just past 1 or -1, where acos would
        // give NaN.
        c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
        return std::acos(c);
    };
    side[0] = dist(a, b);
    side[1] = dist(a, c);
    side[2] = dist(b, c);
    angle[0] = ang(a, b, c);
    angle[1] = ang(b, a, c);
    angle[2] = ang(c, a, b);
}

// Turns w1 so that p lies on +z (w2 receives the same), turns w2 about z
// by theta and tests the coincidence. A point at the centre gives 0.
int test_axis_point(double** w1, double** w2, const double p[3], double theta)
{
    if (std::fabs(p[0]) < SYM_TOL && std::fabs(p[1]) < SYM_TOL && std::fabs(p[2]) < SYM_TOL)
        return 0;
    align_to_axis(w1, w2, p, 3);
    // w1 keeps the aligned, unturned structure after the test; find_cubic_axes copies it to t when
    // a four-fold axis is found.
    copy_rows(w2, w1);
    rotate_coords(w1, w2, 3, theta);
    return match_coords(w1, w2);
}

// Measures from the atom through the point m: k = 0 is the atom, k = 1 is m, and a larger k lies
// beyond m.
void point_on(double** t, int from, double mx, double my, double mz, double k, double p[3])
{
    const double m[3] = {mx, my, mz};
    for (int c = 0; c < 3; ++c)
        p[c] = t[from][c] + (m[c] - t[from][c]) * k;
}

void mid(double** t, int a, int b, double m[3])
{
    for (int c = 0; c < 3; ++c)
        m[c] = 0.5 * (t[a][c] + t[b][c]);
}

int test_c3_triple(double** w1, double** w2, int a, int b, int c, double p[3])
{
    double side[3], angle[3];
    triangle_geometry(w1, a, b, c, side, angle);
    // Two equal sides with 60 degrees between them make the triangle equilateral, so one angle is
    // enough. Its centre lies two thirds of the way from a corner to the middle of the opposite
    // side.
    if (!(std::fabs(angle[0] - PI / 3.0) <= SYM_TOL && std::fabs(side[0] - side[1]) < SYM_TOL))
        return 0;
    double m[3];
    mid(w1, b, c, m);
    point_on(w1, a, m[0], m[1], m[2], 2.0 / 3.0, p);
    return test_axis_point(w1, w2, p, 2.0 * PI / 3.0);
}

// Three corners of a square form a right triangle with equal legs, and the middle of its long side
// is the centre of the square. The equilateral branch serves three neighbouring corners of an
// octahedron, where the atoms themselves lie on four-fold axes.
int test_c4_triple(double** w1, double** w2, int a, int b, int c, double p[3])
{
    double side[3], angle[3];
    triangle_geometry(w1, a, b, c, side, angle);
    auto near = [](double x, double y) { return std::fabs(x - y) <= SYM_TOL; };
    if (near(angle[0], PI / 2.0) && near(side[0], side[1]))
        mid(w1, b, c, p);
    else if (near(angle[1], PI / 2.0) && near(side[0], side[2]))
        mid(w1, a, c, p);
    else if (near(angle[2], PI / 2.0) && near(side[1], side[2]))
        mid(w1, a, b, p);
    else if (near(side[0], side[1]) && near(side[0], side[2]))
        for (int k = 0; k < 3; ++k)
            p[k] = w1[a][k];
    else
        return 0;
    return test_axis_point(w1, w2, p, PI / 2.0);
}

int test_c5_triple(double** w1, double** w2, int a, int b, int c, double p[3])
{
    double side[3], angle[3];
    triangle_geometry(w1, a, b, c, side, angle);
    auto near = [](double x, double y) { return std::fabs(x - y) <= SYM_TOL; };
    const double s36 = std::sin(PI / 5.0);
    // For three consecutive corners of a regular pentagon of radius R, the middle corner is 2 R
    // sin^2(36 degrees) from the midpoint of the outer two. The centre is R away, so k = 1 / (2 *
    // 0.3455) = 1.447, beyond that midpoint.
    const double k = 1.0 / (2.0 * s36 * s36);
    const double a108 = 0.6 * PI;
    double m[3];
    if (near(angle[0], a108) && near(side[0], side[1])) {
        mid(w1, b, c, m);
        point_on(w1, a, m[0], m[1], m[2], k, p);
    } else if (near(angle[1], a108) && near(side[0], side[2])) {
        mid(w1, a, c, m);
        point_on(w1, b, m[0], m[1], m[2], k, p);
    } else if (near(angle[2], a108) && near(side[1], side[2])) {
        mid(w1, a, b, m);
        point_on(w1, c, m[0], m[1], m[2], k, p);
    } else {
        return 0;
    }
    return test_axis_point(w1, w2, p, 0.4 * PI);
}

// Tries the turn theta about z followed by the test: w1 = t turned, w2 =
// w1 turned by pi about y (c2) or reflected through the yz plane (plane).
int try_bisector(double** t, double** w1, double** w2, double theta, bool c2)
{
    rotate_coords(t, w1, 3, theta);
    if (c2)
        rotate_coords(w1, w2, 2, PI);
    else
        reflect_coords(w1, w2, 1);
    // A failed trial leaves t as it was, ready for the next angle; a success keeps the turn, so
    // the axis found lies along y or the plane found is the yz plane.
    if (!match_coords(w1, w2))
        return 0;
    copy_rows(w1, t);
    return 1;
}

} // namespace

double** alloc_sym_table()
{
    double** t = alloc_dmat(0, natom + 1, 0, 3);
    for (int i = 0; i <= natom + 1; ++i)
        for (int k = 0; k <= 3; ++k)
            t[i][k] = 0.0;
    return t;
}

// The bounds must repeat those of alloc_sym_table, so natom may not change while a table is in
// use.
void free_sym_table(double** t) { free_dmat(t, 0, natom + 1, 0, 3); }

void copy_atoms_to_table(double** t)
{
    for (int i = 1; i <= natom; ++i) {
        t[i][0] = atoms[i].x;
        t[i][1] = atoms[i].y;
        t[i][2] = atoms[i].z;
    }
}

// The two coordinates that move follow cyclically from the axis: axis 3 turns x and y, axis 1
// turns y and z. A quarter turn takes (1, 0) to (0, -1). Old values are read before writing, so
// src and dst may be the same table.
void rotate_coords(double** src, double** dst, int axis, double theta)
{
    const int a = axis % 3, b = (axis + 1) % 3, s = axis - 1;
    const double c = std::cos(theta), sn = std::sin(theta);
    for (int i = 1; i <= natom; ++i) {
        const double va = src[i][a], vb = src[i][b], vs = src[i][s];
        dst[i][a] = c * va + sn * vb;
        dst[i][b] = -sn * va + c * vb;
        dst[i][s] = vs;
    }
}

// A plane is numbered by its normal: plane 1 negates x and is the yz plane.
void reflect_coords(double** src, double** dst, int plane)
{
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < 3; ++k)
            dst[i][k] = k == plane - 1 ? -src[i][k] : src[i][k];
}

void invert_coords(double** src, double** dst)
{
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < 3; ++k)
            dst[i][k] = -src[i][k];
}

// Builds the rotation that carries q onto the positive axis. With axis 3 and q = (1, 0, 0), x goes
// to z, z goes to -x and y stays. A q within SYM_TOL of the origin gives a plain copy.
void align_to_axis(double** src, double** dst, const double q[3], int axis)
{
    const int s = axis - 1, a = axis % 3, b = (axis + 1) % 3;
    const double ds = q[s], da = q[a], db = q[b];
    const double len = std::sqrt(ds * ds + da * da + db * db);
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (len == 0.0 || (std::fabs(ds) < SYM_TOL && std::fabs(da) < SYM_TOL && std::fabs(db) < SYM_TOL)) {
        // no direction: unturned
    } else if (std::fabs(da) < 1e-17 && std::fabs(db) < 1e-17) {
        if (ds < 0.0)
            r[s][s] = -1.0, r[a][a] = -1.0;   // a half turn about b, never a reflection
    } else {
        const double us = ds / len, ua = da / len, ub = db / len;
        // The divisor is not zero here, because the branch above has taken the vectors that lie
        // along the axis.
        const double f = 1.0 / (da * da + db * db);
        r[s][s] = us;
        r[s][a] = ua;
        r[s][b] = ub;
        r[a][s] = -ua;
        r[b][s] = -ub;
        r[a][b] = r[b][a] = da * db * (us - 1.0) * f;
        r[a][a] = (da * da * us + db * db) * f;
        r[b][b] = (db * db * us + da * da) * f;
    }
    for (int i = 1; i <= natom; ++i) {
        const double v[3] = {src[i][0], src[i][1], src[i][2]};
        for (int k = 0; k < 3; ++k)
            dst[i][k] = r[k][0] * v[0] + r[k][1] * v[1] + r[k][2] * v[2];
    }
}

// Looks for a partner of equal mass in b for each atom of a, so the numbering of the atoms may
// differ between the two. The tolerance applies to the squared distance; the distance allowed is
// its square root.
int match_coords(double** a, double** b)
{
    for (int i = 1; i <= natom; ++i) {
        bool found = false;
        for (int j = 1; j <= natom && !found; ++j) {
            if (std::fabs(atoms[i].mass - atoms[j].mass) > SYM_TOL)
                continue;
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k)
                d2 += (a[i][k] - b[j][k]) * (a[i][k] - b[j][k]);
            found = d2 <= SYM_TOL;
        }
        if (!found)
            return 0;
    }
    return 1;
}

int test_inversion(double** t, double** w1)
{
    invert_coords(t, w1);
    return match_coords(t, w1);
}

int test_mirror_plane(double** t, double** w1, int plane)
{
    reflect_coords(t, w1, plane);
    return match_coords(t, w1);
}

void find_principal_axes(double** t, double* ia, double* ib, double* ic, int* top)
{
    double ev[3];
    turn_to_principal_axes(
        natom, t, [](int i, const void*) { return static_cast<double>(atoms[i].mass); }, nullptr, ev);
    const double a = ev[0] * AMU_A2_TO_E39, b = ev[1] * AMU_A2_TO_E39, cc = ev[2] * AMU_A2_TO_E39;
    *ia = a;
    *ib = b;
    *ic = cc;
    // The tests read a as the smallest and cc as the largest moment, and their order matters. A
    // flat ring also has two equal moments, but the planar test claims it first. The spherical
    // test takes out three equal moments, for which kappa would divide by zero.
    if (a <= 0.01)
        *top = TOP_LINEAR;
    else if (std::fabs(a + b - cc) <= 0.01)
        *top = TOP_PLANAR;
    else if (std::fabs(cc / b - b / a) <= 0.01)
        *top = TOP_SPHERICAL;
    else {
        // kappa runs from -1 to 1. Moments 10, 20, 20 give (0.1 - 0.05 - 0.1) / (0.1 - 0.05) = -1,
        // a prolate top; 20, 20, 30 give +1, an oblate one.
        const double kappa = (2.0 / b - 1.0 / cc - 1.0 / a) / (1.0 / a - 1.0 / cc);
        *top = kappa <= -0.999 ? TOP_PROLATE : (kappa >= 0.999 ? TOP_OBLATE : TOP_ASYMMETRIC);
    }
}

int find_main_axis(double** t, double** w1, int* order)
{
    // Orders run downwards because a six-fold axis also passes the tests for three and two. Trials
    // are limited to the coordinate axes, so t must already be in its principal axes. If none
    // fits, order becomes 1 and t is unchanged.
    for (int n = 6; n >= 2; --n)
        for (int axis = 1; axis <= 3; ++axis) {
            rotate_coords(t, w1, axis, 2.0 * PI / n);
            if (match_coords(t, w1)) {
                *order = n;
                double q[3] = {0, 0, 0};
                q[axis - 1] = 1.0;
                align_to_axis(t, w1, q, 3);
                copy_rows(w1, t);
                return 1;
            }
        }
    *order = 1;
    return 0;
}

// The turn is half the step of the main axis: order 2 turns by 90 degrees before reflecting, which
// tests for S4.
int test_improper_axis(double** t, double** w1, double** w2, int order)
{
    rotate_coords(t, w1, 3, PI / order);
    reflect_coords(w1, w2, 3);
    return match_coords(t, w2);
}

// A two-fold axis perpendicular to z can swap two atoms in the plane z = 0, or take an atom at
// height z to one at -z. The first loop tries pairs in that plane; the second pairs the first
// off-axis atom with shells at the opposite height. On success t is turned about z to put the axis
// along y.
int find_perpendicular_c2(double** t, double** w1, double** w2)
{
    Shells sh = shells_about_z(t);
    for (std::size_t s = 1; s < sh.list.size(); ++s) {
        const std::vector<int>& l = sh.list[s];
        for (std::size_t p = 0; p < l.size(); ++p) {
            const int j = l[p];
            if (std::fabs(t[j][2]) >= SYM_TOL)
                continue;
            for (std::size_t q = p + 1; q < l.size(); ++q) {
                const int k = l[q];
                const double x = 0.5 * (t[j][0] + t[k][0]), y = 0.5 * (t[j][1] + t[k][1]);
                if (try_bisector(t, w1, w2, angle_to_y(x, y, SYM_TOL), true))
                    return 1;
            }
        }
    }
    if (sh.list.size() < 2)
        return 0;
    const int ref = sh.list[1][0];
    const double rho_ref = std::hypot(t[ref][0], t[ref][1]);
    for (std::size_t s = 2; s < sh.list.size(); ++s) {
        const int f = sh.list[s][0];
        // The partner shell needs equal mass and radius and the opposite height, so the two z
        // values must add up to zero: 0.5 and -0.5, for example.
        if (std::fabs(t[f][2] + t[ref][2]) > SYM_TOL || std::fabs(atoms[f].mass - atoms[ref].mass) > SYM_MTOL ||
            std::fabs(std::hypot(t[f][0], t[f][1]) - rho_ref) > SYM_TOL)
            continue;
        for (int l : sh.list[s]) {
            const double x = 0.5 * (t[ref][0] + t[l][0]), y = 0.5 * (t[ref][1] + t[l][1]);
            if (try_bisector(t, w1, w2, angle_to_y(x, y, SYM_MTOL), true))
                return 1;
        }
    }
    return 0;
}

int find_vertical_plane(double** t, double** w1, double** w2)
{
    Shells sh = shells_about_z(t);
    if (sh.list.size() < 2)
        return 0;
    // One shell is enough, because a mirror plane through the axis maps a shell onto itself. The
    // trial plane lies halfway between the first atom and its supposed image.
    const std::vector<int>& l = sh.list[1];
    const int i = l[0];
    for (std::size_t q = 1; q < l.size(); ++q) {
        const int j = l[q];
        double x = 0.5 * (t[i][0] + t[j][0]), y = 0.5 * (t[i][1] + t[j][1]);
        // Opposite atoms such as (1, 0) and (-1, 0) have their midpoint on the axis, which gives
        // no direction. The plane through the atoms themselves is tried instead.
        if (std::fabs(x) <= SYM_TOL && std::fabs(y) <= SYM_TOL) {
            x = 0.5 * t[j][0];
            y = 0.5 * t[j][1];
        }
        if (try_bisector(t, w1, w2, angle_to_y(x, y, SYM_TOL), false))
            return 1;
    }
    return 0;
}

int find_cubic_axes(double** t, double** w1, double** w2)
{
    Shells sh = shells_by_radius(t);
    int pick = 0;
    // The smallest shell with more than three atoms keeps the number of triples low: 6 atoms make
    // 20 triples, 12 make 220. Among shells of equal size the last one is taken.
    for (std::size_t s = 1; s < sh.list.size(); ++s)
        if (sh.list[s].size() > 3 && (pick == 0 || sh.list[s].size() <= sh.list[pick].size()))
            pick = static_cast<int>(s);
    if (pick == 0)
        return 0;
    const std::vector<int>& l = sh.list[pick];
    const std::size_t n = l.size();
    int order = 0, nthree = 0;
    double f[3] = {0, 0, 0}, g[3] = {0, 0, 0}, p[3];
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            for (std::size_t c = b + 1; c < n; ++c) {
                // The tests turn w1, so it is loaded afresh before each one. That also gives p in
                // the frame of t, which the averaging below depends on.
                copy_rows(t, w1);
                // Order 5 returns without turning t; the inversion test that the caller applies
                // next does not depend on orientation.
                if (test_c5_triple(w1, w2, l[a], l[b], l[c], p))
                    return 5;
                copy_rows(t, w1);
                if (test_c4_triple(w1, w2, l[a], l[b], l[c], p)) {
                    copy_rows(w1, t);   // the four-fold axis along z
                    return 4;
                }
                // Octahedral and icosahedral structures have three-fold axes too, so a hit here
                // does not end the search. Two axes are kept, which is what the averaging below
                // can use.
                if (nthree < 2) {
                    copy_rows(t, w1);
                    if (test_c3_triple(w1, w2, l[a], l[b], l[c], p)) {
                        order = 3;
                        for (int k = 0; k < 3; ++k)
                            (nthree == 0 ? f : g)[k] = p[k];
                        ++nthree;
                    }
                }
            }
    if (order == 3) {
        double q[3];
        // Halfway between two three-fold axes of a tetrahedron lies a two-fold axis: (1, 1, 1) and
        // (1, -1, -1) average to (1, 0, 0). With that axis on z, the vertical-plane test can tell
        // Td from T.
        for (int k = 0; k < 3; ++k)
            q[k] = nthree == 2 ? 0.5 * (f[k] + g[k]) : f[k];
        align_to_axis(t, w1, q, 3);
        copy_rows(w1, t);
    }
    return order;
}

namespace {

struct Found {
    char name[16];
    // Number of proper rotations in the group, such as 2n for Dn; the linear groups use 2 with a
    // mirror plane across the axis and 1 without.
    int symnum;
    int chiral;
};

void set(Found& r, const char* name, int symnum, int chiral)
{
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.symnum = symnum;
    r.chiral = chiral;
}

// A structure with no proper axis: a mirror plane, a centre or nothing.
void no_axis_rules(double** t, double** w1, Found& r)
{
    if (test_mirror_plane(t, w1, 3) || test_mirror_plane(t, w1, 2) || test_mirror_plane(t, w1, 1))
        set(r, "Cs", 1, 0);
    else if (test_inversion(t, w1))
        set(r, "Ci", 1, 0);
    else
        set(r, "C1", 1, 1);
}

void symmetric_top_rules(double** t, double** w1, double** w2, int n, Found& r)
{
    char buf[16];
    if (n < 2) {
        // No proper axis: the names of order 1 (C1h, C1v) are Cs.
        no_axis_rules(t, w1, r);
        return;
    }
    // Dnd groups also have an improper axis of order 2n, but together with vertical planes, so the
    // planes must be absent here. The name carries the doubled order and symnum the order n: n = 2
    // gives S4 with 2.
    if (test_improper_axis(t, w1, w2, n) && !find_vertical_plane(t, w1, w2)) {
        std::snprintf(buf, sizeof buf, "S%d", 2 * n);
        set(r, buf, n, 0);
        return;
    }
    if (find_perpendicular_c2(t, w1, w2)) {
        // The horizontal plane is tested first because Dnh has vertical planes as well and would
        // otherwise be named Dnd.
        if (test_mirror_plane(t, w1, 3))
            std::snprintf(buf, sizeof buf, "D%dh", n), set(r, buf, 2 * n, 0);
        else if (find_vertical_plane(t, w1, w2))
            std::snprintf(buf, sizeof buf, "D%dd", n), set(r, buf, 2 * n, 0);
        else
            std::snprintf(buf, sizeof buf, "D%d", n), set(r, buf, 2 * n, 1);
        return;
    }
    if (find_vertical_plane(t, w1, w2))
        std::snprintf(buf, sizeof buf, "C%dv", n), set(r, buf, n, 0);
    else if (test_mirror_plane(t, w1, 3))
        std::snprintf(buf, sizeof buf, "C%dh", n), set(r, buf, n, 0);
    else
        std::snprintf(buf, sizeof buf, "C%d", n), set(r, buf, n, 1);
}

} // namespace

// Turns t while it works, so the caller should pass a table it can spare. name needs room for
// three characters and the terminator. Mode 2 also stores the result in symres, and mode 0 reports
// it if report is given; the moments go to molprops whatever the mode.
void find_point_group(int mode, char* name, double** t, Status* report)
{
    Found r;
    set(r, "Cs", 1, 0);
    double** w1 = alloc_sym_table();
    double** w2 = alloc_sym_table();
    double ia, ib, ic;
    int top, n;
    find_principal_axes(t, &ia, &ib, &ic, &top);
    switch (top) {
    case TOP_LINEAR: {
        // The axis of a linear structure is taken to be x, the direction of the smallest moment.
        // It is turned onto z so that plane 3 cuts across it and tells whether the two ends are
        // alike.
        const double q[3] = {1, 0, 0};
        align_to_axis(t, w1, q, 3);
        copy_rows(w1, t);
        if (test_mirror_plane(t, w1, 3))
            set(r, "D*h", 2, 0);
        else
            set(r, "C*v", 1, 0);
        break;
    }
    case TOP_ASYMMETRIC:
        if (!find_main_axis(t, w1, &n))
            no_axis_rules(t, w1, r);
        else if (find_perpendicular_c2(t, w1, w2)) {
            if (test_mirror_plane(t, w1, 3))
                set(r, "D2h", 4, 0);
            else if (find_vertical_plane(t, w1, w2))
                set(r, "D2d", 4, 0);
            else
                set(r, "D2", 4, 1);
        } else if (find_vertical_plane(t, w1, w2))
            set(r, "C2v", 2, 0);
        else if (test_mirror_plane(t, w1, 3))
            set(r, "C2h", 2, 0);
        else
            set(r, "C2", 2, 1);
        break;
    case TOP_PROLATE:
    case TOP_OBLATE:
        // The return value can be ignored: without an axis n becomes 1, and symmetric_top_rules
        // passes that case to no_axis_rules.
        find_main_axis(t, w1, &n);
        symmetric_top_rules(t, w1, w2, n, r);
        break;
    case TOP_PLANAR: {
        // Tested before find_main_axis, which may turn t and so change what planes 1 and 2 are.
        const int p1 = test_mirror_plane(t, w1, 1), p2 = test_mirror_plane(t, w1, 2);
        find_main_axis(t, w1, &n);
        if (n == 2) {
            // The plane of the atoms is itself a mirror. Two more at right angles to it give D2h,
            // and one gives C2v with the axis in the plane of the atoms. With neither, the axis
            // stands across that plane, which is then plane 3, and the group is C2h.
            if (p1 && p2)
                set(r, "D2h", 4, 0);
            else if (p1 || p2)
                set(r, "C2v", 2, 0);
            else if (test_mirror_plane(t, w1, 3))
                set(r, "C2h", 2, 0);
            else
                set(r, "C2", 2, 1);
        } else {
            symmetric_top_rules(t, w1, w2, n, r);
        }
        break;
    }
    case TOP_SPHERICAL:
        n = find_cubic_axes(t, w1, w2);
        if (n == 3) {
            // The inversion test must come first, because Th also has mirror planes through its
            // two-fold axes and would pass the test for Td.
            if (test_inversion(t, w1))
                set(r, "Th", 12, 0);
            else if (find_vertical_plane(t, w1, w2))
                set(r, "Td", 12, 0);
            else
                set(r, "T", 12, 1);
        } else if (n == 4) {
            set(r, test_inversion(t, w1) ? "Oh" : "O", 24, test_inversion(t, w1) ? 0 : 1);
        } else if (n == 5) {
            set(r, test_inversion(t, w1) ? "Ih" : "I", 60, test_inversion(t, w1) ? 0 : 1);
        } else {
            // A spherical top with no cubic axis found (accidental equal
            // moments): the rules for a structure without a proper axis.
            if (find_main_axis(t, w1, &n))
                symmetric_top_rules(t, w1, w2, n, r);
            else
                no_axis_rules(t, w1, r);
        }
        break;
    default:
        break;
    }
    free_sym_table(w1);
    free_sym_table(w2);
    std::size_t k = 0;
    // Three characters are enough: with main axes up to order 6 the longest names are of the kind
    // D6h, S12 and D*h.
    for (; k < 3 && r.name[k] != '\0'; ++k)
        name[k] = r.name[k];
    name[k] = '\0';
    if (mode == 2) {
        symres.toptype = top;
        symres.symnum = r.symnum;
        symres.chiral = r.chiral;
        symres.ia = ia;
        symres.ib = ib;
        symres.ic = ic;
    }
    if (mode == 0 && report != nullptr) {
        char text[160];
        std::snprintf(text, sizeof text, "Symmetry group: %s\nMoments of Inertia\nIx: %7.2f\nIy: %7.2f\nIz: %7.2f",
                      r.name, ia, ib, ic);
        report->warn(text, "Symmetry Information");
    }
    molprops.ix = ia;
    molprops.iy = ib;
    molprops.iz = ic;
}
