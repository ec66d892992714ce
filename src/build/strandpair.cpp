// Strand pairing by rigid-body minimization: restraints between facing
// phosphorus atoms and base-pair atoms, the two strands as rigid bodies
// (centre plus Euler angles from their principal axes), a variable-metric
// minimizer over the twelve body variables.
#include "build/strandpair.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/jacobi.h"
#include "base/superpose.h"
#include "forcefield/params/params.h"
#include "forcefield/terms/ecross.h"
#include "model/atoms.h"
#include "model/restraints.h"
#include "ui/msgbox.h"

// Turns two strands into rigid bodies and moves them until their restrained atoms face each other.
// pair_strands picks the atoms, fills the fixed-distance list, assigns each new atom to a body and
// calls setup_rigid_bodies, which stores the atoms in body-fixed coordinates. minimize_rigid then
// varies six numbers per body; each energy evaluation writes them into the shared rigid record,
// rebuilds the atom coordinates with apply_rigid_bodies and folds the atom gradient back onto the
// body variables. The coordinates in atoms therefore change at every evaluation, so the chosen
// result has to be applied once more at the end.
RigidBodies rigid{};

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TOL = 1e-8;

// Rounding can leave a matrix element at 1.0000000000000002, for which asin and acos give NaN.
double clamp1(double x) { return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x); }
// Zero counts as positive, so the half-turn corrections in euler_angles also act on an angle of
// exactly 0.
double sgn(double x) { return x < 0.0 ? -1.0 : 1.0; }

