// OPLS-AA types of groups whose GROMACS atom types differ from the types the
// element lists give: the sulfur and oxygens of sulfonyl and sulfinyl
// groups, a sulfonamide's nitrogen, a pyridazine's and an N-substituted
// pyrazole's ring nitrogens and a pyrrole's C3/C4. Applied to every atom after
// its element's list.
#include "forcefield/typing/typerings.h"
#include "forcefield/typing/typerules_impl.h"

namespace typerules {

namespace {

// Oxygens bonded to sulfur s alone (any order: S=O or S+-O-).
int terminal_oxygens(int s)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[s].iat[k];
        if (y != 0 && atoms[s].bo[k] != ORDER_COORD && atoms[y].atnum == 8 && heavy(y) == 1)
            ++n;
    }
    return n;
}

// A sulfonyl sulfur: four neighbours, two or more of them oxygens bonded to
// it alone (sulfones, sulfonamides, sulfonates, sulfonyl halides, sulfates).
bool sulfonyl_s(int s) { return el(s) == 16 && heavyn(s) == 4 && bonds(s) == 4 && terminal_oxygens(s) >= 2; }

// A sulfoxide's sulfur: one oxygen bonded to it alone and two carbons.
bool sulfinyl_s(int s) { return el(s) == 16 && heavyn(s) == 3 && bonds(s) == 3 && terminal_oxygens(s) == 1 && count_el(s, 6) == 2; }

// A sulfonamide's nitrogen: single bonds only, not in an aromatic ring,
// one of them to a sulfonyl sulfur and the others to hydrogens and carbons
// without a double bond (an N-acyl or N-amino sulfonamide is another group).
bool sulfonamide_n(int n)
{
    if (arom(n) || heavyn(n) != 3 || valn(n) != 3)
        return false;
    int s = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[n].iat[k];
        if (y == 0 || atoms[n].bo[k] == ORDER_COORD || is_lone_pair(y))
            continue;
        if (sulfonyl_s(y))
            ++s;
        else if (el(y) != 1 && (el(y) != 6 || (has_order2(y) && !arom(y))))
            return false;
    }
    return s == 1;
}

// A nitrogen of an aromatic 5-ring with three neighbours by single bonds,
// none of them an oxygen bonded to it alone (an N-oxide's), the ring fused
// to no 6-ring (a purine's or an indazole's N is another group).
bool substituted_azole_n(int n)
{
    if (!arom(n) || count_atom_rings(5, n) != 1 || heavyn(n) != 3 || valn(n) != 3)
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[n].iat[k];
        if (y != 0 && atoms[n].bo[k] != ORDER_COORD && el(y) == 8 && heavy(y) == 1)
            return false;
    }
    int ring[6] = {};
    get_atom_ring(n, 5, 0, ring);
    for (int k = 0; k < 5; ++k)
        if (count_atom_rings(6, ring[k]) != 0)
            return false;
    return true;
}

// The sulfur a terminal oxygen is bonded to, else 0.
int oxygen_sulfur(int o)
{
    if (atoms[o].atnum != 8 || heavy(o) != 1)
        return 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atoms[o].iat[k];
        if (y != 0 && atoms[o].bo[k] != ORDER_COORD && !is_lone_pair(y))
            return atoms[y].atnum == 16 ? y : 0;
    }
    return 0;
}

// A pyrrole's C3 or C4: an aromatic carbon in one 5-ring whose only other
// element is a nitrogen without a double bond, bonded to no ring nitrogen,
// the ring fused to no 6-ring (an indole's C3 is another group).
bool pyrrole_beta_carbon(int c)
{
    if (atoms[c].atnum != 6 || !arom(c) || count_atom_rings(5, c) != 1 || count_atom_rings(6, c) != 0)
        return false;
    int ring[6] = {};
    get_atom_ring(c, 5, 0, ring);
    int nitrogens = 0, others = 0;
    for (int k = 0; k < 5; ++k) {
        const int r = ring[k];
        if (count_atom_rings(6, r) != 0)
            return false;
        if (atoms[r].atnum == 7) {
            if (has_order2(r) || heavyn(r) != 3)
                return false;
            for (int j = 0; j < MAXIAT; ++j)
                if (atoms[c].iat[j] == r)
                    return false;
            ++nitrogens;
        } else if (atoms[r].atnum != 6) {
            ++others;
        }
    }
    return nitrogens == 1 && others == 0;
}

bool lone_ring5(int c, int out[5]);   // below

