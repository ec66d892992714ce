// Perception of the atoms that take part in the pi-electron system: seeds
// at single bonds between pi-capable atoms that continue through a multiple
// bond, charged and radical centres, then propagation through neighbours.
#include "forcefield/typing/piatoms.h"

#include <algorithm>
#include <array>
#include <vector>
#include <cassert>
#include <cstdint>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

// Marks a coordinated bond in the bo slots and is no real order. Being greater than 1, it would
// pass for a multiple bond wherever it is not excluded first.
constexpr int ORDER_COORD = 9;
// QFX types that may be pi atoms when the force field brings no pi table.
constexpr std::array<int, 20> DEFAULT_PI_TYPES = {2, 3, 4, 6, 7, 9, 10, 15, 29, 30,
                                                  37, 38, 41, 42, 46, 47, 48, 57, 66, 72};

// Checks against the table size, not natom, so callers that need an existing atom also test a <=
// natom.
bool valid_atom(int a) { return a >= 1 && a < MAXATOM; }

bool in_pi_table(int type)
{
    for (int i = 0; i < piatomprm.count; ++i)
        if (piatomprm.row[i].type == type)
            return true;
    return false;
}

void mark(int atom) { atoms[atom].flags |= AF_PI; }

} // namespace

// Each force field branch reads its own type column, so those types must be filled before
// perception. The range check is an assert and vanishes in release builds.
int can_be_pi_atom(int atom)
{
    assert(valid_atom(atom));
    const Atom& at = atoms[atom];
    if (ffchoice.ffparm == FF_QFX)
        return in_pi_table(at.type_qfx) ? 1 : 0;
    if (ffchoice.ffparm == FF_MM3)
        return in_pi_table(at.type_mm3) ? 1 : 0;
    return std::find(DEFAULT_PI_TYPES.begin(), DEFAULT_PI_TYPES.end(), at.type_qfx) != DEFAULT_PI_TYPES.end() ? 1
                                                                                                            : 0;
}

int get_bond_order(int a, int b)
{
    if (a == 0 || b == 0 || a == b)
        return 0;
    // Sorting the pair makes the answer the same for (5, 3) and (3, 5), even if the two atoms'
    // slots disagree.
    int lo = std::min(a, b), hi = std::max(a, b);
    if (!valid_atom(lo) || !valid_atom(hi))
        return 0;
    const Atom& at = atoms[lo];
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] == hi)
            return at.bo[k];
    return 0;
}

void mark_pi_atoms(int mode)
{
    if (mode == 0) {
        find_pi_atoms();
        return;
    }
    // Adds to the marks already there, and skips entries of selected that are 0 or beyond natom.
    for (int k = 1; k <= natom && k < MAXATOM; ++k) {
        int a = selected[k];
        if (valid_atom(a) && a <= natom && can_be_pi_atom(a))
            mark(a);
    }
}

namespace {

bool default_pi_type(int atom)
{
    const int t = atoms[atom].type_qfx;
    return std::find(DEFAULT_PI_TYPES.begin(), DEFAULT_PI_TYPES.end(), t) != DEFAULT_PI_TYPES.end();
}

void perceive_pi_atoms(bool by_default_types);

} // namespace

void find_pi_atoms() { perceive_pi_atoms(false); }

void find_pi_atoms_by_qfx_types() { perceive_pi_atoms(true); }

