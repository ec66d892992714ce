// Typing rules for carbon: kept special types, aromatic five-rings by the
// alpha/beta position of the ring heteroatom, aromatic six-rings, multiple
// bonds by partner, saturated carbons and small rings.
#include "forcefield/typing/typerings.h"
#include "forcefield/typing/typerules_impl.h"

namespace typerules {

namespace {

bool plain(int x) { return !has_order2(x); }

// Amidine and guanidine carbons (double bond to nitrogen D, three neighbours).
void amidine_checks(int t, int d, Vals& v)
{
    int p1 = 0, p2 = 0;
    other_two(t, d, p1, p2);
    bool n1 = el(p1) == 7, n2 = el(p2) == 7;
    if (n1 && n2) {
        v.a = 8;
        // Guanidinium, also when one of the other nitrogens carries a double
        // bond outside (an N-acyl or N-aryl imine): MMFF94 keeps the carbon type.
        if (val(d) == 4 && val(p1) == 3 && sum_ordinary(p2) == 3)
            v.f = 57, v.a = 8;
        return;
    }
    // One amino nitrogen p beside the imine; other_n: the third partner is a nitrogen too.
    auto amidine = [&](int p, bool other_n) {
        if (val(d) == 4 && val(p) == 3 && plain(p))
            v.f = 57, v.a = 8;
        else if (val(d) == 3 && val(p) == 3 && plain(p) && !other_n)
            v.a = 9;
    };
    if (n1)
        amidine(p1, n2);
    else if (n2)
        amidine(p2, n1);
}

bool is_o_or_s(int a) { return el(a) == 8 || el(a) == 16; }

// The carbon x is double-bonded to, when x is a carbon with exactly one
// double bond, to a carbon, and neither is aromatic; 0 otherwise.
int alkene_partner(int x)
{
    if (el(x) != 6 || arom(x))
        return 0;
    int partner = 0, doubles = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[x].iat[k];
        if (y == 0 || atoms[x].bo[k] < 2 || atoms[x].bo[k] == ORDER_COORD)
            continue;
        if (atoms[x].bo[k] != 2 || ++doubles > 1)
            return 0;
        partner = y;
    }
    return el(partner) == 6 && !arom(partner) ? partner : 0;
}

// True when x has a single bond to an alkene carbon other than skip.
bool conjugated_single(int x, int skip)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[x].iat[k];
        if (y != 0 && y != skip && atoms[x].bo[k] == 1 && alkene_partner(y) != 0)
            return true;
    }
    return false;
}

// An alkene carbon single-bonded to another alkene carbon (the inner carbons
// of a 1,3-diene, either carbon of a cross-conjugated branch) has OPLS-AA's
// diene type, so the single bond between the two double bonds takes the
// diene's single-bond row and not that of C=C. Only where its own double-bond
// partner ends the conjugated chain: the inner double bond of a triene would
// otherwise join two diene carbons and take the single-bond row.
bool diene_inner_carbon(int t)
{
    const int d = alkene_partner(t);
    return d != 0 && conjugated_single(t, 0) && !conjugated_single(d, t);
}

// A ring atom that gives its lone pair to an aromatic five-ring.
bool lone_pair_donor(int a) { return is_o_or_s(a) || (el(a) == 7 && plain(a) && sum_ordinary(a) == 3); }

// The k-th five-ring of the atom into ring when it is aromatic: the atom's
// place in it, or -1 for a ring that is not aromatic.
int aromatic_ring5_place(int t, int k, int (&ring)[6])
{
    get_atom_ring(t, 5, k, ring);
    if (!is_aromatic_ring5(0, ring))
        return -1;
    int p = 0;
    for (int j = 0; j < 5; ++j)
        if (ring[j] == t)
            p = j;
    return p;
}

// A carbon next to such a donor in one aromatic five-ring and one bond
// further from a donor in another (fused thieno- and furo-rings): neither
// the alpha nor the beta type fits, MMFF94 gives the general one.
bool alpha_and_beta(int t)
{
    int r5 = count_atom_rings(5, t);
    if (r5 < 2)
        return false;
    bool alpha = false, beta = false;
    for (int k = 0; k < r5; ++k) {
        int ring[6] = {};
        const int p = aromatic_ring5_place(t, k, ring);
        if (p < 0)
            continue;
        bool al = lone_pair_donor(ring[(p + 4) % 5]) || lone_pair_donor(ring[(p + 1) % 5]);
        bool be = lone_pair_donor(ring[(p + 3) % 5]) || lone_pair_donor(ring[(p + 2) % 5]);
        if (al && be)
            continue;
        alpha = alpha || al;
        beta = beta || be;
    }
    return alpha && beta;
}

