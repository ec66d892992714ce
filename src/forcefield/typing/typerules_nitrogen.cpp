// Typing rules for nitrogen: a first pass for the OPLS values, then the
// QFX, MM3 and MMFF94 values by aromatic five-ring, aromatic six-ring or
// non-aromatic lists (nitriles, imines, amides, amidines, ammonium ...).
#include <algorithm>
#include <utility>
#include <vector>

#include "forcefield/typing/typerings.h"
#include "forcefield/typing/typerules_impl.h"

namespace typerules {

namespace {

bool plain(int x) { return !has_order2(x); }

// Oxygens on a sulfur (or phosphorus) by double bonds, and with the
// terminal charged oxygens of the charge-separated form (S+-O-) counted as
// S=O as well.
int double_oxygens(int y)
{
    int n = 0;
    for (int j = 0; j < MAXIAT; ++j)
        n += atoms[y].iat[j] != 0 && atoms[y].bo[j] == 2 && atoms[atoms[y].iat[j]].atnum == 8;
    return n;
}
int sulfur_oxides(int y)
{
    int n = double_oxygens(y);
    for (int j = 0; j < MAXIAT; ++j) {
        int o = atoms[y].iat[j];
        n += o != 0 && atoms[y].bo[j] == 1 && atoms[o].atnum == 8 && heavy(o) == 1;
    }
    return n;
}

// A sulfinyl or sulfonyl sulfur in either drawing: an S=O bond, or a
// terminal O- on a sulfur with three or more partners (a sulfenate R-S-O-
// has two).
bool sulfonyl_like(int y)
{
    return atoms[y].atnum == 16 && (double_oxygens(y) > 0 || (sulfur_oxides(y) > 0 && bonds(y) >= 3));
}

// The charge-separated drawing of a sulfoximine, R-N(-)-S(2+)(O-)R2: the
// nitrogen stands for the =N of S(=N)(=O); a sulfonamide anion has two
// oxygens on its sulfur instead.
bool sulfoximine_sulfur(int y)
{
    return atoms[y].atnum == 16 && bonds(y) == 4 && double_oxygens(y) == 0 && sulfur_oxides(y) == 1;
}

// A carbon with three nitrogens, the charged one w and two without a
// double bond of their own: the charge is shared by all three.
bool guanidinium(int z, int w)
{
    if (count_el(z, 7) < 3)
        return false;
    for (int j = 0; j < MAXIAT; ++j) {
        int n = atoms[z].iat[j];
        if (n != 0 && n != w && atoms[n].atnum == 7 && !plain(n))
            return false;
    }
    return true;
}

// A charged ring nitrogen of a five-ring (imidazolium, thiazolium) whose
// charge a C=N+ carbon shares with the nitrogens on that carbon, as in an
// amidinium.
bool cationic_ring5_n(int y)
{
    return sum_nolp(y) >= 4 && !has_oxide(y, false) && count_atom_rings(5, y) > 0;
}

// How strongly a carbon neighbour y of nitrogen t conjugates with it:
// 4 C=N+ (amidinium, guanidinium, and on an aromatic ring a charged
// five-ring nitrogen); 3 C=O or C=S; 2 other C=N outside
// aromatic rings; 1 anything else.
int carbon_rank(int y, int t)
{
    if (atoms[y].atnum != 6)
        return 0;
    int rank = 1;
    for (int j = 0; j < MAXIAT; ++j) {
        int z = atoms[y].iat[j];
        if (z == 0 || z == t || atoms[y].bo[j] != 2)
            continue;
        int e = atoms[z].atnum;
        if (e == 7 && sum_nolp(z) >= 4 && (!arom(y) || cationic_ring5_n(z)))
            return 4;
        if (e == 8 || e == 16)
            rank = 3;
        else if (e == 7 && !arom(y) && rank < 2)
            rank = 2;
    }
    return rank;
}

// Does some carbon neighbour of t (or a carbon two bonds away) carry C=O?
bool carbon_nbr_has_co(int t, bool two_bonds)
{
    for (int k = 0; k < MAXIAT; ++k) {
        int c = atoms[t].iat[k];
        if (c == 0 || atoms[c].atnum != 6)
            continue;
        if (!two_bonds) {
            if (has_nbr_order(c, 8, 2))
                return true;
            continue;
        }
        for (int j = 0; j < MAXIAT; ++j) {
            int c2 = atoms[c].iat[j];
            if (c2 != 0 && atoms[c2].atnum == 6 && has_nbr_order(c2, 8, 2))
                return true;
        }
    }
    return false;
}

// The middle nitrogen of an azide (R-N=N+=N-, R-N=N#N): exactly two
// partners, both nitrogens, one of them terminal, and a multiple bond.
bool azide_middle(int n)
{
    if (atoms[n].atnum != 7)
        return false;
    int nn = 0, terminal = 0, other = 0, multiple = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[n].iat[k];
        if (y == 0 || atoms[n].bo[k] == ORDER_COORD || is_lone_pair(y))
            continue;
        if (atoms[y].atnum == 7) {
            ++nn;
            terminal += heavy(y) == 1;
        } else {
            ++other;
        }
        multiple += atoms[n].bo[k] >= 2;
    }
    return nn == 2 && other == 0 && terminal >= 1 && multiple >= 1;
}

// A nitrogen bonded to the middle nitrogen of an azide.
bool azide_end(int t)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[t].iat[k];
        if (y != 0 && atoms[t].bo[k] != ORDER_COORD && !is_lone_pair(y) && azide_middle(y))
            return true;
    }
    return false;
}

