// Bond perception from coordinates: connectivity by bonding radii over a cell
// grid, then bond orders from bond lengths, chosen so that the outcome does
// not depend on the order in which the atoms happen to be numbered.
#include "build/perceive.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

namespace {


// Covalent radius by QFX type 0..110 (Angstrom).
constexpr std::array<float, 111> qfx_radius = [] {
    std::array<float, 111> r{};
    constexpr float first70[70] = {
        0.19f, 0.77f, 0.77f, 0.77f, 0.77f, 0.5f,  0.66f, 0.66f, 0.7f,  0.7f,    // 0-9
        0.7f,  0.64f, 0.99f, 1.14f, 1.33f, 1.04f, 1.04f, 1.04f, 1.04f, 1.17f,   // 10-19
        0.01f, 0.5f,  0.77f, 0.5f,  0.5f,  1.1f,  0.88f, 0.88f, 0.5f,  0.77f,   // 20-29
        0.77f, 1.22f, 1.4f,  1.2f,  1.17f, 1.37f, 0.5f,  0.7f,  1.04f, 1.17f,   // 30-39
        0.77f, 0.7f,  0.66f, 0.77f, 0.7f,  0.5f,  0.66f, 1.1f,  0.77f, 0.77f,   // 40-49
        0.77f, 0.77f, 0.66f, 0.7f,  1.33f, 0.66f, 0.77f, 0.77f, 0.7f,  0.01f,   // 50-59
        0.5f,  0.77f, 0.77f, 0.77f, 0.7f,  0.66f, 0.7f,  1.1f,  0.66f, 0.7f,    // 60-69
    };
    constexpr float decade[10] = {0.5f, 0.77f, 0.77f, 0.77f, 0.77f, 0.5f, 0.66f, 0.66f, 0.7f, 0.7f};
    for (int i = 0; i < 70; ++i)
        r[i] = first70[i];
    for (int i = 70; i < 110; ++i)
        r[i] = decade[(i - 70) % 10];
    r[110] = 0.7f;
    return r;
}();

// Margins added to the sum of the two radii (double, compared with a float distance).
constexpr double MARGIN_NONMETAL = 0.15;
constexpr double MARGIN_METAL_PAIR = 0.05;
constexpr double MARGIN_MIXED = 0.1;

// Bond-length limits of the order rules.
constexpr double CO_DOUBLE = 1.25 + 0.05;
constexpr float CC_TRIPLE = 1.25f;
constexpr double CN_TRIPLE = 1.18;
constexpr float CN_RAISE = 1.37f;
constexpr double NO_RAISE = 1.26;
constexpr float CC_RAISE = 1.42f;
constexpr double BOX_LIMIT = 2.3;

// Coordinates beyond this are kept out of the grid and compared pair by pair.
constexpr double GRID_COORD_LIMIT = 1e12;


// Distance as the perception rules measure it: coordinate differences and
// the result rounded to single precision.
float perceive_distance(int i, int j)
{
    float dx = static_cast<float>(atoms[i].x - atoms[j].x);
    float dy = static_cast<float>(atoms[i].y - atoms[j].y);
    float dz = static_cast<float>(atoms[i].z - atoms[j].z);
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
}

// The largest distance at which atoms i and j count as bonded. A metal and a
// non-metal get the same margin whichever of the two has the lower number,
// so that renumbering the atoms cannot change the bonds.
double bond_limit(int i, int j)
{
    double ri = perception_radius(i);
    double rj = perception_radius(j);
    bool mi = is_metal(i), mj = is_metal(j);
    if (mi && mj)
        return ri + rj + MARGIN_METAL_PAIR;
    if (mi || mj)
        return ri + rj + MARGIN_MIXED;
    return ri + rj + MARGIN_NONMETAL;
}

bool within_bond_limit(int i, int j)
{
    float d = perceive_distance(i, j);
    return d <= bond_limit(i, j);
}

bool grid_coords_ok(const Atom& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) &&
           std::fabs(a.x) < GRID_COORD_LIMIT && std::fabs(a.y) < GRID_COORD_LIMIT &&
           std::fabs(a.z) < GRID_COORD_LIMIT;
}

// Bonds atom i to each candidate j (all above i) in ascending order, as the
// pair loop would.
void bond_candidates(int i, std::vector<int>& cand)
{
    std::sort(cand.begin(), cand.end());
    for (int j : cand)
        if (!is_bonded(i, j))
            make_bond(i, j, 1);
}

