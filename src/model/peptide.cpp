// Residue perception: the structure's connected pieces after cutting peptide
// and disulfide bonds. A protein falls apart into its residues (with the
// caps as residues of their own), waters and ions into single pieces.
#include "model/peptide.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

constexpr int ORDER_COORD = 9;

// A bond that holds a residue together: not a coordinated bond, and not a
// contact of a metal ion (an ion next to a carboxylate is no part of it).
bool joins(int i, int s)
{
    const int k = atoms[i].iat[s];
    return k != 0 && atoms[i].bo[s] != ORDER_COORD && !is_metal(i) && !is_metal(k);
}

int heavy_neighbours(int i)
{
    int n = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        if (joins(i, s) && atoms[atoms[i].iat[s]].atnum > 1)
            ++n;
    }
    return n;
}

int neighbour_count(int i)
{
    int n = 0;
    for (int s = 0; s < MAXIAT; ++s)
        if (joins(i, s))
            ++n;
    return n;
}

bool is_carbonyl_carbon(int c)
{
    if (atoms[c].atnum != 6 || neighbour_count(c) != 3)
        return false;
    for (int s = 0; s < MAXIAT; ++s) {
        const int o = atoms[c].iat[s];
        if (joins(c, s) && atoms[o].atnum == 8 && neighbour_count(o) == 1)
            return true;
    }
    return false;
}

bool is_cut(int a, int b)
{
    if (atoms[a].atnum == 16 && atoms[b].atnum == 16)
        return true;
    return is_peptide_link(a, b);
}

} // namespace

bool is_peptide_link(int a, int b)
{
    assert(a >= 1 && a <= natom && b >= 1 && b <= natom);
    if (atoms[a].atnum == 7)
        std::swap(a, b);
    return atoms[b].atnum == 7 && is_carbonyl_carbon(a) && heavy_neighbours(b) >= 2;
}

std::vector<ResiduePiece> perceive_residue_pieces()
{
    std::vector<ResiduePiece> pieces;
    std::vector<int> piece_of(static_cast<std::size_t>(natom) + 1, -1);
    std::vector<int> stack;
    for (int start = 1; start <= natom; ++start) {
        if (piece_of[start] >= 0)
            continue;
        const int id = static_cast<int>(pieces.size());
        pieces.emplace_back();
        piece_of[start] = id;
        stack.assign(1, start);
        std::vector<int>& members = pieces.back().atoms;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            members.push_back(i);
            for (int s = 0; s < MAXIAT; ++s) {
                const int k = atoms[i].iat[s];
                if (!joins(i, s) || piece_of[k] >= 0 || is_cut(i, k))
                    continue;
                piece_of[k] = id;
                stack.push_back(k);
            }
        }
    }
    for (ResiduePiece& p : pieces) {
        std::sort(p.atoms.begin(), p.atoms.end());
        p.cuts.assign(p.atoms.size(), 0);
        for (std::size_t n = 0; n < p.atoms.size(); ++n) {
            const int i = p.atoms[n];
            for (int s = 0; s < MAXIAT; ++s) {
                const int k = atoms[i].iat[s];
                if (joins(i, s) && is_cut(i, k))
                    ++p.cuts[n];
            }
        }
    }
    return pieces;
}