// A nitrogen with single bonds only, outside aromatic rings, in a 5- or
// 6-ring that holds a saturated carbon: the ring of pyrrolidine, piperidine,
// morpholine, piperazine or a lactam, whose nitrogen is an amine, amide or
// enamine nitrogen as in a chain. Rings of conjugated atoms only (a
// pyridone, uracil) keep the ring nitrogen types.
bool saturated_ring_nitrogen(int t)
{
    if (arom(t) || slot_with_order(t, 2) >= 0 || slot_with_order(t, 3) >= 0)
        return false;
    for (int size : {5, 6}) {
        const int n = count_atom_rings(size, t);
        for (int k = 0; k < n; ++k) {
            int ring[6] = {};
            get_atom_ring(t, size, k, ring);
            for (int j = 0; j < size; ++j)
                if (el(ring[j]) == 6 && bonds(ring[j]) == 4 && !has_order2(ring[j]) && slot_with_order(ring[j], 3) < 0)
                    return true;
        }
    }
    return false;
}

// The OPLS-AA type of a nitrogen outside the ring rules: ammonium, the
// azide's nitrogens, a nitrile's, then amide, amidine, enamine or aniline
// by the strongest double bond on a carbon neighbour, else an amine.
void chain_nitrogen(int t, int f, Vals& v)
{
    const Atom& at = atoms[t];
    if (f == 4) {
        v.a = 56;
        return;
    }
    // an azide: the substituted nitrogen, the middle one, the terminal one
    if (azide_middle(t)) {
        v.a = 95;
        return;
    }
    if (azide_end(t)) {
        v.a = f == 1 ? 96 : 94;
        return;
    }
    // the nitrogen of a nitrile
    for (int k = 0; k < MAXIAT; ++k)
        if (f == 1 && at.iat[k] != 0 && at.bo[k] == 3 && atoms[at.iat[k]].atnum == 6) {
            v.a = 80;
            return;
        }
    // the strongest conjugation wins, whatever the slot order: C=O (an
    // amide, also an enamide or an anilide), then C=N, then C=C
    bool amide = false, imine = false, enamine = false;
    for (int k = 0; k < MAXIAT; ++k) {
        int c = at.iat[k];
        if (c == 0 || atoms[c].atnum != 6)
            continue;
        for (int j = 0; j < MAXIAT; ++j) {
            int y = atoms[c].iat[j];
            if (y == 0 || atoms[c].bo[j] != 2)
                continue;
            const int e = atoms[y].atnum;
            amide = amide || e == 8;
            imine = imine || e == 7;
            enamine = enamine || e == 6;
        }
    }
    v.a = amide ? 55 : imine ? 57 : enamine ? 54 : 53;
}

