// Small rings and aromaticity for the typers, the ring walks, and the
// pi-atom perception that some typing rules read.
#include <algorithm>

#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typerings.h"
#include "forcefield/typing_support.h"

using namespace typetest;

namespace {

int kekule_benzene()
{
    int r[6] = {atom(6), atom(6), atom(6), atom(6), atom(6), atom(6)};
    int o[6] = {2, 1, 2, 1, 2, 1};
    ring(r, o, 6);
    return r[0];
}

TEST(TypeRings, BenzeneAromaticOnlyWithDoubleBonds)
{
    reset();
    int c = kekule_benzene();
    find_small_rings(0);
    EXPECT_EQ(typerings.count6, 1);
    EXPECT_EQ(typerings.ring6[0][6], 1);
    EXPECT_NE(atoms[c].flags & AF_AROM, 0u);

    reset();
    int r[6] = {atom(6), atom(6), atom(6), atom(6), atom(6), atom(6)};
    int o[6] = {1, 1, 1, 1, 1, 1};
    ring(r, o, 6);
    find_small_rings(0);
    EXPECT_EQ(typerings.count6, 1);
    EXPECT_EQ(typerings.ring6[0][6], 0);
    EXPECT_EQ(atoms[r[0]].flags & AF_AROM, 0u);
}

// Five-rings: pyrrole, furan, thiophene aromatic; cyclopentadiene not; a
// ring whose only heteroatom has an exocyclic double bond not.
TEST(TypeRings, FiveRings)
{
    struct Case {
        int hetero;        // atomic number of ring atom 0
        bool exo_double;   // ring atom 0 carries C=O-like exocyclic double bond
        int aromatic;
    } cases[] = {{7, false, 1}, {8, false, 1}, {16, false, 1}, {6, false, 0}, {16, true, 0}};
    for (const Case& c : cases) {
        reset();
        int r[5] = {atom(c.hetero), atom(6), atom(6), atom(6), atom(6)};
        int o[5] = {1, 2, 1, 2, 1};
        ring(r, o, 5);
        if (c.exo_double)
            bond(r[0], atom(8), 2);
        find_small_rings(0);
        ASSERT_EQ(typerings.count5, 1) << c.hetero;
        EXPECT_EQ(typerings.ring5[0][5], c.aromatic) << c.hetero;
    }
}

// Naphthalene and indole drawn with their shared bond single: both rings are
// aromatic, whichever ring is stored first.
TEST(TypeRings, FusedRingsWithSingleSharedBond)
{
    for (int order = 0; order < 2; ++order) {
        reset();
        // Ring A: a0..a5 with three double bonds; ring B shares a0-a5 (single)
        // and has two double bonds of its own.
        int a[6], b[4];
        if (order == 0) {
            for (int& x : a) x = atom(6);
            for (int& x : b) x = atom(6);
        } else {
            for (int& x : b) x = atom(6);
            for (int& x : a) x = atom(6);
        }
        int oa[6] = {2, 1, 2, 1, 2, 1};   // a5-a0 single
        ring(a, oa, 6);
        bond(a[0], b[0]);
        bond(b[0], b[1], 2);
        bond(b[1], b[2]);
        bond(b[2], b[3], 2);
        bond(b[3], a[5]);
        find_small_rings(0);
        ASSERT_EQ(typerings.count6, 2);
        EXPECT_EQ(typerings.ring6[0][6] + typerings.ring6[1][6], 2) << order;
        for (int x : b)
            EXPECT_NE(atoms[x].flags & AF_AROM, 0u);
    }
    // Indole: benzene ring fused to N-H five-ring with one double bond.
    reset();
    int a[6];
    for (int& x : a) x = atom(6);
    int oa[6] = {2, 1, 2, 1, 2, 1};
    ring(a, oa, 6);
    int n = atom(7), c2 = atom(6), c3 = atom(6);
    bond(a[0], n);
    bond(n, c2);
    bond(c2, c3, 2);
    bond(c3, a[5]);
    find_small_rings(0);
    ASSERT_EQ(typerings.count5, 1);
    EXPECT_EQ(typerings.ring5[0][5], 1);
}

// Is the five-ring (or six-ring) holding exactly these atoms marked aromatic?
int ring_mark(const int* members, int n)
{
    auto same = [&](const int* row) {
        for (int k = 0; k < n; ++k)
            if (std::find(row, row + n, members[k]) == row + n)
                return false;
        return true;
    };
    if (n == 5) {
        for (const auto& row : typerings.ring5)
            if (same(row.data()))
                return row[5];
    } else {
        for (const auto& row : typerings.ring6)
            if (same(row.data()))
                return row[6];
    }
    return -1;   // no such ring stored
}

// A thiophene between two thiophenes, every bond of its own single (the
// drawn Kekule form of dithieno[3,2-b:2',3'-d]thiophene): each shared bond
// whose atoms carry a double bond in an aromatic five-ring stands in for a
// double bond, so the middle ring is aromatic, whichever ring is stored
// first. With one outer ring a cyclopentadiene (not aromatic) the middle
// ring has one such bond only and is not aromatic.
TEST(TypeRings, FiveRingBetweenAromaticFiveRings)
{
    for (int order = 0; order < 2; ++order)
        for (bool second_aromatic : {true, false}) {
            reset();
            int mid[5], outer_a[3], outer_b[3];   // outer: hetero (or CH2), then the two carbons off the ring
            auto make = [&](int* xs, int n, int el) {
                for (int k = 0; k < n; ++k)
                    xs[k] = atom(k == 0 ? el : 6);
            };
            if (order == 0) {
                make(mid, 5, 16), make(outer_a, 3, 16), make(outer_b, 3, second_aromatic ? 16 : 6);
            } else {
                make(outer_b, 3, second_aromatic ? 16 : 6), make(outer_a, 3, 16), make(mid, 5, 16);
            }
            int om[5] = {1, 1, 1, 1, 1};   // S, C, C, C, C: all single
            ring(mid, om, 5);
            // Outer ring A on mid[1]-mid[2]: X-Ca=mid[1], mid[2]=Cb-X.
            bond(outer_a[0], outer_a[1]);
            bond(outer_a[1], mid[1], 2);
            bond(mid[2], outer_a[2], 2);
            bond(outer_a[2], outer_a[0]);
            // Outer ring B on mid[3]-mid[4] in the same way.
            bond(outer_b[0], outer_b[1]);
            bond(outer_b[1], mid[3], 2);
            bond(mid[4], outer_b[2], 2);
            bond(outer_b[2], outer_b[0]);
            find_small_rings(0);
            ASSERT_EQ(typerings.count5, 3);
            int ra[5] = {outer_a[0], outer_a[1], mid[1], mid[2], outer_a[2]};
            int rb[5] = {outer_b[0], outer_b[1], mid[3], mid[4], outer_b[2]};
            EXPECT_EQ(ring_mark(ra, 5), 1) << order;
            EXPECT_EQ(ring_mark(rb, 5), second_aromatic ? 1 : 0) << order;
            EXPECT_EQ(ring_mark(mid, 5), second_aromatic ? 1 : 0) << order << " " << second_aromatic;
        }
}

// A six-ring with one double bond of its own between a furan (fused on
// c1-c2, both carrying their furan double bond) and a pyrrole (fused on
// c5-n, the nitrogen has no double bond): only c1-c2 stands in for a double
// bond, so the ring is not aromatic. Two aromatic atoms that are not bonded
// to each other (c1 and c5) are no double bond. With a furan in place of the
// pyrrole as well, the ring is aromatic.
TEST(TypeRings, SixRingBetweenAromaticFiveRings)
{
    for (bool nitrogen : {true, false}) {
        reset();
        int six[6] = {atom(6), atom(6), atom(6), atom(6), atom(6), atom(nitrogen ? 7 : 6)};
        int o6[6] = {1, 1, 2, 1, 1, 1};   // c1-c2, c2-c3, c3=c4, c4-c5, c5-x6, x6-c1
        ring(six, o6, 6);
        // Furan on c1-c2: c1=ca-O-cb=c2.
        int ca = atom(6), o = atom(8), cb = atom(6);
        bond(six[0], ca, 2), bond(ca, o), bond(o, cb), bond(cb, six[1], 2);
        int f1[5] = {six[0], ca, o, cb, six[1]};
        int r2[5];
        if (nitrogen) {
            // Pyrrole on c5-n: c5=cc-cd=ce-n.
            int cc = atom(6), cd = atom(6), ce = atom(6);
            bond(six[4], cc, 2), bond(cc, cd), bond(cd, ce, 2), bond(ce, six[5]);
            int r[5] = {six[4], cc, cd, ce, six[5]};
            std::copy(r, r + 5, r2);
        } else {
            // Furan on c5-c6: c5=cc-O-cd=c6.
            int cc = atom(6), o2 = atom(8), cd = atom(6);
            bond(six[4], cc, 2), bond(cc, o2), bond(o2, cd), bond(cd, six[5], 2);
            int r[5] = {six[4], cc, o2, cd, six[5]};
            std::copy(r, r + 5, r2);
        }
        find_small_rings(0);
        EXPECT_EQ(ring_mark(f1, 5), 1);
        EXPECT_EQ(ring_mark(r2, 5), 1);
        EXPECT_EQ(ring_mark(six, 6), nitrogen ? 0 : 1) << nitrogen;
    }
}

TEST(TypeRings, SmallRingsStoredOnceFromLowestAtom)
{
    reset();
    int r[3] = {atom(6), atom(6), atom(6)};
    int o[3] = {1, 1, 1};
    ring(r, o, 3);
    find_small_rings(0);
    ASSERT_EQ(typerings.count3, 1);
    EXPECT_EQ(typerings.ring3[0][0], r[0]);
    EXPECT_EQ(count_atom_rings(3, r[1]), 1);
    EXPECT_EQ(count_atom_rings(7, r[1]), 0);
    int out[3] = {-1, -1, -1};
    ring3_through(r[2], out);
    EXPECT_EQ(out[0], r[2]);

    // A walk may start along a coordinated bond but not go on along one:
    // a four-ring with one coordinated bond is found (from an atom of that
    // bond), one with two is not; the walk routines need ordinary bonds.
    reset();
    int s[4] = {atom(6), atom(6), atom(6), atom(6)};
    bond(s[0], s[1]);
    bond(s[1], s[2]);
    bond(s[2], s[3]);
    bond(s[3], s[0], 9);
    find_small_rings(0);
    EXPECT_EQ(typerings.count4, 1);
    int w[4];
    EXPECT_EQ(ring4_through(s[1], w), 0);
    reset();
    int t[4] = {atom(6), atom(6), atom(6), atom(6)};
    bond(t[0], t[1], 9);
    bond(t[1], t[2]);
    bond(t[2], t[3], 9);
    bond(t[3], t[0]);
    find_small_rings(0);
    EXPECT_EQ(typerings.count4, 0);
}

TEST(TypeRings, AtomInTwoRingsAndMissingRing)
{
    reset();
    // Bicyclo[2.2.0]: two fused cyclobutanes sharing c0-c1... use two
    // cyclohexanes sharing a bond (decalin skeleton).
    int a[6];
    for (int& x : a) x = atom(6);
    int o[6] = {1, 1, 1, 1, 1, 1};
    ring(a, o, 6);
    int b[4];
    for (int& x : b) x = atom(6);
    bond(a[0], b[0]);
    bond(b[0], b[1]);
    bond(b[1], b[2]);
    bond(b[2], b[3]);
    bond(b[3], a[5]);
    find_small_rings(0);
    EXPECT_EQ(count_atom_rings(6, a[0]), 2);
    int out[6] = {0, 0, 0, 0, 0, 0};
    get_atom_ring(a[0], 6, 1, out);
    EXPECT_NE(out[0], 0);
    int untouched[6] = {7, 7, 7, 7, 7, 7};
    get_atom_ring(a[2], 6, 1, untouched);   // a2 lies in one six-ring only
    EXPECT_EQ(untouched[0], 7);
    int six[6];
    EXPECT_EQ(ring6_through(b[1], six), 1);
    EXPECT_EQ(six[0], b[1]);
    int five[6];
    EXPECT_EQ(ring5_through(b[1], five), 0);
}

TEST(PiAtoms, PerceptionCases)
{
    ffchoice.ffparm = FF_MMFF94;
    // Ethylene: no single bond between pi-capable atoms, no marks.
    reset();
    int c1 = atom(6, 2), c2 = atom(6, 2);
    bond(c1, c2, 2);
    find_pi_atoms();
    EXPECT_EQ(atoms[c1].flags & AF_PI, 0u);

    // Butadiene 2-1-2: all four marked.
    reset();
    int b[4] = {atom(6, 2), atom(6, 2), atom(6, 2), atom(6, 2)};
    bond(b[0], b[1], 2);
    bond(b[1], b[2], 1);
    bond(b[2], b[3], 2);
    find_pi_atoms();
    for (int x : b)
        EXPECT_NE(atoms[x].flags & AF_PI, 0u);

    // Kekule benzene of sp2 types: marked whole.
    reset();
    int r[6];
    for (int& x : r) x = atom(6, 2);
    int o[6] = {2, 1, 2, 1, 2, 1};
    ring(r, o, 6);
    find_pi_atoms();
    for (int x : r)
        EXPECT_NE(atoms[x].flags & AF_PI, 0u);

    // Allene centre conjugated with a double bond: the centre and its two
    // partners lose their marks.
    reset();
    int a0 = atom(6, 2), a1 = atom(6, 4), a2 = atom(6, 2), a3 = atom(6, 2), a4 = atom(6, 2);
    bond(a1, a0, 2);
    bond(a1, a2, 2);
    bond(a2, a3, 1);
    bond(a3, a4, 2);
    find_pi_atoms();
    EXPECT_EQ(atoms[a1].flags & AF_PI, 0u);
    EXPECT_EQ(atoms[a0].flags & AF_PI, 0u);
    EXPECT_EQ(atoms[a2].flags & AF_PI, 0u);
    EXPECT_NE(atoms[a3].flags & AF_PI, 0u);

    // Type 40 is never reached by propagation.
    reset();
    int p[4] = {atom(6, 2), atom(6, 2), atom(6, 2), atom(6, 2)};
    bond(p[0], p[1], 2);
    bond(p[1], p[2], 1);
    bond(p[2], p[3], 2);
    int t40 = atom(6, 40);
    bond(p[3], t40);
    find_pi_atoms();
    EXPECT_EQ(atoms[t40].flags & AF_PI, 0u);
    reset();
}

TEST(PiAtoms, SelectionMarksAndBondOrders)
{
    reset();
    ffchoice.ffparm = FF_MMFF94;
    int c1 = atom(6, 2), c2 = atom(6, 1), h = atom(1);
    bond(c1, c2, 2);
    bond(c2, h);
    mark_pi_atoms(1);   // empty selection
    EXPECT_EQ(atoms[c1].flags & AF_PI, 0u);
    selected[1] = c1;
    selected[2] = c2;
    mark_pi_atoms(1);
    EXPECT_NE(atoms[c1].flags & AF_PI, 0u);
    EXPECT_EQ(atoms[c2].flags & AF_PI, 0u);   // QFX 1 cannot be a pi atom
    EXPECT_EQ(get_bond_order(c2, c1), 2);
    EXPECT_EQ(get_bond_order(c1, h), 0);
    EXPECT_EQ(get_bond_order(c1, c1), 0);
    EXPECT_EQ(get_bond_order(0, c1), 0);
    reset();
}

} // namespace

