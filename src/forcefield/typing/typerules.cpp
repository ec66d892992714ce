// Rule-based typing: the frame that runs the per-element lists over the
// structure, and the lists for hydrogen, boron, aluminium, silicon,
// phosphorus, sulfur, the halogens, selenium, tin and the metals.
#include "forcefield/typing/typerules.h"

#include <cstddef>
#include <vector>

#include "forcefield/typing/piatoms.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/qfxtyping.h"
#include "forcefield/typing/typerings.h"
#include "forcefield/typing/typerules_impl.h"
#include "forcefield/typing/typing.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"

namespace typerules {

void type_hydrogen(int t, const Vals& cur, Vals& v)
{
    Atom& at = atoms[t];
    if (cur.q == 60) {
        at.flags |= AP_FG;
        v.q = 60, v.m = 200, v.f = 5, v.a = 29;
        return;
    }
    if (cur.q == 45 || cur.q == 36) {
        if (cur.q == 36)
            v.m = 36, v.f = 5;
        return;
    }
    int single = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] != 0 && (at.bo[k] == 1 || at.bo[k] == ORDER_COORD))
            ++single;
    if (single >= 2) {
        v.q = 70;
        return;
    }
    int x = at.iat[0];
    int ex = x != 0 ? atoms[x].atnum : -1;
    if (ex == 6) {
        v.q = 5, v.m = 5, v.f = 5, v.a = 29;
        for (int k = 0; k < 3; ++k)
            if (atoms[x].iat[k] != 0 && atoms[x].bo[k] == 3) {
                v.m = 124, v.a = 33;
                return;
            }
        for (int k = 0; k < MAXIAT; ++k) {
            int y = atoms[x].iat[k];
            if (y != 0 && atoms[y].atnum == 7 && occ(y) == 4)
                return;   // hydrogen next to an ammonium carbon: only the united-atom column differs
        }
        // Hydrogen on a doubly bonded carbon: outside aromatic rings its kind
        // follows the partner; on an aromatic carbon the neighbour counts below decide.
        if (!arom(x)) {
            int k2 = slot_with_order(x, 2);
            if (k2 >= 0) {
                int e = atoms[atoms[x].iat[k2]].atnum;
                v.a = e == 6 ? 30 : e == 7 ? 31 : e == 8 ? 32 : 29;
                return;
            }
        }
        int c = heavy(x), e = 0, elast = 0;
        for (int k = 0; k < MAXIAT; ++k) {
            int y = atoms[x].iat[k];
            if (y != 0 && (atoms[y].atnum == 7 || atoms[y].atnum == 8 || atoms[y].atnum == 16))
                ++e, elast = y;
        }
        if (c == 3 && e == 2)
            v.a = 43;
        else if (c == 3 && e == 1) {
            v.a = 42;
            int n = 0;
            for (int k = 0; k < MAXIAT; ++k)
                n += atoms[elast].iat[k] != 0 && !is_lone_pair(atoms[elast].iat[k]);
            if (n == 2)
                v.a = 34;
        } else if (c == 3 && e == 0)
            v.a = 34;
        // On a saturated carbon of an amine or on an ester's alkoxy carbon
        // (the heteroatom is typed before its hydrogens). A sulfonamide's
        // nitrogen is typed as an amine's, but its alkyl hydrogens keep the
        // plain alkyl type.
        else if (c == 4 && e == 1 && atoms[elast].atnum == 7 &&
                 (atoms[elast].type_oplsaa == 53 || atoms[elast].type_oplsaa == 54) && count_el(elast, 16) == 0)
            v.a = 35;
        else if (c == 4 && e == 1 && atoms[elast].atnum == 8 && atoms[elast].type_oplsaa == 98)
            v.a = 100;
        return;
    }
    if (ex == 7) {
        v.q = 23, v.m = 23, v.a = 38;
        int s = 0;
        bool metal = false, oxide = false;
        for (int k = 0; k < MAXIAT; ++k) {
            int y = atoms[x].iat[k];
            if (y == 0 || is_lone_pair(y))
                continue;
            s += atoms[x].bo[k];
            metal = metal || is_metal(y);
            oxide = oxide || (atoms[y].atnum == 8 && bonds(y) == 1);
        }
        if (s == 4) {
            v.q = 24, v.m = 48, v.f = 36, v.a = 40;
            if (metal)
                v.q = 23, v.m = 23;
            if (oxide)
                v.f = 23;
            return;
        }
        if (arom(x)) {
            v.q = 23, v.m = 23, v.f = 23, v.a = 38;
            // A ring nitrogen that shares a five-ring's positive charge
            // (imidazolium-type, type 81) carries MMFF94's cationic N-H
            // hydrogen, whichever ring nitrogen the file puts the "+" on.
            if (atoms[x].type_mmff == 81) {
                v.f = 36;
                return;
            }
            int ring[6];
            if (ring5_through(x, ring)) {
                int nn = 0, other = 0;
                for (int k = 0; k < 5; ++k)
                    if (atoms[ring[k]].atnum == 7) {
                        ++nn;
                        if (ring[k] != x)
                            other = ring[k];
                    }
                if (nn == 2 && other != 0 && val(other) == 4) {
                    for (int k = 0; k < MAXIAT; ++k) {
                        int y = atoms[other].iat[k];
                        if (y != 0 && atoms[other].bo[k] != ORDER_COORD && !is_lone_pair(y) && atoms[y].atnum == 1) {
                            v.f = 36;
                            break;
                        }
                    }
                }
            }
            return;
        }
        int xf = atoms[x].type_mmff;
        if (xf == 55 || xf == 56 || xf == 81) {
            v.f = 36;
            return;
        }
        if (xf == 62) {
            v.f = 23;
            return;
        }
        // Each partner of the nitrogen may name a kind of hydrogen; the most
        // telling one decides, whichever slot the file put it in (an N-aryl
        // amide's hydrogen is an amide's, listed before or after the ring).
        // Ranks, highest first: the nitrogen's own double bond, an acyl,
        // thioacyl, nitroso or nitro partner, a sulfonyl sulfur, a phosphoryl
        // phosphorus, a cyano partner, another triple bond, a sulfinyl
        // partner, then a C=C or C=N partner (enamine, aryl amine).
        int best = 0;
        Vals pick = v;
        auto offer = [&](int rank, int q, int m, int f, int a) {
            if (rank > best)
                best = rank, pick.q = q, pick.m = m, pick.f = f, pick.a = a;
        };
        for (int k = 0; k < MAXIAT; ++k) {
            int y = atoms[x].iat[k];
            if (y == 0 || is_lone_pair(y))
                continue;
            int o = atoms[x].bo[k], ey = atoms[y].atnum;
            if (o == 2 && (ey == 6 || ey == 7)) {
                offer(90, 23, 23, 27, v.a);
                continue;
            }
            if (o == 2 && (ey == 16 || ey == 15)) {
                offer(89, 23, 23, 28, v.a);
                continue;
            }
            if (ey == 16 && atoms[y].type_mmff == 18) {
                offer(70, 23, 23, 28, v.a);
                continue;
            }
            if (ey == 15) {
                // A phosphoramide nitrogen is an amine nitrogen for MMFF94,
                // and so its hydrogen is an amine hydrogen.
                for (int j = 0; j < MAXIAT && xf == 8; ++j)
                    if (atoms[y].iat[j] != 0 && atoms[y].bo[j] > 1 && atoms[y].bo[j] != ORDER_COORD) {
                        offer(60, 23, 28, 23, v.a);
                        break;
                    }
            }
            if (ey == 6 || ey == 7 || ey == 16) {
                for (int j = 0; j < MAXIAT; ++j) {
                    int z = atoms[y].iat[j];
                    if (z == 0 || z == x)
                        continue;
                    int oz = atoms[y].bo[j], ez = atoms[z].atnum;
                    if (oz == 3 && ez == 7)
                        offer(50, 23, 23, xf == 8 ? 23 : 28, v.a);
                    else if (oz == 3)
                        offer(40, v.q, v.m, 28, v.a);
                    else if (oz == 2 && (ez == 8 || ez == 16))
                        // On a sulfinamide nitrogen (an amine for MMFF94) the hydrogen is an amine one.
                        offer(ey == 16 ? 30 : 80, 23, 28, (ey == 16 && xf == 8) ? 23 : 28, 39);
                    else if (oz == 2 && (ez == 6 || ez == 7))
                        offer(20, 23, 28, xf == 8 ? 23 : 28, v.a);
                }
            }
        }
        if (best > 0) {
            v = pick;
            return;
        }
        // On a sulfonamide-like nitrogen with no S=O or P=O drawn
        // (N-P(O-)2 of a phosphonamide anion) the hydrogen is still an amide one.
        v.q = 23, v.m = 23, v.f = xf == 43 ? 28 : 23;
        return;
    }
    if (ex == 8) {
        v.q = 21, v.m = 21, v.f = 21, v.a = 36;
        int y = atoms[x].iat[0];
        if (y == t)
            y = atoms[x].iat[1];
        int h = count_el(x, 1);
        int ey = el(y);
        if (ey == 1 && h == 2) {
            v.q = 21, v.m = 21, v.f = 31, v.a = 41;
            return;
        }
        if (ey == 1 && h == 3) {
            v.q = 24, v.m = 21, v.f = 50, v.a = 36;
            return;
        }
        if (ey == 15) {
            v.q = 24, v.m = 24, v.f = 24, v.a = 36;
            return;
        }
        if (ey == 16) {
            v.q = 24, v.m = 24, v.f = 33, v.a = 36;
            return;
        }
        int hx = heavy(x);
        if (hx == 3 || hx == 4) {
            v.q = 24, v.m = 21, v.f = 50;
            return;
        }
        if (valid(y)) {
            for (int k = 0; k < MAXIAT; ++k) {
                int z = atoms[y].iat[k];
                if (z == 0 || z == x || atoms[y].bo[k] != 2)
                    continue;
                if (atoms[z].atnum == 8) {
                    v.q = 24, v.m = 24, v.f = 24;
                    return;
                }
                if (ey == 6 && (atoms[z].atnum == 6 || atoms[z].atnum == 7)) {
                    v.q = 28, v.m = 73, v.f = 29;
                    return;
                }
            }
        }
        if (hx == 2) {
            v.q = 21, v.m = 21, v.f = 21;
            for (int k = 0; k < MAXIAT; ++k)
                if (atoms[x].iat[k] == y && y != 0 && atoms[x].bo[k] == 2)
                    v.q = 24, v.f = 52;
        }
        return;
    }
    if (ex == 5) {
        v.q = atoms[x].type_qfx == 43 ? 5 : 23;
        v.m = 5, v.f = 71, v.a = 37;
        return;
    }
    if (ex == 9 || ex == 17 || ex == 35 || ex == 53 || ex == 16) {
        v.q = 21, v.m = 5, v.f = 71, v.a = 37;
        return;
    }
    if (ex == 15) {
        v.q = 5, v.m = 5, v.f = 71, v.a = 36;
        return;
    }
    if (occ(t) == 2)
        v.q = 70, v.m = 5;
    else
        v.q = 5, v.m = 5, v.f = 5;
}

