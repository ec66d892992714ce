// Lone-pair and united-atom hydrogen removal, the AMBER charged side chains,
// and compaction of the atom table with renumbering of every atom reference
// (slots, selection, restraints, centroids, queries, highlight, marked bonds).
#include "forcefield/setup/lonepairs.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "model/restraints.h"
#include "formats/pdb.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/toolstate.h"

namespace {

constexpr int kLastRecord = MAXATOM - 1;   // records 1..19,999 are scanned
constexpr int kColGrey = 7;

bool is_metal_or_halogen(int q) { return (q >= 11 && q <= 14) || q >= 300; }

// A candidate stays when it hangs on nothing, on a halogen or on a metal.
bool candidate_stays(int i)
{
    const Atom& a = atoms[i];
    if (a.iat[0] == 0 && a.iat[1] == 0)
        return true;
    if (a.iat[0] != 0 && is_metal_or_halogen(atoms[a.iat[0]].type_qfx))
        return true;
    if (a.iat[1] != 0 && atoms[a.iat[1]].type_qfx >= 300)
        return true;
    return false;
}

void amber_side_chains(int n)
{
    for (int i = 1; i <= n; ++i) {
        Atom& a = atoms[i];
        if (a.type != 0 && (a.restype == RES_GLU || a.restype == RES_ASP) && a.type_amber == 31) {
            if (a.iat[0] != 0)
                atoms[a.iat[0]].type_qfx = 42;
            delete_atom(i);
            continue;
        }
        if (a.type != 0 && a.restype == RES_LYS && a.type_amber == 19)
            a.type_qfx = 41;
        if (a.type != 0 && a.restype == RES_ARG && a.type_qfx == 37)
            a.type_qfx = 41;
        if (a.type_amber == 31 && a.iat[0] != 0) {
            int o = a.iat[0];
            bool on_carboxyl = false;
            for (int k = 0; k < MAXIAT; ++k) {
                int c = atoms[o].iat[k];
                if (c != 0 && atoms[c].atnum == 6 && atoms[c].type_amber == 2)
                    on_carboxyl = true;
            }
            if (on_carboxyl) {
                atoms[o].type_qfx = 42;
                delete_atom(i);
            }
        }
    }
}

void pack_slots(Atom& a)
{
    int w = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (a.iat[k] != 0) {
            a.iat[w] = a.iat[k];
            a.bo[w] = a.bo[k];
            ++w;
        }
    for (; w < MAXIAT; ++w) {
        a.iat[w] = 0;
        a.bo[w] = 0;
    }
}

int mapped(const std::vector<int>& newnum, int old)
{
    if (old <= 0 || old >= static_cast<int>(newnum.size()))
        return old;   // 0 and centroid references (negative) stay as they are
    return newnum[old];
}

// Measurement queries: atom points follow their atoms (centroid points,
// negative, stay); a query that names an atom that is gone is removed and
// the entries behind it move down. The entry being built (index count) is
// kept as the last one, or started afresh when it is removed; a full list
// that lost entries gets an empty one to build in.
void renumber_queries(const std::vector<int>& newnum)
{
    ViewQueries& vq = viewqueries;
    if (vq.count < 0)
        return;
    const int last = std::min(vq.count, MAXQUERY - 1);
    // The last entry is finished (has its label) only when the list is full.
    const bool last_finished = vq.labx[last] != 0.0f || vq.laby[last] != 0.0f;
    std::array<int, MAXQUERY> moved{};   // old entry -> new entry, -1 = removed
    int w = 0;
    for (int e = 0; e <= last; ++e) {
        int pts[QUERYPTS];
        bool gone = false;
        for (int p = 0; p < QUERYPTS; ++p) {
            int v = vq.pts[e][p];
            pts[p] = v > 0 ? mapped(newnum, v) : v;
            gone = gone || (v > 0 && pts[p] == 0);
        }
        if (gone) {
            moved[e] = -1;
            continue;
        }
        for (int p = 0; p < QUERYPTS; ++p)
            vq.pts[w][p] = pts[p];
        vq.value[w] = vq.value[e];
        vq.labx[w] = vq.labx[e];
        vq.laby[w] = vq.laby[e];
        vq.labz[w] = vq.labz[e];
        moved[e] = w++;
    }
    for (int e = w; e <= last; ++e) {
        for (int p = 0; p < QUERYPTS; ++p)
            vq.pts[e][p] = 0;
        vq.value[e] = vq.labx[e] = vq.laby[e] = vq.labz[e] = 0.0f;
    }
    const bool built_kept = moved[last] >= 0 && !last_finished;
    if (built_kept) {
        vq.count = w - 1;
    } else {
        vq.count = std::min(w, MAXQUERY - 1);   // an empty entry to build the next query in
        if (!last_finished && toolstate.pickcount > 0)
            toolstate.pickcount = 0;   // the points picked for it went with it
    }
    if (hilite.query_atom >= 0)
        hilite.query_atom = hilite.query_atom <= last ? moved[hilite.query_atom] : -1;
}

} // namespace

