// Smallest set of smallest rings by Figueras' breadth-first ring search, and
// the rotatable bonds with their torsion steps. The search keeps one parent
// and one branch entry per node instead of a path per node, so its memory is
// linear in the atom count, and every round removes at least one edge, so
// cages whose atoms all keep three or more edges still finish. A second
// search over shortest-path trees checks its result on small ring systems.
#include "forcefield/setup/rings.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <vector>

#include "model/atoms.h"
#include "model/qfxtypes.h"

RingStore rings{};
RotBonds rotbonds{};
int incl_amide_ester = 0;
int incl_alkenes = 0;

void reset_bond_options()
{
    incl_amide_ester = 0;
    incl_alkenes = 0;
}

namespace {

constexpr int kEdgeSlots = 6;   // edges kept per node
// A ring of at most MAXRINGSIZE atoms closes within this many BFS layers.
constexpr int kMaxDepth = MAXRINGSIZE / 2;

struct Graph {
    int n = 0;
    std::vector<int> atom;                          // node -> atom number
    std::vector<std::array<int, kEdgeSlots>> edge;  // packed, -1 after the last edge
    std::vector<int> deg;

    void add_edge(int u, int v)
    {
        if (deg[u] >= kEdgeSlots || deg[v] >= kEdgeSlots)
            return;   // a seventh edge of a node is not kept (on either side)
        for (int k = 0; k < deg[u]; ++k)
            if (edge[u][k] == v)
                return;
        edge[u][deg[u]++] = v;
        edge[v][deg[v]++] = u;
    }
    void drop_from_row(int u, int v)
    {
        int w = 0;
        for (int k = 0; k < deg[u]; ++k)
            if (edge[u][k] != v)
                edge[u][w++] = edge[u][k];
        for (int k = w; k < deg[u]; ++k)
            edge[u][k] = -1;
        deg[u] = w;
    }
    void cut_edge(int u, int v)
    {
        drop_from_row(u, v);
        drop_from_row(v, u);
    }
    void cut_first_edge(int u)
    {
        if (deg[u] > 0)
            cut_edge(u, edge[u][0]);
    }
};

// Scratch of the breadth-first search, reused by every call.
struct Search {
    std::vector<int> parent;   // -2 unreached; root's parent is -1
    std::vector<int> branch;   // the root's neighbour the node was reached through
    std::vector<int> depth;
    std::vector<int> queue;
    std::vector<int> touched;
};

// Ring through root as a node path, or empty when none closes in range.
std::vector<int> get_ring(const Graph& g, Search& s, int root)
{
    for (int t : s.touched)
        s.parent[t] = -2;
    s.touched.clear();
    s.queue.clear();
    auto reach = [&](int m, int p, int br) {
        s.parent[m] = p;
        s.branch[m] = br;
        s.depth[m] = (p < 0) ? 0 : s.depth[p] + 1;
        s.touched.push_back(m);
    };
    reach(root, -1, -1);
    for (int k = 0; k < g.deg[root]; ++k) {
        int m = g.edge[root][k];
        if (g.deg[m] > 0 && s.parent[m] == -2) {
            reach(m, root, m);
            s.queue.push_back(m);
        }
    }
    for (size_t head = 0; head < s.queue.size(); ++head) {
        int u = s.queue[head];
        if (s.depth[u] > kMaxDepth)
            break;
        for (int k = 0; k < g.deg[u]; ++k) {
            int m = g.edge[u][k];
            if (s.parent[m] == -2) {
                reach(m, u, s.branch[u]);
                s.queue.push_back(m);
                continue;
            }
            if (m == s.parent[u] || m == root)
                continue;
            // The two tree paths meet only at the root when they leave it
            // through different neighbours.
            if (s.branch[m] == s.branch[u])
                continue;
            std::vector<int> path;
            for (int x = u; x != -1; x = s.parent[x])
                path.push_back(x);
            std::reverse(path.begin(), path.end());   // root .. u
            for (int x = m; x != root; x = s.parent[x])
                path.push_back(x);                    // m .. next to root
            return path;
        }
    }
    return {};
}

void find_ring(const std::vector<int>& atomsin, Status& st)
{
    int size = static_cast<int>(atomsin.size());
    if (size > MAXRINGSIZE) {
        st.warn("Ring too large in find ring", "Error");
        return;
    }
    std::vector<int> mine(atomsin);
    std::sort(mine.begin(), mine.end());
    for (int r = 0; r < rings.nring; ++r) {
        if (rings.ringsize[r] != size)
            continue;
        std::vector<int> other(rings.ringatoms[r].begin(), rings.ringatoms[r].begin() + size);
        std::sort(other.begin(), other.end());
        if (other == mine)
            return;
    }
    if (rings.nring >= MAXRING)
        return;   // the store is full; later rings are not kept
    rings.ringsize[rings.nring] = size;
    for (int k = 0; k < size; ++k)
        rings.ringatoms[rings.nring][k] = atomsin[k];
    ++rings.nring;
}

void store_path(const Graph& g, const std::vector<int>& path, Status& st)
{
    std::vector<int> ring;
    ring.reserve(path.size());
    for (int v : path)
        ring.push_back(g.atom[v]);
    find_ring(ring, st);
}

void smallest_rings(Graph& g, Status& st)
{
    int n = g.n;
    Search s;
    s.parent.assign(n, -2);
    s.branch.assign(n, -1);
    s.depth.assign(n, 0);
    std::vector<char> in_trim(n, 0), in_n2(n, 0);
    std::vector<int> n2;
    int ntrim = 0;
    while (ntrim < n) {
        int best = -1, bestdeg = 0;
        bool any = false;
        for (int v = 0; v < n; ++v) {
            if (g.deg[v] == 1) {
                if (!in_trim[v]) {
                    in_trim[v] = 1;
                    ++ntrim;
                }
                g.cut_first_edge(v);
            } else if (g.deg[v] == 2 && !in_n2[v]) {
                in_n2[v] = 1;
                n2.push_back(v);
            }
            if (g.deg[v] > 0) {
                any = true;
                if (best < 0 || g.deg[v] < bestdeg) {
                    best = v;
                    bestdeg = g.deg[v];
                }
            }
        }
        if (!any)
            break;
        if (bestdeg == 2) {
            for (int v : n2) {
                std::vector<int> path = get_ring(g, s, v);
                if (!path.empty())
                    store_path(g, path, st);
            }
            for (int v : n2) {
                g.cut_first_edge(v);
                in_n2[v] = 0;
            }
            n2.clear();
        } else if (bestdeg >= 3) {
            // Three edges: the plain step. Four or more (cages whose atoms
            // all keep that many edges): the same step, which still takes
            // one edge away per round, so the search ends.
            std::vector<int> path = get_ring(g, s, best);
            if (!path.empty()) {
                store_path(g, path, st);
                g.cut_edge(path[0], path[1]);
            } else {
                g.cut_first_edge(best);
            }
        }
        for (int v : n2)
            if (g.deg[v] != 2)
                in_n2[v] = 0;
        n2.erase(std::remove_if(n2.begin(), n2.end(), [&](int v) { return g.deg[v] != 2; }), n2.end());
    }
}

// Independent rings a graph has: edges - nodes + connected pieces.
int ring_count(const Graph& g)
{
    int edges = 0, pieces = 0;
    std::vector<char> seen(g.n, 0);
    std::vector<int> stack;
    for (int v = 0; v < g.n; ++v) {
        edges += g.deg[v];
        if (seen[v] || g.deg[v] == 0)
            continue;
        ++pieces;
        seen[v] = 1;
        stack.push_back(v);
        while (!stack.empty()) {
            int u = stack.back();
            stack.pop_back();
            for (int k = 0; k < g.deg[u]; ++k)
                if (!seen[g.edge[u][k]]) {
                    seen[g.edge[u][k]] = 1;
                    stack.push_back(g.edge[u][k]);
                }
        }
    }
    int nodes = 0;
    for (int v = 0; v < g.n; ++v)
        nodes += g.deg[v] > 0 ? 1 : 0;
    return edges / 2 - nodes + pieces;
}

// Breadth-first search once more, to check the ring search above (which
// can miss a ring, keep one too many or keep a larger ring than needed in
// fused and bridged systems): every ring closed by a non-tree edge over
// the shortest-path tree of each node is a candidate; the smallest ones
// that are independent of those taken (edge sets over GF(2)) are the
// smallest set of smallest rings. Only for ring systems of at most
// kRecheckNodes nodes, which bounds the candidate count.
constexpr int kRecheckNodes = 600;

void smallest_rings_again(const Graph& g, int want, Status& st)
{
    const int n = g.n;
    // Edge numbers.
    std::vector<std::array<int, kEdgeSlots>> eid(n);
    int ne = 0;
    for (int u = 0; u < n; ++u)
        for (int k = 0; k < g.deg[u]; ++k) {
            int v = g.edge[u][k];
            if (u < v)
                eid[u][k] = ne++;
        }
    for (int u = 0; u < n; ++u)
        for (int k = 0; k < g.deg[u]; ++k) {
            int v = g.edge[u][k];
            if (u > v)
                for (int j = 0; j < g.deg[v]; ++j)
                    if (g.edge[v][j] == u)
                        eid[u][k] = eid[v][j];
        }
    auto edge_of = [&](int u, int v) {
        for (int k = 0; k < g.deg[u]; ++k)
            if (g.edge[u][k] == v)
                return eid[u][k];
        return -1;
    };
    const size_t words = static_cast<size_t>(ne + 63) / 64;
    struct Cand {
        std::vector<int> path;
        std::vector<uint64_t> bits;
    };
    std::vector<Cand> cands;
    std::vector<int> parent(n), depth(n), queue;
    for (int root = 0; root < n; ++root) {
        if (g.deg[root] == 0)
            continue;
        std::fill(parent.begin(), parent.end(), -2);
        parent[root] = -1;
        depth[root] = 0;
        queue.assign(1, root);
        for (size_t h = 0; h < queue.size(); ++h) {
            int u = queue[h];
            for (int k = 0; k < g.deg[u]; ++k) {
                int m = g.edge[u][k];
                if (parent[m] == -2) {
                    parent[m] = u;
                    depth[m] = depth[u] + 1;
                    queue.push_back(m);
                }
            }
        }
        for (int x = 0; x < n; ++x)
            for (int k = 0; k < g.deg[x]; ++k) {
                int y = g.edge[x][k];
                if (x > y || parent[x] == -2 || parent[y] == -2 || parent[x] == y || parent[y] == x)
                    continue;
                if (depth[x] + depth[y] + 1 > MAXRINGSIZE)
                    continue;
                std::vector<int> px, py;
                for (int a = x; a != -1; a = parent[a])
                    px.push_back(a);
                for (int a = y; a != -1; a = parent[a])
                    py.push_back(a);
                // The two tree paths may share only the root.
                std::vector<int> sx(px), sy(py);
                std::sort(sx.begin(), sx.end());
                std::sort(sy.begin(), sy.end());
                std::vector<int> common;
                std::set_intersection(sx.begin(), sx.end(), sy.begin(), sy.end(), std::back_inserter(common));
                if (common.size() != 1)
                    continue;
                Cand c;
                c.path.assign(px.rbegin(), px.rend());      // root .. x
                for (size_t j = 0; j + 1 < py.size(); ++j)   // y .. next to root
                    c.path.push_back(py[j]);
                c.bits.assign(words, 0);
                const size_t len = c.path.size();
                for (size_t j = 0; j < len; ++j) {
                    int e = edge_of(c.path[j], c.path[(j + 1) % len]);
                    c.bits[static_cast<size_t>(e) / 64] ^= uint64_t{1} << (e % 64);
                }
                cands.push_back(std::move(c));
            }
    }
    std::stable_sort(cands.begin(), cands.end(),
                     [](const Cand& a, const Cand& b) { return a.path.size() < b.path.size(); });
    // Gaussian elimination: basis rows keyed by their lowest set bit.
    std::vector<std::vector<uint64_t>> basis;
    std::vector<int> pivot;
    std::vector<const Cand*> taken;
    for (const Cand& c : cands) {
        if (static_cast<int>(taken.size()) >= want)
            break;
        std::vector<uint64_t> v = c.bits;
        for (size_t r = 0; r < basis.size(); ++r) {
            int p = pivot[r];
            if (v[static_cast<size_t>(p) / 64] >> (p % 64) & 1)
                for (size_t w = 0; w < words; ++w)
                    v[w] ^= basis[r][w];
        }
        int low = -1;
        for (size_t w = 0; w < words && low < 0; ++w)
            if (v[w] != 0)
                low = static_cast<int>(w * 64) + std::countr_zero(v[w]);
        if (low < 0)
            continue;   // a sum of rings already taken
        basis.push_back(v);
        pivot.push_back(low);
        taken.push_back(&c);
    }
    // Kept only when it beats the first search: a ring more or fewer, or
    // smaller rings for the same count.
    int total = 0, mine = 0;
    for (const Cand* c : taken)
        total += static_cast<int>(c->path.size());
    for (int r = 0; r < rings.nring; ++r)
        mine += rings.ringsize[r];
    if (static_cast<int>(taken.size()) == rings.nring && total >= mine)
        return;
    rings.nring = 0;
    for (const Cand* c : taken)
        store_path(g, c->path, st);
}

void sort_rings_by_size()
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (int p = 0; p < rings.nring; ++p)
            for (int q = p + 1; q < rings.nring; ++q)
                if (rings.ringsize[q] < rings.ringsize[p]) {
                    std::swap(rings.ringsize[p], rings.ringsize[q]);
                    std::swap(rings.ringatoms[p], rings.ringatoms[q]);
                    changed = true;
                }
    }
}