// Centre and angles of body i from its atoms' masses and coordinates.
void body_axes(int i)
{
    double m = 0.0, cx = 0.0, cy = 0.0, cz = 0.0;
    for (int k = 1; k <= natom; ++k) {
        if (rigid.body[k] != i)
            continue;
        // An atom without a positive mass counts as 1, so it still takes part in the centre and
        // the axes.
        const double w = atoms[k].mass > 0.0 ? atoms[k].mass : 1.0;
        m += w;
        cx += w * atoms[k].x;
        cy += w * atoms[k].y;
        cz += w * atoms[k].z;
    }
    // A body without atoms keeps the centre and angles it had, and the division by zero is
    // avoided.
    if (m == 0.0)
        return;
    cx /= m;
    cy /= m;
    cz /= m;
    double sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
    for (int k = 1; k <= natom; ++k) {
        if (rigid.body[k] != i)
            continue;
        const double w = atoms[k].mass > 0.0 ? atoms[k].mass : 1.0;
        const double dx = atoms[k].x - cx, dy = atoms[k].y - cy, dz = atoms[k].z - cz;
        sxx += w * dx * dx;
        sxy += w * dx * dy;
        sxz += w * dx * dz;
        syy += w * dy * dy;
        syz += w * dy * dz;
        szz += w * dz * dz;
    }
    // The inertia tensor about the mass centre; its eigenvectors are the principal axes of the
    // body.
    std::vector<std::vector<double>> t = {
        {syy + szz, -sxy, -sxz}, {-sxy, sxx + szz, -syz}, {-sxz, -syz, sxx + syy}};
    std::vector<double> d;
    std::vector<std::vector<double>> v;
    // The rows of v come back ordered by rising moment, so v[0] is the axis the mass lies closest
    // to, the long axis of an extended strand.
    Jacobi(3, t, d, v);
    // The first atom with a projection on an axis decides the axis's sign.
    for (int ax = 0; ax < 2; ++ax) {
        for (int k = 1; k <= natom; ++k) {
            if (rigid.body[k] != i)
                continue;
            const double p = (atoms[k].x - cx) * v[ax][0] + (atoms[k].y - cy) * v[ax][1] + (atoms[k].z - cz) * v[ax][2];
            if (p == 0.0)
                continue;
            if (p < 0.0)
                for (double& e : v[ax])
                    e = -e;
            break;
        }
    }
    // Eigenvectors may form a left-handed set, which no three Euler angles can describe. A
    // negative triple product shows this, and reversing the third axis makes the set a proper
    // rotation.
    const double triple = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                          v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                          v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    if (triple < 0.0)
        for (double& e : v[2])
            e = -e;
    double mat[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            mat[r][c] = v[c][r];   // columns u1, u2, u3
    rigid.x[i] = cx;
    rigid.y[i] = cy;
    rigid.z[i] = cz;
    euler_angles(mat, &rigid.a[i], &rigid.b[i], &rigid.c[i]);
}

// The restraint energy and its atom gradient (rows 0..natom of g).
double restraint_gradient(std::vector<double>& xyz, std::vector<double>& g, std::vector<int>& active)
{
    // Atom k sits at 3*k, so row 0 stays unused. The coordinates are read from atoms, which must
    // already hold the placement to be evaluated.
    for (int k = 1; k <= natom; ++k) {
        xyz[3 * k] = atoms[k].x;
        xyz[3 * k + 1] = atoms[k].y;
        xyz[3 * k + 2] = atoms[k].z;
    }
    std::fill(g.begin(), g.end(), 0.0);
    const FixDistances fd{fixdist.a, fixdist.b, fixdist.r0, fixdist.k, fixdist.count};
    const double unit = ffunits.bondunit > 0.0 ? ffunits.bondunit : 1.0;
    return efixdist_grad_kernel(Xyz{xyz.data(), 3}, fd, unit, active.data(), GradRows{g.data(), 3}, nullptr);
}

void unpack(const std::vector<double>& v)
{
    // Six variables per body: centre x, y, z, then angles a, b, c. Body 1 therefore starts at
    // index 6 with its angles at 9 to 11, the indices facing_start uses.
    for (int i = 0; i < rigid.count; ++i) {
        rigid.x[i] = v[6 * i];
        rigid.y[i] = v[6 * i + 1];
        rigid.z[i] = v[6 * i + 2];
        rigid.a[i] = v[6 * i + 3];
        rigid.b[i] = v[6 * i + 4];
        rigid.c[i] = v[6 * i + 5];
    }
}

std::vector<double> pack()
{
    std::vector<double> v(static_cast<std::size_t>(6 * rigid.count));
    for (int i = 0; i < rigid.count; ++i) {
        v[6 * i] = rigid.x[i];
        v[6 * i + 1] = rigid.y[i];
        v[6 * i + 2] = rigid.z[i];
        v[6 * i + 3] = rigid.a[i];
        v[6 * i + 4] = rigid.b[i];
        v[6 * i + 5] = rigid.c[i];
    }
    return v;
}

bool add_restraint(int a, int b, float r0)
{
    // A full list is reported here once; pair_strands stops adding after the first false and goes
    // on with the restraints it has.
    if (fixdist.count >= MAXFIXDIST) {
        show_error("Too many fixed distances", "Error");
        return false;
    }
    const int i = fixdist.count++;
    fixdist.a[i] = a;
    fixdist.b[i] = b;
    fixdist.r0[i] = r0;
    fixdist.k[i] = 1.0f;
    return true;
}

// Starting variables (from the built ones, start) that move the second body
// so that its restrained hydrogen-bond atoms lie as near their partners of
// the first body as one rigid move allows: the least-squares superposition
// of the partner atoms, taken in the built coordinates. False when fewer
// than three pairs give the turn.
bool facing_start(const std::vector<std::pair<int, int>>& facing, const std::vector<double>& start,
                  std::vector<double>& v)
{
    std::vector<Vec3> fixed, moving;
    for (const auto& [a, b] : facing) {
        // The superposition needs the first atom on body 0 and its partner on body 1; other pairs
        // give no information on the move between the bodies.
        if (rigid.body[a] != 0 || rigid.body[b] != 1)
            continue;
        fixed.push_back({atoms[a].x, atoms[a].y, atoms[a].z});
        moving.push_back({atoms[b].x, atoms[b].y, atoms[b].z});
    }
    const int n = static_cast<int>(fixed.size());
    // Two points leave the turn about their connecting line open.
    if (n < 3)
        return false;
    // The centroids are taken before centring because the new centre of body 1 below needs both.
    const Vec3 cf = centroid(n, fixed.data()), cm = centroid(n, moving.data());
    centre_points(fixed.data(), n);
    centre_points(moving.data(), n);
    double q[3][3];
    if (!kabsch_rotation(n, fixed.data(), moving.data(), nullptr, q))
        return false;
    // Body 1 turned by q about cm and carried to cf: R' = q R, centre' = q (c - cm) + cf.
    double r[3][3], rq[3][3];
    // The angles of body 1 in the built placement; its turn q has to be applied on top of them.
    rotation_matrix(start[9], start[10], start[11], r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rq[i][j] = q[i][0] * r[0][j] + q[i][1] * r[1][j] + q[i][2] * r[2][j];
    const Vec3 c = rotate(q, Vec3{start[6], start[7], start[8]} - cm) + cf;
    // Body 0 keeps its built variables; only the six of body 1 are replaced.
    v = start;
    v[6] = c.x;
    v[7] = c.y;
    v[8] = c.z;
    euler_angles(rq, &v[9], &v[10], &v[11]);
    return true;
}

} // namespace

// The matrix is a turn by c about x, then by b about y, then by a about z. Its columns are the
// body axes in space, so it takes body-fixed coordinates to global ones. With a at 90 degrees and
// b = c = 0, m[1][0] is 1 and the body's x axis points along global y.
void rotation_matrix(double a, double b, double c, double m[3][3])
{
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    m[0][0] = cb * ca;
    m[0][1] = sc * sb * ca - cc * sa;
    m[0][2] = cc * sb * ca + sc * sa;
    m[1][0] = cb * sa;
    m[1][1] = sc * sb * sa + cc * ca;
    m[1][2] = cc * sb * sa - sc * ca;
    m[2][0] = -sb;
    m[2][1] = cb * sc;
    m[2][2] = cb * cc;
}

// The inverse of rotation_matrix: m[2][0] is -sin b, m[1][0]/m[0][0] is tan a and m[2][1]/m[2][2]
// is tan c. The arc functions lose the quadrant, which is restored at the end. m must be a proper
// rotation.
void euler_angles(const double m[3][3], double* pa, double* pb, double* pc)
{
    double a = 0.0, c = 0.0;
    double b = std::asin(clamp1(-m[2][0]));
    const double cb = std::cos(b);
    if (std::fabs(cb) > TOL) {
        // The quotient is used only when both elements are clear of zero; otherwise the larger one
        // gives the angle through acos or asin.
        if (std::fabs(m[0][0]) >= TOL && std::fabs(m[1][0]) >= TOL)
            a = std::atan(m[1][0] / m[0][0]);
        else if (std::fabs(m[0][0]) >= TOL)
            a = std::acos(clamp1(m[0][0] / cb));
        else
            a = std::asin(clamp1(m[1][0] / cb));
        if (std::fabs(m[2][2]) >= TOL && std::fabs(m[2][1]) >= TOL)
            c = std::atan(m[2][1] / m[2][2]);
        else if (std::fabs(m[2][2]) >= TOL)
            c = std::acos(clamp1(m[2][2] / cb));
        else
            c = std::asin(clamp1(m[2][1] / cb));
    } else {
        // With cos b near 0 the axes of a and c coincide and only their combination is fixed, so a
        // is set to 0 and c takes the whole turn.
        a = 0.0;
        if (std::fabs(m[0][2]) < TOL)
            c = std::asin(clamp1(-m[0][1] / m[2][0]));
        else if (std::fabs(m[0][1]) >= TOL)
            c = std::atan(m[0][1] / m[0][2]);
        else
            c = std::acos(clamp1(-m[0][2] / m[2][0]));
    }
    // The arc functions give one of two branches: the diagonal decides.
    double r[3][3];
    // Rebuilding the matrix shows which angles lie on the wrong branch. For a = 135 degrees and b
    // = c = 0, atan gives -45; the first two diagonal elements then come out as 0.707 and not
    // -0.707, so a half turn is added and a is 135 again. For b the supplement is taken, which
    // changes the sign of cos b and keeps sin b.
    rotation_matrix(a, b, c, r);
    const bool d1 = std::fabs(r[0][0] - m[0][0]) > TOL;
    const bool d2 = std::fabs(r[1][1] - m[1][1]) > TOL;
    const bool d3 = std::fabs(r[2][2] - m[2][2]) > TOL;
    if (d1 && d2)
        a = a - sgn(a) * PI;
    if (d1 && d3)
        b = sgn(b) * PI - b;
    if (d2 && d3)
        c = c - sgn(c) * PI;
    *pa = a;
    *pb = b;
    *pc = c;
}

// Only n = 3 is handled; any other size, or a failed solve, shows a message and returns 0. d and v
// still get three entries then, so a caller that ignores the result can index them. The input
// matrix a is left as it was.
int Jacobi(int n, std::vector<std::vector<double>>& a, std::vector<double>& d, std::vector<std::vector<double>>& v)
{
    double s[3][3] = {}, values[3] = {}, vectors[3][3] = {};
    if (n == 3)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s[i][j] = a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    const int ok = n == 3 && jacobi_eigen3(s, values, vectors) ? 1 : 0;
    if (!ok)
        show_error("Error in Jacobi", "Error");
    d.assign(values, values + 3);
    v.assign(3, std::vector<double>(3, 0.0));
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            v[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] = vectors[j][k];
    // Selection sort to rising eigenvalues; each row moves with its value, or the axes would no
    // longer match their moments.
    for (int i = 0; i < 2; ++i) {
        int m = i;
        for (int j = i + 1; j < 3; ++j)
            if (d[j] < d[m])
                m = j;
        if (m != i) {
            std::swap(d[i], d[m]);
            std::swap(v[i], v[m]);
        }
    }
    return ok;
}

// rigid.body must be filled for every atom up to natom before this call. The atoms themselves do
// not move: applying the bodies straight afterwards gives back the same coordinates within
// rounding.
void setup_rigid_bodies()
{
    rigid.count = 2;
    rigid.lx.resize(static_cast<std::size_t>(natom + 1));
    rigid.ly.resize(static_cast<std::size_t>(natom + 1));
    rigid.lz.resize(static_cast<std::size_t>(natom + 1));
    for (int k = 1; k <= natom; ++k) {
        // Atoms that belong to no body keep their global coordinates here, and apply_rigid_bodies
        // passes over them.
        rigid.lx[k] = atoms[k].x;
        rigid.ly[k] = atoms[k].y;
        rigid.lz[k] = atoms[k].z;
    }
    for (int i = 0; i < rigid.count; ++i) {
        body_axes(i);
        double r[3][3];
        rotation_matrix(rigid.a[i], rigid.b[i], rigid.c[i], r);
        for (int k = 1; k <= natom; ++k) {
            if (rigid.body[k] != i)
                continue;
            const double d[3] = {atoms[k].x - rigid.x[i], atoms[k].y - rigid.y[i], atoms[k].z - rigid.z[i]};
            // The transposed matrix is the inverse rotation, so this is the offset from the centre
            // expressed along the body's own axes.
            rigid.lx[k] = r[0][0] * d[0] + r[1][0] * d[1] + r[2][0] * d[2];
            rigid.ly[k] = r[0][1] * d[0] + r[1][1] * d[1] + r[2][1] * d[2];
            rigid.lz[k] = r[0][2] * d[0] + r[1][2] * d[1] + r[2][2] * d[2];
        }
    }
}

// Positions are rebuilt from the stored local coordinates and not from the previous positions, so
// rounding does not build up over many evaluations and the body keeps its shape.
void apply_rigid_bodies()
{
    for (int i = 0; i < rigid.count; ++i) {
        double r[3][3];
        rotation_matrix(rigid.a[i], rigid.b[i], rigid.c[i], r);
        for (int k = 1; k <= natom; ++k) {
            if (rigid.body[k] != i)
                continue;
            const double l[3] = {rigid.lx[k], rigid.ly[k], rigid.lz[k]};
            atoms[k].x = r[0][0] * l[0] + r[0][1] * l[1] + r[0][2] * l[2] + rigid.x[i];
            atoms[k].y = r[1][0] * l[0] + r[1][1] * l[1] + r[1][2] * l[2] + rigid.y[i];
            atoms[k].z = r[2][0] * l[0] + r[2][1] * l[1] + r[2][2] * l[2] + rigid.z[i];
        }
    }
}

// Minimizes f over x in place and returns the number of iterations, 0 also when n is out of range.
// The inverse-Hessian estimate is kept as a factor J (the estimate is J transposed times J), so it
// cannot turn indefinite. V holds J times the gradient, and s is the step in the same scaled
// space.
int minimize_rigid(int n, std::vector<double>& x, double tol, const RigidEnergy& f)
{
    if (n < 1 || n > MAX_RIGID_VARS)
        return 0;
    const std::size_t un = static_cast<std::size_t>(n);
    // The gradient norm is divided by this before the test against tol. For twelve variables it is
    // 1.414, so a tol of 0.1 stops at a norm of about 0.141.
    const double scale = std::sqrt(static_cast<double>(n)) / std::sqrt(6.0);
    double eps = 1.0;
    {
        const double q = 1.0 / 1.1;
        // The loop shrinks eps until 1 + eps rounds to 1, which ends near 1e-16. volatile forces
        // the sum to be stored as a double, so wider registers cannot carry the loop further.
        volatile double one = 1.0 + eps;
        while (one != 1.0) {
            eps *= q;
            one = 1.0 + eps;
        }
    }
    // fmin is an energy taken as out of reach, steplimit the greatest length of one move over all
    // variables together, Angstrom and radians mixed.
    const double fmin = -1.0e7, steplimit = 5.0;
    const long maxit = 1000000;
    std::vector<std::vector<double>> J(un, std::vector<double>(un, 0.0));
    std::vector<double> g(un), gt(un), V(un), V0(un), s(un), p(un), u(un), w(un), xt(un), r(un), k(un), z(un), y(un),
        h(un);
    auto dot = [un](const std::vector<double>& a, const std::vector<double>& b) {
        double t = 0.0;
        for (std::size_t i = 0; i < un; ++i)
            t += a[i] * b[i];
        return t;
    };
    auto times_g = [&](const std::vector<double>& gg, std::vector<double>& out) {   // out = J gg
        for (std::size_t i = 0; i < un; ++i) {
            double t = 0.0;
            for (std::size_t j = 0; j < un; ++j)
                t += J[i][j] * gg[j];
            out[i] = t;
        }
    };
    // With J at 0.4 on the diagonal, the next step is -0.16 times the gradient. V and V0 are
    // derived from g, which must belong to the current x.
    auto reset = [&]() {
        for (std::size_t i = 0; i < un; ++i)
            for (std::size_t j = 0; j < un; ++j)
                J[i][j] = i == j ? 0.4 : 0.0;
        times_g(g, V);
        V0 = V;
    };

    double F = f(x, g);
    reset();
    long iter = 0;
    for (;;) {
        if (std::sqrt(dot(g, g)) / scale < tol || F < fmin || iter > maxit)
            break;
        ++iter;
        for (std::size_t i = 0; i < un; ++i)
            s[i] = -V[i];
        // d is the slope of the energy along the step, the product of V and s; each later scaling
        // of s must scale d as well.
        double d = -dot(s, s);
        // The factor for repeating a step along which the slope did not rise: doubling at first,
        // halving once a step had to be cut.
        double lambda = 2.0;
        const double ss = dot(s, s);
        // Shortens a step whose predicted gain is out of proportion to the distance from F to
        // fmin.
        if (ss > 4.0 * (F - fmin)) {
            for (double& e : s)
                e *= 4.0 * (F - fmin) / ss;
            d = -4.0 * (F - fmin);
        }
        double dd = 0.0;
        bool stop = false;
        for (;;) {
            // The move in the real variables is J transposed times s.
            for (std::size_t j = 0; j < un; ++j) {
                double t = 0.0;
                for (std::size_t i = 0; i < un; ++i)
                    t += J[i][j] * s[i];
                p[j] = t;
            }
            const double pn = std::sqrt(dot(p, p));
            if (pn > steplimit) {
                const double fac = steplimit / pn;
                for (std::size_t i = 0; i < un; ++i) {
                    s[i] *= fac;
                    p[i] *= fac;
                }
                d *= fac;
                lambda = 0.5;
            }
            // Without a noticeable predicted descent the minimization ends. This also ends the
            // halving below, since each refused step halves d.
            if (-d < eps) {
                stop = true;
                break;
            }
            for (std::size_t i = 0; i < un; ++i)
                xt[i] = x[i] + p[i];
            const double Ft = f(xt, gt);
            // Written as a negation so that a NaN energy is refused too. x, F, g and V still
            // belong to the last accepted point, and the shorter step is tried from there.
            if (!(Ft <= F)) {
                for (double& e : s)
                    e *= 0.5;
                d *= 0.5;
                lambda = 0.5;
                continue;
            }
            g = gt;
            times_g(g, u);
            const double dt = dot(u, s);
            dd = dt - d;
            // w is the part of the step that the current metric fails to explain by the change in
            // gradient. It needs the old V, so it is formed before V is overwritten.
            for (std::size_t i = 0; i < un; ++i)
                w[i] = s[i] + V[i] - u[i];
            V = u;
            x = xt;
            F = Ft;
            d = dt;
            // The slope did not rise, so this step shows no positive curvature to update the
            // metric with. The search goes on in the same direction from the new point.
            if (dd < eps) {
                for (double& e : s)
                    e *= lambda;
                d *= lambda;
                continue;
            }
            break;
        }
        if (stop)
            break;
        const double ww = dot(w, w);
        // The metric already predicts the gradient change, so it is kept; V is up to date from the
        // accepted step.
        if (ww < eps)
            continue;
        const double ws = dot(w, s), a1 = ws - ww;
        const double wv0 = dot(w, V0);
        // r is V0 without its part along w. k is the projection of s on r, and q the squared
        // length of k.
        for (std::size_t i = 0; i < un; ++i)
            r[i] = V0[i] - wv0 / ww * w[i];
        const double rr = dot(r, r);
        double q = 0.0;
        if (ww * rr >= eps) {
            const double rs = dot(r, s);
            for (std::size_t i = 0; i < un; ++i)
                k[i] = rs / rr * r[i];
            q = rs * rs / rr;
        } else {
            std::fill(k.begin(), k.end(), 0.0);
        }
        double b = a1 * ws / ww + q;
        // The projection carries too little curvature, so the full part of s at right angles to w
        // takes its place; b is then dd, which is at least eps here.
        if (b < eps) {
            for (std::size_t i = 0; i < un; ++i)
                k[i] = s[i] - ws / ww * w[i];
            q = dd - a1 * ws / ww;
            b = dd;
        }
        double mu = 0.0, nu = 0.0;
        if (ww * q > a1 * ws) {
            const double e1 = b - a1, e2 = b + ws;
            mu = std::sqrt((1.0 - a1 * ws / (ww * q)) / (e1 * b));
            nu = std::sqrt(e2 / e1);
            if (e2 < e1)
                nu = -nu;
        } else {
            mu = 0.0;
            // When ws and a1 differ in sign this root is NaN; the finite test below catches that
            // before J or V is changed.
            nu = std::sqrt(ws / a1);
        }
        const double c = a1 * nu + ws + ww * q * mu;
        for (std::size_t i = 0; i < un; ++i) {
            z[i] = (nu - q * mu) * w[i] + mu * ws * k[i];
            y[i] = (q * mu + 1.0) / c * w[i] - mu * a1 / c * k[i];
            V0[i] = (mu * a1 * ws + 1.0) * q / c * w[i] - (1.0 + nu) * a1 * ws / c * k[i];
        }
        bool finite = std::isfinite(c);
        for (std::size_t i = 0; i < un && finite; ++i)
            finite = std::isfinite(z[i]) && std::isfinite(y[i]) && std::isfinite(V0[i]);
        if (!finite) {
            // A degenerate update (a root of a negative number): start the
            // metric again from the current gradient.
            reset();
            continue;
        }
        // V gets the same update as J, which keeps it equal to J times g without a new matrix
        // product.
        const double yv = dot(y, V);
        for (std::size_t i = 0; i < un; ++i)
            V[i] += yv * z[i];
        // h is completed before J changes, because the update of J needs J transposed times y from
        // the old J.
        for (std::size_t j = 0; j < un; ++j) {
            double t = 0.0;
            for (std::size_t i = 0; i < un; ++i)
                t += J[i][j] * y[i];
            h[j] = t;
        }
        for (std::size_t i = 0; i < un; ++i)
            for (std::size_t j = 0; j < un; ++j)
                J[i][j] += z[i] * h[j];
        if (q <= 0.0)
            V0 = V;
    }
    return static_cast<int>(iter);
}

// n is the glycosidic nitrogen, and the offsets rely on the atom order of the built bases. The
// atoms are arranged so that first faces first and second faces second: adenine with n = 20 gives
// 27 and 31, thymine with n = 50 gives 57 and 58, so 27 is restrained to 57 and 31 to 58. Unknown
// codes give 0, which pair_strands passes over.
void base_pair_atoms(int code, int n, int* first, int* second)
{
    switch (code) {
    case 1: *first = n + 7; *second = n + 11; break;    // adenine N1, H61
    case 2: *first = n + 7; *second = n + 8; break;     // thymine H3, O4
    case 3: *first = n + 6; *second = n + 8; break;     // cytosine O2, H41
    case 4: *first = n + 11; *second = n + 12; break;   // guanine H22, O6
    case 8: *first = n + 8; *second = n + 7; break;     // uracil H3, O4
    default: *first = *second = 0; break;
    }
}

// Atoms from first on must be the two new strands, strand 1 before strand 2, since codes are
// matched to sugars in atom order. The fixed-distance list serves as working space and is empty
// afterwards. Returns 0 only for arguments out of range; a restraint list that fills up still
// gives 1.
int pair_strands(int n, int form, const int* codes1, const int* codes2, int body1, int first)
{
    if (n < 1 || body1 < 1 || body1 >= MAXSUBSTR || first < 1)
        return 0;
    const uint32_t bit1 = 1u << body1;
    std::vector<int> phos, recs;
    for (int i = first; i <= natom; ++i) {
        if (atoms[i].atnum == 15)
            phos.push_back(i);
        // C1': a carbon whose first neighbour is its ring oxygen and whose
        // fourth is the glycosidic nitrogen.
        if (atoms[i].atnum == 6 && atoms[i].type_qfx == 1 && atoms[i].iat[0] > 0 && atoms[i].iat[3] > 0 &&
            atoms[atoms[i].iat[0]].atnum == 8 && atoms[atoms[i].iat[3]].atnum == 7)
            recs.push_back(i);
    }
    const int m = static_cast<int>(recs.size());
    std::vector<int> f(static_cast<std::size_t>(m)), s(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        // The first n sugars take codes1, the next n codes2, and surplus ones code 0, hence no
        // hydrogen-bond atoms.
        const int code = k < n ? codes1[k] : (k - n < n ? codes2[k - n] : 0);
        base_pair_atoms(code, atoms[recs[k]].iat[3], &f[k], &s[k]);
    }
    // Target distance of facing phosphorus atoms in Angstrom, chosen by helix form.
    const float pp = form == 1 ? 18.0f : form == 2 ? 17.46f : 14.0f;
    clear_fixed_distances();
    bool room = true;
    for (int k = 0; k < m / 2 && room; ++k) {
        // Partners are counted from opposite ends: with 20 sugars, 0 faces 19 and 9 faces 10.
        const int j = m - 1 - k;
        if (k < static_cast<int>(phos.size()) && j < static_cast<int>(phos.size()))
            room = add_restraint(phos[k], phos[j], pp);
    }
    std::vector<std::pair<int, int>> facing;   // hydrogen-bond atoms restrained together
    for (int k = 0; k < m / 2 && room; ++k) {
        const int j = m - 1 - k;
        // The numbers come from fixed offsets, so they are checked against natom before they are
        // used as indices.
        if (f[k] > 0 && f[j] > 0 && f[k] <= natom && f[j] <= natom) {
            room = add_restraint(f[k], f[j], 1.9f);
            facing.emplace_back(f[k], f[j]);
        }
        if (room && s[k] > 0 && s[j] > 0 && s[k] <= natom && s[j] <= natom) {
            room = add_restraint(s[k], s[j], 1.9f);
            facing.emplace_back(s[k], s[j]);
        }
    }

    // Bodies: strand 2 is substructure body1, strand 1 the other new atoms.
    rigid.body.assign(static_cast<std::size_t>(natom + 1), -1);
    // Atoms before first keep -1, belong to neither body and do not move.
    for (int i = first; i <= natom; ++i)
        rigid.body[i] = (atoms[i].substr & bit1) ? 1 : 0;
    // Needs the body numbers just assigned; pack then reads the centres and angles it sets.
    setup_rigid_bodies();
    std::vector<double> v = pack();

    std::vector<double> xyz(static_cast<std::size_t>(3 * (natom + 1)), 0.0), grad(xyz.size(), 0.0);
    std::vector<int> active(static_cast<std::size_t>(natom + 1), 1);
    const RigidEnergy energy = [&](const std::vector<double>& vars, std::vector<double>& g) {
        unpack(vars);
        apply_rigid_bodies();
        const double e = restraint_gradient(xyz, grad, active);
        for (int i = 0; i < rigid.count; ++i) {
            double gx = 0, gy = 0, gz = 0, tx = 0, ty = 0, tz = 0;
            for (int k = 1; k <= natom; ++k) {
                if (rigid.body[k] != i)
                    continue;
                const double* gk = &grad[3 * k];
                // The arm from the body centre to the atom; its cross product with the atom's
                // gradient is summed into the torque.
                const double dx = atoms[k].x - rigid.x[i], dy = atoms[k].y - rigid.y[i], dz = atoms[k].z - rigid.z[i];
                gx += gk[0];
                gy += gk[1];
                gz += gk[2];
                tx += dy * gk[2] - dz * gk[1];
                ty += dz * gk[0] - dx * gk[2];
                tz += dx * gk[1] - dy * gk[0];
            }
            // Each angle's derivative is the torque along that angle's axis: z for a, y turned by
            // a for b, and the body's own x axis, the first column of the rotation matrix, for c.
            const double a = rigid.a[i], b = rigid.b[i];
            g[6 * i] = gx;
            g[6 * i + 1] = gy;
            g[6 * i + 2] = gz;
            g[6 * i + 3] = tz;
            g[6 * i + 4] = -std::sin(a) * tx + std::cos(a) * ty;
            g[6 * i + 5] = std::cos(b) * std::cos(a) * tx + std::cos(b) * std::sin(a) * ty - std::sin(b) * tz;
        }
        return e;
    };
    // As built, the second strand has the first one's orientation, half a
    // turn from the one it pairs in, and the restraints only pull: the
    // minimization from there can settle in a placement with the strands
    // run through each other (Z-form strands of 8 and 10 bases do). So the
    // pairing runs a second time, from the rigid placement that lays the
    // second strand's restrained hydrogen-bond atoms nearest their partners,
    // and keeps the clearly lower restraint energy. One minimum reached from
    // both starts ends at energies a little apart (the minimization stops at
    // a gradient tolerance), so the second run must be lower by more than
    // 1 % to replace the first.
    std::vector<double> w = v, gv(v.size());
    // Has to come before the first minimization, because it reads the built coordinates from atoms
    // and every energy evaluation overwrites them.
    const bool second = facing_start(facing, v, w);
    minimize_rigid(static_cast<int>(v.size()), v, 0.1, energy);
    if (second) {
        // minimize_rigid returns only an iteration count, so the energy at its result is evaluated
        // again.
        const double e_built = energy(v, gv);
        minimize_rigid(static_cast<int>(w.size()), w, 0.1, energy);
        // With 10.0 from the built start, the second result is taken only below 9.9.
        if (energy(w, gv) < 0.99 * e_built)
            v = w;
    }
    // The atoms keep the placement of the last evaluation; make it the result's.
    unpack(v);
    apply_rigid_bodies();
    clear_fixed_distances();
    return 1;
}