void opls_pass(int t, Vals& v)
{
    const Atom& at = atoms[t];
    int f = 0, h = 0, cc = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0)
            continue;
        f += !is_lone_pair(y) && !is_metal(y);
        h += atoms[y].atnum == 1;
        cc += atoms[y].atnum == 6;
    }
    int r5 = count_atom_rings(5, t), r6 = count_atom_rings(6, t);
    // (a ring nitrogen between two nitrogens, as in triazoles and tetrazoles,
    // counts with those between carbons)
    const bool between_n = cc == 0 && f == 2 + h;
    if ((r5 >= 1 || r6 >= 1) && saturated_ring_nitrogen(t)) {
        chain_nitrogen(t, f, v);
    } else if (r5 >= 1 && h == 0 && (cc == 1 || cc == 2 || between_n)) {
        v.a = 59;
    } else if (r5 >= 1 && h == 1 && (cc == 1 || cc == 2 || between_n)) {
        v.a = carbon_nbr_has_co(t, true) ? 53 : 58;
    } else if (r5 >= 1 && h == 0 && cc == 3) {
        v.a = carbon_nbr_has_co(t, false) ? 55 : 61;
    } else if (r6 == 0) {
        chain_nitrogen(t, f, v);
    } else if (h == 1) {
        v.a = 58;
    } else if (h == 0 && cc == 3) {
        v.a = 61;
    } else if (h == 0 && cc == 2) {
        v.a = 60;
    }
}

void aromatic6(int t, Vals& v)
{
    v.q = 37, v.m = 37, v.f = 38;
    if (valn(t) == 4) {
        if (has_oxide(t, true))
            v.q = 41, v.m = 143, v.f = 69;
        else
            v.q = 41, v.m = 111, v.f = 58;
    }
}

// An imidazolium-like cation ring: a ring N+ with three partners and no
// oxide whose charge is shared with a ring nitrogen without a double bond
// (imidazolium, triazolium, tetrazolium). Its ring nitrogens are not told
// apart as alpha or beta.
bool cationic_ring5(const int* ring)
{
    bool plus = false, pyrrole = false;
    for (int j = 0; j < 5; ++j) {
        int r = ring[j];
        if (el(r) != 7 || heavyn(r) != 3)
            continue;
        if (sum_ordinary(r) == 4 && !has_oxide(r, false))
            plus = true;
        else if (sum_ordinary(r) == 3 && plain(r))
            pyrrole = true;
    }
    return plus && pyrrole;
}

void aromatic5(int t, Vals& v)
{
    int g = heavyn(t), vv = valn(t);
    // The aromatic five-ring through the nitrogen: at a ring fusion the
    // first five-ring listed may be the other, non-aromatic one.
    int ring[6] = {};
    get_atom_ring(t, 5, 0, ring);
    for (int k = 0, n = count_atom_rings(5, t); k < n; ++k) {
        int r[6] = {};
        get_atom_ring(t, 5, k, r);
        if (is_aromatic_ring5(0, r)) {
            std::copy(r, r + 6, ring);
            break;
        }
    }
    bool x = has_oxide(t, false);
    if (g == 2) {
        for (int j = 0; j < 5; ++j)
            if (el(ring[j]) == 7 && sum_ordinary(ring[j]) == 2) {
                v.f = 76;
                return;
            }
    }
    if (g == 2 && vv == 2) {
        v.f = 76;
        return;
    }
    if (vv == 4) {
        v.q = 41, v.m = 39, v.f = x ? 82 : 81;
        return;
    }
    int p = 0;
    for (int j = 0; j < 5; ++j)
        if (ring[j] == t)
            p = j;
    int a = ring[(p + 4) % 5], b = ring[(p + 1) % 5];
    int a2 = ring[(p + 3) % 5], b2 = ring[(p + 2) % 5];
    int n2 = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n2 += atoms[t].iat[k] != 0 && atoms[t].bo[k] == 2;
    if (n2 == 1) {
        v.q = 37, v.m = 37;
        if (cationic_ring5(ring)) {
            v.f = 79;
            return;
        }
        auto o_or_s = [](int y) { return el(y) == 8 || el(y) == 16; };
        auto pyrrole_n = [](int y) { return el(y) == 7 && bonds(y) == 3 && sum_ordinary(y) == 3; };
        if ((el(a) == 7 && plain(a)) || (el(b) == 7 && plain(b)) || o_or_s(a) || o_or_s(b)) {
            v.f = 65;
            return;
        }
        if (pyrrole_n(a2) || pyrrole_n(b2) || o_or_s(a2) || o_or_s(b2)) {
            v.f = 66;
            return;
        }
    }
    for (int y : {a2, b2}) {
        if (el(y) == 7 && sum_ordinary(y) == 4 && !has_oxide(y, false)) {
            v.f = 81;
            return;
        }
    }
    for (int k = 0; k < MAXIAT; ++k) {
        int y = atoms[t].iat[k];
        if (y != 0 && atoms[t].bo[k] != ORDER_COORD && has_order2(y)) {
            v.q = 9, v.m = 9;
            break;
        }
    }
    v.f = 39;
}

