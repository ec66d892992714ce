// The residue-name table.
#include "model/residues.h"

#include <algorithm>

#include "model/atoms.h"

// Maps residue codes to names and keeps the PDB label of each atom in a vector indexed by atom
// number, together with the chain table. The vector reaches no further than the highest number
// stored, so lookups beyond it answer with one shared empty label. Setting grows it, clearing may
// shorten it, and renumbering rebuilds it. The names stand in the order of the RES_* enum, since a
// code is used as the index.
const std::array<const char*, NRESNAMES + 1> resnames = {
    "",    "ALA", "ARG", "ASN", "ASP", "CYSH", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU",
    "LYS", "MET", "PHE", "PRO", "SER", "THR",  "TRP", "TYR", "VAL", "ASX", "GLX", "PCA", "HYP",
    "A",   "C",   "G",   "T",   "U",   "UNK",  "ACE", "FOR", "HOH", "DOD", "SO4", "PO4",
};

ChainTable chaintab{};

void clear_chain_table()
{
    chaintab.nchain = 0;
    chaintab.chainend.fill(0);
}

namespace {
// Labels by atom number, grown to the highest labelled atom only: a
// structure read from another format costs nothing.
std::vector<PdbLabel> labels;
const PdbLabel kNoLabel{};
} // namespace

// The reference may point into the vector, so copy the label if it must outlast a call that
// resizes or replaces the labels.
const PdbLabel& pdb_label(int i)
{
    return i >= 0 && static_cast<size_t>(i) < labels.size() ? labels[static_cast<size_t>(i)] : kNoLabel;
}

void set_pdb_label(int i, const PdbLabel& label)
{
    if (i < 0 || i >= MAXATOM)
        return;
    if (static_cast<size_t>(i) >= labels.size())
        labels.resize(static_cast<size_t>(i) + 1, kNoLabel);
    labels[static_cast<size_t>(i)] = label;
}

void reserve_pdb_labels(int top)
{
    // Reserving leaves the size alone, so unlabelled atoms still read as empty.
    if (top >= 0 && top < MAXATOM)
        labels.reserve(static_cast<size_t>(top) + 1);
}

void clear_pdb_labels(int first, int last)
{
    if (first < 0)
        first = 0;
    // A range reaching the last label is cut off the end; one ending earlier is blanked in place,
    // because later atoms must keep their index.
    if (last >= static_cast<int>(labels.size()) - 1) {
        if (static_cast<size_t>(first) < labels.size())
            labels.resize(static_cast<size_t>(first));
        return;
    }
    for (int i = first; i <= last; ++i)
        labels[static_cast<size_t>(i)] = kNoLabel;
}

void renumber_pdb_labels(const std::vector<int>& newnum)
{
    if (labels.empty())
        return;
    // A second vector keeps a move from overwriting a label not yet read. With newnum {0, 2, 0,
    // 1}, label 1 goes to 2, label 2 is dropped and label 3 goes to 1.
    std::vector<PdbLabel> moved;
    for (size_t old = 1; old < labels.size() && old < newnum.size(); ++old) {
        const int n = newnum[old];
        if (n <= 0 || labels[old].name[0] == '\0')
            continue;
        if (static_cast<size_t>(n) >= moved.size())
            moved.resize(static_cast<size_t>(n) + 1, kNoLabel);
        moved[static_cast<size_t>(n)] = labels[old];
    }
    labels = std::move(moved);
}

std::vector<PdbLabel> copy_pdb_labels() { return labels; }

void restore_pdb_labels(const std::vector<PdbLabel>& kept) { labels = kept; }
