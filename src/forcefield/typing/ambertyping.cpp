// AMBER residue typing: pieces of the structure matched to the residue
// templates of the AMBER library by a backtracking graph match (element,
// bonds inside the residue, bonds cut to neighbouring residues).
#include "forcefield/typing/ambertyping.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>

#include "model/atoms.h"
#include "model/peptide.h"
#include "model/qfxtypes.h"

namespace {

// Per template, neighbour lists and the element signature, built once.
struct TemplateGraph {
    // The three lists describe one template: nbr is indexed by template position, while order and
    // parent run in step, one entry per search step.
    std::vector<std::vector<int>> nbr;
    std::vector<int> order;    // positions in search order (breadth first from 0)
    std::vector<int> parent;   // per order entry: an earlier position bonded to it, -1 for a start
};

// Sorting makes the key independent of atom order, so a piece and its template agree whatever
// their numbering. Water, whether listed 8, 1, 1 or 1, 8, 1, gives "1,1,8,".
std::string signature(const std::vector<int>& elements)
{
    std::vector<int> e = elements;
    std::sort(e.begin(), e.end());
    std::string s;
    // The comma after each number keeps keys unambiguous: two hydrogens give "1,1," and one sodium
    // "11,".
    for (int z : e)
        s += std::to_string(z) + ",";
    return s;
}

struct Library {
    std::vector<TemplateGraph> graphs;
    // Maps a signature to template indices, which index graphs as well. Several templates can
    // share a signature, so this is a multimap; equal keys keep insertion order, and the earlier
    // template is tried first.
    std::multimap<std::string, int> by_signature;
};

Library build_library(const std::vector<AmberTemplate>& t)
{
    Library l;
    {
        for (std::size_t r = 0; r < t.size(); ++r) {
            const AmberTemplate& tp = t[r];
            TemplateGraph g;
            const int n = static_cast<int>(tp.atoms.size());
            g.nbr.assign(static_cast<std::size_t>(n), {});
            for (const std::vector<int>& b : tp.bonds) {
                g.nbr[b[0]].push_back(b[1]);
                g.nbr[b[1]].push_back(b[0]);
            }
            std::vector<int> seen(static_cast<std::size_t>(n), 0);
            // Each position not yet reached starts a new connected component with parent -1, so a
            // template whose atoms are not all bonded together still gets a complete order.
            for (int s = 0; s < n; ++s) {
                if (seen[s])
                    continue;
                seen[s] = 1;
                g.order.push_back(s);
                g.parent.push_back(-1);
                // order doubles as the breadth-first queue: q starts at the entry just pushed, and
                // the loop ends when no unseen neighbour has been appended behind it.
                for (std::size_t q = g.order.size() - 1; q < g.order.size(); ++q) {
                    const int u = g.order[q];
                    for (int v : g.nbr[u])
                        if (!seen[v]) {
                            seen[v] = 1;
                            g.order.push_back(v);
                            // The parent is stored as a template position, not as an index into
                            // order, because extend uses it to look up map directly.
                            g.parent.push_back(u);
                        }
                }
            }
            std::vector<int> el;
            for (const AmberTemplateAtom& a : tp.atoms)
                el.push_back(a.atnum);
            l.by_signature.emplace(signature(el), static_cast<int>(r));
            l.graphs.push_back(std::move(g));
        }
        return l;
    }
}

// The graphs of a template set, built once: the AMBER library's, or the
// one other set (the OPLS-AA residues).
const Library& library(const std::vector<AmberTemplate>& t)
{
    // The set is recognised by its address, so a copy of the AMBER templates would count as the
    // other set. The second static is filled from the first other set passed and keeps those
    // graphs, so callers must stay with a single other set.
    if (&t == &amber_templates()) {
        static const Library amber = build_library(t);
        return amber;
    }
    static const Library other = build_library(t);
    return other;
}

constexpr int ORDER_COORD = 9;

// The piece as a small graph: local neighbour lists over its own bonds.
struct PieceGraph {
    // Borrowed, not owned: the piece must outlive the graph.
    const ResiduePiece* piece;
    std::vector<std::vector<int>> nbr;
};

PieceGraph piece_graph(const ResiduePiece& p)
{
    PieceGraph g{&p, std::vector<std::vector<int>>(p.atoms.size())};
    for (std::size_t n = 0; n < p.atoms.size(); ++n) {
        const Atom& a = atoms[p.atoms[n]];
        for (int s = 0; s < MAXIAT; ++s) {
            if (a.iat[s] == 0 || a.bo[s] == ORDER_COORD || is_metal(p.atoms[n]) || is_metal(a.iat[s]))
                continue;
            // The binary search needs p.atoms in increasing order; the position found is the
            // neighbour's local index.
            auto it = std::lower_bound(p.atoms.begin(), p.atoms.end(), a.iat[s]);
            // Peptide links and sulfur-sulfur bonds are left out even when both ends lie in this
            // piece. Templates count such bonds in links, which extend compares with the piece's
            // cuts.
            if (it == p.atoms.end() || *it != a.iat[s] || is_peptide_link(p.atoms[n], a.iat[s]) ||
                (a.atnum == 16 && atoms[a.iat[s]].atnum == 16))
                continue;
            g.nbr[n].push_back(static_cast<int>(it - p.atoms.begin()));
        }
    }
    return g;
}

bool adjacent(const PieceGraph& g, int u, int v)
{
    return std::find(g.nbr[u].begin(), g.nbr[u].end(), v) != g.nbr[u].end();
}

// Backtracking match of template tp onto the piece; map[position] = local atom.
bool extend(const AmberTemplate& tp, const TemplateGraph& tg, const PieceGraph& pg, std::size_t q,
            std::vector<int>& map, std::vector<char>& used)
{
    // Every template position has an atom, so map is complete and is left filled for the caller.
    if (q == tg.order.size())
        return true;
    const int t = tg.order[q];
    const AmberTemplateAtom& ta = tp.atoms[t];
    const int n = static_cast<int>(pg.piece->atoms.size());
    std::vector<int> all;
    const std::vector<int>* cand = nullptr;
    if (tg.parent[q] >= 0) {
        // The parent comes earlier in the order and is already placed, so only the neighbours of
        // its atom can qualify. This keeps the search narrow; a component's start has to try the
        // whole piece.
        cand = &pg.nbr[map[tg.parent[q]]];
    } else {
        for (int k = 0; k < n; ++k)
            all.push_back(k);
        cand = &all;
    }
    for (int c : *cand) {
        // Neighbour counts must be equal, not merely sufficient. With as many atoms in the piece
        // as in the template, this also rules out extra bonds in the piece, although the loop
        // below checks template bonds only.
        if (used[c] || atoms[pg.piece->atoms[c]].atnum != ta.atnum ||
            pg.nbr[c].size() != tg.nbr[t].size() || pg.piece->cuts[c] != ta.links)
            continue;
        bool ok = true;
        // Checks bonds to neighbours placed so far, which is what closes rings; a bond to an
        // unplaced neighbour is checked when that one's turn comes.
        for (int w : tg.nbr[t])
            if (map[w] >= 0 && !adjacent(pg, map[w], c)) {
                ok = false;
                break;
            }
        if (!ok)
            continue;
        map[t] = c;
        used[c] = 1;
        if (extend(tp, tg, pg, q + 1, map, used))
            return true;
        // Undo the placement before trying the next candidate, since map and used are shared by
        // all levels of the recursion.
        map[t] = -1;
        used[c] = 0;
    }
    return false;
}

} // namespace

