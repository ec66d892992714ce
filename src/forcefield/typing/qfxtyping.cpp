// The quick structure typer: QFX, MMFF94 and OPLS-UA types for structures
// that may lack hydrogens (SMILES, drawings, united-atom set-up); charged
// atoms drawn with a formal charge get the charged types. The
// united-atom types count the hydrogens of a carbon, oxygen or sulfur as
// part of the atom, whether they are drawn or not.
#include "forcefield/typing/qfxtyping.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "forcefield/typing/typerings.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "forcefield/typing/makeatom.h"

namespace {

constexpr int ORDER_COORD = 9;

struct QfxVals {
    int q, f, u;
};

bool valid(int a) { return a >= 1 && a < MAXATOM; }
int el(int a) { return valid(a) ? atoms[a].atnum : -1; }

// The formal charge a reader or the user gave the atom, as a whole number.
int charge_of(int a) { return static_cast<int>(std::lround(atoms[a].fcharge)); }

// True when one of the atom's ordinary bonds has order 2 or more.
bool has_multiple_bond(int x)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[x].iat[k] != 0 && atoms[x].bo[k] != ORDER_COORD && atoms[x].bo[k] >= 2)
            return true;
    return false;
}

// Order sum over the ordinary (non-coordinated) neighbours; with
// skip_h, hydrogens are left out, so what remains is the united atom's
// bonds to the rest of the molecule.
int ordinary_sum(int x, bool skip_h)
{
    int s = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = atoms[x].iat[k];
        if (y == 0 || atoms[x].bo[k] == ORDER_COORD || (skip_h && atoms[y].atnum == 1))
            continue;
        s += atoms[x].bo[k];
    }
    return s;
}

// A path of ordinary bonds t-a-b-t (ring3) or t-a-b-c-t (ring4). Either is
// a cycle of the bond graph, so an atom marked as on none closes neither.
bool closes_path(int t, int len)
{
    if (atom_on_no_ring(t))
        return false;
    const Atom& at = atoms[t];
    for (int i = 0; i < MAXIAT; ++i) {
        int a = at.iat[i];
        if (a == 0 || at.bo[i] == ORDER_COORD)
            continue;
        for (int j = 0; j < MAXIAT; ++j) {
            int b = atoms[a].iat[j];
            if (b == 0 || b == t || atoms[a].bo[j] == ORDER_COORD)
                continue;
            for (int k = 0; k < MAXIAT; ++k) {
                int c = atoms[b].iat[k];
                if (c == 0 || c == a || atoms[b].bo[k] == ORDER_COORD)
                    continue;
                if (len == 3 && c == t)
                    return true;
                if (len == 4 && c != t) {
                    for (int m = 0; m < MAXIAT; ++m)
                        if (atoms[c].iat[m] == t && atoms[c].iat[m] != b && atoms[c].bo[m] != ORDER_COORD)
                            return true;
                }
            }
        }
    }
    return false;
}

// United-atom types of the sp atoms (the published OPLS-UA set has only the
// nitrile's carbon and nitrogen) and of the halogens other than chlorine,
// whose values the parameter file takes from OPLS-AA.
constexpr int UA_C_SP = 10;          // triple-bonded carbon without hydrogen: nitrile, alkyne
constexpr int UA_CH_SP = 16;         // alkyne carbon with its hydrogen
constexpr int UA_C_CUMULATED = 23;   // centre of two double bonds: allene, ketene, CO2
constexpr int UA_N_SP = 20;    // nitrile nitrogen
constexpr int UA_F = 29, UA_CL = 30, UA_BR = 31, UA_I = 32;

// A triple-bonded carbon: with one free valence it carries a hydrogen.
int sp_carbon_ua(int free_valence) { return free_valence == 1 ? UA_CH_SP : UA_C_SP; }

