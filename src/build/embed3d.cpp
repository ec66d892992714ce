// Distance-geometry embedding of structures without coordinates. Bounds:
// bonds from the loaded bond parameters, 1-3 pairs from the ideal angles,
// 1-4 pairs between their cis and trans distances (narrowed by cis/trans
// marks and by small rings), the rest kept apart, all smoothed by the
// triangle inequality. A random start in four dimensions is refined against
// the bounds, the chirality records and the planarity of double-bond atoms,
// then pressed into three dimensions. Starts come from the runtime-style
// generator seeded with 51277, so a structure always gets the same result.
#include "build/embed3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/vec3.h"
#include "build/hybrid.h"
#include "build/perceive.h"
#include "build/stereo.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "forcefield/assign/keys.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typerings.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/elements.h"

EmbedReport embed_report;

namespace {

// The atom's type in the column of the loaded parameter file (the typing
// that ran may not have made that column active yet); else its active type.
int param_type(int a)
{
    const int* col = type_column(a, ffchoice.ffparm);
    return col != nullptr && *col > 0 ? *col : atoms[a].type;
}

// The first reference angle of the key of types ta, tb, tc (tb the apex):
// the three-ring table first when a and c are bonded; -1 when neither has it.
float angle_of_types(int a, int c, int ta, int tb, int tc)
{
    const PKey key = angle_key(ta, tb, tc);
    if (!key.ok())
        return -1.0f;
    if (is_ff_bonded(a, c)) {
        const int r = lookup_key_row(angle3prm, static_cast<const char*>(key.s));
        if (r >= 0)
            return angle3prm.row[r].ang[0];
    }
    const int r = lookup_key_row(angleprm, static_cast<const char*>(key.s));
    return r >= 0 ? angleprm.row[r].ang[0] : -1.0f;
}

} // namespace

float ideal_angle(int a, int b, int c)
{
    const float t = angle_of_types(a, c, param_type(a), param_type(b), param_type(c));
    return t < 0.0f ? 109.5f : t;
}

int is_small_ring_atom(int atom)
{
    for (int size = 3; size <= 6; ++size)
        if (count_atom_rings(size, atom) > 0)
            return 1;
    return 0;
}

void embed_smiles_3d()
{
    std::vector<int> all;
    for (int i = 1; i <= natom; ++i)
        all.push_back(i);
    if (natom > 1)
        embed_atoms(all);
}

namespace {

constexpr double DEG = 0.017453292519943295;
constexpr double FAR = 1.0e4;

// The C runtime's generator: state x 1103515245 + 12345, bits 16..30.
struct Lcg {
    uint32_t state;
    int next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
    double unit() { return next() / 32767.0; }
};

struct Geometry {
    int n = 0;
    std::vector<int> atom;                  // local -> atom number
    std::vector<int> local;                 // atom number -> local, -1 outside
    std::vector<std::vector<int>> nb;       // local neighbours
    std::vector<double> lo, up;             // n x n bounds
    double& L(int i, int j) { return lo[static_cast<size_t>(i) * n + j]; }
    double& U(int i, int j) { return up[static_cast<size_t>(i) * n + j]; }
};

// Whether the atom's type knows about its multiple bonds: a type of the
// saturated class on an atom with a double or triple bond (a typing that
// missed an imine, say) cannot give its lengths and angles.
bool type_fits_bonds(int a)
{
    int multiple = 0;
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] != 0 && (atoms[a].bo[s] == 2 || atoms[a].bo[s] == 3))
            ++multiple;
    return multiple == 0 || hybridisation_class(a) != 1;
}

double bond_reference(int a, int b)
{
    const PKey k = bond_key(param_type(a), param_type(b));
    const int r = k.ok() && type_fits_bonds(a) && type_fits_bonds(b)
                      ? lookup_key_row(bondprm, static_cast<const char*>(k.s)) : -1;
    if (r >= 0 && bondprm.row[r].len > 0.5f)
        return bondprm.row[r].len;
    // No row: covalent radii, shortened for multiple bonds.
    double ra = atoms[a].atnum > 0 ? element_covalent_radius(atoms[a].atnum - 1) : 0.7;
    double rb = atoms[b].atnum > 0 ? element_covalent_radius(atoms[b].atnum - 1) : 0.7;
    if (ra < 0.2)
        ra = 0.7;
    if (rb < 0.2)
        rb = 0.7;
    const int order = bond_order(a, b);
    const double f = order == 2 ? 0.87 : order == 3 ? 0.78 : 1.0;
    return (ra + rb) * f;
}

// The angle the embedding aims at: the parameter's where the file has one,
// else what the neighbours and bond orders say; small rings take their own.
bool short_path(const Geometry& g, int i, int l, int j, int k, int depth);