int element_of(int atom) { return atoms[atom].atnum; }


struct Candidate {
    int a, b;      // a < b
    float d;       // bond length
};

bool shorter(const Candidate& p, const Candidate& q)
{
    if (p.d != q.d)
        return p.d < q.d;
    if (p.a != q.a)
        return p.a < q.a;
    return p.b < q.b;
}

// May atom x take one more bond order in a raise with partner element pe?
bool can_raise(int x, int pe)
{
    int e = element_of(x);
    int s = order_sum(x);
    if (e == 6)
        return s <= 3;
    if (e == 7)
        return pe == 8 ? s <= 3 : s <= 2;
    return true;   // the oxygen of an N-O pair has no limit of its own
}

bool edge_allowed(const Candidate& c)
{
    return can_raise(c.a, element_of(c.b)) && can_raise(c.b, element_of(c.a));
}

// Maximum matching over the conditional raises (each atom takes at most one),
// started greedily from the shortest bonds and completed by augmenting paths,
// so that a conjugated system gets a full set of alternating double bonds
// whatever the atom numbering.
void raise_by_matching(std::vector<Candidate>& cand)
{
    std::sort(cand.begin(), cand.end(), shorter);
    std::vector<Candidate> ok;
    for (const Candidate& c : cand)
        if (edge_allowed(c))
            ok.push_back(c);
    if (ok.empty())
        return;

    // Compact vertex numbering and adjacency (edge indices, shortest first).
    std::vector<int> verts;
    for (const Candidate& c : ok) {
        verts.push_back(c.a);
        verts.push_back(c.b);
    }
    std::sort(verts.begin(), verts.end());
    verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
    auto vid = [&](int atom) {
        return static_cast<int>(std::lower_bound(verts.begin(), verts.end(), atom) - verts.begin());
    };
    int nv = static_cast<int>(verts.size());
    std::vector<std::vector<int>> adj(nv);
    for (int e = 0; e < static_cast<int>(ok.size()); ++e) {
        adj[vid(ok[e].a)].push_back(e);
        adj[vid(ok[e].b)].push_back(e);
    }
    std::vector<int> mate(nv, -1);   // edge index matched at the vertex
    for (int e = 0; e < static_cast<int>(ok.size()); ++e) {
        int u = vid(ok[e].a), v = vid(ok[e].b);
        if (mate[u] < 0 && mate[v] < 0)
            mate[u] = mate[v] = e;
    }

    // Augmenting paths by breadth-first search over alternating edges.
    std::vector<int> stamp(nv, -1), parent_edge(nv, -1), queue;
    auto other = [&](int e, int v) { return vid(ok[e].a) == v ? vid(ok[e].b) : vid(ok[e].a); };
    for (int root = 0; root < nv; ++root) {
        if (mate[root] >= 0)
            continue;
        queue.assign(1, root);
        stamp[root] = root;
        parent_edge[root] = -1;
        int found = -1;
        for (size_t qi = 0; qi < queue.size() && found < 0; ++qi) {
            int v = queue[qi];
            for (int e : adj[v]) {
                int w = other(e, v);
                if (stamp[w] == root || e == mate[v])
                    continue;
                stamp[w] = root;
                parent_edge[w] = e;
                if (mate[w] < 0) {
                    found = w;
                    break;
                }
                int x = other(mate[w], w);
                if (stamp[x] == root)
                    continue;
                stamp[x] = root;
                parent_edge[x] = mate[w];
                queue.push_back(x);
            }
        }
        if (found < 0)
            continue;
        // Flip the path: the unmatched edges become matched.
        int w = found;
        while (w != root) {
            int e = parent_edge[w];
            int v = other(e, w);
            mate[w] = e;
            mate[v] = e;
            w = (v == root) ? root : other(parent_edge[v], v);
        }
    }

    std::vector<char> used(ok.size(), 0);
    for (int v = 0; v < nv; ++v)
        if (mate[v] >= 0)
            used[mate[v]] = 1;
    for (int e = 0; e < static_cast<int>(ok.size()); ++e)
        if (used[e])
            make_bond(ok[e].a, ok[e].b, 1);
}

// Narrows first..last to the atoms that exist.
void clamp_to_atoms(int& first, int& last)
{
    if (first < 1)
        first = 1;
    if (last > natom)
        last = natom;
}

} // namespace