void renumber_atom_references(const std::vector<int>& newnum)
{
    assert(static_cast<int>(newnum.size()) == MAXATOM);

    // Selection: keep the picked order, close the gaps of atoms that are gone.
    {
        int w = 1;
        for (int s = 1; s < MAXATOM; ++s) {
            int v = selected[s];
            if (v == 0)
                continue;
            int nv = mapped(newnum, v);
            selected[s] = 0;
            if (nv != 0)
                selected[w++] = nv;
        }
    }

    // Restraints: an entry naming a removed atom can no longer be honoured.
    {
        int w = 0;
        for (int k = 0; k < fixdist.count && k < MAXFIXDIST; ++k) {
            int a = mapped(newnum, fixdist.a[k]), b = mapped(newnum, fixdist.b[k]);
            if (a == 0 || b == 0)
                continue;
            fixdist.a[w] = a;
            fixdist.b[w] = b;
            fixdist.r0[w] = fixdist.r0[k];
            fixdist.k[w] = fixdist.k[k];
            ++w;
        }
        fixdist.count = w;
    }
    {
        int w = 0;
        for (int k = 0; k < fixang.count && k < MAXFIXANG; ++k) {
            int a = mapped(newnum, fixang.a[k]), b = mapped(newnum, fixang.b[k]), c = mapped(newnum, fixang.c[k]);
            if (a == 0 || b == 0 || c == 0)
                continue;
            fixang.a[w] = a;
            fixang.b[w] = b;
            fixang.c[w] = c;
            fixang.theta0[w] = fixang.theta0[k];
            fixang.k[w] = fixang.k[k];
            ++w;
        }
        fixang.count = w;
    }
    // Fixed torsions keep their slots (an entry with first atom 0 is unused).
    for (int k = 0; k < MAXFIXTOR; ++k) {
        if (fixtor.a[k] == 0)
            continue;
        int a = mapped(newnum, fixtor.a[k]), b = mapped(newnum, fixtor.b[k]);
        int c = mapped(newnum, fixtor.c[k]), d = mapped(newnum, fixtor.d[k]);
        if (a == 0 || b == 0 || c == 0 || d == 0) {
            fixtor.a[k] = fixtor.b[k] = fixtor.c[k] = fixtor.d[k] = 0;
            if (fixtor.count > 0)
                --fixtor.count;
            continue;
        }
        fixtor.a[k] = a;
        fixtor.b[k] = b;
        fixtor.c[k] = c;
        fixtor.d[k] = d;
    }

    // Centroid groups.
    for (int g = 0; g < centroids.count && g < 10; ++g) {
        int w = 0;
        for (int m = 0; m < centroids.nmember[g] && m < 10; ++m) {
            int v = mapped(newnum, centroids.member[g][m]);
            if (v != 0)
                centroids.member[g][w++] = v;
        }
        centroids.nmember[g] = w;
    }

    toolstate.anchor = mapped(newnum, toolstate.anchor);

    renumber_queries(newnum);

    // Hover highlight: an atom or bond that is gone is no longer highlighted.
    hilite.atom = mapped(newnum, hilite.atom);
    if (hilite.bond_a != 0 || hilite.bond_b != 0) {
        int a = mapped(newnum, hilite.bond_a), b = mapped(newnum, hilite.bond_b);
        if (a == 0 || b == 0) {
            hilite.bond_a = hilite.bond_b = 0;
            hilite.is_bond = 0;
        } else {
            hilite.bond_a = a;
            hilite.bond_b = b;
        }
    }

    // Marked bonds: keep the order, close the gaps of bonds that are gone.
    {
        int w = 0;
        for (int k = 0; k < MAXBONDMARKS; ++k) {
            int a = mapped(newnum, bond_marks.a[k]), b = mapped(newnum, bond_marks.b[k]);
            if (bond_marks.a[k] == 0 || a == 0 || b == 0)
                continue;
            bond_marks.a[w] = a;
            bond_marks.b[w] = b;
            ++w;
        }
        for (; w < MAXBONDMARKS; ++w)
            bond_marks.a[w] = bond_marks.b[w] = 0;
    }

    for (int r = 0; r < reslist.count && r < MAXRES; ++r)
        reslist.first_atom[r] = mapped(newnum, reslist.first_atom[r]);

    // Substructure membership is a mask in each record and moves with it.
}

void compact_atoms()
{
    std::vector<int> newnum(MAXATOM, 0);
    int next = 0;
    for (int i = 1; i <= kLastRecord; ++i)
        if (atoms[i].type != 0)
            newnum[i] = ++next;

    // Move each used record down to its new number (never upwards, so no
    // record is overwritten before it has moved).
    for (int j = 1; j <= kLastRecord; ++j) {
        int i = newnum[j];
        if (i == 0 || i == j)
            continue;
        atoms[i] = atoms[j];
        clear_atom_record(j);
        atoms[j].qcolor = kColGrey;
    }
    for (int i = next + 1; i <= kLastRecord; ++i)
        if (atoms[i].type == 0 && (atoms[i].iat[0] != 0 || atoms[i].atnum != 0 || atoms[i].name[0] != 0))
            clear_atom_record(i);

    // Neighbour slots: renumber, drop slots naming free records (they would
    // otherwise name whatever atom moves into that record), then pack.
    for (int i = 1; i <= next; ++i) {
        Atom& a = atoms[i];
        for (int k = 0; k < MAXIAT; ++k) {
            int v = a.iat[k];
            if (v == 0)
                continue;
            int nv = (v > 0 && v <= kLastRecord) ? newnum[v] : 0;
            a.iat[k] = nv;
            if (nv == 0)
                a.bo[k] = 0;
        }
        pack_slots(a);
    }
    natom = next;
    renumber_atom_references(newnum);
}

void remove_lone_pairs(int mode)
{
    if (mode != 0 && mode != 2)
        mode = 1;
    int n = natom;
    for (int i = 1; i <= n; ++i) {
        int q = atoms[i].type_qfx;
        if (q == 0 || atoms[i].type == 0)
            continue;
        bool candidate = (q == 20) || (mode == 0 && q == 5);
        if (!candidate || candidate_stays(i))
            continue;
        delete_atom(i);
    }
    if (mode == 2)
        amber_side_chains(n);
    compact_atoms();
    rebuild_bond_list();
}