// The shortcut that answers "no ring" for atoms on no cycle must give
// exactly what the full walks give, for every atom and ring size, on chains
// hanging off rings, fused and spiro rings, rings closed by a coordinated
// bond, and a bond that only one of its atoms holds in a slot.
TEST(TypeRings, ShortcutForAcyclicAtomsChangesNoWalk)
{
    using Walk = int (*)(int, int*);
    const Walk walks[4] = {ring3_through, ring4_through, ring5_through, ring6_through};
    auto compare_all = [&](const char* what) {
        find_small_rings(0);
        std::vector<std::array<int, 6>> plain;
        std::vector<int> found;
        for (int i = 1; i <= natom; ++i)
            for (Walk w : walks) {
                std::array<int, 6> out{};
                found.push_back(w(i, out.data()));
                plain.push_back(out);
            }
        const RingWalkShortcut shortcut;
        size_t k = 0;
        int acyclic_seen = 0;
        for (int i = 1; i <= natom; ++i) {
            int any = 0;
            for (Walk w : walks) {
                std::array<int, 6> out{};
                const int f = w(i, out.data());
                EXPECT_EQ(f, found[k]) << what << " atom " << i;
                EXPECT_EQ(out, plain[k]) << what << " atom " << i;
                any += f;
                ++k;
            }
            acyclic_seen += any == 0;
        }
        EXPECT_GT(acyclic_seen, 0) << what;
    };

    reset();
    // Spiro[4.5]decane with a propyl chain, a cyclopropane fused to a
    // cyclobutane, and hydrogens on a few atoms.
    int five[5], six[6];
    for (int& x : five) x = atom(6);
    six[0] = five[0];
    for (int k = 1; k < 6; ++k) six[k] = atom(6);
    const int ones[6] = {1, 1, 1, 1, 1, 1};
    ring(five, ones, 5);
    ring(six, ones, 6);
    int c1 = atom(6), c2 = atom(6), c3 = atom(6);
    bond(six[3], c1);
    bond(c1, c2);
    bond(c2, c3);
    hydrogens(c3, 3);
    int f[5];
    for (int& x : f) x = atom(6);
    bond(f[0], f[1]);
    bond(f[1], f[2]);
    bond(f[2], f[0]);
    bond(f[1], f[3]);
    bond(f[3], f[4]);
    bond(f[4], f[2]);
    bond(c3, f[0]);
    compare_all("spiro, fused and chain");

    reset();
    // A five-ring closed by a coordinated bond to a metal, with a tail.
    int m[5];
    for (int& x : m) x = atom(6);
    bond(m[0], m[1]);
    bond(m[1], m[2]);
    bond(m[2], m[3]);
    bond(m[3], m[4]);
    bond(m[4], m[0], 9);
    bond(m[2], atom(8));
    compare_all("coordinated ring");

    reset();
    // A six-ring whose last bond only one atom holds.
    int r[6];
    for (int& x : r) x = atom(6);
    for (int k = 0; k < 5; ++k)
        bond(r[k], r[k + 1]);
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[r[5]].iat[s] == 0) {
            atoms[r[5]].iat[s] = r[0];
            atoms[r[5]].bo[s] = 1;
            break;
        }
    bond(r[3], atom(7));
    compare_all("one-sided ring bond");
}