namespace {

void type_phosphorus(int t, Vals& v)
{
    v.q = 25, v.m = 25, v.f = 25, v.a = 66;
    const Atom& at = atoms[t];
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0)
            continue;
        if (atoms[y].atnum == 6 && at.bo[k] == 2) {
            v.q = 67, v.f = 75, v.a = 67;
            return;
        }
        if (atoms[y].atnum == 8 && at.bo[k] == 2)
            v.m = 153;
    }
    int b = bonds(t);
    if (b >= 5)
        v.q = 47, v.m = 60, v.a = 67;
    else if (b == 3)
        v.q = 25, v.f = 26;
}

void type_sulfur(int t, Vals& v)
{
    const Atom& at = atoms[t];
    v.q = 15, v.m = 15, v.f = 15, v.a = 69;
    if (slot_is(t, 0, 1) || slot_is(t, 1, 1))
        v.a = 68;
    // d counts double bonds; dm also counts terminal oxygen and sulfur
    // joined by a single bond, so that the charge-separated drawing of a
    // sulfinate or sulfene (S+ with O- and S- single bonds) gets the MMFF
    // type of the double-bonded one.
    int c = 0, d = 0, dm = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int y = at.iat[k];
        if (y == 0 || at.bo[k] == ORDER_COORD || is_lone_pair(y) || is_metal(y))
            continue;
        ++c;
        d += at.bo[k] == 2;
        dm += at.bo[k] == 2 || (at.bo[k] == 1 && (el(y) == 8 || el(y) == 16) && bonds(y) == 1);
    }
    if (c == 1 && d == 1) {
        int y = at.iat[0];
        int ey = el(y);
        if (ey == 16) {
            v.f = 72;
            return;
        }
        if (ey == 6) {
            v.q = 38, v.m = 74;
            if (at.bo[0] == 2) {
                v.f = 16;
                for (int k = 0; k < MAXIAT; ++k) {
                    int z = atoms[y].iat[k];
                    if (z != 0 && z != t && atoms[y].bo[k] != ORDER_COORD && atoms[z].atnum == 16 && bonds(z) == 1)
                        v.f = 72;
                }
            } else if (at.bo[0] == 1) {
                v.f = 72;
            }
            return;
        }
        if (ey == 15) {
            v.q = 38, v.m = 74, v.f = 72;
            return;
        }
    }
    if (c == 1 && d == 0) {
        // A terminal singly bonded sulfur without hydrogen is a thiolate.
        v.f = 72;
        return;
    }
    if (c == 2) {
        v.q = 15, v.m = 15, v.f = 15;
        int ring[6];
        if (ring5_through(t, ring) && arom(t))
            v.f = 44, v.m = 42;
        else if (d == 2)
            v.f = 74;
    } else if (c == 3) {
        v.q = 17, v.m = 17, v.f = 17;
        if (dm == 2)
            v.f = 73;
        else if (dm == 3)
            v.f = 18;
    } else if (c == 4) {
        v.q = 18, v.m = 18, v.f = 18;
        if (count_el(t, 7) > 0)
            v.m = 154;
    }
}

} // namespace