double target_angle(const Geometry& g, int i, int j, int k)
{
    const int a = g.atom[static_cast<size_t>(i)], b = g.atom[static_cast<size_t>(j)], c = g.atom[static_cast<size_t>(k)];
    if (is_bonded(a, c))
        return 60.0;
    // Another common neighbour of a and c closes a four-membered ring.
    for (int x : g.nb[static_cast<size_t>(i)])
        if (x != j && std::find(g.nb[static_cast<size_t>(k)].begin(), g.nb[static_cast<size_t>(k)].end(), x) !=
                          g.nb[static_cast<size_t>(k)].end())
            return 88.0;
    if (type_fits_bonds(b)) {
        const float t = angle_of_types(a, c, param_type(a), param_type(b), param_type(c));
        if (t > 0.0f)
            return t;
    }
    // In a five-membered ring the angles add up to 540 degrees: 108 each,
    // less at a divalent sulfur or selenium (thiophene, thiazole, thiolane
    // about 92), whatever the bond orders would say.
    if (short_path(g, i, k, j, j, 3)) {
        const bool chalcogen = (atoms[b].atnum == 16 || atoms[b].atnum == 34) && g.nb[static_cast<size_t>(j)].size() == 2;
        return chalcogen ? 92.0 : 108.0;
    }
    // Else by the apex's neighbours: two with a triple bond or two double
    // bonds (a nitrile, an allene, a cumulated nitrogen) lie on a line;
    // three with a double bond or pi in a plane. A sulfonyl, phosphoryl or
    // sulfinyl centre has its double bonds to oxygen and stays near
    // tetrahedral (four neighbours) or, with three, pyramidal.
    int doubles = 0, triples = 0;
    const int neighbours = static_cast<int>(g.nb[static_cast<size_t>(j)].size());
    for (int s = 0; s < MAXIAT; ++s) {
        if (atoms[b].iat[s] == 0)
            continue;
        doubles += atoms[b].bo[s] == 2;
        triples += atoms[b].bo[s] == 3;
    }
    const bool hypervalent = atoms[b].atnum == 15 || atoms[b].atnum == 16 || atoms[b].atnum == 34;
    if (neighbours == 4 && hypervalent && doubles >= 2)
        // A sulfonyl's two oxygens open to about 120 degrees, the other angles close.
        return bond_order(a, b) == 2 && bond_order(b, c) == 2 ? 120.0 : 107.0;
    if (neighbours >= 4)
        return 109.5;
    if (hypervalent && doubles >= 1 && triples == 0)
        return neighbours == 3 && doubles >= 2 ? 120.0 : neighbours == 3 ? 106.0 : 119.0;
    if (neighbours == 2 && (triples > 0 || doubles >= 2))
        return 180.0;
    if (doubles >= 1 || triples > 0 || (atoms[b].flags & AF_PI))
        return 120.0;
    return 109.5;
}

// Whether i and l are joined by a path of at most `depth` bonds that avoids
// j and k (they then share a small ring with the bond j-k).
bool short_path(const Geometry& g, int i, int l, int j, int k, int depth)
{
    std::vector<int> dist(static_cast<size_t>(g.n), -1), queue{i};
    dist[static_cast<size_t>(i)] = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int v = queue[q];
        if (v == l)
            return true;
        if (dist[static_cast<size_t>(v)] >= depth)
            continue;
        for (int w : g.nb[static_cast<size_t>(v)])
            if (w != j && w != k && dist[static_cast<size_t>(w)] < 0) {
                dist[static_cast<size_t>(w)] = dist[static_cast<size_t>(v)] + 1;
                queue.push_back(w);
            }
    }
    return false;
}

void set_pair(Geometry& g, int i, int j, double lo, double up)
{
    g.L(i, j) = g.L(j, i) = lo;
    g.U(i, j) = g.U(j, i) = up;
}