// Step 4 of the non-aromatic list: one double bond on the nitrogen.
void one_double_bond(int t, const Vals& cur, int g, int vv, Vals& v)
{
    const Atom& at = atoms[t];
    v.q = 37, v.m = 37, v.f = 9;
    if (g == 3 && vv == 4)
        v.q = 41, v.m = 39;
    int d = at.iat[slot_with_order(t, 2)];
    int ed = atoms[d].atnum;
    bool to_six = false;
    if (g == 1 && ed == 7) {
        v.f = 47;
        return;
    }
    if (ed == 8) {
        if (vv == 4) {
            // A nitro (or nitrate) nitrogen, R-N+(=O)O-, is a planar centre
            // of its own under QFX; with fewer partners an N+=O stays an
            // onium nitrogen.
            v.q = g == 3 ? 72 : 41, v.m = 46, v.f = 45;
            return;
        }
        if (vv == 3) {
            v.q = 37, v.f = 46, v.m = cur.m;
            return;
        }
        to_six = true;
    } else if (ed == 16) {
        if (has_nbr_order(d, 8, 2, t)) {
            v.f = 48;
            return;
        }
        to_six = true;
    } else if (ed == 7) {
        // N=N: an imine N; charged (N+=N, three partners) the iminium N 54,
        // or with an oxygen on it the azoxy N 67.
        v.f = 9;
        if (vv == 4 && count_el(t, 8) > 0)
            v.q = 37, v.m = 37, v.f = 67;
        else if (vv == 4 && g == 3)
            v.f = 54;
        return;
    } else if (ed == 6) {
        // Amidinium and guanidinium first: their =N+ shares the charge with
        // the other nitrogens and is not an iminium nitrogen.
        if (occ(d) == 3) {
            int p1 = 0, p2 = 0;
            other_two(d, t, p1, p2);
            if (el(p1) == 7 && el(p2) == 7 && sum_nolp(t) == 4 && sum_nolp(p1) == 3 && sum_nolp(p2) == 3 &&
                plain(p1) && plain(p2)) {
                v.q = 41, v.f = 56;
                return;
            }
            if (el(p1) == 7 && sum_nolp(t) == 4 && sum_nolp(p1) == 3 && plain(p1)) {
                v.q = 41, v.f = 55;
                return;
            }
            if (el(p2) == 7 && sum_nolp(t) == 4 && sum_nolp(p2) == 3 && plain(p2)) {
                v.q = 41, v.f = 55;
                return;
            }
        }
        if (vv == 4) {
            v.q = 41;
            int o = 0;
            for (int k = 0; k < MAXIAT && o == 0; ++k)
                if (at.iat[k] != 0 && at.bo[k] != ORDER_COORD && atoms[at.iat[k]].atnum == 8)
                    o = at.iat[k];
            if (o == 0)
                v.f = 54;
            else
                v.f = heavy(o) == 1 ? 67 : heavy(o) == 2 ? 54 : 9;
            return;
        }
        v.q = 37, v.m = 37, v.f = 9;
        return;
    } else {
        to_six = true;
    }
    if (to_six) {
        for (int k = 0; k < MAXIAT; ++k) {
            int y = at.iat[k];
            if (y == 0 || y == d || at.bo[k] == ORDER_COORD || atoms[y].atnum != 16)
                continue;
            if (sulfonyl_like(y)) {
                v.f = 43;
                return;
            }
        }
        // A sulfilimine nitrogen, R-N=SR2 (no oxygen on the sulfur), is the
        // anionic nitrogen of the ylide R-N(-)-S(+)R2 for MMFF94, as it is
        // when drawn that way: both drawings get one type.
        if (ed == 16 && vv == 3 && g == 2 && heavyn(d) == 3 && count_el(d, 8) == 0)
            v.f = 62;
    }
}

