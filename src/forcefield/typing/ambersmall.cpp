// ff94 typing of atoms outside the library's residues, by element, bonds and
// aromatic six-rings, with the library's own conventions where it has one
// (tyrosine: the ring carbon that bears a hydroxyl is C; lysine: an amine
// or ammonium nitrogen is N3 and the hydrogens on its carbon HP).
#include "forcefield/typing/ambersmall.h"

#include <cstdio>
#include <vector>

#include "forcefield/typing/typerings.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

namespace {

// AMBER type numbers of amber.prm.
enum AmberType {
    T_CT = 1, T_C = 2, T_CA = 3, T_N = 14, T_NC = 17, T_N2 = 19, T_N3 = 20, T_OH = 22, T_OS = 23,
    T_O = 24, T_O2 = 25, T_S = 26, T_SH = 27, T_H = 29, T_HO = 31, T_HS = 32, T_HA = 33, T_HC = 34,
    T_H1 = 35, T_H2 = 36, T_H3 = 37, T_HP = 38, T_H4 = 39, T_H5 = 40,
};

constexpr int ORDER_COORD = 9;

struct Partner {
    int atom;
    int order;
};

// The ordinary bonds of an atom: coordinated bonds and lone pairs left out.
std::vector<Partner> partners(int i)
{
    std::vector<Partner> p;
    const Atom& a = atoms[i];
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = a.iat[k];
        if (y == 0 || a.bo[k] == ORDER_COORD || is_lone_pair(y))
            continue;
        p.push_back({y, a.bo[k]});
    }
    return p;
}

bool all_single(const std::vector<Partner>& p)
{
    for (const Partner& x : p)
        if (x.order != 1)
            return false;
    return true;
}

int count_element(const std::vector<Partner>& p, int z)
{
    int n = 0;
    for (const Partner& x : p)
        n += atoms[x.atom].atnum == z;
    return n;
}

bool electron_withdrawing(int z) { return z == 7 || z == 8 || z == 16 || z == 9 || z == 17 || z == 35 || z == 53; }

// Ring membership the rules look at.
struct RingMarks {
    std::vector<char> arom6, arom5;
};

RingMarks ring_marks()
{
    RingMarks r;
    r.arom6.assign(static_cast<std::size_t>(natom) + 1, 0);
    r.arom5.assign(static_cast<std::size_t>(natom) + 1, 0);
    for (const auto& row : typerings.ring6)
        if (row[6] != 0)
            for (int k = 0; k < 6; ++k)
                r.arom6[static_cast<std::size_t>(row[k])] = 1;
    for (const auto& row : typerings.ring5)
        if (row[5] != 0)
            for (int k = 0; k < 5; ++k)
                r.arom5[static_cast<std::size_t>(row[k])] = 1;
    return r;
}

// A hydroxyl oxygen: two single bonds, one of them to a hydrogen.
bool hydroxyl_oxygen(int o)
{
    const std::vector<Partner> p = partners(o);
    return atoms[o].atnum == 8 && p.size() == 2 && all_single(p) && count_element(p, 1) == 1;
}

// A carbon with a double bond to an oxygen that has no other bond.
bool carbonyl_carbon(int c)
{
    if (atoms[c].atnum != 6)
        return false;
    for (const Partner& x : partners(c))
        if (x.order == 2 && atoms[x.atom].atnum == 8 && partners(x.atom).size() == 1)
            return true;
    return false;
}

// A carboxylate carbon: a carbonyl carbon that also bears an oxygen with a
// single bond, no other bond and a negative formal charge.
bool carboxylate_carbon(int c)
{
    if (!carbonyl_carbon(c))
        return false;
    for (const Partner& x : partners(c))
        if (x.order == 1 && atoms[x.atom].atnum == 8 && partners(x.atom).size() == 1 &&
            atoms[x.atom].fcharge < -0.5f)
            return true;
    return false;
}

int heavy_type(int i, const RingMarks& r)
{
    const std::vector<Partner> p = partners(i);
    const int n = static_cast<int>(p.size());
    const bool single = all_single(p);
    const auto u = static_cast<std::size_t>(i);
    switch (atoms[i].atnum) {
    case 6:
        if (r.arom5[u])
            return 0;
        if (r.arom6[u]) {
            if (n != 3)
                return 0;
            // Tyrosine's ring carbon that bears the hydroxyl is C in the library.
            for (const Partner& x : p)
                if (x.order == 1 && hydroxyl_oxygen(x.atom))
                    return T_C;
            return T_CA;
        }
        if (n == 4 && single)
            return T_CT;
        if (n == 3 && carbonyl_carbon(i)) {
            // The other two bonds single, to carbon, nitrogen, oxygen or hydrogen.
            int doubles = 0;
            for (const Partner& x : p) {
                const int z = atoms[x.atom].atnum;
                if (x.order == 2)
                    ++doubles;
                else if (x.order != 1 || (z != 1 && z != 6 && z != 7 && z != 8))
                    return 0;
            }
            return doubles == 1 ? T_C : 0;
        }
        return 0;
    case 7:
        if (r.arom5[u])
            return 0;
        if (r.arom6[u])
            return n == 2 ? T_NC : 0;
        if (!single || n < 3 || n > 4)
            return 0;
        for (const Partner& x : p) {
            const int z = atoms[x.atom].atnum;
            if (z != 1 && z != 6)
                return 0;
        }
        if (n == 4)
            return T_N3;
        for (const Partner& x : p)
            if (carbonyl_carbon(x.atom))
                return T_N;
        for (const Partner& x : p)
            if (r.arom6[static_cast<std::size_t>(x.atom)] && atoms[x.atom].atnum == 6)
                return T_N2;
        return T_N3;
    case 8:
        if (r.arom5[u] || r.arom6[u])
            return 0;
        if (n == 1) {
            const int c = p[0].atom;
            if (atoms[c].atnum != 6)
                return 0;
            if (carboxylate_carbon(c))
                return (p[0].order == 2 || atoms[i].fcharge < -0.5f) ? T_O2 : 0;
            return p[0].order == 2 && carbonyl_carbon(c) ? T_O : 0;
        }
        if (n == 2 && single) {
            for (const Partner& x : p)
                if (atoms[x.atom].atnum != 1 && atoms[x.atom].atnum != 6)
                    return 0;
            return count_element(p, 1) == 1 ? T_OH : count_element(p, 1) == 0 ? T_OS : 0;
        }
        return 0;
    case 16:
        if (r.arom5[u] || r.arom6[u] || n != 2 || !single)
            return 0;
        for (const Partner& x : p)
            if (atoms[x.atom].atnum != 1 && atoms[x.atom].atnum != 6 && atoms[x.atom].atnum != 16)
                return 0;
        return count_element(p, 1) == 1 ? (count_element(p, 6) == 1 ? T_SH : 0)
                                        : count_element(p, 1) == 0 ? T_S : 0;
    default:
        return 0;
    }
}

