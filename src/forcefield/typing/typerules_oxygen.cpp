// Typing rules for oxygen, decided from the oxygen's current QFX type:
// carbonyl and related double-bonded oxygens, oxyanions, ethers, alcohols,
// water, epoxides and aromatic furan-type oxygens.
#include "forcefield/typing/typerings.h"
#include "forcefield/typing/typerules_impl.h"

namespace typerules {

namespace {

// Kind of an atom next to an ether oxygen, by its first double bond.
int partner_kind(int y)
{
    if (!valid(y))
        return 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int z = atoms[y].iat[k];
        if (z == 0 || atoms[y].bo[k] != 2)
            continue;
        switch (atoms[z].atnum) {
        case 8: return 3;
        case 6: return 2;
        case 15: return 4;
        default: break;
        }
    }
    return 0;
}

// True when y is a phosphorus or a sulfur bonded by a single bond to a
// terminal oxygen other than `but` (one heavy partner, no hydrogen): the
// P+-O- or S+-O- drawing of its P=O or S=O.
bool oxide_partner(int y, int but)
{
    if (el(y) != 15 && el(y) != 16)
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int x = atoms[y].iat[k];
        if (x != 0 && x != but && atoms[y].bo[k] == 1 && atoms[x].atnum == 8 && heavyn(x) == 1 && count_el(x, 1) == 0)
            return true;
    }
    return false;
}

// Oxygens bonded to y with an order other than 2.
int single_oxygens(int y)
{
    int n = 0;
    if (!valid(y))
        return 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[y].iat[k] != 0 && atoms[y].bo[k] != 2 && atoms[atoms[y].iat[k]].atnum == 8;
    return n;
}

// The atom is drawn with a negative charge.
bool at_drawn_minus(int t) { return atoms[t].fcharge < -0.5f; }

void single_bonded(int t, const Vals& cur, Vals& v)
{
    int g = heavyn(t);
    int h = count_el(t, 1);
    // the partners counted in g, whichever slots the file put them in
    int y0 = ordinary_partner(t, 0);
    if (g == 1) {
        v.a = 52;
        if (valid(y0) && atoms[y0].atnum == 6) {
            int k2 = slot_with_order(y0, 2);
            if (k2 >= 0) {
                int z = atoms[y0].iat[k2];
                if (atoms[z].atnum == 8) {
                    v.a = 50;
                    return;
                }
                if (atoms[z].atnum == 6) {
                    v.f = 35;
                    return;
                }
            }
        }
        int e0 = el(y0);
        if (e0 == 7) {
            v.q = 66, v.m = 69, v.f = 32, v.a = 50;
            return;
        }
        if (e0 == 15 || e0 == 16) {
            // An O- drawn on P or S is MM3's charged oxygen, as the oxide
            // rule makes it; the drawn charge, not the type a typing left,
            // decides, so that typing again gives the same.
            v.q = 66, v.m = at_drawn_minus(t) ? 47 : 7, v.f = 32, v.a = 50;
            return;
        }
    }
    int ring[6];
    if (ring3_through(t, ring)) {
        v.m = 49, v.f = 6;
        return;
    }
    if (ring5_through(t, ring) && arom(t)) {
        v.m = 41, v.f = 59, v.a = 47;
        return;
    }
    if (g == 2 && h == 2) {
        v.f = 70, v.a = 51;
        return;
    }
    if (g == 2 && h == 1) {
        v.m = 6, v.f = 6, v.a = 44;
        const int r = el(y0) == 1 ? ordinary_partner(t, 1) : y0;   // the partner that is not the hydrogen
        if (valid(r) && el(r) != 1 && (has_nbr_order(r, 8, 2) || oxide_partner(r, t)))
            v.m = 75, v.a = 46;
        return;
    }
    if (g == 2 && (el(y0) == 15 || el(ordinary_partner(t, 1)) == 15)) {
        v.m = 159;
        return;
    }
    if (g == 2) {
        v.f = 6, v.a = 47;
        int y1 = ordinary_partner(t, 1);
        int s0 = single_oxygens(y0), s1 = single_oxygens(y1);
        if (s0 == 2 || s0 == 3 || s1 == 2 || s1 == 3)
            v.a = 48;
        int k0 = partner_kind(y0), k1 = partner_kind(y1);
        // the alkoxy oxygen of an ester, a lactone, a carbonate or an
        // anhydride: single-bonded to a carbonyl carbon
        if ((k0 == 3 && el(y0) == 6) || (k1 == 3 && el(y1) == 6))
            v.a = 98;
        if (k0 == 3 && k1 == 3)
            v.m = 148;
        else if (k0 == 3 || k1 == 3)
            v.m = 75;
        else if (k0 == 4 || k1 == 4)
            v.m = 159;
        else if (k0 == 2 || k1 == 2)
            v.m = 41;
        else
            v.m = 6;
        return;
    }
    if (cur.q != 66)
        v.q = 6, v.m = 6, v.f = 6, v.a = 47;
}

} // namespace

