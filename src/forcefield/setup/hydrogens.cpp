// Hydrogen and lone-pair addition: counts from the QFX valences kept at
// start-up, positions built in a frame set up around each centre from its
// heavy neighbours.
#include "forcefield/setup/hydrogens.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <vector>

#include "forcefield/setup/ffield.h"
#include "forcefield/setup/lonepairs.h"
#include "forcefield/setup/params.h"
#include "forcefield/setup/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "shell/msgbox.h"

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

bool in(int q, std::initializer_list<int> set)
{
    for (int s : set)
        if (q == s)
            return true;
    return false;
}

bool is_placed(int a) { return atoms[a].type_qfx == kQfxH || atoms[a].type_qfx == kQfxLp; }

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
// residue and substructure; 0 when the table or a slot is full.
int new_partner(int centre, int qfx)
{
    int n = makeatom_fftype(qfx, FF_QFX, 0.0, 0.0, 0.0, "");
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

// Positions the H/LP list of one centre; the frame has its heavy neighbours
// towards -x.
void place_at_centre(int q, PlaceFrame& f, const std::vector<int>& hl, const std::vector<int>& heavy)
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
            // The plane of a trigonal centre is the plane of its neighbour's neighbour.
            for (int x : heavy) {
                const Atom& xa = atoms[x];
                int y = xa.iat[0];
                if (y != 0 && y != q && xa.bo[0] != 9) {
                    to_local(f, y, v);
                    rotate_about_x(f, v);
                }
            }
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
        for (int x : heavy) {
            const Atom& xa = atoms[x];
            const bool trigonal = xa.type_qfx == 2 || xa.type_qfx == 3;
            for (int s = 0; s < MAXIAT; ++s) {
                int y = xa.iat[s];
                if (y == 0 || y == q || xa.bo[s] == 9)
                    continue;
                if (trigonal) {
                    // Eclipse the double-bonded neighbour of a trigonal carbon.
                    if (!in(atoms[y].type_qfx, {2, 7, 38}))
                        continue;
                    to_local(f, y, v);
                    rotate_about_x(f, v);
                    if (v[1] < 0.0f)
                        reflect(f, 1);
                } else {
                    // Stagger: the first hydrogen anti to the substituent.
                    if (atoms[y].type_qfx == kQfxLp)
                        continue;
                    to_local(f, y, v);
                    rotate_about_x(f, v);
                    if (v[1] > 0.0f)
                        reflect(f, 1);
                }
            }
        }
        put(f, hl[0], 0.3796, 1.043, 0.0);
        put(f, hl[1], 0.3796, -0.5215, 0.9032);
        put(f, hl[2], 0.3796, -0.5215, -0.9032);
    }
    // Four or more with a heavy neighbour: left as they are.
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

int nhadd()
{
    const int first_new = natom + 1;
    bool failed = false;

    const int n0 = natom;
    for (int i = 1; i <= n0 && !failed; ++i) {
        const Atom& a = atoms[i];
        int q = a.type_qfx;
        if (q <= 0 || q >= 300 || a.atnum == 1)
            continue;
        int count = 0, orders = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            if (a.iat[s] != 0 && a.bo[s] != 9) {
                ++count;
                orders += a.bo[s];
            }
        }
        int valence = qfxtypes[q].valence;
        int missing = valence - count;
        if (in(q, {17, 18, 41, 46, 49, 50, 51}))
            missing = valence - orders;
        if (q >= 11 && q <= 14)
            missing = 0;
        for (int k = 0; k < missing; ++k) {
            if (new_partner(i, kQfxH) == 0) {
                failed = true;
                break;
            }
        }
    }

    if (!failed && ffparm == FF_QFX) {
        const int n1 = natom;
        for (int i = 1; i <= n1 && !failed; ++i) {
            const Atom& a = atoms[i];
            int q = a.type_qfx;
            if (!carries_lp(q))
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
                if (new_partner(i, kQfxLp) == 0) {
                    failed = true;
                    break;
                }
            }
        }
    }

    if (!failed)
        return 1;
    show_error("Error in nhadd newatom = -1", "Error");
    // Take back only what this call made: the atoms there before stay,
    // hydrogens included.
    for (int i = natom; i >= first_new; --i)
        if (atoms[i].type != 0 || atoms[i].type_qfx != 0)
            delete_atom(i);
    compact_atoms();
    rebuild_bond_list();
    return 0;
}

void place_hydrogens()
{
    std::vector<int> hl, heavy;
    PlaceFrame f{};
    for (int q = 1; q <= natom; ++q) {
        const Atom& a = atoms[q];
        if (a.type == 0 || a.type_qfx >= 300)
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
    static const double tet[4][3] = {
        {1.113, 0.0, 0.0}, {-0.372, -0.524, 0.909}, {-0.372, -0.524, -0.909}, {-0.373, 1.049, 0.0}};
    static const double tri[3][3] = {{1.113, 0.0, 0.0}, {-0.5582, 0.9478, 0.0}, {-0.5582, -0.9478, 0.0}};
    std::vector<int> hl, heavy;
    for (int q = 1; q <= natom; ++q) {
        const Atom& a = atoms[q];
        if (a.type == 0 || a.type >= 300)
            continue;
        split_neighbours(q, hl, heavy);
        const int j = static_cast<int>(hl.size());
        const int k = j + static_cast<int>(heavy.size());
        const double (*pos)[3] = nullptr;
        // Only a centre that carries nothing else: a heavy neighbour must
        // never be moved onto a hydrogen position.
        if (j == 4 && k == 4)
            pos = tet;
        else if (j == 3 && k == 3 && in(a.atnum, {5, 6, 7, 15, 16}))
            pos = tri;
        else if (j >= 1 && j < 4 && k == j && !all_placed(q, hl))
            pos = tet;   // an isolated atom (water) whose new hydrogens still sit at the origin
        if (pos == nullptr)
            continue;
        const float cx = static_cast<float>(a.x), cy = static_cast<float>(a.y), cz = static_cast<float>(a.z);
        for (int n = 0; n < j; ++n) {
            Atom& h = atoms[hl[n]];
            h.x = cx + pos[n][0];
            h.y = cy + pos[n][1];
            h.z = cz + pos[n][2];
        }
    }
}

void add_hydrogens()
{
    type_atoms();
    const bool plain = ffparm == FF_MM3 || ffparm == FF_AMBER || ffparm == FF_OPLSAA ||
                       ffparm == FF_MMFF94 || ffparm == FF_MM2TEST;
    if (!plain)
        FField(FF_QFX);
    if (nhadd() == 1) {
        place_hydrogens();
        if (plain)
            remove_lone_pairs(1);
    }
    type_atoms();
    rebuild_bond_list();
}