// The aromatic five-ring list; true when it decided the atom.
bool aromatic_ring5(int t, int r5, int r6, Vals& v)
{
    v.q = 2, v.m = 2, v.a = 7;
    for (int k = 0; k < r5; ++k) {
        int h = 0, n = 0, hn = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            int y = atoms[t].iat[s];
            if (y == 0)
                continue;
            if (atoms[y].atnum == 1)
                ++h;
            if (atoms[y].atnum == 7) {
                ++n;
                hn += count_el(y, 1);
            }
        }
        if (h == 1 && n == 2 && hn == 1)
            v.a = 15;
        else if (h == 1 && hn == 1)
            v.a = 12;
        else if (h == 1 && n == 1)
            v.a = 13;
        else if (h == 1 && n == 2 && hn == 0)
            v.a = 18;
        else if (h == 0 && n == 1)
            v.a = 12;
        else if (h == 0 && n == 0 && r6 == 0)
            v.a = 17;

        int ring[6] = {};
        const int p = aromatic_ring5_place(t, k, ring);
        if (p < 0)
            continue;
        int a = ring[(p + 4) % 5], b = ring[(p + 1) % 5];
        int a2 = ring[(p + 3) % 5], b2 = ring[(p + 2) % 5];

        bool n4 = false;
        for (int j = 0; j < 5; ++j) {
            int r = ring[j];
            if (el(r) != 7)
                continue;
            if (heavy(r) == 2 && val(r) == 2) {
                v.f = 78;
                return true;
            }
            n4 = n4 || val(r) == 4;
        }
        if (el(a) == 7 && el(b) == 7) {
            if ((val(a) == 4 && val(b) == 3 && plain(b)) || (val(a) == 3 && val(b) == 4 && plain(a))) {
                v.f = 80;
                return true;
            }
        }
        if ((el(a) == 7 && el(b) == 6) || (el(a) == 6 && el(b) == 7))
            v.a = 23;
        int rn[5], nrn = 0;
        for (int j = 0; j < 5; ++j)
            if (el(ring[j]) == 7)
                rn[nrn++] = ring[j];
        // A ring cation whose charge is shared by a charged and a plain ring
        // nitrogen, any two of them (a triazolium has three): no alpha or
        // beta carbon, unless the charged one carries an oxide.
        if (n4 && nrn >= 2) {
            for (int i = 0; i < nrn; ++i)
                for (int j = 0; j < nrn; ++j) {
                    const int x = rn[i], e = rn[j];
                    if (i == j || val(x) != 4 || val(e) != 3 || !plain(e))
                        continue;
                    if (!has_oxide(x, false)) {
                        v.f = 78;
                        return true;
                    }
                }
        }
        if (el(a) != 6 && el(b) != 6) {
            int va = val(a), vb = val(b);
            if ((va == 4 && vb == 2) || (va == 2 && vb == 4)) {
                for (int s = 0; s < MAXIAT; ++s) {
                    int y = atoms[t].iat[s];
                    if (y != 0 && y != a && y != b && atoms[y].atnum == 7) {
                        v.f = 80;
                        return true;
                    }
                }
            }
        }
        if (alpha_and_beta(t)) {
            v.f = 78;
            return true;
        }
        if (el(a) == 7 && plain(a)) {
            v.f = 63;
            return true;
        }
        if (el(b) == 7 && plain(b)) {
            v.f = 63;
            return true;
        }
        if (!is_o_or_s(a) && !is_o_or_s(b)) {
            if ((el(a2) == 7 && plain(a2)) || (el(b2) == 7 && plain(b2))) {
                v.f = 64;
                return true;
            }
            if (!is_o_or_s(a2) && !is_o_or_s(b2))
                continue;
            v.f = 64;
            if (r6 == 0)
                v.a = 22;
            int notc = 0;
            for (int j = 0; j < 5; ++j)
                notc += el(ring[j]) != 6;
            if (notc > 1)
                v.a = 7;
            return true;
        }
        v.f = 63;
        if (r5 == 1 && r6 == 0)
            v.a = 14;
        return true;
    }
    return false;
}

// A carbocation or carbanion with three partners and no multiple bond: for
// MMFF94 the generic sp2 carbon (type 2, three neighbours); it has no
// charged carbon, and its alkyl and small-ring carbons have four neighbours.
bool trivalent_charged_carbon(int t)
{
    const Atom& at = atoms[t];
    if (at.fcharge > -0.5f && at.fcharge < 0.5f)
        return false;
    int c = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        if (at.iat[k] == 0 || at.bo[k] == ORDER_COORD || is_lone_pair(at.iat[k]))
            continue;
        if (at.bo[k] != 1)
            return false;
        ++c;
    }
    return c == 3;
}

} // namespace