void type_other(int t, const Vals& cur, Vals& v)
{
    int b = bonds(t);
    switch (atoms[t].atnum) {
    case 5:
        if (cur.q == 27)
            v.q = 27, v.m = 27;
        else if (cur.q == 43)
            v.q = 43;
        else if (occ(t) == 4)
            v.q = 27, v.m = 27;
        else
            v.q = 26, v.m = 26;
        return;
    case 13: v.q = b == 4 ? 58 : 44; return;
    case 14: v.q = 19, v.m = 19, v.f = 19; return;
    case 15: type_phosphorus(t, v); return;
    case 16: type_sulfur(t, v); return;
    case 9:
        v.q = 11, v.m = 11, v.f = b == 0 ? 89 : 11, v.a = 62;
        return;
    case 17:
        v.q = b == 2 ? 74 : 12, v.m = 12, v.f = b == 4 ? 77 : b == 0 ? 90 : 12, v.a = 63;
        return;
    case 35:
        v.q = 13, v.m = 13, v.f = b == 0 ? 91 : 13, v.a = 64;
        return;
    case 53:
        // MMFF94's halides without a bond are its ions (as fluorine,
        // chlorine and bromine above), and it has no iodide: an iodine with
        // no bond takes no MMFF94 type.
        if (cur.q == 54)
            v.q = 54;
        else
            v.q = 14, v.m = 14, v.f = b == 0 ? CLEAR_TYPE : 14, v.a = 65;
        return;
    case 34:
        v.q = has_order2(t) ? 39 : 34, v.m = 34;
        return;
    case 50: v.q = 32, v.m = 32; return;
    default:
        if (cur.q >= METAL_TYPE)
            v.m = v.f = v.u = v.a = cur.q;
        return;
    }
}

} // namespace typerules