// t bonded singly to an open-chain imine nitrogen N=C whose carbon has no
// nitrogen, oxygen or sulfur partner other than that nitrogen.
bool hydrazone_amino(int t)
{
    const Atom& at = atoms[t];
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = at.iat[k];
        if (y == 0 || at.bo[k] != 1 || el(y) != 7 || arom(y) || heavyn(y) != 2)
            continue;
        for (int j = 0; j < MAXIAT; ++j) {
            const int c = atoms[y].iat[j];
            if (c == 0 || atoms[y].bo[j] != 2 || el(c) != 6)
                continue;
            bool hetero = false;
            for (int n = 0; n < MAXIAT; ++n) {
                const int z = atoms[c].iat[n];
                if (z != 0 && z != y && atoms[c].bo[n] != ORDER_COORD && (el(z) == 7 || el(z) == 8 || el(z) == 16))
                    hetero = true;
            }
            if (!hetero)
                return true;
        }
    }
    return false;
}

// A nitrogen bonded to the carbon of a C#N.
bool cyanamide(int t)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[t].iat[k];
        if (y != 0 && atoms[t].bo[k] != ORDER_COORD && atoms[y].atnum == 6 && has_nbr_order(y, 7, 3, t))
            return true;
    }
    return false;
}

// The conjugating neighbours of a saturated nitrogen t, heaviest first:
// the first that decides sets v and gives true; an alkyne carbon among
// them sets `ynamine`.
bool conjugated_neighbour(int t, const std::vector<std::pair<int, int>>& cands, Vals& v, bool& ynamine)
{
    for (const auto& cand : cands) {
        int z = cand.first;
        v.q = 9, v.m = 9, v.f = 10;
        switch (atoms[z].atnum) {
        case 6: {
            // An ynamine nitrogen (N-C#C): decided after the other
            // neighbours (N-C#N, a cyanamide, below).
            if (has_nbr_order(z, 6, 3, t)) {
                ynamine = true;
                break;
            }
            int nn = 0, w = 0;
            for (int j = 0; j < MAXIAT; ++j) {
                int y = atoms[z].iat[j];
                if (y == 0 || y == t || atoms[z].bo[j] != 2)
                    continue;
                int e = atoms[y].atnum;
                if (e == 8 || e == 16) {
                    v.q = 9, v.m = 9, v.f = 10;
                    return true;
                }
                // On an aromatic ring only a charged five-ring nitrogen
                // (imidazolium, thiazolium) makes an amidinium nitrogen.
                bool cationic5 = cationic_ring5_n(y);
                if (e == 6 || e == 15 || (arom(z) && e == 7 && !cationic5)) {
                    // Enamine or aryl amine: an aromatic C=N counts as part of the ring.
                    v.q = 9, v.f = 40;
                    return true;
                }
                if (e == 7)
                    ++nn, w = y;
            }
            if (nn == 1) {
                v.f = sum_nolp(w) < 4 ? 40 : guanidinium(z, w) ? 56 : 55;
                return true;
            }
            if (nn >= 2) {
                v.f = 56;
                return true;
            }
            break;
        }
        case 7: v.f = 10; return true;
        case 16: {
            if (sulfur_oxides(z) >= 2) {
                v.q = 9, v.m = 155, v.f = 43;
                return true;
            }
            break;
        }
        case 5: v.q = 9, v.m = 9, v.f = 9; return true;
        case 15:
            // N-PO2 (phosphonamide, phosphoramidate anion) is typed like N-SO2.
            if (sulfur_oxides(z) >= 2) {
                v.q = 9, v.f = 43;
                return true;
            }
            break;
        default: break;
        }
    }
    return false;
}