int heavy_degree(int i)
{
    int d = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int j = atoms[i].iat[k];
        if (j == 0 || atoms[i].bo[k] == 9)
            continue;
        if (atoms[j].atnum == 1 || atoms[j].type_qfx == LONE_PAIR)
            continue;
        ++d;
    }
    return d;
}

bool in_one_ring(int a, int b)
{
    for (int r = 0; r < rings.nring; ++r)
        if (ring_has_atom(r, a) && ring_has_atom(r, b))
            return true;
    return false;
}

// A tert-butyl-like end: three methyl carbons on a quaternary centre.
bool symmetric_rotor(int atom, int partner)
{
    if (heavy_degree(atom) != 4)
        return false;
    int methyls[4], nm = 0;
    for (int k = 0; k < 4; ++k) {
        int j = atoms[atom].iat[k];
        if (j != 0 && j != partner && atoms[j].type_qfx == 1)
            methyls[nm++] = j;
    }
    if (nm < 3)
        return false;
    for (int m = 0; m < 3; ++m) {
        int h = 0;
        for (int k = 0; k < 4; ++k) {
            int j = atoms[methyls[m]].iat[k];
            if (j != 0 && atoms[j].atnum == 1)
                ++h;
        }
        if (h < 3)
            return false;
    }
    return true;
}

} // namespace

