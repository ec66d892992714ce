// Hydrogen and lone-pair addition: counts from the QFX valences kept at
// start-up (with formal charges and the element's own valence as a bound),
// positions built in a frame set up around each centre from its heavy
// neighbours, with bond lengths and angles by element and hybridisation.
#include "forcefield/setup/hydrogens.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "base/superpose.h"
#include "base/vec3.h"
#include "model/atoms.h"
#include "model/renumber.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "forcefield/typing/makeatom.h"

const std::array<unsigned char, 100> lpclass = [] {
    std::array<unsigned char, 100> t{};
    for (int q : {6, 7, 8, 10, 15, 16, 17, 25, 34, 37, 38, 39, 42, 46, 48, 51, 52, 53, 55, 66, 67})
        t[q] = 1;
    return t;
}();

namespace {

constexpr int kQfxH = 5;
constexpr int kQfxLp = 20;
constexpr int kMaxHeavy = 10;     // heavy neighbours a centre's frame looks at
constexpr float kTiny = 1e-5f;

bool carries_lp(int q) { return q > 0 && q < static_cast<int>(lpclass.size()) && lpclass[q] != 0; }

// Whether the loaded parameter file has a bond between the class of QFX
// type q and a lone pair: QFX puts lone pairs only where its parameters
// describe them (sp3 oxygen and nitrogen), so a lone pair elsewhere (a
// carbonyl oxygen, a sulfur) would only stop every calculation with
// "Parameters missing".
bool lone_pair_bond_known(int q)
{
    // Without any bond rows loaded there is nothing to go by: the type decides.
    if (bondprm.count == 0)
        return true;
    int cls = q;
    if (q > 0 && q < MAXPRMTYPE && atomprm[q].type == q)
        cls = atomprm[q].tclass;
    char key1[KEY2], key2[KEY2];
    std::snprintf(key1, sizeof key1, "%3d%3d", cls, kQfxLp);
    std::snprintf(key2, sizeof key2, "%3d%3d", kQfxLp, cls);
    for (int r = 0; r < bondprm.count; ++r)
        if (std::strcmp(bondprm.row[r].key, key1) == 0 || std::strcmp(bondprm.row[r].key, key2) == 0)
            return true;
    return false;
}

bool in(int q, std::initializer_list<int> set)
{
    for (int s : set)
        if (q == s)
            return true;
    return false;
}

bool is_placed(int a) { return atoms[a].type_qfx == kQfxH || atoms[a].type_qfx == kQfxLp; }

int charge_of(int a) { return static_cast<int>(std::lround(atoms[a].fcharge)); }

// QFX types whose valence already counts a formal charge (onium, anion,
// carbocation, carbanion, carboxylate, ylide phosphorus, chloronium, the
// nitro nitrogen).
bool charged_type(int q) { return in(q, {16, 30, 41, 42, 46, 48, 66, 67, 72, 74}); }

// The charge a charged QFX type stands for.
int type_charge(int q)
{
    if (in(q, {16, 30, 41, 46, 67, 72, 74}))
        return 1;
    if (in(q, {42, 48, 66}))
        return -1;
    return 0;
}

// Transition-state types have partial bonds: their valences are taken as
// the parameter file gives them.
bool partial_bond_type(int q) { return in(q, {43, 45, 49, 50, 51, 52, 53, 54, 55}); }

// Hydrogens a formal charge adds to (onium) or takes from (anion,
// carbocation) an atom whose QFX type is that of the neutral atom.
int charge_shift(int atnum, int charge)
{
    switch (atnum) {
    case 7: case 8: case 15: case 16: case 33: case 34: case 52: return charge;
    case 6: case 14: case 32: return -std::abs(charge);
    case 5: return -charge;
    default: return 0;
    }
}

// The most hydrogens an atom can still take: its usual valence (changed by
// the charge) less the orders of the bonds it has; -1 = no bound (elements
// without a fixed valence, and hypervalent sulfur and phosphorus).
int valence_room(int atnum, int charge, int orders)
{
    int v = 0;
    switch (atnum) {
    case 6: case 14: v = 4 - std::abs(charge); break;
    case 7: v = 3 + charge; break;
    case 8: v = 2 + charge; break;
    case 5: v = 3 - charge; break;
    case 16: case 34: case 52:
        if (orders > 2 + charge)
            return -1;
        v = 2 + charge;
        break;
    case 15: case 33:
        if (orders > 3 + charge)
            return -1;
        v = 3 + charge;
        break;
    default: return -1;
    }
    return std::max(0, v - orders);
}

// Applies the rotation c/s in the (i, j) plane: i' = c i + s j, j' = c j - s i.
void turn(PlaceFrame& f, float v[3], int i, int j, float c, float s)
{
    for (int k = 0; k < 3; ++k) {
        double a = f.m[i][k], b = f.m[j][k];
        f.m[i][k] = c * a + s * b;
        f.m[j][k] = c * b - s * a;
    }
    float a = v[i], b = v[j];
    v[i] = c * a + s * b;
    v[j] = c * b - s * a;
}

void reflect(PlaceFrame& f, int axis)
{
    for (int k = 0; k < 3; ++k)
        f.m[axis][k] = -f.m[axis][k];
}

// A new atom at the origin bonded to its centre with the centre's molecule,
// residue and substructure; 0 when the table or a slot is full (a full table
// says so in st).
int new_partner(int centre, int qfx, Status& st)
{
    int n = makeatom_fftype(qfx, FF_QFX, 0.0, 0.0, 0.0, "", st);
    if (n < 0)
        return 0;
    Atom& a = atoms[n];
    const Atom& c = atoms[centre];
    a.name[0] = '\0';
    a.molnum = c.molnum;
    a.resnum = c.resnum;
    a.restype = c.restype;
    a.substr = c.substr;
    if (qfx == kQfxH) {
        a.type_qfx = kQfxH;
        a.type_mm3 = 5;
        a.type_mmff = 5;
        a.type_oplsua = 34;
        a.type_oplsaa = 29;
    } else {
        a.type_qfx = kQfxLp;
    }
    if (make_bond(centre, n, 1) != BOND_MADE) {
        delete_atom(n);
        return 0;
    }
    return n;
}

// Ordinary neighbours of q split into its hydrogens/lone pairs and its other
// neighbours (at most kMaxHeavy), both in slot order.
void split_neighbours(int q, std::vector<int>& hl, std::vector<int>& heavy)
{
    hl.clear();
    heavy.clear();
    const Atom& a = atoms[q];
    for (int s = 0; s < MAXIAT; ++s) {
        int n = a.iat[s];
        if (n == 0 || a.bo[s] == 9)
            continue;
        if (is_placed(n))
            hl.push_back(n);
        else if (static_cast<int>(heavy.size()) < kMaxHeavy)
            heavy.push_back(n);
    }
}

void to_local(const PlaceFrame& f, int atom, float v[3])
{
    frame_to_local(f, atoms[atom].x, atoms[atom].y, atoms[atom].z, v);
}

void put(const PlaceFrame& f, int atom, double x, double y, double z)
{
    const double local[3] = {x, y, z};
    double w[3];
    frame_to_world(f, local, w);
    atoms[atom].x = w[0];
    atoms[atom].y = w[1];
    atoms[atom].z = w[2];
}

// Turns the frame about x so that the substituents of a trigonal centre's
// neighbour lie in the xy plane: for each heavy neighbour X, its first
// ordinary neighbour other than the centre goes to +y. (When X's first slot
// holds the centre, the next one is taken: the plane would otherwise be
// left to chance and a =CH2 group twisted out of it.)
void align_trigonal(int q, PlaceFrame& f, const std::vector<int>& heavy)
{
    float v[3];
    for (int x : heavy) {
        const Atom& xa = atoms[x];
        for (int s = 0; s < MAXIAT; ++s) {
            int y = xa.iat[s];
            if (y == 0 || y == q || xa.bo[s] == 9)
                continue;
            to_local(f, y, v);
            rotate_about_x(f, v);
            break;
        }
    }
}

// Turns the frame about x for a tetrahedral centre with one heavy
// neighbour X: on a trigonal carbon the first position (+y) eclipses X's
// double-bonded neighbour, elsewhere it is anti to X's last substituent.
void align_staggered(int q, PlaceFrame& f, const std::vector<int>& heavy)
{
    float v[3];
    for (int x : heavy) {
        const Atom& xa = atoms[x];
        const bool trigonal = xa.type_qfx == 2 || xa.type_qfx == 3;
        for (int s = 0; s < MAXIAT; ++s) {
            int y = xa.iat[s];
            if (y == 0 || y == q || xa.bo[s] == 9)
                continue;
            if (trigonal) {
                if (!in(atoms[y].type_qfx, {2, 7, 38}))
                    continue;
                to_local(f, y, v);
                rotate_about_x(f, v);
                if (v[1] < 0.0f)
                    reflect(f, 1);
            } else {
                if (atoms[y].type_qfx == kQfxLp)
                    continue;
                to_local(f, y, v);
                rotate_about_x(f, v);
                if (v[1] > 0.0f)
                    reflect(f, 1);
            }
        }
    }
}

bool next_to_sulfur_or_phosphorus(int q)
{
    for (int s = 0; s < MAXIAT; ++s) {
        int x = atoms[q].iat[s];
        if (x != 0 && atoms[q].bo[s] != 9 && (atoms[x].atnum == 16 || atoms[x].atnum == 15))
            return true;
    }
    return false;
}

// True when a neighbour of q has a multiple bond (q is conjugated with it).
bool next_to_multiple_bond(int q)
{
    for (int s = 0; s < MAXIAT; ++s) {
        int x = atoms[q].iat[s];
        if (x == 0 || atoms[q].bo[s] == 9 || atoms[x].atnum != 6)
            continue;
        for (int t = 0; t < MAXIAT; ++t)
            if (atoms[x].iat[t] != 0 && atoms[x].iat[t] != q && atoms[x].bo[t] >= 2 && atoms[x].bo[t] != 9)
                return true;
    }
    return false;
}

// Positions on a centre: 2 = linear, 3 = trigonal, 4 = tetrahedral (lone
// pairs, drawn or not, take positions too); 0 when the centre has more
// partners than a tetrahedron holds.
int shape_of(int q, int partners)
{
    const Atom& a = atoms[q];
    int doubles = 0, triples = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        if (a.iat[s] == 0 || a.bo[s] == 9)
            continue;
        doubles += a.bo[s] == 2 ? 1 : 0;
        triples += a.bo[s] == 3 ? 1 : 0;
    }
    const int qt = a.type_qfx;
    int n = 4;
    switch (a.atnum) {
    case 6:
        if (triples > 0 || doubles >= 2)
            n = 2;
        else if (doubles > 0 || in(qt, {2, 3, 29, 30, 40, 57}))
            n = 3;
        break;
    case 7:
        if (triples > 0 || doubles >= 2 || in(qt, {10, 65, 68}))
            n = 2;
        else if (doubles > 0)
            n = 3;   // imine, iminium
        else if (next_to_sulfur_or_phosphorus(q))
            n = 4;   // sulfonamide and phosphinamide nitrogens stay pyramidal
        else if (qt == 9 || next_to_multiple_bond(q))
            n = 3;   // amide, aniline, enamine and pyrrole nitrogens
        break;
    case 8: n = triples > 0 ? 2 : doubles > 0 ? 3 : 4; break;
    case 5: n = partners <= 3 && charge_of(q) >= 0 ? 3 : 4; break;
    default: break;
    }
    if (partners > n)
        n = partners <= 4 ? 4 : 0;
    return n;
}