const std::vector<AmberTemplate>& amber_templates()
{
    static const std::vector<AmberTemplate> t = {
#include "forcefield/typing/amberres_data.inc"
    };
    return t;
}

AmberResidueMatch match_amber_residues()
{
    return match_residue_templates(amber_templates());
}

AmberResidueMatch match_residue_templates(const std::vector<AmberTemplate>& tpl)
{
    AmberResidueMatch m;
    // Sized natom + 1 so that atom numbers index directly; entry 0 stays -1.
    m.templ.assign(static_cast<std::size_t>(natom) + 1, -1);
    m.place.assign(static_cast<std::size_t>(natom) + 1, -1);
    const Library& lib = library(tpl);
    for (const ResiduePiece& p : perceive_residue_pieces()) {
        std::vector<int> el;
        for (int i : p.atoms)
            el.push_back(atoms[i].atnum);
        bool found = false;
        auto range = lib.by_signature.equal_range(signature(el));
        if (range.first != range.second) {
            const PieceGraph pg = piece_graph(p);
            // Equal signatures only shortlist templates; the graph match decides, and the first
            // template that fits wins.
            for (auto it = range.first; it != range.second && !found; ++it) {
                const int r = it->second;
                std::vector<int> map(tpl[r].atoms.size(), -1);
                std::vector<char> used(p.atoms.size(), 0);
                if (!extend(tpl[r], lib.graphs[r], pg, 0, map, used))
                    continue;
                for (std::size_t k = 0; k < map.size(); ++k) {
                    // map gives a local index, which p.atoms turns into the atom number.
                    const int i = p.atoms[map[k]];
                    m.templ[i] = r;
                    m.place[i] = static_cast<int>(k);
                }
                found = true;
                ++m.residues;
            }
        }
        if (!found) {
            ++m.unmatched_pieces;
            m.unmatched_atoms += static_cast<int>(p.atoms.size());
            // The front atom is the piece's lowest, as its atoms are in increasing order; 0 means
            // nothing has been recorded yet.
            if (m.first_unmatched == 0 || p.atoms.front() < m.first_unmatched)
                m.first_unmatched = p.atoms.front();
        }
    }
    return m;
}