void type_carbon(int t, const Vals& cur, Vals& v)
{
    switch (cur.q) {
    case 29: v.q = 29, v.m = 29; return;
    case 30:
        v.q = 30, v.m = 30;
        if (trivalent_charged_carbon(t))
            v.f = 2;
        return;
    case 48:
        v.q = 48;
        if (trivalent_charged_carbon(t))
            v.f = 2;
        return;
    case 40:
        v.q = 40, v.m = count_atom_rings(5, t) > 0 ? 113 : 50, v.f = 37, v.a = 7;
        return;
    case 49: case 50: case 51: case 52: return;
    default: break;
    }
    const Atom& at = atoms[t];
    int c = 0, d2 = 0, d3 = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        if (at.iat[k] == 0 || at.bo[k] == ORDER_COORD)
            continue;
        ++c;
        d2 += at.bo[k] == 2;
        d3 += at.bo[k] == 3;
    }
    int r3 = count_atom_rings(3, t), r5 = count_atom_rings(5, t), r6 = count_atom_rings(6, t);
    bool ar = arom(t);

    if (r5 > 0 && r6 > 0 && ar) {
        int ring[6] = {};
        get_atom_ring(t, 5, 0, ring);
        bool all = true;
        for (int j = 0; j < 5; ++j)
            all = all && valid(ring[j]) && arom(ring[j]);
        if (all) {
            int nn = 0, nh = 0;
            for (int j = 0; j < 5; ++j) {
                if (el(ring[j]) != 7)
                    continue;
                ++nn;
                for (int s = 0; s < 4; ++s)
                    nh += slot_is(ring[j], s, 1);
            }
            if (nn == 2 && nh == 2) {
                v.q = 2, v.m = 2, v.f = 78, v.a = 11;
                return;
            }
        }
    }
    if (r5 > 0 && ar && aromatic_ring5(t, r5, r6, v))
        return;
    if (r6 > 0 && ar) {
        v.q = 2, v.m = 2, v.f = 37, v.a = 7;
        bool pi_ring = false;
        for (int k = 0; k < r6 && !pi_ring; ++k) {
            int ring[6] = {};
            get_atom_ring(t, 6, k, ring);
            bool all = true;
            for (int j = 0; j < 6; ++j)
                all = all && valid(ring[j]) && (atoms[ring[j]].flags & AF_PI) != 0;
            pi_ring = all;
        }
        if (!pi_ring)
            v.f = 2;
        int h = 0, n = 0, o = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            int y = at.iat[s];
            if (y == 0)
                continue;
            h += atoms[y].atnum == 1;
            n += atoms[y].atnum == 7;
            if (atoms[y].atnum == 8) {
                ++o;
                // An exocyclic C=O (pyridone, quinone drawn aromatic); a
                // ring oxygen drawn C=O+ (pyrylium, phenoxazinium) leaves
                // an aromatic carbon.
                if (at.bo[s] > 1 && heavy(y) == 1)
                    v.f = 3;
            }
        }
        if (h == 1 && n == 2) {
            v.a = 19;
            return;
        }
        if (o == 1) {
            v.a = 7;
            return;
        }
        if (c == 3) {
            v.a = 7;
            return;
        }
    }
    if (r3 == 0) {
        int ring[6];
        if (d3 == 1) {
            v.q = 4, v.m = 4, v.f = 4, v.a = 24;
            if (c == 1 && slot_is(t, 0, 7)) {
                v.f = 60;
                v.a = cur.a;
            }
            int s0 = at.iat[0], s1 = at.iat[1];
            if ((valid(s0) && valid(s1)) &&
                ((is_metal(s0) && atoms[s1].type_qfx == 46) || (is_metal(s1) && atoms[s0].type_qfx == 46))) {
                v.q = 63;
                return;
            }
            for (int s = 0; s < MAXIAT; ++s)
                if (at.iat[s] != 0 && at.bo[s] == 3 && is_metal(at.iat[s])) {
                    v.q = 62;
                    return;
                }
            // An sp carbon single-bonded to another (cyanogen, diynes,
            // cyanoacetylene) has its own OPLS-AA type: that single bond
            // must not take the row of the triple bond.
            for (int s = 0; s < MAXIAT && v.a == 24; ++s) {
                const int y = at.iat[s];
                if (y != 0 && at.bo[s] == 1 && atoms[y].atnum == 6 && slot_with_order(y, 3) >= 0)
                    v.a = 93;
            }
            if (slot_is(t, 0, 1) || slot_is(t, 1, 1))
                v.a = 24;
            return;
        }
        if (d2 == 2) {
            // a cumulated centre (allene, ketene, carbon dioxide) is linear:
            // OPLS-AA's sp carbon, with a type of its own where one of its
            // double bonds is C=C (allene, butatriene, ketene), whose bond
            // is a double bond and not the alkyne's single bond to an sp2
            // carbon
            v.q = any_metal_slot(t) ? 61 : 4, v.m = 68, v.f = 4, v.a = 24;
            if (has_nbr_order(t, 6, 2))
                v.a = 92;
            return;
        }
        if (d2 == 1) {
            int k2 = -1;
            for (int s = 0; s < MAXIAT && k2 < 0; ++s)
                if (at.iat[s] != 0 && at.bo[s] == 2)
                    k2 = s;
            int d = at.iat[k2];
            switch (atoms[d].atnum) {
            case 15: v.q = 2, v.m = 2, v.f = 3, v.a = 10; break;
            case 16:
                v.q = 2, v.m = 2, v.f = 3, v.a = 10;
                for (int s = 0; s < MAXIAT; ++s) {
                    int y = at.iat[s];
                    if (y != 0 && y != d && at.bo[s] != ORDER_COORD && atoms[y].atnum == 16 && bonds(y) == 1)
                        v.f = 41;
                }
                break;
            case 8:
                v.q = 3, v.m = 3, v.f = 3, v.a = 5;
                if (ring3_through(t, ring))
                    v.m = 67;
                else if (ring4_through(t, ring))
                    v.m = 58;
                else {
                    for (int s = 0; s < MAXIAT; ++s) {
                        int y = at.iat[s];
                        if (y == 0 || y == d || atoms[y].atnum != 8)
                            continue;
                        int n = 0;
                        for (int j = 0; j < MAXIAT; ++j)
                            n += atoms[y].iat[j] != 0 && !is_lone_pair(atoms[y].iat[j]);
                        if (n == 1)
                            v.f = 41, v.a = 99;   // a carboxylate's carbon
                    }
                }
                break;
            case 7:
                v.q = 2, v.m = 2, v.f = 3, v.a = 10;
                if (c == 3)
                    amidine_checks(t, d, v);
                break;
            case 6:
                v.q = 2, v.m = 2, v.f = 2, v.a = diene_inner_carbon(t) ? 97 : 10;
                if (ring3_through(t, ring))
                    v.m = 38;
                else if (ring4_through(t, ring))
                    v.q = 57, v.m = 57, v.f = 30;
                break;
            default: v.q = 2, v.m = 2, v.f = 2, v.a = 10; break;
            }
            return;
        }
        if (d2 == 0 && d3 == 0) {
            v.q = 1, v.m = 1, v.f = 1, v.a = 1;
            const bool ion = trivalent_charged_carbon(t);
            if (ring3_through(t, ring)) {
                v.q = 22, v.m = 22, v.f = ion ? 2 : 22, v.a = 28;
                return;
            }
            if (ring4_through(t, ring)) {
                v.q = 56, v.m = 56, v.f = ion ? 2 : 20;
                return;
            }
            if (ion)
                v.f = 2;
            for (int s = 0; s < MAXIAT; ++s) {
                int y = at.iat[s];
                if (y == 0 || atoms[y].atnum != 6 || slot_with_order(y, 3) < 0)
                    continue;
                int h = count_el(t, 1);
                v.a = h == 0 ? 27 : h == 1 ? 26 : 25;
                return;
            }
            int no = 0;
            for (int s = 0; s < MAXIAT; ++s)
                no += at.iat[s] != 0 && atoms[at.iat[s]].atnum == 8 && at.bo[s] != 2;
            if (no == 2 || no == 3)
                v.a = 21;
        }
        return;
    }
    v.q = 22, v.m = 22, v.f = 22;
    if (d2 > 0) {
        for (int s = 0; s < MAXIAT; ++s)
            if (at.iat[s] != 0 && at.bo[s] == 2 && atoms[at.iat[s]].atnum == 8) {
                v.q = 3, v.m = 67, v.f = 3, v.a = 5;
                return;
            }
        // A doubly bonded three-ring carbon (cyclopropene, radialene) is
        // an alkene carbon for MMFF94 and OPLS-AA.
        v.m = 38, v.f = 2, v.a = 10;
    } else {
        // A saturated three-ring carbon has the cyclopropane OPLS-AA type too.
        v.a = 28;
        if (trivalent_charged_carbon(t))
            v.f = 2;
    }
}

} // namespace typerules