namespace {

using typerules::Vals;

constexpr int MAX_PASSES = 4;

bool typable(int i)
{
    const Atom& at = atoms[i];
    if (at.atnum == 0 || (at.flags & DF_MARK) != 0)
        return false;
    return at.type_qfx < 100 || at.type_qfx > 103;
}

Vals columns_of(int i)
{
    const Atom& at = atoms[i];
    return Vals{at.type_qfx, at.type_mm3, at.type_mmff, at.type_oplsua, at.type_oplsaa};
}

void set_columns(int i, const Vals& v)
{
    Atom& at = atoms[i];
    at.type_qfx = v.q, at.type_mm3 = v.m, at.type_mmff = v.f, at.type_oplsua = v.u, at.type_oplsaa = v.a;
}

Vals decide(int i, const Vals& cur)
{
    Vals v = cur;
    switch (atoms[i].atnum) {
    case 1: typerules::type_hydrogen(i, cur, v); break;
    case 6: typerules::type_carbon(i, cur, v); break;
    case 7: typerules::type_nitrogen(i, cur, v); break;
    case 8: typerules::type_oxygen(i, cur, v); break;
    default: typerules::type_other(i, cur, v); break;
    }
    // OPLS-AA has its own nitro nitrogen and oxygen
    if (typerules::is_c_nitro_n(i))
        v.a = 81;
    else if (typerules::is_c_nitro_o(i))
        v.a = 82;
    typerules::oplsaa_group_types(i, v);
    // MMFF94 holds a charged atom without a bond as one of its ions only
    // (fluoride, chloride and bromide, 89-91; the metal ions, 87, 88 and
    // 92-99, which take the metal numbers here): one drawn with a charge
    // that MMFF94 has no ion for (a sulfide or oxide ion, a proton, a hydride)
    // takes no type, and the set-up refuses it by name, where a neutral type
    // would have carried none of its charge. A type a bond once gave it is
    // taken away.
    if (atoms[i].fcharge != 0.0f && typerules::heavy(i) == 0 && !(v.f >= 87 && v.f <= 99) && v.f < METAL_TYPE)
        v.f = CLEAR_TYPE;
    return v;
}

} // namespace

