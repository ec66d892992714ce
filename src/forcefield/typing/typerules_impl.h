// Shared terms of the per-element typing rule lists: the five type values
// being decided for one atom and the neighbour counts every list uses.
#pragma once

#include <cassert>

#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace typerules {

// Values of the five rule-written columns for one atom.
struct Vals {
    int q;   // QFX
    int m;   // MM3
    int f;   // MMFF94
    int u;   // OPLS-UA
    int a;   // OPLS-AA
};

constexpr int ORDER_COORD = 9;

inline bool valid(int a) { return a >= 1 && a < MAXATOM; }
inline int el(int a) { return valid(a) ? atoms[a].atnum : -1; }
inline bool arom(int a) { return (atoms[a].flags & AF_AROM) != 0; }

// The first two atoms other than skip in the first three slots of x (0 for
// a missing one): the other partners of a three-neighbour centre.
inline void other_two(int x, int skip, int& p1, int& p2)
{
    int p[2] = {0, 0}, np = 0;
    for (int k = 0; k < 3; ++k) {
        int y = atoms[x].iat[k];
        if (y != 0 && y != skip && np < 2)
            p[np++] = y;
    }
    p1 = p[0], p2 = p[1];
}

// Occupied slots (any order).
inline int occ(int x)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[x].iat[k] != 0;
    return n;
}
// Occupied slots whose order is not 9.
inline int bonds(int x)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[x].iat[k] != 0 && atoms[x].bo[k] != ORDER_COORD;
    return n;
}
// Non-coordinated slots not holding a lone pair (metal excluded too when nometal).
inline int heavy_count(int x, bool nometal, bool sum_orders)
{
    int n = 0;
    const Atom& at = atoms[x];
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD || is_lone_pair(y) || (nometal && is_metal(y)))
            continue;
        n += sum_orders ? at.bo[k] : 1;
    }
    return n;
}
// The n-th (from 0) of the partners heavyn counts, in slot order, else 0.
inline int ordinary_partner(int x, int n)
{
    const Atom& at = atoms[x];
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD || is_lone_pair(y) || is_metal(y))
            continue;
        if (n-- == 0)
            return y;
    }
    return 0;
}
inline int heavy(int x) { return heavy_count(x, false, false); }
inline int heavyn(int x) { return heavy_count(x, true, false); }
inline int val(int x) { return heavy_count(x, false, true); }
inline int valn(int x) { return heavy_count(x, true, true); }

// Order sum over the occupied slots whose atoms are not lone pairs
// (coordinated slots count with their 9).
inline int sum_nolp(int x)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[x].iat[k] != 0 && !is_lone_pair(atoms[x].iat[k]))
            n += atoms[x].bo[k];
    return n;
}
// Order sum over the slots whose order is not 9.
inline int sum_ordinary(int x)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[x].iat[k] != 0 && atoms[x].bo[k] != ORDER_COORD)
            n += atoms[x].bo[k];
    return n;
}
// Order sum over every occupied slot.
inline int sum_all(int x)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[x].iat[k] != 0)
            n += atoms[x].bo[k];
    return n;
}

// First occupied slot of x with this order, or -1.
inline int slot_with_order(int x, int order)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[x].iat[k] != 0 && atoms[x].bo[k] == order)
            return k;
    return -1;
}
inline bool has_order2(int x) { return slot_with_order(x, 2) >= 0; }
// Occupied slot of x holding an atom of element e with this order (other than not_atom).
inline bool has_nbr_order(int x, int e, int order, int not_atom = 0)
{
    for (int k = 0; k < MAXIAT; ++k) {
        int y = atoms[x].iat[k];
        if (y != 0 && y != not_atom && atoms[x].bo[k] == order && atoms[y].atnum == e)
            return true;
    }
    return false;
}
// Number of slots of x holding element e (any order).
inline int count_el(int x, int e)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[x].iat[k] != 0 && atoms[atoms[x].iat[k]].atnum == e;
    return n;
}
inline bool slot_is(int x, int k, int e) { return atoms[x].iat[k] != 0 && atoms[atoms[x].iat[k]].atnum == e; }
inline bool any_metal_slot(int x)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[x].iat[k] != 0 && is_metal(atoms[x].iat[k]))
            return true;
    return false;
}

// Oxygen neighbour of t with bonds(O) == 1 (or heavy(O) == 1), among the
// slots heavyn counts.
inline bool has_oxide(int t, bool by_heavy)
{
    for (int k = 0; k < MAXIAT; ++k) {
        int y = atoms[t].iat[k];
        if (y == 0 || atoms[t].bo[k] == ORDER_COORD || is_lone_pair(y) || is_metal(y) || atoms[y].atnum != 8)
            continue;
        if ((by_heavy ? heavy(y) : bonds(y)) == 1)
            return true;
    }
    return false;
}

// The nitrogen of a C-nitro group, drawn N(=O)=O or N+(=O)O-: a carbon and
// two oxygens with no other partner.
inline bool is_c_nitro_n(int x)
{
    if (atoms[x].atnum != 7 || heavyn(x) != 3)
        return false;
    int o = 0, c = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = atoms[x].iat[k];
        if (y == 0 || atoms[x].bo[k] == ORDER_COORD || is_lone_pair(y) || is_metal(y))
            continue;
        o += atoms[y].atnum == 8 && heavy(y) == 1;
        c += atoms[y].atnum == 6;
    }
    return o == 2 && c == 1;
}
// An oxygen of a C-nitro group.
inline bool is_c_nitro_o(int x)
{
    if (atoms[x].atnum != 8 || heavy(x) != 1)
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = atoms[x].iat[k];
        if (y != 0 && atoms[x].bo[k] != ORDER_COORD && !is_lone_pair(y))
            return is_c_nitro_n(y);
    }
    return false;
}

// The per-element lists. cur holds the atom's columns as they stood when
// the typing began; v starts equal to it and receives the decision.
void type_hydrogen(int t, const Vals& cur, Vals& v);
void type_carbon(int t, const Vals& cur, Vals& v);
void type_nitrogen(int t, const Vals& cur, Vals& v);
void type_oxygen(int t, const Vals& cur, Vals& v);
void type_other(int t, const Vals& cur, Vals& v);

// OPLS-AA's own types for sulfonyl and sulfinyl groups, sulfonamide, pyridazine
// and substituted-azole nitrogens and a pyrrole's C3/C4, applied after the
// element's list.
void oplsaa_group_types(int t, Vals& v);

} // namespace typerules