// The type of a hydrogen on an atom of AMBER type t (0: no type).
int hydrogen_type(int h, const std::vector<int>& type)
{
    const std::vector<Partner> p = partners(h);
    if (p.size() != 1 || p[0].order != 1)
        return 0;
    const int x = p[0].atom;
    const int t = type[static_cast<std::size_t>(x)];
    switch (t) {
    case T_CT: {
        int ew = 0;
        for (const Partner& y : partners(x)) {
            if (y.atom == h)
                continue;
            const int z = atoms[y.atom].atnum;
            // Next to an amine or ammonium nitrogen: the library types the
            // hydrogens of lysine's CE HP in the charged and the neutral
            // form alike (and of a charged N terminus's CA).
            if (z == 7 && type[static_cast<std::size_t>(y.atom)] == T_N3)
                return T_HP;
            ew += electron_withdrawing(z);
        }
        return ew == 0 ? T_HC : ew == 1 ? T_H1 : ew == 2 ? T_H2 : T_H3;
    }
    case T_CA: {
        int ew = 0;
        for (const Partner& y : partners(x))
            ew += electron_withdrawing(atoms[y.atom].atnum);
        return ew == 0 ? T_HA : ew == 1 ? T_H4 : ew == 2 ? T_H5 : 0;
    }
    case T_N:
    case T_N2:
    case T_N3: return T_H;
    case T_OH: return T_HO;
    case T_SH: return T_HS;
    default: return 0;   // on a carbonyl carbon (aldehyde, formyl) and elsewhere ff94 has none
    }
}

bool keeps_its_type(int i) { return is_metal(i) || is_lone_pair(i); }

} // namespace

std::vector<int> type_amber_small_molecules(const AmberResidueMatch& m, Status& st)
{
    std::vector<int> untyped;
    bool any = false;
    for (int i = 1; i <= natom && !any; ++i)
        any = m.templ[static_cast<std::size_t>(i)] < 0 && !keeps_its_type(i);
    if (!any)
        return untyped;
    st.take(find_small_rings(0));
    const RingMarks rings = ring_marks();
    std::vector<int> type(static_cast<std::size_t>(natom) + 1, 0);
    auto ours = [&](int i) { return m.templ[static_cast<std::size_t>(i)] < 0 && !keeps_its_type(i); };
    // Heavy atoms first; a hydrogen's type follows the atom it is on (a
    // residue's atom lends its template type).
    for (int i = 1; i <= natom; ++i) {
        if (!ours(i))
            type[static_cast<std::size_t>(i)] = atoms[i].type_amber;
        else if (atoms[i].atnum != 1)
            type[static_cast<std::size_t>(i)] = heavy_type(i, rings);
    }
    for (int i = 1; i <= natom; ++i)
        if (ours(i) && atoms[i].atnum == 1)
            type[static_cast<std::size_t>(i)] = hydrogen_type(i, type);
    for (int i = 1; i <= natom; ++i) {
        if (!ours(i))
            continue;
        atoms[i].type_amber = type[static_cast<std::size_t>(i)];
        // A hydrogen on an atom without a type goes unnamed: its atom is named.
        if (atoms[i].type_amber == 0 &&
            (atoms[i].atnum != 1 || partners(i).size() != 1 || type[static_cast<std::size_t>(partners(i)[0].atom)] != 0))
            untyped.push_back(i);
    }
    return untyped;
}

std::string amber_untyped_message(const std::vector<int>& untyped)
{
    constexpr std::size_t LISTED = 12;
    std::string list;
    for (std::size_t k = 0; k < untyped.size() && k < LISTED; ++k) {
        char one[48];
        std::snprintf(one, sizeof one, "%s%d (%s)", k == 0 ? "" : ", ", untyped[k],
                      element_symbol(atoms[untyped[k]].atnum - 1));
        list += one;
    }
    if (untyped.size() > LISTED) {
        char more[48];
        std::snprintf(more, sizeof more, ", ... (%d atoms in all)", static_cast<int>(untyped.size()));
        list += more;
    }
    return std::string("AMBER has no atom type for ") + (untyped.size() == 1 ? "atom " : "atoms ") + list +
           ". AMBER covers residues and the small molecules of its library; use MMFF94 or OPLS-AA for this "
           "structure.";
}
