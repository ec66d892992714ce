// Force-field rings: 3-rings from the angle list, 4-rings by walking the
// neighbour slots, 5-rings closed over the torsion list, 6-rings from the
// typing walk; each stored once with its atoms sorted.
#include "forcefield/setup/ffrings.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "forcefield/setup/lists.h"
#include "forcefield/typing/typerings.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

namespace {

WorkMatrix<int>& list_of(int size)
{
    switch (size) {
    case 3: return ffrings.ring3;
    case 4: return ffrings.ring4;
    case 5: return ffrings.ring5;
    default: return ffrings.ring6;
    }
}

int& count_of(int size)
{
    switch (size) {
    case 3: return ffrings.nring3;
    case 4: return ffrings.nring4;
    case 5: return ffrings.nring5;
    default: return ffrings.nring6;
    }
}

int known(int size, const int* sorted)
{
    WorkMatrix<int>& m = list_of(size);
    const int n = count_of(size);
    for (int r = 0; r < n; ++r) {
        auto row = m[r];
        bool same = true;
        for (int k = 0; k < size && same; ++k)
            same = row[k] == sorted[k];
        if (same)
            return 1;
    }
    return 0;
}

// Appends a sorted ring unless it is there already. A full list takes no
// more rings (only dense metal clusters get there).
void append(int size, int* atoms_of_ring)
{
    bubble_sort(size, atoms_of_ring);
    if (known(size, atoms_of_ring))
        return;
    WorkMatrix<int>& m = list_of(size);
    int& n = count_of(size);
    if (n >= m.rows())
        return;
    auto row = m[n];
    for (int k = 0; k < size; ++k)
        row[k] = atoms_of_ring[k];
    ++n;
}

// 1 when the sorted atoms (count given) are all in one stored ring.
int in_ring(int size, int count, int* given)
{
    bubble_sort(count, given);
    WorkMatrix<int>& m = list_of(size);
    const int n = count_of(size);
    for (int r = 0; r < n; ++r) {
        auto row = m[r];
        int g = 0;
        for (int k = 0; k < size && g < count; ++k)
            if (row[k] == given[g])
                ++g;
        if (g == count)
            return 1;
    }
    return 0;
}

bool lists_made() { return !ffrings.ring3.empty() && !ffrings.ring6.empty(); }

} // namespace

void bubble_sort(int n, int* list)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < n; ++i)
            if (list[i] > list[i + 1]) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
    }
}