QfxVals carbon(int t, int curq)
{
    const Atom& at = atoms[t];
    QfxVals v{curq, 0, 0};
    if (v.q == 2)
        v.q = 1;
    if (v.q == 40)
        return {40, 37, 9};
    int fv = 4 - ordinary_sum(t, true);
    v.f = 1;
    v.u = fv == 3 ? 1 : fv == 1 ? 3 : fv == 0 ? 4 : 2;
    // A carbocation or carbanion drawn with single bonds has three bonds
    // in all; with a multiple bond the neutral type stays and hydrogen
    // addition takes the charge into account. MMFF94 has no charged carbon:
    // a carbon with three partners is its generic sp2 carbon (type 2, three
    // neighbours), not the alkyl carbon with four.
    if (charge_of(t) != 0 && !has_multiple_bond(t)) {
        v.q = charge_of(t) > 0 ? 30 : 48;
        if (ordinary_sum(t, false) <= 3)
            v.f = 2;
        return v;
    }
    for (int k = 0; k < MAXIAT; ++k) {
        if (at.iat[k] == 0 || at.bo[k] == ORDER_COORD || at.bo[k] < 2)
            continue;
        if (at.bo[k] == 3) {
            v.q = 4, v.f = 4, v.u = sp_carbon_ua(fv);
            return v;
        }
        v.q = 2, v.f = 2;
        v.u = fv == 2 ? 5 : fv == 1 ? 6 : 7;
        if (at.flags & AF_AROM)
            v.u = 9;
        if (atoms[at.iat[k]].atnum == 8) {
            v.q = 3, v.f = 3, v.u = 8;
            for (int j = k + 1; j < 11 && j < MAXIAT; ++j)
                if (at.iat[j] != 0 && at.bo[j] == 2) {
                    v.q = 4, v.f = 4, v.u = UA_C_CUMULATED;
                    break;
                }
            return v;
        }
        for (int j = k + 1; j < 9; ++j)
            if (at.iat[j] != 0 && at.bo[j] != ORDER_COORD && at.bo[j] == 2) {
                v.q = 4, v.f = 4, v.u = UA_C_CUMULATED;
                return v;
            }
    }
    if (v.q == 1) {
        if (closes_path(t, 3))
            v.q = 22, v.f = 22;
        else if (closes_path(t, 4))
            v.q = 56, v.f = 20;
    }
    return v;
}

QfxVals hydrogen(int t, int curq)
{
    const Atom& at = atoms[t];
    QfxVals v{curq, 5, 21};
    int occupied = 0, first = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] != 0) {
            ++occupied;
            if (first == 0)
                first = at.iat[k];
        }
    if (occupied == 2)
        return {70, 5, 21};
    if (first == 0)
        return v;
    int xq = atoms[first].type_qfx;
    if (xq == 8 || xq == 9 || xq == 37 || xq == 55)
        return {23, 23, 22};
    if (xq == 41 || xq == 46)
        return {24, 36, 22};
    if (xq == 6 || xq == 53) {
        v = {21, 21, 21};
        const Atom& o = atoms[first];
        for (int k = 0; k < MAXIAT; ++k) {
            int y = o.iat[k];
            if (y == 0 || y == t)
                continue;
            if (atoms[y].type_qfx == 3)
                v = {24, 24, 21};
            else if (atoms[y].type_qfx == 2 || atoms[y].type_qfx == 40)
                v = {28, 28, 21};
        }
    }
    return v;
}

QfxVals oxygen(int t, int curq)
{
    const Atom& at = atoms[t];
    int fv = 2 - ordinary_sum(t, true);
    QfxVals v{curq, 6, fv == 1 ? 12 : 11};
    const int charge = charge_of(t);
    if (charge > 0) {
        // Oxonium (three single bonds) or oxenium (a double bond).
        bool dbl = false;
        for (int k = 0; k < MAXIAT; ++k)
            dbl = dbl || (at.iat[k] != 0 && at.bo[k] == 2);
        v.q = 46, v.f = dbl ? 51 : 49;
        return v;
    }
    if (charge < 0 && !has_multiple_bond(t) && curq != 66) {
        // Oxide anion; on a carbon, nitrogen or sulfur that carries a
        // double-bonded oxygen it is a carboxylate- or nitro-like oxygen.
        v.q = 42, v.f = 35;
        for (int k = 0; k < MAXIAT; ++k) {
            int x = at.iat[k];
            if (x == 0 || at.bo[k] == ORDER_COORD)
                continue;
            for (int j = 0; j < MAXIAT; ++j)
                if (atoms[x].iat[j] != 0 && atoms[x].iat[j] != t && atoms[x].bo[j] == 2 &&
                    atoms[atoms[x].iat[j]].atnum == 8)
                    v.f = 32;
        }
        return v;
    }
    for (int k = 0; k < MAXIAT; ++k) {
        if (at.iat[k] == 0)
            continue;
        int o = at.bo[k] == ORDER_COORD ? 0 : at.bo[k];
        if (o == 2) {
            v.q = 7;
            v.f = el(at.iat[0]) == 16 ? 32 : 6;
            v.u = 13;
            return v;
        }
        if (o == 3) {
            for (int j = 0; j < MAXIAT; ++j)
                if (at.iat[j] != 0 && atoms[at.iat[j]].type_qfx == 4) {
                    v.q = 46, v.f = 49;
                    return v;
                }
        }
    }
    return v;
}