void fill_bounds(Geometry& g, std::vector<double>& bondlen)
{
    const int n = g.n;
    g.lo.assign(static_cast<size_t>(n) * n, 0.0);
    g.up.assign(static_cast<size_t>(n) * n, FAR);
    std::vector<char> set(static_cast<size_t>(n) * n, 0);
    auto isset = [&](int i, int j) -> char& { return set[static_cast<size_t>(i) * n + j]; };
    bondlen.assign(static_cast<size_t>(n) * n, 0.0);
    auto blen = [&](int i, int j) -> double& { return bondlen[static_cast<size_t>(i) * n + j]; };
    for (int i = 0; i < n; ++i)
        for (int j : g.nb[static_cast<size_t>(i)]) {
            const double d = bond_reference(g.atom[static_cast<size_t>(i)], g.atom[static_cast<size_t>(j)]);
            blen(i, j) = d;
            set_pair(g, i, j, d - 0.003, d + 0.003);
            isset(i, j) = isset(j, i) = 3;
        }
    // 1-3 pairs.
    for (int j = 0; j < n; ++j)
        for (int i : g.nb[static_cast<size_t>(j)])
            for (int k : g.nb[static_cast<size_t>(j)]) {
                if (k <= i || isset(i, k) == 3)
                    continue;
                const double th = target_angle(g, i, j, k) * DEG;
                const double a = blen(i, j), b = blen(j, k);
                const double d = std::sqrt(std::max(0.0, a * a + b * b - 2.0 * a * b * std::cos(th)));
                set_pair(g, i, k, d - 0.04, d + 0.04);
                isset(i, k) = isset(k, i) = 2;
            }
    // 1-4 pairs.
    for (int j = 0; j < n; ++j)
        for (int k : g.nb[static_cast<size_t>(j)])
            for (int i : g.nb[static_cast<size_t>(j)]) {
                if (i == k)
                    continue;
                for (int l : g.nb[static_cast<size_t>(k)]) {
                    if (l == j || l == i || isset(i, l) >= 1 || l < i)
                        continue;
                    const double a = blen(i, j), b = blen(j, k), c = blen(k, l);
                    const double p = 0.5 * (g.L(i, k) + g.U(i, k)), q = 0.5 * (g.L(j, l) + g.U(j, l));
                    const double cos1 = (a * a + b * b - p * p) / (2 * a * b);
                    const double cos2 = (b * b + c * c - q * q) / (2 * b * c);
                    const double sin1 = std::sqrt(std::max(0.0, 1 - cos1 * cos1));
                    const double sin2 = std::sqrt(std::max(0.0, 1 - cos2 * cos2));
                    const double s = a * a + b * b + c * c + 2 * a * c * cos1 * cos2 - 2 * b * (a * cos1 + c * cos2);
                    const double dcis = std::sqrt(std::max(0.0, s - 2 * a * c * sin1 * sin2));
                    const double dtrans = std::sqrt(std::max(0.0, s + 2 * a * c * sin1 * sin2));
                    const int ai = g.atom[static_cast<size_t>(i)], aj = g.atom[static_cast<size_t>(j)];
                    const int ak = g.atom[static_cast<size_t>(k)], al = g.atom[static_cast<size_t>(l)];
                    double lo = dcis, up = dtrans;
                    if (bond_order(aj, ak) == 2) {
                        int mark = cistrans_mark(aj, ak, ai, al);
                        if (mark == 0 && short_path(g, i, l, j, k, 4))
                            mark = CIS;   // a double bond inside a ring of up to seven atoms
                        if (mark == CIS) {
                            lo = dcis - 0.05;
                            up = dcis + 0.2;
                        } else if (mark == TRANS) {
                            lo = dtrans - 0.2;
                            up = dtrans + 0.05;
                        }
                    } else if (short_path(g, i, l, j, k, 1)) {
                        // The fourth bond of a four-membered ring: a bond length apart.
                        continue;
                    }
                    set_pair(g, i, l, std::max(0.0, lo), up);
                    isset(i, l) = isset(l, i) = 1;
                }
            }
    // Everything else kept apart.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            if (isset(i, j))
                continue;
            const bool hi = atoms[g.atom[static_cast<size_t>(i)]].atnum == 1;
            const bool hj = atoms[g.atom[static_cast<size_t>(j)]].atnum == 1;
            const double lo = hi && hj ? 1.8 : (hi || hj) ? 2.2 : 2.6;
            set_pair(g, i, j, lo, FAR);
        }
    // Triangle smoothing of the upper bounds, then of the lower bounds.
    if (n <= 400) {
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i) {
                const double uik = g.U(i, k);
                if (uik >= FAR)
                    continue;
                for (int j = i + 1; j < n; ++j) {
                    const double via = uik + g.U(k, j);
                    if (via < g.U(i, j))
                        g.U(i, j) = g.U(j, i) = via;
                }
            }
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j) {
                    const double via = std::max(g.L(i, k) - g.U(k, j), g.L(j, k) - g.U(k, i));
                    if (via > g.L(i, j))
                        g.L(i, j) = g.L(j, i) = via;
                }
    }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (g.L(i, j) > g.U(i, j))
                g.L(i, j) = g.L(j, i) = g.U(i, j);
}

// A chirality centre in local numbers: four points whose volume must have
// the sign, or (lone pair) three points around the centre.
struct Centre {
    int c;
    std::array<int, 4> p;   // -1: the lone pair
    int sign;
};

struct Flat {
    std::array<int, 4> p;   // four points that should lie in one plane
};