// Bond length from a centre to its hydrogen or lone pair (Angstrom). Carbon
// keeps the lengths of the force field's own C-H bonds.
double partner_length(int q, int partner, int shape)
{
    if (atoms[partner].type_qfx == kQfxLp)
        return 0.6;
    const int qt = atoms[q].type_qfx;
    switch (atoms[q].atnum) {
    case 6: return shape == 2 ? 1.06 : shape == 3 ? 1.10 : 1.11;
    case 7: return qt == 41 && shape == 4 ? 1.03 : 1.01;
    case 8: return qt == 46 ? 0.98 : 0.97;
    case 5: return 1.19;
    case 9: return 0.92;
    case 13: return 1.58;
    case 14: return 1.48;
    case 15: return 1.42;
    case 16: return 1.34;
    case 17: return 1.27;
    case 32: return 1.53;
    case 33: return 1.52;
    case 34: return 1.47;
    case 35: return 1.41;
    case 50: return 1.70;
    case 52: return 1.66;
    case 53: return 1.61;
    default: return 1.10;
    }
}

// Angle heavy neighbour - centre - hydrogen (degrees) on a centre that
// carries lone pairs not present as atoms: hydroxyl and thiol hydrogens,
// amine and imine N-H, phosphine P-H.
double lone_pair_angle(int atnum, int shape)
{
    if (shape == 3)
        return atnum == 7 ? 110.0 : atnum == 8 ? 113.0 : atnum == 15 ? 95.0 : 120.0;
    switch (atnum) {
    case 8: return 107.0;
    case 16: return 96.5;
    case 34: return 95.0;
    case 52: return 93.0;
    case 15: return 97.0;
    case 33: return 96.0;
    default: return 109.47;
    }
}