// A nitrogen with three partners and a double bond to oxygen, its bond
// orders summing to 4: the planar nitrogen of a nitro group or nitrate.
bool nitro_like(int t, int partners)
{
    if (partners != 3)
        return false;
    const Atom& at = atoms[t];
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] != 0 && at.bo[k] == 2 && atoms[at.iat[k]].atnum == 8)
            return true;
    return false;
}

QfxVals nitrogen(int t, int curq)
{
    const Atom& at = atoms[t];
    QfxVals v{curq, 8, 14};
    int nn = 0;
    for (int k = 0; k < MAXIAT; ++k)
        nn += at.iat[k] != 0 && at.bo[k] != ORDER_COORD;
    int sum = 0;
    bool skip = false;
    for (int k = 0; k < MAXIAT && !skip; ++k) {
        int y = at.iat[k];
        if (y == 0)
            continue;
        if (atoms[y].type_qfx == LONE_PAIR || atoms[y].type_qfx >= METAL_TYPE)
            skip = true;
        else if (at.bo[k] != ORDER_COORD)
            sum += at.bo[k];
    }
    if (!skip && sum == 4)
        return {nitro_like(t, nn) ? 72 : 41, 34, 17};
    // A nitrogen drawn with a positive charge is an ammonium, iminium or
    // pyridinium nitrogen: four bonds in all once its hydrogens are there.
    if (!skip && charge_of(t) > 0) {
        if (!has_multiple_bond(t))
            return {41, 34, 17};
        return {41, (at.flags & AF_AROM) ? 58 : 81, 17};
    }
    for (int k = 0; k < MAXIAT; ++k) {
        if (at.iat[k] == 0 || at.bo[k] == ORDER_COORD)
            continue;
        if (at.bo[k] == 2)
            return {37, 9, v.u};
        if (at.bo[k] == 3)
            return {10, 42, UA_N_SP};
    }
    int sc = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD || atoms[y].atnum != 16)
            continue;
        for (int j = 0; j < MAXIAT; ++j)
            sc += atoms[y].iat[j] != 0 && atoms[y].bo[j] != ORDER_COORD && atoms[y].bo[j] > 1;
    }
    if (sc == 1)
        v.q = 9, v.f = 9;
    else if (sc == 2)
        v.q = 8, v.f = 9;
    // What the neighbours are, over all of them, so that the order in which
    // a file lists the bonds does not matter: a metal-like partner first, then
    // a carbon with a multiple bond (amide, enamine, aryl amine), then a
    // nitrogen with a multiple bond, then a nitrogen on such a carbon.
    bool metal_like = false, carbon_multiple = false, nitrogen_multiple = false, nitrogen_acyl = false;
    for (int k = 0; k < MAXIAT; ++k) {
        int x = at.iat[k];
        if (x == 0 || at.bo[k] == ORDER_COORD)
            continue;
        int xq = atoms[x].type_qfx;
        if ((xq >= METAL_TYPE || xq == 26 || xq == 29 || xq == 30 || xq == 40) && nn <= 3)
            metal_like = true;
        bool multiple = false;
        for (int j = 0; j < MAXIAT; ++j)
            multiple = multiple || (atoms[x].iat[j] != 0 && atoms[x].bo[j] >= 2);
        if (atoms[x].atnum == 6 && multiple)
            carbon_multiple = true;
        if (atoms[x].atnum == 7) {
            for (int j = 0; j < MAXIAT; ++j) {
                int y = atoms[x].iat[j];
                if (y == 0)
                    continue;
                if (atoms[x].bo[j] >= 2)
                    nitrogen_multiple = true;
                if (y != t && atoms[y].atnum == 6) {
                    for (int m = 0; m < MAXIAT; ++m)
                        if (atoms[y].iat[m] != 0 && atoms[y].iat[m] != x && atoms[y].bo[m] == 2)
                            nitrogen_acyl = true;
                }
            }
        }
    }
    if (metal_like || (!carbon_multiple && nitrogen_multiple)) {
        v.q = 9, v.f = 9;
        return v;
    }
    if (carbon_multiple)
        return {9, 10, 15};
    if (nitrogen_acyl)
        v.q = 9, v.f = 10;
    return v;
}