Vec3 pt(const std::vector<double>& x, int i) { return {x[4 * i], x[4 * i + 1], x[4 * i + 2]}; }
void add(std::vector<double>& gr, int i, Vec3 v, double s)
{
    gr[4 * i] += s * v.x;
    gr[4 * i + 1] += s * v.y;
    gr[4 * i + 2] += s * v.z;
}

// The centre's four points with the centre itself in place of point k.
Centre face(const Centre& c, size_t k)
{
    Centre f = c;
    f.p[k] = c.c;
    return f;
}

// Whether the centre shows its recorded handedness: the volume of its four
// points has the sign and, with four neighbours, the centre lies inside
// their tetrahedron (each face keeps the sign with the centre in place of
// the opposite point).
template <class Volume>
bool centre_right(const Centre& c, Volume volume)
{
    if (volume(c) * c.sign <= 0.0)
        return false;
    if (c.p[0] < 0)
        return true;
    for (size_t k = 0; k < 4; ++k)
        if (volume(face(c, k)) * c.sign <= 0.0)
            return false;
    return true;
}

struct Problem {
    const Geometry& g;
    std::vector<Centre> centres;
    std::vector<Flat> flats;
    double w4 = 0.0;          // weight pressing the fourth coordinate to 0
    double wchiral = 1.0;
    double wflat = 0.3;

    // Signed volume of a centre: (p2-p1).((p3-p1)x(p4-p1)), or for a lone
    // pair the triple product of the three neighbours about the centre.
    double volume(const std::vector<double>& x, const Centre& c, std::vector<double>* gr, double scale) const
    {
        if (c.p[0] >= 0) {
            const Vec3 a = pt(x, c.p[0]), b = pt(x, c.p[1]), d = pt(x, c.p[2]), e = pt(x, c.p[3]);
            const Vec3 u = b - a, v = d - a, w = e - a;
            const double V = dot(u, cross(v, w));
            if (gr != nullptr) {
                const Vec3 gu = cross(v, w), gv = cross(w, u), gw = cross(u, v);
                add(*gr, c.p[1], gu, scale);
                add(*gr, c.p[2], gv, scale);
                add(*gr, c.p[3], gw, scale);
                add(*gr, c.p[0], gu + gv + gw, -scale);
            }
            return V;
        }
        const Vec3 o = pt(x, c.c);
        const Vec3 u = pt(x, c.p[1]) - o, v = pt(x, c.p[2]) - o, w = pt(x, c.p[3]) - o;
        const double V = dot(u, cross(v, w));
        if (gr != nullptr) {
            const Vec3 gu = cross(v, w), gv = cross(w, u), gw = cross(u, v);
            add(*gr, c.p[1], gu, scale);
            add(*gr, c.p[2], gv, scale);
            add(*gr, c.p[3], gw, scale);
            add(*gr, c.c, gu + gv + gw, -scale);
        }
        return V;
    }

    double operator()(const std::vector<double>& x, std::vector<double>& gr) const
    {
        const int n = g.n;
        std::fill(gr.begin(), gr.end(), 0.0);
        double e = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const double dx = x[4 * i] - x[4 * j], dy = x[4 * i + 1] - x[4 * j + 1];
                const double dz = x[4 * i + 2] - x[4 * j + 2], dw = x[4 * i + 3] - x[4 * j + 3];
                const double d2 = dx * dx + dy * dy + dz * dz + dw * dw;
                const double u = g.up[static_cast<size_t>(i) * n + j], l = g.lo[static_cast<size_t>(i) * n + j];
                double f = 0.0;   // dE/d(d2)
                if (d2 > u * u) {
                    const double t = d2 / (u * u) - 1.0;
                    e += t * t;
                    f = 2.0 * t / (u * u);
                } else if (d2 < l * l) {
                    const double den = l * l + d2;
                    const double t = 2.0 * l * l / den - 1.0;
                    e += t * t;
                    f = 2.0 * t * (-2.0 * l * l / (den * den));
                } else {
                    continue;
                }
                const double fx = 2 * f * dx, fy = 2 * f * dy, fz = 2 * f * dz, fw = 2 * f * dw;
                gr[4 * i] += fx;
                gr[4 * i + 1] += fy;
                gr[4 * i + 2] += fz;
                gr[4 * i + 3] += fw;
                gr[4 * j] -= fx;
                gr[4 * j + 1] -= fy;
                gr[4 * j + 2] -= fz;
                gr[4 * j + 3] -= fw;
            }
        for (const Centre& c : centres) {
            const double vmin = c.p[0] >= 0 ? 2.0 : 0.5;
            const double V = volume(x, c, nullptr, 0.0) * c.sign;
            if (V < vmin) {
                const double t = V - vmin;
                e += wchiral * t * t;
                volume(x, c, &gr, 2.0 * wchiral * t * c.sign);
            }
            if (c.p[0] < 0)
                continue;
            // The centre inside the tetrahedron of its neighbours: with the
            // centre in place of any one neighbour the volume keeps its sign.
            // Else the four neighbours can have the asked handedness while
            // the centre sits beyond one face, where its bonds show the other.
            for (size_t k = 0; k < 4; ++k) {
                const Centre f = face(c, k);
                const double Vf = volume(x, f, nullptr, 0.0) * c.sign;
                if (Vf < 0.5) {
                    const double t = Vf - 0.5;
                    e += wchiral * t * t;
                    volume(x, f, &gr, 2.0 * wchiral * t * c.sign);
                }
            }
        }
        for (const Flat& f : flats) {
            const Centre c4{0, f.p, 1};
            const double V = volume(x, c4, nullptr, 0.0);
            e += wflat * V * V;
            volume(x, c4, &gr, 2.0 * wflat * V);
        }
        if (w4 > 0.0)
            for (int i = 0; i < n; ++i) {
                e += w4 * x[4 * i + 3] * x[4 * i + 3];
                gr[4 * i + 3] += 2.0 * w4 * x[4 * i + 3];
            }
        return e;
    }
};