// Step 5 of the non-aromatic list: no multiple bond on the nitrogen.
void saturated(int t, const Vals& cur, int g, int vv, Vals& v)
{
    const Atom& at = atoms[t];
    v.q = 8, v.m = 8, v.f = 8;
    if (g == 2) {
        bool metal = false, conj = false;
        for (int k = 0; k < MAXIAT; ++k) {
            int y = at.iat[k];
            if (y == 0)
                continue;
            if (atoms[y].type_qfx > 300)
                metal = true;
            else
                for (int j = 0; j < MAXIAT; ++j)
                    conj = conj || (atoms[y].iat[j] != 0 && atoms[y].bo[j] > 1 && atoms[y].bo[j] != ORDER_COORD);
        }
        if (metal && conj) {
            v.q = 9;
        } else {
            v.f = 62;
            for (int k = 0; k < MAXIAT; ++k)
                if (at.iat[k] != 0 && at.bo[k] == 1 && sulfoximine_sulfur(at.iat[k]))
                    v.f = 48;
        }
        return;
    }
    if (g == 4 && vv == 4) {
        v.q = 41, v.m = 39, v.f = 34, v.a = 56;
        if (any_metal_slot(t))
            v.q = 8, v.m = 8;
        for (int k = 0; k < MAXIAT; ++k)
            if (at.iat[k] != 0 && at.bo[k] != ORDER_COORD && atoms[at.iat[k]].atnum == 8)
                v.f = 68;
        return;
    }
    // The neighbour that conjugates with the lone pair: the heaviest one
    // with a multiple bond; among carbons an amide-like carbon (C=O, C=S,
    // C=P) before an amidine-like one (C=N outside aromatic rings) before
    // an alkene or aromatic carbon, whatever their slot order.
    int count = 0;
    std::vector<std::pair<int, int>> cands;   // (atom, rank among carbons)
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD)
            continue;
        // A nitrogen neighbour takes the lone pair into conjugation only
        // through N=N (triazenes); N-NO2 nitrogens stay amines, and N-N=C
        // ones are amines but for MMFF94's column (below).
        if (atoms[y].atnum == 7 && !has_nbr_order(y, 7, 2))
            continue;
        int multiple = 0;
        for (int j = 0; j < MAXIAT; ++j)
            if (atoms[y].iat[j] != 0 && (atoms[y].bo[j] == 2 || atoms[y].bo[j] == 3))
                ++multiple;
        if (atoms[y].atnum == 16 || atoms[y].atnum == 15)
            multiple += sulfur_oxides(y) - double_oxygens(y);
        if (multiple == 0)
            continue;
        count += multiple;
        cands.emplace_back(y, carbon_rank(y, t));
    }
    // Heavier neighbours first, but an N=N neighbour only after the
    // carbons: an aryl or vinyl triazene nitrogen is an enamine nitrogen.
    // An amidinium carbon (C=N+) comes before all: the nitrogen of an
    // N-sulfonyl amidinium shares the charge (N-C=N+), not an N-SO2 amide.
    auto order_key = [](const std::pair<int, int>& c) {
        int e = atoms[c.first].atnum;
        return e == 7 ? 1 : (e == 6 && c.second == 4) ? 10000 : e * 10 + c.second;
    };
    std::stable_sort(cands.begin(), cands.end(),
                     [&](const auto& x, const auto& y) { return order_key(x) > order_key(y); });
    // The heaviest conjugating neighbour decides; when it does not (an S=O
    // with one oxygen, P=O ...), the next one is asked.
    bool ynamine = false;
    if (conjugated_neighbour(t, cands, v, ynamine)) {
        // MMFF94 puts a cyanamide nitrogen (NC%N, 43) before the amide and
        // enamine ones: N-acyl and N-aryl cyanamides are 43 too.
        if ((v.f == 10 || v.f == 40) && cyanamide(t))
            v.f = 43;
        return;
    }
    if (count > 0) {
        // No conjugation after all (P=O, S=O with one oxygen, ...): the
        // amine values stand unless the checks below decide. MMFF94's
        // symbol table puts a nitrogen on a C#C with the enamines (NC%C,
        // type 40); the other columns keep their amine types.
        v.q = 8, v.m = 8, v.f = ynamine ? 40 : 8;
    }
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD)
            continue;
        if (atoms[y].atnum == 6 && has_nbr_order(y, 7, 3, t)) {
            v.f = 43;
            return;
        }
        if (atoms[y].atnum == 7) {
            for (int j = 0; j < MAXIAT; ++j) {
                int c = atoms[y].iat[j];
                if (c != 0 && c != t && atoms[c].atnum == 6 && has_nbr_order(c, 8, 2, y)) {
                    v.q = 9;
                    return;
                }
            }
        }
    }
    // MMFF94 types the amino nitrogen of a hydrazone (N-N=C) with the amide
    // nitrogens, whether open-chain or in a ring (pyrazolines, N-amino
    // piperazine hydrazones), unless the imine carbon carries a nitrogen,
    // oxygen or sulfur besides: then (amidrazones, hydrazonates, the
    // thiadiazolines of the suite) it stays an amine. The other force
    // fields keep their amine types.
    if (v.f == 8 && hydrazone_amino(t)) {
        v.f = 10;
        return;
    }
    int ring[6];
    if (ring5_through(t, ring) && arom(t)) {
        for (int j = 1; j < 5; ++j)
            if (el(ring[j]) != 6) {
                v.q = 8, v.m = 8, v.f = 79;
                return;
            }
    }
    for (int k = 0; k < MAXIAT; ++k) {
        int d = at.iat[k];
        if (d != 0 && atoms[d].atnum == 6 && occ(d) == 3 && slot_is(d, 0, 7) && slot_is(d, 1, 7) &&
            slot_is(d, 2, 7)) {
            v.f = 56, v.a = 57;
            return;
        }
    }
    if (cur.q == 41)
        v.q = 41, v.m = 39, v.f = cur.f != 0 ? cur.f : 34;
    else if (cur.q == 55)
        v.q = 55;
}

} // namespace

