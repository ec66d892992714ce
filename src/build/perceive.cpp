// Bond perception from coordinates: connectivity by bonding radii over a cell
// grid, then bond orders from bond lengths, chosen so that the outcome does
// not depend on the order in which the atoms happen to be numbered.
#include "build/perceive.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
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

// Lithium to caesium: every force field here has them as ions only (none
// has a type for a covalent bond to one), so a distance never bonds them; a
// file that bonds one says so itself. Sodium chloride read from a file
// without bonds stays two ions.
bool alkali_metal(int atom)
{
    const int z = atoms[atom].atnum;
    return z == 3 || z == 11 || z == 19 || z == 37 || z == 55;
}

bool within_bond_limit(int i, int j)
{
    if (alkali_metal(i) || alkali_metal(j))
        return false;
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

int visit_close_pairs(int first, int last, double cutoff, const CloseVisitor& visit)
{
    clamp_to_atoms(first, last);
    if (last <= first)
        return 0;
    const int n = last - first + 1;

    // The cell edge is the cut-off (with a margin for the callers' float
    // distances) however far the atoms spread: only occupied cells exist,
    // found by a hash of their cell coordinates.
    const double cell = std::max(cutoff + 0.01, 0.1);
    const double reach2 = cell * cell;
    using CellKey = std::array<long long, 3>;
    struct CellHash {
        size_t operator()(const CellKey& k) const
        {
            uint64_t h = 1469598103934665603ull;
            for (long long v : k)
                h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
            return static_cast<size_t>(h ^ (h >> 31));
        }
    };
    struct Gridded {
        CellKey key;
        int atom;
    };
    std::vector<Gridded> grid;
    std::vector<int> loose;
    grid.reserve(static_cast<size_t>(n));
    for (int i = first; i <= last; ++i) {
        const Atom& a = atoms[i];
        if (!grid_coords_ok(a)) {
            loose.push_back(i);
            continue;
        }
        // |coordinate| < GRID_COORD_LIMIT, so the cell numbers fit a long long.
        grid.push_back({{static_cast<long long>(std::floor(a.x / cell)), static_cast<long long>(std::floor(a.y / cell)),
                         static_cast<long long>(std::floor(a.z / cell))},
                        i});
    }
    // Cells are found by a flat table over the atoms' box when that box holds
    // few enough cells, else by a hash of the occupied ones.
    CellKey lo{0, 0, 0}, hi{0, 0, 0};
    for (size_t g = 0; g < grid.size(); ++g)
        for (int k = 0; k < 3; ++k) {
            lo[k] = g == 0 ? grid[g].key[k] : std::min(lo[k], grid[g].key[k]);
            hi[k] = g == 0 ? grid[g].key[k] : std::max(hi[k], grid[g].key[k]);
        }
    const double span = static_cast<double>(hi[0] - lo[0] + 1) * static_cast<double>(hi[1] - lo[1] + 1) *
                        static_cast<double>(hi[2] - lo[2] + 1);
    const bool flat = !grid.empty() && span <= 8.0 * n + 64.0;
    std::vector<int> flat_cells(flat ? static_cast<size_t>(span) : 0, -1);
    std::unordered_map<CellKey, int, CellHash> cells;
    auto flat_index = [&](const CellKey& k) {
        return static_cast<size_t>(((k[2] - lo[2]) * (hi[1] - lo[1] + 1) + (k[1] - lo[1])) * (hi[0] - lo[0] + 1) +
                                   (k[0] - lo[0]));
    };
    // Atoms gathered by cell, each cell's in ascending number: each occupied
    // cell is one run. (The order of the runs decides nothing: an atom's
    // partners come from its neighbour cells in a fixed order of offsets.)
    // Over a flat table, counted into place (the grid is in atom order);
    // else sorted.
    if (flat) {
        std::vector<int> next(flat_cells.size() + 1, 0);
        for (const Gridded& g : grid)
            ++next[flat_index(g.key) + 1];
        for (size_t c = 1; c < next.size(); ++c)
            next[c] += next[c - 1];
        std::vector<Gridded> placed(grid.size());
        for (const Gridded& g : grid)
            placed[static_cast<size_t>(next[flat_index(g.key)]++)] = g;
        grid.swap(placed);
    } else {
        std::sort(grid.begin(), grid.end(),
                  [](const Gridded& x, const Gridded& y) { return x.key != y.key ? x.key < y.key : x.atom < y.atom; });
    }
    // Occupied cells: their runs in grid, and each one's occupied neighbours
    // (itself included), looked up once per cell.
    std::vector<std::pair<int, int>> run;
    std::vector<int> cell_of(static_cast<size_t>(n), -1);
    auto find_cell = [&](const CellKey& k) {
        if (flat) {
            for (int d = 0; d < 3; ++d)
                if (k[d] < lo[d] || k[d] > hi[d])
                    return -1;
            return flat_cells[flat_index(k)];
        }
        auto it = cells.find(k);
        return it == cells.end() ? -1 : it->second;
    };
    if (!flat)
        cells.reserve(grid.size());
    for (size_t g = 0; g < grid.size();) {
        size_t e = g;
        while (e < grid.size() && grid[e].key == grid[g].key)
            ++e;
        if (flat)
            flat_cells[flat_index(grid[g].key)] = static_cast<int>(run.size());
        else
            cells.emplace(grid[g].key, static_cast<int>(run.size()));
        for (size_t k = g; k < e; ++k)
            cell_of[static_cast<size_t>(grid[k].atom - first)] = static_cast<int>(run.size());
        run.emplace_back(static_cast<int>(g), static_cast<int>(e));
        g = e;
    }
    std::vector<int> near_start(run.size() + 1, 0), near;
    near.reserve(run.size() * 8);
    for (size_t c = 0; c < run.size(); ++c) {
        const CellKey& k = grid[static_cast<size_t>(run[c].first)].key;
        for (long long dz = -1; dz <= 1; ++dz)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dx = -1; dx <= 1; ++dx) {
                    const int found = find_cell(CellKey{k[0] + dx, k[1] + dy, k[2] + dz});
                    if (found >= 0)
                        near.push_back(found);
                }
        near_start[c + 1] = static_cast<int>(near.size());
    }

    // Atom i's partners: those above it in its own and the neighbouring
    // cells (each cell's run is ordered by atom, so the search starts past
    // i), and the loose atoms; at most MAX_CLOSE of them.
    int capped = 0;
    std::vector<int> cand;
    for (int i = first; i < last; ++i) {
        cand.clear();
        bool full = false;
        auto take = [&](int j) {
            cand.push_back(j);
            full = cand.size() >= MAX_CLOSE;
        };
        const int c = cell_of[static_cast<size_t>(i - first)];
        if (c < 0) {
            // Far out or not finite: paired with later atoms.
            for (int j = i + 1; j <= last && !full; ++j)
                take(j);
        } else {
            const Atom& ai = atoms[i];
            for (int q = near_start[static_cast<size_t>(c)]; q < near_start[static_cast<size_t>(c) + 1] && !full; ++q) {
                const auto [b, e] = run[static_cast<size_t>(near[static_cast<size_t>(q)])];
                auto g = std::upper_bound(grid.begin() + b, grid.begin() + e, i,
                                          [](int atom, const Gridded& x) { return atom < x.atom; });
                for (; g != grid.begin() + e && !full; ++g) {
                    const int j = g->atom;
                    const double ddx = atoms[j].x - ai.x, ddy = atoms[j].y - ai.y, ddz = atoms[j].z - ai.z;
                    if (ddx * ddx + ddy * ddy + ddz * ddz <= reach2)
                        take(j);
                }
            }
            for (size_t k = 0; k < loose.size() && !full; ++k)
                if (loose[k] > i)
                    take(loose[k]);
        }
        capped += full ? 1 : 0;
        std::sort(cand.begin(), cand.end());
        visit(i, cand);
    }
    return capped;
}