QfxVals sulfur(int t, int curq)
{
    const Atom& at = atoms[t];
    if (curq == 16)
        return {16, 16, 18};
    if (charge_of(t) > 0 && !has_multiple_bond(t))
        return {16, 16, 18};   // sulfonium
    int fv = 2 - ordinary_sum(t, true);
    QfxVals v{curq, 15, fv == 1 ? 19 : 18};
    int c1 = 0, c2 = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD)
            continue;
        c1 += atoms[y].type_qfx != LONE_PAIR;
        if (at.bo[k] > 1) {
            ++c2;
            if (atoms[y].type_qfx <= 4) {
                v.q = 38, v.f = 16;
                return v;
            }
        }
    }
    if (c2 == 1)
        v.q = c1 == 1 ? 38 : 17, v.f = 17;
    else if (c2 >= 2)
        v.q = 18, v.f = 18;
    return v;
}

QfxVals decide(int t, int curq)
{
    const Atom& at = atoms[t];
    switch (at.atnum) {
    case 6: return carbon(t, curq);
    case 1: return hydrogen(t, curq);
    case 8: return oxygen(t, curq);
    case 7: return nitrogen(t, curq);
    case 16: return sulfur(t, curq);
    case 34: {
        QfxVals v{curq, 0, 0};
        for (int k = 0; k < MAXIAT; ++k)
            if (at.iat[k] != 0 && at.bo[k] != ORDER_COORD) {
                if (at.bo[k] == 2)
                    v.q = 39;
                break;
            }
        return v;
    }
    case 15: {
        int occupied = 0;
        for (int k = 0; k < MAXIAT; ++k)
            occupied += at.iat[k] != 0;
        if (occupied < 5 && charge_of(t) > 0 && !has_multiple_bond(t))
            return {67, 25, 0};   // phosphonium: four bonds like the ylide phosphorus
        return {occupied >= 5 ? 47 : curq, 25, 0};
    }
    case 13: {
        int occupied = 0;
        for (int k = 0; k < MAXIAT; ++k)
            occupied += at.iat[k] != 0;
        return {occupied == 4 ? 58 : curq, 0, 0};
    }
    case 17: {
        int occupied = 0;
        for (int k = 0; k < MAXIAT; ++k)
            occupied += at.iat[k] != 0;
        return {occupied == 2 ? 74 : curq, 12, UA_CL};
    }
    case 9: return {curq, 0, UA_F};
    case 35: return {curq, 0, UA_BR};
    case 53: return {curq, 0, UA_I};
    default: return {curq, 0, 0};
    }
}

} // namespace

int oplsua_type(int atom)
{
    if (!valid(atom) || atoms[atom].type_qfx == 0)
        return 0;
    return decide(atom, atoms[atom].type_qfx).u;
}

Status type_qfx_atoms()
{
    Status st = find_small_rings(0);
    const RingWalkShortcut shortcut;
    // Each atom is decided from its own QFX type as it was on entry and its
    // neighbours' types as the previous pass left them; heavy atoms are
    // passed over until they settle, hydrogens come last. So the numbering
    // of the atoms does not change the result.
    std::vector<int> start(static_cast<size_t>(natom) + 1, 0);
    std::vector<int> heavy, hyd;
    for (int i = 1; i <= natom; ++i) {
        start[i] = atoms[i].type_qfx;
        if (start[i] == 0)
            continue;
        (atoms[i].atnum == 1 ? hyd : heavy).push_back(i);
    }
    std::vector<QfxVals> next(static_cast<size_t>(natom) + 1);
    for (int pass = 0; pass < 4; ++pass) {
        for (int i : heavy)
            next[i] = decide(i, start[i]);
        bool changed = false;
        for (int i : heavy) {
            changed = changed || atoms[i].type_qfx != next[i].q;
            if (next[i].q > 0)
                atoms[i].type_qfx = next[i].q;
        }
        if (!changed)
            break;
    }
    for (int i : heavy) {
        atoms[i].type_qfx = start[i];
        store_fftypes(i, next[i].q, 0, next[i].f, next[i].u, 0);
    }
    for (int i : hyd) {
        QfxVals v = decide(i, start[i]);
        store_fftypes(i, v.q, 0, v.f, v.u, 0);
    }
    return st;
}