void type_nitrogen(int t, const Vals& cur, Vals& v)
{
    opls_pass(t, v);
    int r5 = count_atom_rings(5, t), r6 = count_atom_rings(6, t);
    if (r5 >= 1 && arom(t)) {
        aromatic5(t, v);
        return;
    }
    if (r6 >= 1 && arom(t)) {
        aromatic6(t, v);
        return;
    }
    const Atom& at = atoms[t];
    int g = heavyn(t), vv = valn(t), d2 = 0, d3 = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD || is_lone_pair(y) || is_metal(y))
            continue;
        d2 += at.bo[k] == 2;
        d3 += at.bo[k] == 3;
    }
    if (d3 == 1) {
        v.q = 10, v.m = 10;
        if (g == 1)
            v.f = 42;
        else if (g == 2) {
            v.q = 68, v.f = 61;
            if (slot_is(t, 0, 8) || slot_is(t, 1, 8))
                v.q = 41;
        }
        if (any_metal_slot(t))
            v.q = 65;
        return;
    }
    if (d2 == 2 && g == 2) {
        v.q = 37, v.m = 46, v.f = 53;
        return;
    }
    if (d2 == 2 && g == 3) {
        // A nitro group drawn with two N=O bonds: the planar nitro nitrogen
        // (under MM3 too: its azide centre 45 is straight and gave such a
        // nitromethane 424 kcal/mol).
        v.q = 72, v.m = 46, v.f = 45;
        return;
    }
    if (d2 == 1) {
        one_double_bond(t, cur, g, vv, v);
        return;
    }
    saturated(t, cur, g, vv, v);
}

} // namespace typerules