void type_oxygen(int t, const Vals& cur, Vals& v)
{
    const Atom& at = atoms[t];
    if (cur.q == 53) {
        v.q = 53;
        return;
    }
    if (valn(t) == 3) {
        v.q = 46, v.f = has_order2(t) ? 51 : 49;
        return;
    }
    if (cur.q == 66)
        v.m = 47, v.f = 32, v.a = 50;
    if (cur.q == 6 || cur.q == 7 || cur.q == 66) {
        int km = -1;
        for (int k = 0; k < MAXIAT && km < 0; ++k)
            if (at.iat[k] != 0 && (at.bo[k] == 2 || at.bo[k] == 3))
                km = k;
        if (km < 0) {
            single_bonded(t, cur, v);
            return;
        }
        if (at.bo[km] == 3) {
            v.q = 46, v.f = 53;
            return;
        }
        int d = at.iat[km];
        v.q = 7, v.m = 7, v.f = 7, v.a = 49;
        int ed = atoms[d].atnum;
        // An N-oxide drawn with N=O on a nitrogen of five bonds (a pyridine
        // N-oxide, an amine oxide) and no other oxygen: the oxygen of its
        // N+-O- drawing.
        if (ed == 7 && sum_ordinary(d) >= 5) {
            bool other_o = false;
            for (int k = 0; k < MAXIAT; ++k) {
                int x = atoms[d].iat[k];
                other_o = other_o || (x != 0 && x != t && atoms[d].bo[k] != ORDER_COORD && atoms[x].atnum == 8);
            }
            if (!other_o) {
                v.q = 66, v.m = 69, v.f = 32, v.a = 50;
                return;
            }
        }
        if (ed == 15) {
            for (int k = 0; k < MAXIAT; ++k) {
                int x = atoms[d].iat[k];
                if (x != 0 && x != t && atoms[x].atnum == 8 && heavy(x) == 1 && atoms[x].type_qfx == 42)
                    v.q = 66, v.m = 47;
            }
            v.f = 32, v.a = 50;
            return;
        }
        if (ed == 16) {
            for (int k = 0; k < MAXIAT; ++k) {
                int x = atoms[d].iat[k];
                if (x != 0 && x != t && atoms[x].atnum == 8 && heavy(x) == 1 && val(x) == 1 &&
                    atoms[x].type_qfx == 42) {
                    v.q = 66, v.m = 47, v.f = 32, v.a = 50;
                    return;
                }
            }
        } else if (ed == 6) {
            for (int k = 0; k < MAXIAT; ++k) {
                int x = atoms[d].iat[k];
                if (x == 0 || x == t || atoms[d].bo[k] == ORDER_COORD || atoms[x].atnum != 8)
                    continue;
                // The other oxygen of a carboxylate is singly bonded; two
                // double bonds make carbon dioxide, whose oxygens are carbonyls.
                if (heavy(x) == 1 && atoms[d].bo[k] != 2) {
                    v.q = 66, v.m = 47, v.f = 32, v.a = 50;
                    return;
                }
                if (heavy(x) == 2) {
                    if (count_el(x, 1) == 0)
                        v.m = 78, v.a = 49;
                    else
                        v.m = 77, v.a = 49;
                    return;
                }
            }
            for (int k = 0; k < MAXIAT; ++k) {
                int x = atoms[d].iat[k];
                if (x != 0 && atoms[d].bo[k] != ORDER_COORD && atoms[x].atnum == 7) {
                    v.m = 7, v.a = 49;
                    return;
                }
            }
            for (int k = 0; k < MAXIAT; ++k) {
                int x = atoms[d].iat[k];
                if (x != 0 && x != t && atoms[d].bo[k] != ORDER_COORD && atoms[x].atnum == 6 && has_order2(x)) {
                    v.m = 81;
                    return;
                }
            }
        }
        // The other partners of the centre, all of them, whichever slots the
        // file put them in: a terminal O- or =S makes the oxygens those of an
        // anion (sulfonate, thiosulfate); else another =O, then =S or =N.
        v.f = 7;
        bool anion = false, oxo = false, other = false;
        for (int k = 0; k < MAXIAT; ++k) {
            int x = atoms[d].iat[k];
            if (x == 0 || x == t)
                continue;
            int o = atoms[d].bo[k], ex = atoms[x].atnum;
            if (ex == 8 && o == 1)
                anion = anion || heavy(x) == 1;
            else if (ex == 8 && o == 2)
                oxo = true;
            else if (ex == 16 && o == 2)
                (heavy(x) == 1 ? anion : other) = true;
            else if (ex == 7 && o == 2)
                other = true;
        }
        if (anion)
            v.q = 66, v.m = 47, v.f = 32, v.a = 50;
        else if (oxo)
            v.f = 32, v.a = 50;
        else if (other)
            v.f = 32;
        return;
    }
    if (cur.q == 42) {
        v.f = 32, v.a = 52;
        if (bonds(t) == 1 && slot_is(t, 0, 1)) {
            v.f = 35;   // hydroxide ion
            return;
        }
        for (int k = 0; k < MAXIAT; ++k) {
            int y = at.iat[k];
            if (y == 0)
                continue;
            int e = atoms[y].atnum;
            if (e == 16 || e == 15) {
                v.q = 66, v.m = 47, v.f = 32, v.a = 50;
                return;
            }
            if (e == 7) {
                v.q = 42, v.m = 69;
                if (sum_ordinary(y) >= 4)
                    v.q = 66, v.f = 32, v.a = 50;
                else
                    v.f = 35;
                return;
            }
            if (e == 6) {
                v.f = 35;
                if (has_nbr_order(y, 8, 2, t)) {
                    v.q = 66, v.m = 47, v.f = 32, v.a = 50;
                    return;
                }
            }
        }
    }
}

} // namespace typerules