// Limited-memory BFGS with a backtracking line search.
void minimize(const Problem& f, std::vector<double>& x, int maxiter, double tol)
{
    const size_t m = 6, dim = x.size();
    std::vector<std::vector<double>> s, y;
    std::vector<double> g(dim), gnew(dim), d(dim), xnew(dim);
    double e = f(x, g);
    for (int it = 0; it < maxiter; ++it) {
        double gg = 0.0;
        for (double v : g)
            gg += v * v;
        // tol: the error (and squared gradient) at which the bounds count as
        // met, and the relative gain below which the search stops.
        if (gg < tol || e < tol)
            break;
        // Two-loop recursion.
        d = g;
        std::vector<double> alpha(s.size());
        for (size_t k = s.size(); k-- > 0;) {
            double sy = 0, sd = 0;
            for (size_t q = 0; q < dim; ++q) {
                sy += s[k][q] * y[k][q];
                sd += s[k][q] * d[q];
            }
            alpha[k] = sd / sy;
            for (size_t q = 0; q < dim; ++q)
                d[q] -= alpha[k] * y[k][q];
        }
        if (!s.empty()) {
            double sy = 0, yy = 0;
            for (size_t q = 0; q < dim; ++q) {
                sy += s.back()[q] * y.back()[q];
                yy += y.back()[q] * y.back()[q];
            }
            for (double& v : d)
                v *= sy / yy;
        }
        for (size_t k = 0; k < s.size(); ++k) {
            double sy = 0, yd = 0;
            for (size_t q = 0; q < dim; ++q) {
                sy += s[k][q] * y[k][q];
                yd += y[k][q] * d[q];
            }
            const double beta = yd / sy;
            for (size_t q = 0; q < dim; ++q)
                d[q] += (alpha[k] - beta) * s[k][q];
        }
        double slope = 0.0;
        for (size_t q = 0; q < dim; ++q)
            slope -= d[q] * g[q];
        if (slope >= 0.0) {   // not a descent direction: start the memory again
            s.clear();
            y.clear();
            d = g;
            slope = -gg;
        }
        // Steps of at most 0.5 A per coordinate.
        double big = 0.0;
        for (double v : d)
            big = std::max(big, std::fabs(v));
        double step = big > 0.5 ? 0.5 / big : 1.0;
        double enew = 0.0;
        bool ok = false;
        for (int t = 0; t < 30; ++t) {
            for (size_t q = 0; q < dim; ++q)
                xnew[q] = x[q] - step * d[q];
            enew = f(xnew, gnew);
            if (enew <= e + 1e-4 * step * slope) {
                ok = true;
                break;
            }
            step *= 0.5;
        }
        if (!ok)
            break;
        std::vector<double> sk(dim), yk(dim);
        double sy = 0.0;
        for (size_t q = 0; q < dim; ++q) {
            sk[q] = xnew[q] - x[q];
            yk[q] = gnew[q] - g[q];
            sy += sk[q] * yk[q];
        }
        if (sy > 1e-12) {
            s.push_back(sk);
            y.push_back(yk);
            if (s.size() > m) {
                s.erase(s.begin());
                y.erase(y.begin());
            }
        }
        x.swap(xnew);
        g.swap(gnew);
        if (e - enew < tol * std::max(1.0, e))
            break;
        e = enew;
    }
}