namespace {

// The library's name of neighbour x of centre c: its own template name when
// it lies in c's residue, "+N" or "-C" across a peptide link.
const char* neighbour_name(const std::vector<AmberTemplate>& tpl, const AmberResidueMatch& m, int c, int x)
{
    // Seen from c, a nitrogen across the link belongs to the next residue; otherwise x is the
    // previous residue's carbonyl carbon.
    if (is_peptide_link(c, x))
        return atoms[x].atnum == 7 ? "+N" : "-C";
    if (m.templ[x] != m.templ[c] || m.place[x] < 0)
        return nullptr;
    return tpl[m.templ[x]].atoms[m.place[x]].name;
}

} // namespace

bool amber_library_improper(const AmberResidueMatch& m, int centre, int o1, int o2, int o3,
                            std::array<int, 4>& order)
{
    return library_improper(amber_templates(), m, centre, o1, o2, o3, order);
}

bool library_improper(const std::vector<AmberTemplate>& tpl, const AmberResidueMatch& m, int centre, int o1,
                      int o2, int o3, std::array<int, 4>& order)
{
    // Tested first because templ and place are used as indices below; -1 marks an atom without a
    // template.
    if (centre < 1 || centre >= static_cast<int>(m.templ.size()) || m.templ[centre] < 0)
        return false;
    const AmberTemplate& tp = tpl[m.templ[centre]];
    const char* cname = tp.atoms[m.place[centre]].name;
    const int outer[3] = {o1, o2, o3};
    const char* names[3];
    for (int k = 0; k < 3; ++k)
        if ((names[k] = neighbour_name(tpl, m, centre, outer[k])) == nullptr)
            return false;
    for (const std::array<const char*, 4>& q : tp.impropers) {
        // The centre third; a row that names it second is read backwards.
        std::array<const char*, 4> r = q;
        // Reversing moves the second name to third place: H, N, CA, -C becomes -C, CA, N, H for
        // centre N.
        if (std::strcmp(r[1], cname) == 0)
            std::reverse(r.begin(), r.end());
        if (std::strcmp(r[2], cname) != 0)
            continue;
        std::array<int, 4> got{0, 0, centre, 0};
        int found = 0;
        for (int slot : {0, 1, 3})
            for (int k = 0; k < 3; ++k)
                if (std::strcmp(r[slot], names[k]) == 0) {
                    got[slot] = outer[k];
                    ++found;
                    break;
                }
        // All three slots must be filled by different atoms; a name repeated in the row would pick
        // the same neighbour twice. order is written only on success.
        if (found == 3 && got[0] != got[1] && got[0] != got[3] && got[1] != got[3]) {
            order = got;
            return true;
        }
    }
    return false;
}

AmberResidueMatch type_amber_residues()
{
    const AmberResidueMatch m = match_amber_residues();
    const std::vector<AmberTemplate>& tpl = amber_templates();
    for (int i = 1; i <= natom; ++i) {
        if (m.templ[i] < 0)
            continue;
        const AmberTemplate& tp = tpl[m.templ[i]];
        // Metals, with a QFX type of METAL_TYPE or above, keep their AMBER column but can still
        // receive a residue code below.
        if (atoms[i].type_qfx < METAL_TYPE)
            atoms[i].type_amber = tp.atoms[m.place[i]].type;
        if (tp.rescode > 0)
            atoms[i].restype = tp.rescode;
    }
    return m;
}