int ring_has_atom(int ring, int atom)
{
    assert(ring >= 0 && ring < MAXRING);
    for (int k = 0; k < rings.ringsize[ring] && k < MAXRINGSIZE; ++k)
        if (rings.ringatoms[ring][k] == atom)
            return 1;
    return 0;
}

Status perceive_rings()
{
    Status st;
    rings.nring = 0;
    rings.ringsize.fill(0);
    for (auto& row : rings.ringatoms)
        row.fill(0);
    int na = natom;
    if (na <= 0)
        return st;

    // Prune atoms with fewer than two neighbours until none is left; what
    // stays are the ring atoms and the chains between rings.
    std::vector<char> alive(na + 1, 0);
    std::vector<int> degree(na + 1, 0);
    for (int i = 1; i <= na; ++i) {
        alive[i] = atoms[i].type != 0;
        if (!alive[i])
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j > 0 && j <= na && atoms[j].type != 0)
                ++degree[i];
        }
    }
    std::vector<int> stack;
    for (int i = 1; i <= na; ++i)
        if (alive[i] && degree[i] < 2)
            stack.push_back(i);
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        if (!alive[i])
            continue;
        alive[i] = 0;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j > 0 && j <= na && alive[j] && --degree[j] < 2)
                stack.push_back(j);
        }
    }

    Graph g;
    std::vector<int> node(na + 1, -1);
    for (int i = 1; i <= na; ++i)
        if (alive[i]) {
            node[i] = g.n++;
            g.atom.push_back(i);
        }
    if (g.n == 0)
        return st;
    std::array<int, kEdgeSlots> none;
    none.fill(-1);
    g.edge.assign(g.n, none);
    g.deg.assign(g.n, 0);
    for (int v = 0; v < g.n; ++v) {
        int i = g.atom[v];
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j > 0 && j <= na && node[j] >= 0 && j > i)
                g.add_edge(v, node[j]);
        }
    }
    const Graph whole = g;   // the search takes edges away
    smallest_rings(g, st);
    // The graph's own ring count and a second search check the first.
    const int want = ring_count(whole);
    if (rings.nring < MAXRING && want <= MAXRING && whole.n <= kRecheckNodes)
        smallest_rings_again(whole, want, st);
    sort_rings_by_size();
    return st;
}