Status apply_typing_rules()
{
    bool marked = false;
    for (int i = 1; i <= natom && !marked; ++i)
        marked = (atoms[i].flags & AF_PI) != 0;
    Status st = find_small_rings(0);
    const RingWalkShortcut shortcut;

    // Every rule reads the atom's own columns as they were when the typing
    // began, and its neighbours' columns as the previous pass left them.
    // Heavy atoms are typed in passes until nothing changes, hydrogens after
    // them: the result is the same whatever the atom numbering.
    std::vector<Vals> start(static_cast<size_t>(natom) + 1);
    std::vector<int> heavy_atoms, hydrogens;
    for (int i = 1; i <= natom; ++i) {
        start[i] = columns_of(i);
        if (!typable(i))
            continue;
        (atoms[i].atnum == 1 ? hydrogens : heavy_atoms).push_back(i);
    }
    std::vector<Vals> next(static_cast<size_t>(natom) + 1);
    bool find_pi = !marked;
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        for (int i : heavy_atoms)
            next[i] = decide(i, start[i]);
        bool changed = false;
        for (int i : heavy_atoms) {
            Vals before = columns_of(i);
            set_columns(i, start[i]);
            store_fftypes(i, next[i].q, next[i].m, next[i].f, next[i].u, next[i].a);
            Vals after = columns_of(i);
            changed = changed || before.q != after.q || before.m != after.m || before.f != after.f ||
                      before.a != after.a;
        }
        if (pass == 0 && find_pi) {
            // Conjugation is read from the QFX types, which the first pass has just set.
            find_pi_atoms();
            changed = true;
        }
        if (!changed && pass > 0)
            break;
    }
    for (int i : hydrogens) {
        Vals v = decide(i, start[i]);
        store_fftypes(i, v.q, v.m, v.f, v.u, v.a);
    }
    // The united-atom column has one numbering, that of the structure typer.
    for (int i : heavy_atoms)
        store_fftypes(i, 0, 0, 0, oplsua_type(i), 0);
    for (int i : hydrogens)
        store_fftypes(i, 0, 0, 0, oplsua_type(i), 0);
    if (find_pi)
        clear_pi_marks();
    st.take(FField(ffchoice.ffparm));
    return st;
}