float perception_radius(int atom)
{
    assert(atom >= 1 && atom < MAXATOM);
    const Atom& a = atoms[atom];
    if (a.type_qfx >= METAL_TYPE) {
        if (a.radius > 0.0f)
            return a.radius;
        return static_cast<float>(element_covalent_radius(a.atnum - 1));
    }
    if (a.type_qfx >= 0 && a.type_qfx <= 110)
        return qfx_radius[a.type_qfx];
    // A type the table does not cover: the element's own radius.
    return static_cast<float>(element_covalent_radius(a.atnum - 1));
}

int bond_order(int a, int b)
{
    assert(a >= 1 && a < MAXATOM);
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

int is_bonded(int a, int b)
{
    assert(a >= 1 && a < MAXATOM);
    if (b == 0)
        return 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return 1;
    return 0;
}

void perceive_connectivity_pairs(int first, int last)
{
    clamp_to_atoms(first, last);
    std::vector<int> cand;
    for (int i = first; i < last; ++i) {
        cand.clear();
        for (int j = i + 1; j <= last; ++j)
            if (within_bond_limit(i, j))
                cand.push_back(j);
        bond_candidates(i, cand);
    }
}

void close_pairs(int first, int last, double cutoff, std::vector<std::pair<int, int>>& pairs)
{
    pairs.clear();
    clamp_to_atoms(first, last);
    if (last <= first)
        return;
    int n = last - first + 1;

    std::vector<int> gridded, loose;
    gridded.reserve(n);
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = first; i <= last; ++i) {
        if (!grid_coords_ok(atoms[i])) {
            loose.push_back(i);
            continue;
        }
        const double c[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        if (gridded.empty())
            for (int k = 0; k < 3; ++k)
                lo[k] = hi[k] = c[k];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
        gridded.push_back(i);
    }
    // The extra margin covers the rounding of the callers' float distances.
    double cell = std::max(cutoff + 0.01, 0.1);
    // Spread-out atoms get larger cells, so the grid never outgrows the atom count.
    const double max_cells = 8.0 * n + 64.0;
    long nx = 1, ny = 1, nz = 1;
    for (int round = 0; round < 200; ++round) {
        nx = static_cast<long>((hi[0] - lo[0]) / cell) + 1;
        ny = static_cast<long>((hi[1] - lo[1]) / cell) + 1;
        nz = static_cast<long>((hi[2] - lo[2]) / cell) + 1;
        if (static_cast<double>(nx) * ny * nz <= max_cells)
            break;
        cell *= 2.0;
    }
    auto cell_index = [&](double v, int k, long nk) {
        long c = static_cast<long>((v - lo[k]) / cell);
        return std::clamp(c, 0L, nk - 1);
    };

    // Counting sort of the gridded atoms by cell.
    size_t ncell = static_cast<size_t>(nx * ny * nz);
    std::vector<int> start(ncell + 1, 0), cellof(gridded.size()), order(gridded.size());
    std::vector<std::array<long, 3>> pos(gridded.size());
    for (size_t g = 0; g < gridded.size(); ++g) {
        const Atom& a = atoms[gridded[g]];
        pos[g] = {cell_index(a.x, 0, nx), cell_index(a.y, 1, ny), cell_index(a.z, 2, nz)};
        cellof[g] = static_cast<int>((pos[g][2] * ny + pos[g][1]) * nx + pos[g][0]);
        ++start[cellof[g] + 1];
    }
    for (size_t c = 0; c < ncell; ++c)
        start[c + 1] += start[c];
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t g = 0; g < gridded.size(); ++g)
            order[fill[cellof[g]]++] = gridded[g];
    }
    std::vector<int> slot(n, -1);   // index into gridded by atom - first
    for (size_t g = 0; g < gridded.size(); ++g)
        slot[gridded[g] - first] = static_cast<int>(g);

    std::vector<int> cand;
    for (int i = first; i < last; ++i) {
        cand.clear();
        int g = slot[i - first];
        if (g < 0) {
            // Far out or not finite: paired with every later atom.
            for (int j = i + 1; j <= last; ++j)
                cand.push_back(j);
        } else {
            for (long dz = -1; dz <= 1; ++dz) {
                long cz = pos[g][2] + dz;
                if (cz < 0 || cz >= nz)
                    continue;
                for (long dy = -1; dy <= 1; ++dy) {
                    long cy = pos[g][1] + dy;
                    if (cy < 0 || cy >= ny)
                        continue;
                    for (long dx = -1; dx <= 1; ++dx) {
                        long cx = pos[g][0] + dx;
                        if (cx < 0 || cx >= nx)
                            continue;
                        size_t c = static_cast<size_t>((cz * ny + cy) * nx + cx);
                        for (int p = start[c]; p < start[c + 1]; ++p)
                            if (order[p] > i)
                                cand.push_back(order[p]);
                    }
                }
            }
            for (int j : loose)
                if (j > i)
                    cand.push_back(j);
        }
        std::sort(cand.begin(), cand.end());
        for (int j : cand)
            pairs.emplace_back(i, j);
    }
}