// Recorded centres and double bonds that the coordinates do not show.
int count_stereo_wrong(const Problem& p, const std::vector<double>& x, const Geometry& g)
{
    int wrong = 0;
    for (const Centre& c : p.centres)
        if (!centre_right(c, [&](const Centre& q) { return p.volume(x, q, nullptr, 0.0); }))
            ++wrong;
    for (int k = 0; k < cistrans.count; ++k) {
        const auto& r = cistrans.rec[static_cast<size_t>(k)];
        int li[4];
        bool inside = true;
        for (int q = 0; q < 4; ++q) {
            li[q] = r[q] >= 0 && r[q] < static_cast<int>(g.local.size()) ? g.local[static_cast<size_t>(r[q])] : -1;
            inside = inside && li[q] >= 0;
        }
        if (!inside)
            continue;
        const double phi = dihedral_rad(pt(x, li[2]), pt(x, li[0]), pt(x, li[1]), pt(x, li[3]));
        const bool cis = std::fabs(phi) < 0.5 * std::numbers::pi;
        if (cis != (r[4] == CIS))
            ++wrong;
    }
    return wrong;
}

} // namespace

namespace {

// The geometry (neighbours, bounds, reference bond lengths) and the
// stereo and planarity terms of the atoms of the list.
void build_problem(const std::vector<int>& list, Geometry& g, Problem& prob, std::vector<double>& bondlen)
{
    g.n = static_cast<int>(list.size());
    g.atom = list;
    g.local.assign(static_cast<size_t>(natom) + 1, -1);
    for (int i = 0; i < g.n; ++i)
        g.local[static_cast<size_t>(list[static_cast<size_t>(i)])] = i;
    g.nb.assign(static_cast<size_t>(g.n), {});
    for (int i = 0; i < g.n; ++i)
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = atoms[list[static_cast<size_t>(i)]].iat[s];
            if (b > 0 && b <= natom && g.local[static_cast<size_t>(b)] >= 0 && atoms[list[static_cast<size_t>(i)]].bo[s] != 9)
                g.nb[static_cast<size_t>(i)].push_back(g.local[static_cast<size_t>(b)]);
        }
    fill_bounds(g, bondlen);

    for (int k = 0; k < chiral.ncentres; ++k) {
        const int c = chiral.centre[static_cast<size_t>(k)];
        if (c < 1 || c > natom || g.local[static_cast<size_t>(c)] < 0)
            continue;
        Centre ce{g.local[static_cast<size_t>(c)], {0, 0, 0, 0}, chiral.sign[static_cast<size_t>(k)]};
        int lone = -1;
        bool ok = true;
        for (int q = 0; q < 4; ++q) {
            const int v = chiral.neighbours[static_cast<size_t>(k)][static_cast<size_t>(q)];
            if (v == 0 && lone < 0) {
                lone = q;
                continue;
            }
            if (v <= 0 || v > natom || g.local[static_cast<size_t>(v)] < 0 || !is_bonded(c, v)) {
                ok = false;
                break;
            }
            ce.p[static_cast<size_t>(q)] = g.local[static_cast<size_t>(v)];
        }
        if (!ok)
            continue;
        if (lone >= 0) {
            // Bring the lone pair to the front: each place it moves over flips the sign.
            std::array<int, 4> p{-1, 0, 0, 0};
            int w = 1;
            for (int q = 0; q < 4; ++q)
                if (q != lone)
                    p[static_cast<size_t>(w++)] = ce.p[static_cast<size_t>(q)];
            ce.p = p;
            if (lone % 2 == 1)
                ce.sign = -ce.sign;
        }
        prob.centres.push_back(ce);
    }
    // Planar atoms: three neighbours and a double bond, or an aromatic atom.
    for (int i = 0; i < g.n; ++i) {
        const int a = list[static_cast<size_t>(i)];
        if (g.nb[static_cast<size_t>(i)].size() != 3)
            continue;
        bool flat = (atoms[a].flags & AF_PI) != 0;
        for (int s = 0; s < MAXIAT; ++s)
            flat = flat || (atoms[a].iat[s] != 0 && atoms[a].bo[s] == 2);
        if (flat) {
            const auto& v = g.nb[static_cast<size_t>(i)];
            prob.flats.push_back(Flat{{i, v[0], v[1], v[2]}});
        }
    }
    // Double bonds: one substituent of each end in the bond's plane.
    for (int j = 0; j < g.n; ++j)
        for (int k : g.nb[static_cast<size_t>(j)]) {
            if (k <= j || bond_order(list[static_cast<size_t>(j)], list[static_cast<size_t>(k)]) != 2)
                continue;
            int i = -1, l = -1;
            for (int v : g.nb[static_cast<size_t>(j)])
                if (v != k && i < 0)
                    i = v;
            for (int v : g.nb[static_cast<size_t>(k)])
                if (v != j && l < 0)
                    l = v;
            if (i >= 0 && l >= 0 && i != l)
                prob.flats.push_back(Flat{{i, j, k, l}});
        }
}