void ring_setup(Status& st)
{
    ffrings.nring3 = ffrings.nring4 = ffrings.nring5 = ffrings.nring6 = 0;
    if (!lists_made())
        return;
    // The cycles of the bonds marked once: an atom on none starts no ring.
    const RingWalkShortcut acyclic_atoms_have_no_ring(true);

    for (int k = 0; k < angles.nangle; ++k) {
        int r[3] = {angles.a[k][0], angles.a[k][1], angles.a[k][2]};
        if (!atom_on_no_ring(r[0]) && is_ff_bonded(r[0], r[2]))
            append(3, r);
    }

    for (int p = 1; p <= natom; ++p) {
        if (atom_on_no_ring(p))
            continue;
        const Atom& ap = atoms[p];
        for (int s1 = 0; s1 < MAXIAT; ++s1) {
            // p, a, b and c are four atoms of one closed path: an atom on no
            // cycle is none of them.
            int a = ap.iat[s1];
            if (a == 0 || ap.bo[s1] == 9 || atom_on_no_ring(a))
                continue;
            for (int s2 = 0; s2 < MAXIAT; ++s2) {
                int b = atoms[a].iat[s2];
                if (b == 0 || b == p || atoms[a].bo[s2] == 9 || atom_on_no_ring(b) || is_ff_bonded(b, p))
                    continue;
                for (int s3 = 0; s3 < MAXIAT; ++s3) {
                    int c = atoms[b].iat[s3];
                    if (c == 0 || c == a || atoms[b].bo[s3] == 9 || atom_on_no_ring(c) || !is_ff_bonded(c, p))
                        continue;
                    int r[4] = {p, a, b, c};
                    append(4, r);
                }
            }
        }
    }

    bool warned5 = false;
    for (int k = 0; k < ntors && k < torsions.rows(); ++k) {
        auto t = torsions[k];
        int t1 = t[0], t2 = t[1], t3 = t[2], t4 = t[3];
        // The five atoms of a ring found over an ordinary torsion (not an
        // allene row, whose middle atoms are not bonded) are the atoms of
        // one simple cycle: a torsion with an atom on no cycle closes none.
        const bool ordinary =
            nallene == 0 || std::find(allenetors.begin(), allenetors.begin() + nallene, k) == allenetors.begin() + nallene;
        if (atom_on_no_ring(t1) || is_ff_bonded(t1, t4) ||
            (ordinary && (atom_on_no_ring(t2) || atom_on_no_ring(t3) || atom_on_no_ring(t4))))
            continue;
        const Atom& a1 = atoms[t1];
        for (int s = 0; s < MAXIAT; ++s) {
            int c = a1.iat[s];
            if (c == 0 || c == t2 || c == t3 || c == t4 || a1.bo[s] == 9 || (ordinary && atom_on_no_ring(c)) ||
                !is_ff_bonded(c, t4))
                continue;
            int r[5] = {c, t1, t2, t3, t4};
            append(5, r);
            if (ffrings.nring5 >= natom && !warned5) {
                st.warn("Error. Too many 5 membered rings!", "ERROR");
                warned5 = true;
            }
        }
    }

    bool warned6 = false;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 5 || atoms[i].type == 20 || atoms[i].type == 0)
            continue;
        int r[6];
        if (ring6_through(i, r) != 1)
            continue;
        append(6, r);
        if (ffrings.nring6 >= natom && !warned6) {
            st.warn("Error. Too many 6 membered rings!", "ERROR");
            warned6 = true;
        }
    }

    if (ffrings.nring3 != 0)
        std::printf("Number of three membered rings: %d\n", ffrings.nring3);
    if (ffrings.nring4 != 0)
        std::printf("Number of four membered rings: %d\n", ffrings.nring4);
    if (ffrings.nring5 != 0)
        std::printf("Number of five membered rings: %d\n", ffrings.nring5);
    if (ffrings.nring6 != 0)
        std::printf("Number of six membered rings: %d\n", ffrings.nring6);
}

int atom_in_ring3(int a) { return in_ring(3, 1, &a); }
int atom_in_ring4(int a) { return in_ring(4, 1, &a); }
int atom_in_ring5(int a) { return in_ring(5, 1, &a); }
int atom_in_ring6(int a) { return in_ring(6, 1, &a); }

int bond_in_ring4(int a, int b)
{
    int g[2] = {a, b};
    return in_ring(4, 2, g);
}
int bond_in_ring5(int a, int b)
{
    int g[2] = {a, b};
    return in_ring(5, 2, g);
}
int bond_in_ring6(int a, int b)
{
    int g[2] = {a, b};
    return in_ring(6, 2, g);
}
int angle_in_ring4(int a, int b, int c)
{
    int g[3] = {a, b, c};
    return in_ring(4, 3, g);
}
int angle_in_ring5(int a, int b, int c)
{
    int g[3] = {a, b, c};
    return in_ring(5, 3, g);
}
int angle_in_ring6(int a, int b, int c)
{
    int g[3] = {a, b, c};
    return in_ring(6, 3, g);
}
int torsion_in_ring5(int a, int b, int c, int d)
{
    int g[4] = {a, b, c, d};
    return in_ring(5, 4, g);
}

int ring4_known(const int* sorted) { return known(4, sorted); }
int ring5_known(const int* sorted) { return known(5, sorted); }
int ring6_known(const int* sorted) { return known(6, sorted); }