void close_pairs(int first, int last, double cutoff, std::vector<std::pair<int, int>>& pairs)
{
    pairs.clear();
    visit_close_pairs(first, last, cutoff, [&](int i, const std::vector<int>& partners) {
        for (int j : partners)
            pairs.emplace_back(i, j);
    });
}

int perceive_connectivity(int first, int last)
{
    clamp_to_atoms(first, last);
    double maxr = 0.0;
    for (int i = first; i <= last; ++i)
        maxr = std::max(maxr, static_cast<double>(perception_radius(i)));
    // Pairs come by lower atom, then higher: the order of the plain pair loop.
    return visit_close_pairs(first, last, 2.0 * maxr + MARGIN_NONMETAL, [](int i, const std::vector<int>& partners) {
        for (int j : partners)
            if (within_bond_limit(i, j) && !is_bonded(i, j))
                make_bond(i, j, 1);
    });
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
    const int crowded = perceive_connectivity(first, last);
    perceive_bond_orders(first, last);
    Status st = type_atoms();
    if (crowded > 0) {
        char msg[200];
        std::snprintf(msg, sizeof msg,
                      "%d atoms have more than %d atoms within bonding distance: atoms lie on top of each other. "
                      "Their bonds are incomplete.",
                      crowded, static_cast<int>(MAX_CLOSE));
        st.warn(msg, "Warning");
    }
    show_status(st);
}