int get_torsion_step(int a, int b, int* step)
{
    if (a <= 0 || b <= 0 || a > natom || b > natom)
        return 0;
    bool bonded = false;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            bonded = true;
    if (!bonded)
        return 0;
    int ta = atoms[a].type_qfx, tb = atoms[b].type_qfx;
    int key = std::min(ta, tb) * 100 + std::max(ta, tb);
    switch (key) {
    case 102: case 202: case 203: case 322: case 606: case 615: case 634: case 635:
    case 1515: case 1534: case 3434: case 3435: case 3535:
        *step = 30;
        break;
    case 306: case 309:
        *step = 180;
        break;
    default:
        *step = 120;
        break;
    }
    return 1;
}

Status find_bond_setup()
{
    rotbonds = RotBonds{};
    Status st = perceive_rings();
    int maxorder = incl_alkenes == 1 ? 2 : 1;
    int exclude = incl_amide_ester == 1 ? 1000 : 180;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 0 || heavy_degree(i) <= 1)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j == 0 || j > natom || atoms[i].bo[k] > maxorder)
                continue;
            if (heavy_degree(j) <= 1)
                continue;
            int a = std::min(i, j), b = std::max(i, j);
            if (atoms[a].atnum == 1 || atoms[b].atnum == 1)
                continue;
            bool listed = false;
            for (int r = 0; r < rotbonds.nrotbond; ++r)
                if (rotbonds.a[r] == a && rotbonds.b[r] == b)
                    listed = true;
            if (listed || in_one_ring(a, b))
                continue;
            if (symmetric_rotor(a, b) || symmetric_rotor(b, a))
                continue;
            int step = 0;
            if (get_torsion_step(a, b, &step) != 1 || step == exclude)
                continue;
            if (rotbonds.nrotbond >= MAXROTBOND) {
                st.warn("Too many rotatable bonds", "Find Bond Setup");
                return st;
            }
            rotbonds.a[rotbonds.nrotbond] = a;
            rotbonds.b[rotbonds.nrotbond] = b;
            rotbonds.rotstep[rotbonds.nrotbond] = step;
            ++rotbonds.nrotbond;
        }
    }
    return st;
}