namespace {

// The order of the steps matters: old marks go first, seeds and centres give propagation its
// starting points, and cumulated bonds are unmarked last, since propagation could mark them again
// from a neighbour.
void perceive_pi_atoms(bool by_default_types)
{
    clear_pi_marks();
    if (natom <= 0)
        return;
    // Pi capability is asked many times per atom below; it does not change here.
    std::vector<char> capable(static_cast<size_t>(natom) + 2, 0);
    for (int i = 1; i <= natom; ++i)
        capable[i] = static_cast<char>(by_default_types ? default_pi_type(i) : can_be_pi_atom(i) != 0);
    // The range tests come before the lookup because a neighbour number may exceed the size of
    // capable.
    auto cap = [&](int a) { return valid_atom(a) && a <= natom && capable[a] != 0; };

    // Seeds: a single bond between pi-capable atoms, one side going on through
    // a multiple bond and the other having any further pi-capable neighbour.
    for (int i = 1; i <= natom; ++i) {
        const Atom& ai = atoms[i];
        for (int s = 0; s < MAXIAT; ++s) {
            int j = ai.iat[s];
            if (j == 0 || ai.bo[s] == ORDER_COORD || ai.bo[s] != 1 || !cap(i) || !cap(j))
                continue;
            int a = 0;
            // In a chain 1=2-3=4 of pi-capable atoms, i = 2 and j = 3 give a = 1 and b = 4, and
            // all four are marked. A lone double bond has no such single bond and gives no seed.
            // The test is lopsided, but the outer loop reaches each bond from both ends, so either
            // side may be the one that goes on.
            for (int t = 0; t < MAXIAT && a == 0; ++t) {
                int m = ai.iat[t];
                if (m != 0 && m != j && atoms[m].type_qfx != 0 && get_bond_order(m, i) >= 1 && cap(m))
                    a = m;
            }
            int b = 0;
            const Atom& aj = atoms[j];
            for (int t = 0; t < MAXIAT && b == 0; ++t) {
                int n = aj.iat[t];
                if (n != 0 && aj.bo[t] != ORDER_COORD && atoms[n].type_qfx != 0 && n != i && cap(n) &&
                    get_bond_order(n, j) > 1)
                    b = n;
            }
            if (a != 0 && b != 0) {
                mark(a);
                mark(i);
                mark(j);
                mark(b);
            }
        }
    }

    // Charged and radical centres next to a pi-capable atom that goes on.
    for (int i = 1; i <= natom; ++i) {
        int t = atoms[i].type_qfx;
        // The centre itself is not tested with cap, so it can be marked even if the loaded pi
        // table lacks its type. For a centre 1 in 1-2=3, atoms 1 and 2 are marked here and 3
        // follows by propagation.
        if (t != 29 && t != 30 && t != 48)
            continue;
        const Atom& ai = atoms[i];
        for (int s = 0; s < MAXIAT; ++s) {
            int j = ai.iat[s];
            if (j == 0 || ai.bo[s] == ORDER_COORD || !cap(j))
                continue;
            const Atom& aj = atoms[j];
            for (int u = 0; u < MAXIAT; ++u) {
                int m = aj.iat[u];
                if (m != 0 && aj.bo[u] != ORDER_COORD && m != i && cap(m)) {
                    mark(i);
                    mark(j);
                }
            }
        }
    }

    // Propagation to every pi-capable neighbour of a pi atom.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 1; i <= natom; ++i) {
            if ((atoms[i].flags & AF_PI) == 0)
                continue;
            const Atom& ai = atoms[i];
            for (int s = 0; s < MAXIAT; ++s) {
                int n = ai.iat[s];
                // The limit of 3 also shuts out coordinated bonds.
                if (n == 0 || ai.bo[s] > 3)
                    continue;
                if (atoms[n].type_qfx == 0)
                    break;
                // Type 40 gains no mark by propagation, even where the pi table lists it.
                if (cap(n) && atoms[n].type_qfx != 40 && (atoms[n].flags & AF_PI) == 0) {
                    mark(n);
                    changed = true;
                }
            }
        }
    }

    // Cumulated double bonds are not conjugated.
    for (int i = 1; i <= natom; ++i) {
        const Atom& ai = atoms[i];
        // In 1=2=3 with atom 2 of type 4, all three lose their marks, while atoms further out keep
        // theirs. Only the first two neighbour slots are looked at.
        if (ai.type_qfx == 4 && ai.iat[0] != 0 && ai.iat[1] != 0 && ai.bo[0] == 2 && ai.bo[1] == 2) {
            atoms[i].flags &= ~static_cast<uint32_t>(AF_PI);
            atoms[ai.iat[0]].flags &= ~static_cast<uint32_t>(AF_PI);
            atoms[ai.iat[1]].flags &= ~static_cast<uint32_t>(AF_PI);
        }
    }
}

} // namespace

void clear_pi_marks()
{
    // Clears the one bit, so the other flags of the atom survive.
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~AF_PI;
}

bool is_hbond_hydrogen(int atom)
{
    const Atom& at = atoms[atom];
    const int t = at.type_qfx;
    if (t == 21 || t == 23 || t == 24 || t == 28)
        return true;
    const int d = at.iat[0];
    // valid_atom stops a hydrogen with an empty first slot from reading entry 0 of the table.
    return t == 5 && valid_atom(d) && atoms[d].type_qfx == 2;
}

void check_hbond_switch()
{
    bool h = false, lp = false;
    // Stops as soon as both kinds are found. The result overwrites the switch either way, so this
    // can turn the term on as well as off.
    for (int i = 1; i <= natom && !(h && lp); ++i) {
        h = h || is_hbond_hydrogen(i);
        lp = lp || atoms[i].type_qfx == LONE_PAIR;
    }
    ffterms.use_hbond = h && lp ? 1 : 0;
}

void mark_hbond_donors()
{
    static constexpr std::array<int, 4> POLAR_H = {21, 23, 24, 28};
    static constexpr std::array<int, 10> DONOR = {6, 8, 9, 15, 34, 35, 41, 49, 53, 66};
    auto in = [](const auto& list, int t) { return std::find(list.begin(), list.end(), t) != list.end(); };
    ffterms.use_hbond = 1;
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[i];
        // The old mark goes first, so an atom whose type has changed does not stay a donor.
        a.flags &= ~static_cast<decltype(a.flags)>(AF_HBH);
        bool donor = in(POLAR_H, a.type);
        // Every neighbour slot is searched: a type 5 atom bonded to type 6 is marked, one bonded
        // only to type 1 is not.
        if (!donor && (a.type == 5 || a.type == 36))
            for (int k = 0; k < MAXIAT && !donor; ++k) {
                const int j = a.iat[k];
                donor = j >= 1 && j <= natom && in(DONOR, atoms[j].type);
            }
        if (donor)
            a.flags |= AF_HBH;
    }
    // The switch reads the QFX column while the marks above read the active type, so atoms can
    // carry AF_HBH with the term off, for instance when there is no lone pair.
    check_hbond_switch();
}