// Angle hydrogen - centre - hydrogen on a centre with one or two lone pairs
// not present as atoms (hydrogens counts the centre's hydrogens).
double lone_pair_hxh(int atnum, int hydrogens)
{
    switch (atnum) {
    case 7: return 107.0;
    case 8: return hydrogens >= 3 ? 111.0 : 104.5;
    case 15: return 93.5;
    case 33: return 92.0;
    case 16: return 92.0;
    case 34: return 91.0;
    default: return 109.47;
    }
}


constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Unit direction at polar angle theta (degrees) from +x and azimuth psi
// (degrees, from +y towards +z): with the heavy neighbour on -x, theta is
// 180 minus the heavy-centre-hydrogen angle.
Vec3 polar(double theta, double psi)
{
    return {std::cos(theta * kDeg), std::sin(theta * kDeg) * std::cos(psi * kDeg),
            std::sin(theta * kDeg) * std::sin(psi * kDeg)};
}

// Two directions at angle gamma from the heavy neighbour (on -x) and beta
// from each other, symmetric about azimuth psi0; flat when both are 120.
void pair_about(double gamma, double beta, double psi0, std::vector<Vec3>& dir)
{
    const double cg = std::cos(gamma * kDeg), sg2 = std::max(1e-6, 1.0 - cg * cg);
    const double c2 = (std::cos(beta * kDeg) - cg * cg) / sg2;
    const double phi = 0.5 * std::acos(std::clamp(c2, -1.0, 1.0)) / kDeg;
    dir.push_back(polar(180.0 - gamma, psi0 - phi));
    dir.push_back(polar(180.0 - gamma, psi0 + phi));
}

int bond_order(int a, int b)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] == b)
            return atoms[a].bo[s];
    return 0;
}

// True when atom x has a double bond to an atom of the given element.
bool double_bonded_to(int x, int atnum)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[x].iat[s] != 0 && atoms[x].bo[s] == 2 && atoms[atoms[x].iat[s]].atnum == atnum)
            return true;
    return false;
}

