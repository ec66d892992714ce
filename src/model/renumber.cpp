// The renumbering service: compaction of the atom table and the renumbering
// of every table that names atoms. The model's own tables (selection,
// restraints, centroid groups, residue list) are renumbered here; the tables
// of higher layers (queries, highlight, marked bonds) register a hook.
#include "model/renumber.h"

#include <algorithm>
#include <cassert>

#include "model/atoms.h"
#include "model/residues.h"
#include "model/restraints.h"
#include "model/toolstate.h"

namespace {

constexpr int kLastRecord = MAXATOM - 1;   // records 1..19,999 are scanned
constexpr int kColGrey = 7;

std::vector<RenumberHook> hooks;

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

} // namespace

int mapped_atom(const std::vector<int>& newnum, int old)
{
    if (old <= 0 || old >= static_cast<int>(newnum.size()))
        return old;   // 0 and centroid references (negative) stay as they are
    return newnum[old];
}

void add_renumber_hook(RenumberHook hook)
{
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end())
        hooks.push_back(hook);
}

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
            int nv = mapped_atom(newnum, v);
            selected[s] = 0;
            if (nv != 0)
                selected[w++] = nv;
        }
    }

    // Restraints: an entry naming a removed atom can no longer be honoured.
    {
        int w = 0;
        for (int k = 0; k < fixdist.count && k < MAXFIXDIST; ++k) {
            int a = mapped_atom(newnum, fixdist.a[k]), b = mapped_atom(newnum, fixdist.b[k]);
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
            int a = mapped_atom(newnum, fixang.a[k]), b = mapped_atom(newnum, fixang.b[k]), c = mapped_atom(newnum, fixang.c[k]);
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
        int a = mapped_atom(newnum, fixtor.a[k]), b = mapped_atom(newnum, fixtor.b[k]);
        int c = mapped_atom(newnum, fixtor.c[k]), d = mapped_atom(newnum, fixtor.d[k]);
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
            int v = mapped_atom(newnum, centroids.member[g][m]);
            if (v != 0)
                centroids.member[g][w++] = v;
        }
        centroids.nmember[g] = w;
    }

    for (int r = 0; r < reslist.count && r < MAXRES; ++r)
        reslist.first_atom[r] = mapped_atom(newnum, reslist.first_atom[r]);

    toolstate.anchor = mapped_atom(newnum, toolstate.anchor);

    renumber_pdb_labels(newnum);

    // Substructure membership is a mask in each record and moves with it.

    for (RenumberHook hook : hooks)
        hook(newnum);
}

void compact_atoms()
{
    std::vector<int> newnum(MAXATOM, 0);
    // The PDB labels move with renumber_atom_references, not with the records.
    const std::vector<PdbLabel> labels = copy_pdb_labels();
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
    restore_pdb_labels(labels);
    renumber_atom_references(newnum);
}