// Largest distance of the points outside its bounds, A: of bonded and 1-3
// pairs only (the reference lengths and angles), or of every pair.
double worst_violation(const Geometry& g, const std::vector<double>& x, bool bonds_and_angles = false)
{
    if (bonds_and_angles) {
        double violation = 0.0;
        const auto off = [&](int i, int j) {
            const double d = norm(pt(x, i) - pt(x, j));
            violation = std::max({violation, g.lo[static_cast<size_t>(i) * g.n + j] - d,
                                  d - g.up[static_cast<size_t>(i) * g.n + j]});
        };
        for (int j = 0; j < g.n; ++j) {
            const auto& nb = g.nb[static_cast<size_t>(j)];
            for (size_t a = 0; a < nb.size(); ++a) {
                off(j, nb[a]);
                for (size_t b = a + 1; b < nb.size(); ++b)
                    off(nb[a], nb[b]);
            }
        }
        return violation;
    }
    double violation = 0.0;
    for (int i = 0; i < g.n; ++i)
        for (int j = i + 1; j < g.n; ++j) {
            const double d = norm(pt(x, i) - pt(x, j));
            violation = std::max({violation, g.lo[static_cast<size_t>(i) * g.n + j] - d,
                                  d - g.up[static_cast<size_t>(i) * g.n + j]});
        }
    return violation;
}

// Coordinates of the list's atoms from the table, in the embedding's layout.
std::vector<double> table_points(const std::vector<int>& list)
{
    std::vector<double> x(4 * list.size(), 0.0);
    for (size_t i = 0; i < list.size(); ++i) {
        const Atom& a = atoms[list[i]];
        x[4 * i] = a.x;
        x[4 * i + 1] = a.y;
        x[4 * i + 2] = a.z;
    }
    return x;
}

// Bond and angle deviations of the points from the references, into the report.
void measure(const Geometry& g, const std::vector<double>& bondlen, const std::vector<double>& best)
{
    embed_report.worst_bond = embed_report.worst_angle = 0.0;
    embed_report.bonds = embed_report.bonds_within = embed_report.angles = embed_report.angles_within = 0;
    for (int i = 0; i < g.n; ++i)
        for (int j : g.nb[static_cast<size_t>(i)]) {
            if (j < i)
                continue;
            const double dev = std::fabs(norm(pt(best, i) - pt(best, j)) - bondlen[static_cast<size_t>(i) * g.n + j]);
            embed_report.worst_bond = std::max(embed_report.worst_bond, dev);
            ++embed_report.bonds;
            embed_report.bonds_within += dev <= 0.1;
        }
    for (int j = 0; j < g.n; ++j)
        for (int i : g.nb[static_cast<size_t>(j)])
            for (int k : g.nb[static_cast<size_t>(j)]) {
                if (k <= i)
                    continue;
                const Vec3 u = pt(best, i) - pt(best, j), w = pt(best, k) - pt(best, j);
                const double c = std::clamp(dot(u, w) / (norm(u) * norm(w) + 1e-12), -1.0, 1.0);
                const double dev = std::fabs(std::acos(c) / DEG - target_angle(g, i, j, k));
                embed_report.worst_angle = std::max(embed_report.worst_angle, dev);
                ++embed_report.angles;
                embed_report.angles_within += dev <= 10.0;
            }
}

} // namespace