int ordinary_neighbours(int x)
{
    int n = 0;
    for (int s = 0; s < MAXIAT; ++s)
        n += atoms[x].iat[s] != 0 && atoms[x].bo[s] != 9 ? 1 : 0;
    return n;
}

// True when atom x has a double bond to a positively charged nitrogen.
bool double_bonded_to_cation(int x)
{
    for (int s = 0; s < MAXIAT; ++s) {
        int y = atoms[x].iat[s];
        if (y != 0 && atoms[x].bo[s] == 2 && atoms[y].atnum == 7 && (charge_of(y) > 0 || atoms[y].type_qfx == 41))
            return true;
    }
    return false;
}

// Directions (local frame) of the centre's hydrogens and lone pairs from the
// shape of the centre and the directions of its heavy neighbours; false
// when the centre is not one of the shapes built here.
bool shape_directions(int q, int shape, PlaceFrame& f, const std::vector<int>& hl, const std::vector<int>& heavy,
                      std::vector<Vec3>& dir)
{
    const int k = static_cast<int>(heavy.size());
    const int h = static_cast<int>(hl.size());
    const int el = atoms[q].atnum;
    dir.clear();
    if (shape == 0 || k == 0)
        return false;
    std::vector<Vec3> u;
    for (int x : heavy) {
        float v[3];
        to_local(f, x, v);
        Vec3 w{v[0], v[1], v[2]};
        double r = norm(w);
        if (r < 1e-3)
            return false;   // a neighbour on top of the centre
        u.push_back((1.0 / r) * w);
    }
    if (k >= 3 && h == 1) {
        // The same angle to the first three neighbours: normal to the plane
        // through the tips of their unit bond vectors, on the side away
        // from them. (Opposite the mean of the positions would let a long
        // bond or a small ring pull the hydrogen aside.)
        Vec3 m{0.0, 0.0, 0.0};
        for (const Vec3& w : u)
            m = m + w;
        Vec3 n = cross(u[1] + (-1.0) * u[0], u[2] + (-1.0) * u[0]);
        if (k == 3 && norm(n) > 1e-3) {
            if (dot(n, m) > 0.0)
                n = -1.0 * n;
            dir.push_back((1.0 / norm(n)) * n);
            return true;
        }
        if (norm(m) < 1e-3)
            return false;
        dir.push_back((-1.0 / norm(m)) * m);
        return true;
    }
    if (k == 2) {
        Vec3 b = u[0] + u[1];
        Vec3 z = cross(u[0], u[1]);
        if (norm(b) < 1e-3 || norm(z) < 0.05)
            return false;   // a straight line through the centre: no plane
        b = (1.0 / norm(b)) * b;
        z = (1.0 / norm(z)) * z;
        const double alpha = std::acos(std::clamp(dot(u[0], u[1]), -1.0, 1.0)) / kDeg;
        if (h == 1 && shape == 3) {
            // On the bisector; next to a double bond, a carbon's hydrogen
            // leans towards a singly bonded heteroatom (formamide, formic
            // acid, furan, thiophene).
            Vec3 d = -1.0 * b;
            if (el == 6) {
                int sgl = -1, dbl = -1;
                for (int i = 0; i < 2; ++i) {
                    int order = bond_order(q, heavy[i]);
                    if (order == 2)
                        dbl = i;
                    else if (order == 1)
                        sgl = i;
                }
                if (sgl >= 0 && dbl >= 0) {
                    const int se = atoms[heavy[sgl]].atnum;
                    const double lean = se == 8 ? 8.0 : se == 7 ? 5.0 : se == 16 ? 4.0 : 0.0;
                    Vec3 p = u[sgl] + (-dot(u[sgl], b)) * b;
                    if (lean > 0.0 && norm(p) > 1e-3) {
                        p = (1.0 / norm(p)) * p;
                        d = std::cos(lean * kDeg) * d + std::sin(lean * kDeg) * p;
                    }
                }
            }
            dir.push_back(d);
            return true;
        }
        if (h == 1 && shape == 4) {
            // Pyramidal: the same angle to both neighbours, the lone pair
            // on the other side; a sulfonamide nitrogen, or one that is
            // also conjugated with a multiple bond, is a flattened pyramid.
            double g = lone_pair_angle(el, 4);
            if (el == 7 && next_to_sulfur_or_phosphorus(q)) {
                bool flattened = next_to_multiple_bond(q);
                for (int x : heavy)
                    if (atoms[x].atnum == 16 || atoms[x].atnum == 15)
                        flattened = flattened || double_bonded_to(x, 8) ||
                                    (atoms[x].atnum == 16 && ordinary_neighbours(x) >= 4);
                if (flattened)
                    g = 114.0;
            }
            double a = std::cos(g * kDeg) / std::cos(alpha * 0.5 * kDeg);
            if (std::fabs(a) > 1.0)
                dir.push_back(-1.0 * b);
            else
                dir.push_back(a * b + std::sqrt(1.0 - a * a) * z);
            return true;
        }
        if (h == 2 && shape == 4) {
            // Two partners in the plane through the bisector normal to the
            // neighbours' plane; a small ring opens the H-C-H angle.
            double beta = 109.47 + 0.1 * (109.47 - alpha);
            if (atoms[hl[0]].type_qfx == kQfxLp && atoms[hl[1]].type_qfx == kQfxLp)
                beta = 131.0;
            const double c = std::cos(beta * 0.5 * kDeg), s = std::sin(beta * 0.5 * kDeg);
            dir.push_back(-c * b + s * z);
            dir.push_back(-c * b + (-s) * z);
            return true;
        }
        return false;
    }
    if (k != 1)
        return false;
    // One heavy neighbour, on -x; positions the centre has beyond its
    // partners belong to lone pairs that are not atoms.
    if (shape == 2 && h == 1) {
        dir.push_back({1.0, 0.0, 0.0});
        return true;
    }
    if (shape == 3) {
        align_trigonal(q, f, heavy);
        if (h == 2 && el == 7 && bond_order(q, heavy[0]) == 1) {
            // An amino group on a trigonal neighbour: nearly flat on a
            // carbonyl (formamide) and in an amidinium ion, pyramidal on a
            // C=C, C=N or aromatic carbon (aniline: H-N-H 113, C-N-H 116).
            const bool flat = double_bonded_to(heavy[0], 8) || double_bonded_to(heavy[0], 16) ||
                              double_bonded_to_cation(heavy[0]);
            pair_about(flat ? 119.0 : 115.9, flat ? 119.0 : 113.1, 90.0, dir);
            return true;
        }
        if (h == 2) {
            dir.push_back(polar(60.0, 0.0));
            dir.push_back(polar(60.0, 180.0));
            return true;
        }
        if (h == 1) {
            // Anti to the neighbour's first substituent.
            dir.push_back(polar(180.0 - lone_pair_angle(el, 3), 180.0));
            return true;
        }
        return false;
    }
    if (shape != 4)
        return false;
    align_staggered(q, f, heavy);
    const double tet = 180.0 - 109.47;
    if (h == 3) {
        dir.push_back(polar(tet, 0.0));
        dir.push_back(polar(tet, 120.0));
        dir.push_back(polar(tet, 240.0));
        return true;
    }
    if (h == 2) {
        // Two hydrogens with the lone pair at the first (+y) position.
        pair_about(lone_pair_angle(el, 4), lone_pair_hxh(el, 2), 180.0, dir);
        return true;
    }
    if (h == 1) {
        // Hydroxyl, thiol: the angle of the element (smaller on an
        // oxime or hydroxylamine nitrogen and in a hydroperoxide); the
        // torsion is the frame's first position.
        double g = lone_pair_angle(el, 4);
        if (el == 8 && atoms[heavy[0]].atnum == 7)
            g = 102.5;
        else if (el == 8 && atoms[heavy[0]].atnum == 8)
            g = 100.0;
        dir.push_back(polar(180.0 - g, 0.0));
        return true;
    }
    return false;
}