// A pyrazole's or an isoxazole's C3 (also a triazole's carbon beside an N=N):
// an aromatic carbon in one 5-ring, fused to no 6-ring, bonded to a ring
// nitrogen with two neighbours whose other ring neighbour is a nitrogen or
// an oxygen.
bool azole_c3(int c)
{
    int r[5];
    if (atoms[c].atnum != 6 || !lone_ring5(c, r))
        return false;
    for (int side : {1, 4}) {
        const int n = r[side], x = r[(2 * side) % 5];
        if (el(n) == 7 && heavyn(n) == 2 && (el(x) == 7 || el(x) == 8))
            return true;
    }
    return false;
}

// ---- azoles with a pyridine-type nitrogen (imidazole, oxazole, thiazole) ----
// The members of c's only 5-ring, c at place 0, when c is an aromatic atom
// in one 5-ring fused to no 6-ring (no member in a 6-ring); else false.
bool lone_ring5(int c, int out[5])
{
    if (!arom(c) || count_atom_rings(5, c) != 1 || count_atom_rings(6, c) != 0)
        return false;
    int ring[6] = {};
    get_atom_ring(c, 5, 0, ring);
    int p = 0;
    for (int k = 0; k < 5; ++k) {
        if (count_atom_rings(6, ring[k]) != 0)
            return false;
        if (ring[k] == c)
            p = k;
    }
    for (int k = 0; k < 5; ++k)
        out[k] = ring[(p + k) % 5];
    return true;
}

// A ring nitrogen with two neighbours (a pyridine-type one).
bool ring_nb(int n) { return el(n) == 7 && heavyn(n) == 2; }

// An azole's C2 between a ring oxygen or sulfur and a pyridine-type
// nitrogen (oxazole's, thiazole's, an oxadiazole's or a thiadiazole's).
bool azole_c2(int c)
{
    int r[5] = {};
    if (el(c) != 6 || !lone_ring5(c, r))
        return false;
    const auto os = [](int x) { return el(x) == 8 || el(x) == 16; };
    return (os(r[1]) && ring_nb(r[4])) || (os(r[4]) && ring_nb(r[1]));
}

// An imidazole's, oxazole's or thiazole's C4: bonded to a ring carbon and to
// a pyridine-type nitrogen whose other ring neighbour is a carbon.
bool azole_c4(int c)
{
    int r[5] = {};
    if (el(c) != 6 || !lone_ring5(c, r))
        return false;
    return (ring_nb(r[1]) && el(r[2]) == 6 && el(r[4]) == 6) || (ring_nb(r[4]) && el(r[3]) == 6 && el(r[1]) == 6);
}

// The sulfur of an aromatic 5-ring that holds a nitrogen (a thiazole's,
// an isothiazole's, a thiadiazole's).
bool azole_sulfur(int s)
{
    int r[5] = {};
    if (el(s) != 16 || !lone_ring5(s, r))
        return false;
    for (int k = 1; k < 5; ++k)
        if (el(r[k]) == 7)
            return true;
    return false;
}
// ---- end of azoles with a pyridine-type nitrogen ----

} // namespace

void oplsaa_group_types(int t, Vals& v)
{
    switch (atoms[t].atnum) {
    case 16:
        if (sulfonyl_s(t))
            v.a = 111;
        else if (sulfinyl_s(t))
            v.a = 113;
        else if (v.a == 69 && azole_sulfur(t))
            v.a = 120;   // azoles
        return;
    case 8:
        if (const int s = oxygen_sulfur(t); s != 0 && sulfonyl_s(s))
            v.a = 112;
        else if (s != 0 && sulfinyl_s(s))
            v.a = 114;
        return;
    case 7:
        if (sulfonamide_n(t))
            v.a = 118;
        else if (v.a == 53 && arom(t) && count_atom_rings(6, t) > 0 && heavyn(t) == 2)
            v.a = 60;   // a pyridazine's (cinnoline's) ring nitrogen, next to another
        else if (v.a == 59 && substituted_azole_n(t))
            v.a = 61;   // an N-substituted pyrazole's (triazole's, tetrazole's) N1
        return;
    case 6:
        if (v.a == 7 && pyrrole_beta_carbon(t))
            v.a = 110;
        else if ((v.a == 7 || v.a == 23) && azole_c3(t))
            v.a = 119;
        else if ((v.a == 7 || v.a == 14) && azole_c2(t))
            v.a = 121;   // azoles
        else if ((v.a == 7 || v.a == 23) && azole_c4(t))
            v.a = 122;   // azoles
        return;
    default: return;
    }
}

} // namespace typerules