bool embed_atoms(const std::vector<int>& list)
{
    embed_report = EmbedReport{};
    if (list.size() < 2)
        return true;
    Geometry g;
    std::vector<double> bondlen;
    Problem prob{g, {}, {}};
    build_problem(list, g, prob, bondlen);

    Lcg rng{51277u};
    const double box = std::max(3.0, 2.0 * std::cbrt(static_cast<double>(g.n)));
    std::vector<double> best;
    int best_wrong = 1 << 30;
    double best_violation = 0.0;
    // A start costs n^2 a step: only pieces larger than a drug-like
    // molecule with its hydrogens get fewer.
    const int max_starts = g.n > 150 ? 3 : 10;
    for (int start = 0; start < max_starts; ++start) {
        ++embed_report.starts;
        std::vector<double> x(4 * static_cast<size_t>(g.n));
        for (double& v : x)
            v = (rng.unit() - 0.5) * box;
        // Distances and handedness first, with room in the fourth dimension;
        // flatness only afterwards, so that it cannot hold a double bond on
        // the wrong side of its barrier.
        Problem p = prob;
        p.w4 = 0.0;
        p.wflat = 0.0;
        minimize(p, x, 600, 1e-5);
        // A mirror image has every centre the other way round: take it when
        // most centres came out wrong.
        int wrongc = 0;
        for (const Centre& c : p.centres)
            wrongc += p.volume(x, c, nullptr, 0.0) * c.sign <= 0.0;
        if (2 * wrongc > static_cast<int>(p.centres.size()))
            for (int i = 0; i < g.n; ++i)
                x[4 * static_cast<size_t>(i) + 2] = -x[4 * static_cast<size_t>(i) + 2];
        p.w4 = 1.0;
        minimize(p, x, 600, 1e-5);
        for (int i = 0; i < g.n; ++i)
            x[4 * static_cast<size_t>(i) + 3] = 0.0;
        p.w4 = 10.0;
        // Flatness weighs far more than a 1-4 bound does: switched on at
        // once, it turns a twisted double bond to whichever flat side is
        // nearer, often the wrong one (two conjugated double bonds in a
        // row). Raised step by step, the bounds keep each side.
        for (double wf : {0.0, 0.001, 0.01, 0.1}) {
            p.wflat = wf;
            minimize(p, x, 400, 1e-8);
        }
        const int wrong = count_stereo_wrong(p, x, g);
        const double violation = worst_violation(g, x);
        if (best.empty() || wrong < best_wrong || (wrong == best_wrong && violation < best_violation)) {
            best = x;
            best_wrong = wrong;
            best_violation = violation;
        }
        if (best_wrong == 0 && best_violation < 0.3)
            break;
    }
    for (int i = 0; i < g.n; ++i) {
        Atom& a = atoms[list[static_cast<size_t>(i)]];
        a.x = best[4 * static_cast<size_t>(i)];
        a.y = best[4 * static_cast<size_t>(i) + 1];
        a.z = best[4 * static_cast<size_t>(i) + 2];
    }
    embed_report.stereo_wrong = best_wrong;
    embed_report.worst_bound = best_violation;
    measure(g, bondlen, best);
    return best_wrong == 0 && best_violation < 0.3;
}

bool clean_up_embedding(const std::vector<int>& list)
{
    embed_report.minimized = false;
    if (list.empty())
        return false;
    Geometry g;
    std::vector<double> bondlen;
    Problem prob{g, {}, {}};
    build_problem(list, g, prob, bondlen);
    const int wrong_before = count_stereo_wrong(prob, table_points(list), g);
    const double violation_before = worst_violation(g, table_points(list), true);
    // The calculation's set-up types the atoms for its force field and may
    // take lone pairs away; all of that is put back, only the coordinates
    // of the list are kept.
    const std::vector<Atom> kept(atoms.begin(), atoms.begin() + natom + 1);
    const int kept_natom = natom;
    const int kept_fftyped = ffchoice.fftyped;
    const int kept_quiet = quietflag;
    quietflag = 1;
    std::vector<double> x;
    double energy = 0.0;
    const Status setup = setup_calculation();
    show_status(setup);
    if (setup.ok() && natom == kept_natom) {
        std::vector<char> inside(static_cast<size_t>(natom) + 1, 0);
        for (int a : list)
            inside[static_cast<size_t>(a)] = 1;
        for (int i = 1; i <= natom; ++i)
            if (inside[static_cast<size_t>(i)] == 0)
                atoms[i].active = 0;
        energy = minimize_structure(min_settings()).energy;
        x = table_points(list);
    }
    end_calculation();
    quietflag = kept_quiet;
    for (int i = kept_natom + 1; i <= std::min(natom, MAXATOM - 1); ++i)
        atoms[i] = Atom{};
    natom = kept_natom;
    std::copy(kept.begin(), kept.end(), atoms.begin());
    ffchoice.fftyped = kept_fftyped;
    // A clean-up that could not run, or that moved a centre or a double
    // bond the wrong way, leaves the embedded coordinates.
    if (x.empty())
        return false;
    // Nor is a minimum kept that puts a bond or 1-3 distance 0.3 A or more
    // outside the bounds of the reference lengths and angles, further than
    // the embedding had it (charged forms that the force field pulls out
    // of shape).
    const int wrong = count_stereo_wrong(prob, x, g);
    const double violation = worst_violation(g, x, true);
    if (wrong > wrong_before || (violation >= 0.3 && violation > violation_before))
        return false;
    for (size_t i = 0; i < list.size(); ++i) {
        Atom& a = atoms[list[i]];
        a.x = x[4 * i];
        a.y = x[4 * i + 1];
        a.z = x[4 * i + 2];
    }
    measure(g, bondlen, x);
    embed_report.stereo_wrong = wrong;
    embed_report.minimized = true;
    embed_report.energy = energy;
    return true;
}