void perceive_connectivity(int first, int last)
{
    clamp_to_atoms(first, last);
    double maxr = 0.0;
    for (int i = first; i <= last; ++i)
        maxr = std::max(maxr, static_cast<double>(perception_radius(i)));
    std::vector<std::pair<int, int>> pairs;
    close_pairs(first, last, 2.0 * maxr + MARGIN_NONMETAL, pairs);
    // Pairs come by lower atom, then higher: the order of the plain pair loop.
    for (const auto& [i, j] : pairs)
        if (within_bond_limit(i, j) && !is_bonded(i, j))
            make_bond(i, j, 1);
}

void perceive_bond_orders(int first, int last)
{
    clamp_to_atoms(first, last);
    // Bonds between C, N and O atoms, each once from its lower atom in first..last-1.
    std::vector<Candidate> bonds;
    for (int a = first; a < last; ++a) {
        int ea = element_of(a);
        if (ea != 6 && ea != 7 && ea != 8)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int b = atoms[a].iat[k];
            if (b <= a || b > natom)
                continue;
            int eb = element_of(b);
            if (eb != 6 && eb != 7 && eb != 8)
                continue;
            if (std::fabs(atoms[a].x - atoms[b].x) > BOX_LIMIT || std::fabs(atoms[a].y - atoms[b].y) > BOX_LIMIT ||
                std::fabs(atoms[a].z - atoms[b].z) > BOX_LIMIT)
                continue;
            bonds.push_back({a, b, perceive_distance(a, b)});
        }
    }
    std::sort(bonds.begin(), bonds.end(), shorter);

    // Triple bonds from length alone.
    std::vector<Candidate> carbonyl, conditional;
    for (const Candidate& c : bonds) {
        int ea = element_of(c.a), eb = element_of(c.b);
        bool cc = ea == 6 && eb == 6;
        bool cn = (ea == 6 && eb == 7) || (ea == 7 && eb == 6);
        bool co = (ea == 6 && eb == 8) || (ea == 8 && eb == 6);
        bool no = (ea == 7 && eb == 8) || (ea == 8 && eb == 7);
        if (co && c.d <= CO_DOUBLE)
            carbonyl.push_back(c);
        else if (cc && c.d <= CC_TRIPLE)
            make_bond(c.a, c.b, 3);
        else if (cn && c.d <= CN_TRIPLE)
            make_bond(c.a, c.b, 3);
        else if ((cn && c.d <= CN_RAISE) || (no && c.d <= NO_RAISE) || (cc && c.d <= CC_RAISE))
            conditional.push_back(c);
    }

    // Carbonyls, shortest first: a carbon's shortest short C-O bond becomes
    // double whatever its valence; a further one (carbon dioxide) only while
    // the carbon has valence left, so a carboxylate keeps one C=O. An oxygen
    // takes one double bond.
    std::vector<int> raised;   // carbons given a C=O here
    for (const Candidate& c : carbonyl) {
        int carbon = element_of(c.a) == 6 ? c.a : c.b;
        int oxygen = carbon == c.a ? c.b : c.a;
        if (order_sum(oxygen) > 1 || bond_order(carbon, oxygen) > 1)
            continue;
        bool first_co = std::find(raised.begin(), raised.end(), carbon) == raised.end();
        if (first_co || order_sum(carbon) <= 3) {
            make_bond(c.a, c.b, 1);
            raised.push_back(carbon);
        }
    }

    raise_by_matching(conditional);
}

void perceive_bonds(int first, int last)
{
    perceive_connectivity(first, last);
    perceive_bond_orders(first, last);
    type_atoms();
}