// The placement of the table of fixed positions, for centres that are not
// one of the shapes built from their neighbours' directions (more than one
// heavy neighbour on a line, five or more partners).
void place_fixed(int q, PlaceFrame& f, const std::vector<int>& hl, const std::vector<int>& heavy)
{
    const int h = static_cast<int>(hl.size());
    const int qt = atoms[q].type_qfx;
    float v[3];
    if (h == 1) {
        int a = hl[0];
        if (atoms[q].atnum == 16)
            put(f, a, 0.0, 0.3796, 1.043);
        else if (heavy.size() == 1)
            put(f, a, 0.7, 0.7, 0.0);
        else if (atoms[a].type_qfx == kQfxLp)
            put(f, a, 0.6, 0.0, 0.0);
        else
            put(f, a, 1.1, 0.0, 0.0);
        return;
    }
    if (h == 2) {
        if (in(qt, {2, 3, 7, 9, 29, 30, 37, 38, 39, 40, 41, 42, 44, 46, 48, 66})) {
            align_trigonal(q, f, heavy);
            if (in(qt, {7, 38, 39, 42, 66})) {
                put(f, hl[0], 0.3, 0.52, 0.0);
                put(f, hl[1], 0.3, -0.52, 0.0);
            } else {
                put(f, hl[0], 0.5582, 0.9478, 0.0);
                if (qt == 37)
                    put(f, hl[1], 0.35, -0.5, 0.0);
                else
                    put(f, hl[1], 0.5582, -0.9478, 0.0);
            }
            return;
        }
        for (int x : heavy) {
            to_local(f, x, v);
            rotate_about_x(f, v);
        }
        if (qt == 25 || qt == 67) {
            put(f, hl[0], 0.3796, 1.043, 0.0);
            put(f, hl[1], 0.3796, -0.5215, 0.9032);
        } else if (qt == 22) {
            put(f, hl[0], 0.2, 0.0, 1.0);
            put(f, hl[1], 0.2, 0.0, -1.0);
        } else if (qt == 6 && in(atoms[heavy[0]].type_qfx, {2, 3, 30, 37, 40})) {
            put(f, hl[0], 0.45, 0.95, 0.0);
            put(f, hl[1], 0.2488, -0.546, 0.0);
        } else if (in(qt, {6, 15, 34, 35, 53})) {
            put(f, hl[0], 0.2488, 0.0, 0.546);
            put(f, hl[1], 0.2488, 0.0, -0.546);
        } else {
            put(f, hl[0], 0.6758, 0.0, 0.8807);
            put(f, hl[1], 0.6758, 0.0, -0.8807);
        }
        return;
    }
    if (h == 3) {
        align_staggered(q, f, heavy);
        put(f, hl[0], 0.3796, 1.043, 0.0);
        put(f, hl[1], 0.3796, -0.5215, 0.9032);
        put(f, hl[2], 0.3796, -0.5215, -0.9032);
    }
    // Four or more with a heavy neighbour: left as they are.
}

// Moves a placed partner along its bond to the given length.
void set_length(int q, int a, double len)
{
    double dx = atoms[a].x - atoms[q].x, dy = atoms[a].y - atoms[q].y, dz = atoms[a].z - atoms[q].z;
    double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (r < 1e-6)
        return;
    atoms[a].x = atoms[q].x + dx * len / r;
    atoms[a].y = atoms[q].y + dy * len / r;
    atoms[a].z = atoms[q].z + dz * len / r;
}

// Positions the H/LP list of one centre; the frame has its heavy neighbours
// towards -x.
void place_at_centre(int q, PlaceFrame& f, const std::vector<int>& hl, const std::vector<int>& heavy)
{
    const int h = static_cast<int>(hl.size());
    const int shape = shape_of(q, h + static_cast<int>(heavy.size()));
    std::vector<Vec3> dir;
    if (shape_directions(q, shape, f, hl, heavy, dir) && static_cast<int>(dir.size()) == h) {
        for (int i = 0; i < h; ++i) {
            const double len = partner_length(q, hl[i], shape);
            put(f, hl[i], len * dir[i].x, len * dir[i].y, len * dir[i].z);
        }
        return;
    }
    place_fixed(q, f, hl, heavy);
    if (h <= 3)
        for (int a : hl)
            set_length(q, a, partner_length(q, a, shape == 0 ? 4 : shape));
}

// False when one of the centre's hydrogens or lone pairs is not yet where a
// partner can be: on the centre, on another partner or far from the centre
// (new ones are made at the origin).
bool all_placed(int q, const std::vector<int>& hl)
{
    auto d2 = [](int a, int b) {
        double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
        return dx * dx + dy * dy + dz * dz;
    };
    for (size_t i = 0; i < hl.size(); ++i) {
        double r = d2(q, hl[i]);
        if (r < 0.3 * 0.3 || r > 2.0 * 2.0)
            return false;
        for (size_t k = i + 1; k < hl.size(); ++k)
            if (d2(hl[i], hl[k]) < 0.3 * 0.3)
                return false;
    }
    return true;
}

} // namespace

void frame_reset(PlaceFrame& f, double x, double y, double z)
{
    f.ox = x;
    f.oy = y;
    f.oz = z;
    f.m = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
}

void frame_to_local(const PlaceFrame& f, double x, double y, double z, float v[3])
{
    const double d[3] = {x - f.ox, y - f.oy, z - f.oz};
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(f.m[i][0] * d[0] + f.m[i][1] * d[1] + f.m[i][2] * d[2]);
}

void frame_to_world(const PlaceFrame& f, const double local[3], double out[3])
{
    // The rows are orthonormal, so the inverse is the transpose.
    const double o[3] = {f.ox, f.oy, f.oz};
    for (int k = 0; k < 3; ++k)
        out[k] = o[k] + f.m[0][k] * local[0] + f.m[1][k] * local[1] + f.m[2][k] * local[2];
}

void rotate_onto_x(PlaceFrame& f, float v[3])
{
    float r1 = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (r1 >= kTiny)
        turn(f, v, 0, 1, v[0] / r1, v[1] / r1);
    float r2 = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    if (r2 >= kTiny)
        turn(f, v, 0, 2, v[0] / r2, v[2] / r2);
}

void rotate_about_x(PlaceFrame& f, float v[3])
{
    float r = std::sqrt(v[1] * v[1] + v[2] * v[2]);
    if (r >= kTiny)
        turn(f, v, 1, 2, v[1] / r, v[2] / r);
}

namespace {

int add_missing(Status& st, bool lone_pairs)
{
    const int first_new = natom + 1;
    bool failed = false;

    const int n0 = natom;
    // A structure read with formal charges has them on every charged atom;
    // one drawn without any takes the charge its types stand for.
    bool charges_given = false;
    for (int i = 1; i <= n0; ++i)
        charges_given = charges_given || charge_of(i) != 0;
    for (int i = 1; i <= n0 && !failed; ++i) {
        const Atom& a = atoms[i];
        int q = a.type_qfx;
        if (q <= 0 || q >= METAL_TYPE || a.atnum == 1)
            continue;
        int count = 0, orders = 0, bonded = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            if (a.iat[s] != 0 && a.bo[s] != 9) {
                ++count;
                orders += a.bo[s];
                if (atoms[a.iat[s]].atnum != 0)
                    bonded += a.bo[s];   // lone pairs are no bonds
            }
        }
        int valence = qfxtypes[q].valence;
        int missing = valence - count;
        if (in(q, {17, 18, 41, 46, 49, 50, 51}))
            missing = valence - orders;
        if (q >= 11 && q <= 14)
            missing = 0;
        if (!partial_bond_type(q)) {
            // A charge the type does not express (thiolate, amide anion,
            // isocyanide carbon), and never more bonds than the element
            // has: a type taken from elsewhere must not give a carbon a
            // fifth bond.
            const int charge = charges_given ? charge_of(i) : type_charge(q);
            if (!charged_type(q))
                missing += charge_shift(a.atnum, charge);
            const int room = valence_room(a.atnum, charge, bonded);
            if (room >= 0)
                missing = std::min(missing, room);
        }
        for (int k = 0; k < missing; ++k) {
            if (new_partner(i, kQfxH, st) == 0) {
                failed = true;
                break;
            }
        }
    }

    if (!failed && lone_pairs && ffchoice.ffparm == FF_QFX) {
        const int n1 = natom;
        for (int i = 1; i <= n1 && !failed; ++i) {
            const Atom& a = atoms[i];
            int q = a.type_qfx;
            if (!carries_lp(q) || !lone_pair_bond_known(q))
                continue;
            int n = 4;
            bool conj = false;
            for (int s = 0; s < MAXIAT; ++s) {
                if (a.iat[s] != 0 && a.bo[s] != 0 && a.bo[s] != 9) {
                    n -= a.bo[s];
                    if (in(atoms[a.iat[s]].type_qfx, {2, 3, 4, 9, 10, 30, 37, 40}))
                        conj = true;
                }
            }
            if (conj && in(q, {6, 15, 34, 42, 48, 53}))
                --n;
            if (q == 17)
                ++n;
            if (q == 66 && a.bo[0] == 1) {
                n = 2;
                for (int s = 1; s <= 3; ++s)
                    if (a.iat[s] != 0 && atoms[a.iat[s]].type == kQfxLp)
                        --n;
            }
            for (int k = 0; k < n; ++k) {
                if (new_partner(i, kQfxLp, st) == 0) {
                    failed = true;
                    break;
                }
            }
        }
    }

    if (!failed)
        return 1;
    st.fail("Error in nhadd newatom = -1", "Error");
    // Take back only what this call made: the atoms there before stay,
    // hydrogens included.
    for (int i = natom; i >= first_new; --i)
        if (atoms[i].type != 0 || atoms[i].type_qfx != 0)
            delete_atom(i);
    compact_atoms();
    rebuild_bond_list();
    return 0;
}

} // namespace

int nhadd(Status& st) { return add_missing(st, true); }

void place_hydrogens()
{
    std::vector<int> hl, heavy;
    PlaceFrame f{};
    for (int q = 1; q <= natom; ++q) {
        const Atom& a = atoms[q];
        if (a.type == 0 || a.type_qfx >= METAL_TYPE)
            continue;
        split_neighbours(q, hl, heavy);
        if (hl.empty() || heavy.empty())
            continue;
        frame_reset(f, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
        float m[3] = {0.0f, 0.0f, 0.0f};
        for (int x : heavy) {
            float v[3];
            to_local(f, x, v);
            for (int k = 0; k < 3; ++k)
                m[k] += v[k];
        }
        const float div = 1.0001f * static_cast<float>(heavy.size());
        for (float& c : m)
            c /= div;
        rotate_onto_x(f, m);
        if (m[0] > 0.0f)
            reflect(f, 0);
        place_at_centre(q, f, hl, heavy);
    }
    place_tetrahedral_h();
}

void place_tetrahedral_h()
{
    // Unit directions: a tetrahedron and a flat triangle, first along +x.
    static const double tet[4][3] = {{1.0, 0.0, 0.0},
                                     {-0.33354, -0.47076, 0.81671},
                                     {-0.33354, -0.47076, -0.81671},
                                     {-0.33354, 0.94281, 0.0}};
    static const double tri[3][3] = {{1.0, 0.0, 0.0}, {-0.5, 0.86603, 0.0}, {-0.5, -0.86603, 0.0}};
    std::vector<int> hl, heavy;
    for (int q = 1; q <= natom; ++q) {
        const Atom& a = atoms[q];
        if (a.type == 0 || a.type >= METAL_TYPE)
            continue;
        split_neighbours(q, hl, heavy);
        const int j = static_cast<int>(hl.size());
        const int k = j + static_cast<int>(heavy.size());
        bool lone_pairs = false;
        for (int p : hl)
            lone_pairs = lone_pairs || atoms[p].type_qfx == kQfxLp;
        double pos[4][3];
        int shape = 4;
        // Only a centre that carries nothing else: a heavy neighbour must
        // never be moved onto a hydrogen position.
        if (j == 4 && k == 4) {
            std::copy(&tet[0][0], &tet[0][0] + 12, &pos[0][0]);
        } else if (j == 3 && k == 3 && in(a.atnum, {5, 6}) && !lone_pairs) {
            std::copy(&tri[0][0], &tri[0][0] + 9, &pos[0][0]);   // borane, methyl cation: flat
            shape = 3;
        } else if ((j == 3 && k == 3 && in(a.atnum, {7, 15, 16})) ||
                   (j >= 1 && j < 4 && k == j && !all_placed(q, hl))) {
            // Ammonia, phosphine, an isolated water or hydronium whose new
            // hydrogens still sit at the origin: a pyramid or a bent pair
            // with the element's angle; with lone pairs among them, the
            // tetrahedron.
            if (lone_pairs) {
                std::copy(&tet[0][0], &tet[0][0] + 12, &pos[0][0]);
            } else {
                const double beta = lone_pair_hxh(a.atnum, j) * kDeg;
                if (j == 3) {
                    const double c = std::sqrt(std::max(0.0, (2.0 * std::cos(beta) + 1.0) / 3.0));
                    const double sn = std::sqrt(1.0 - c * c);
                    const double p3[3][3] = {{sn, 0.0, -c}, {-0.5 * sn, 0.86603 * sn, -c}, {-0.5 * sn, -0.86603 * sn, -c}};
                    std::copy(&p3[0][0], &p3[0][0] + 9, &pos[0][0]);
                } else {
                    const double p2[2][3] = {{1.0, 0.0, 0.0}, {std::cos(beta), std::sin(beta), 0.0}};
                    std::copy(&p2[0][0], &p2[0][0] + 6, &pos[0][0]);
                }
            }
        } else {
            continue;
        }
        const float cx = static_cast<float>(a.x), cy = static_cast<float>(a.y), cz = static_cast<float>(a.z);
        for (int n = 0; n < j; ++n) {
            Atom& h = atoms[hl[n]];
            const double len = partner_length(q, hl[n], shape);
            h.x = cx + len * pos[n][0];
            h.y = cy + len * pos[n][1];
            h.z = cz + len * pos[n][2];
        }
    }
}

Status add_hydrogens()
{
    Status st = type_atoms();
    const bool plain = ffchoice.ffparm == FF_MM3 || ffchoice.ffparm == FF_AMBER || ffchoice.ffparm == FF_OPLSAA ||
                       ffchoice.ffparm == FF_MMFF94 || ffchoice.ffparm == FF_MM2TEST;
    if (!plain)
        st.take(FField(FF_QFX));
    Status added;
    if (nhadd(added) == 1) {
        place_hydrogens();
        if (plain)
            remove_lone_pairs(1);
    }
    st.take(added);
    st.take(type_atoms());
    rebuild_bond_list();
    return st;
}

namespace {

// After place_hydrogens has placed every hydrogen and lone pair: the atoms
// numbered up to n0 go back where they were, and each centre's new partners
// are turned about it with the turn that best brings the centre's placed
// old partners (and its unmoved heavy neighbours) onto where they were, so
// that the new ones sit between the old ones as the placement meant.
void keep_old_positions(int n0, const std::vector<Vec3>& was)
{
    std::vector<char> centre_done(static_cast<size_t>(natom) + 1, 0);
    for (int k = n0 + 1; k <= natom; ++k) {
        const int q = atoms[k].iat[0];
        if (q < 1 || q > n0 || centre_done[q])
            continue;
        centre_done[q] = 1;
        const Vec3 c = was[q];
        std::vector<Vec3> fixed, moving;
        std::vector<int> fresh;
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = atoms[q].iat[s];
            if (b == 0 || atoms[q].bo[s] == 9)
                continue;
            const Vec3 placed{atoms[b].x - atoms[q].x, atoms[b].y - atoms[q].y, atoms[b].z - atoms[q].z};
            if (b > n0) {
                fresh.push_back(b);
                continue;
            }
            fixed.push_back(was[b] - c);
            moving.push_back(placed);
        }
        double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        if (!fixed.empty())
            best_rotation(fixed.data(), moving.data(), nullptr, static_cast<int>(fixed.size()), r);
        for (int b : fresh) {
            const Vec3 v = rotate(r, Vec3{atoms[b].x - atoms[q].x, atoms[b].y - atoms[q].y, atoms[b].z - atoms[q].z});
            atoms[b].x = c.x + v.x;
            atoms[b].y = c.y + v.y;
            atoms[b].z = c.z + v.z;
        }
    }
    for (int i = 1; i <= n0; ++i) {
        atoms[i].x = was[i].x;
        atoms[i].y = was[i].y;
        atoms[i].z = was[i].z;
    }
}

} // namespace

Status complete_hydrogens(bool lone_pairs)
{
    Status st = type_atoms();
    if (ffchoice.ffparm == FF_QFX)
        st.take(FField(FF_QFX));
    const int n0 = natom;
    std::vector<Vec3> was(static_cast<size_t>(n0) + 1);
    for (int i = 1; i <= n0; ++i)
        was[i] = {atoms[i].x, atoms[i].y, atoms[i].z};
    Status added;
    if (add_missing(added, lone_pairs) == 1 && natom > n0) {
        place_hydrogens();
        keep_old_positions(n0, was);
    }
    st.take(added);
    st.take(type_atoms());
    rebuild_bond_list();
    return st;
}
