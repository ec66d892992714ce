// Canonical SMILES writer. Hydrogens are folded into the counts of their
// heavy atoms on a copy of the graph (the atom table is not touched); the
// heavy atoms are ranked by refining invariants with the sorted ranks of
// their neighbours until stable, ties broken one at a time; the string is a
// depth-first walk from the lowest rank, neighbours in rank order. Chirality
// and cis/trans marks come from the coordinates where they are defined.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/log.h"
#include "base/vec3.h"
#include "formats/matching.h"
#include "formats/smiles.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"

namespace {

struct Node {
    int atom;                    // atom number in the table
    int z;
    int charge;
    int h;                       // hydrogens folded in
    std::vector<int> hatoms;     // their atom numbers
    std::vector<std::pair<int, int>> nb;   // (node, order); 4 for a bond of a ring of alternating bonds
    int sum = 0;                 // bond-order sum over heavy neighbours, as in the table
    int htotal = 0;              // hydrogens the string states or implies
    bool needs_double = false;   // its double bond is one of the alternating ring bonds
};

Vec3 pos(int atom) { return {atoms[atom].x, atoms[atom].y, atoms[atom].z}; }

bool folded_hydrogen(int i)
{
    if (atoms[i].atnum != 1 || std::lround(atoms[i].fcharge) != 0)
        return false;
    int heavy = 0, any = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int b = atoms[i].iat[s];
        if (b == 0 || atoms[i].bo[s] == 9)
            continue;
        ++any;
        heavy += atoms[b].atnum > 1;
    }
    return any == 1 && heavy == 1;
}

bool organic(int z) { return z == 5 || z == 6 || z == 7 || z == 8 || z == 9 || z == 15 || z == 16 || z == 17 || z == 35 || z == 53; }

// Hydrogens a bare organic-subset symbol stands for, given its bond-order sum.
int implicit_h(int z, int sum)
{
    static const std::map<int, std::vector<int>> valences = {
        {5, {3}}, {6, {4}}, {7, {3, 5}}, {8, {2}}, {15, {3, 5}}, {16, {2, 4, 6}},
        {9, {1}}, {17, {1}}, {35, {1}}, {53, {1}}};
    auto it = valences.find(z);
    if (it == valences.end())
        return -1;
    for (int v : it->second)
        if (v >= sum)
            return v - sum;
    return 0;
}

// Hydrogens of a charged atom of a structure that carries none: what the
// charged atom's usual valence leaves.
int charged_h(int z, int q, int sum)
{
    int v;
    switch (z) {
    case 6: v = 3; break;
    case 7: case 15: v = 3 + q; break;
    case 8: case 16: v = 2 + q; break;
    default: return 0;
    }
    return std::max(0, v - sum);
}

std::vector<int> dense(const std::vector<std::vector<long long>>& keys)
{
    std::vector<int> idx(keys.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = static_cast<int>(i);
    std::sort(idx.begin(), idx.end(), [&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    std::vector<int> r(keys.size());
    int rank = 0;
    for (size_t k = 0; k < idx.size(); ++k) {
        if (k == 0 || keys[static_cast<size_t>(idx[k])] != keys[static_cast<size_t>(idx[k - 1])])
            ++rank;
        r[static_cast<size_t>(idx[k])] = rank;
    }
    return r;
}

int count_distinct(const std::vector<int>& r)
{
    std::vector<int> c(r);
    std::sort(c.begin(), c.end());
    return static_cast<int>(std::unique(c.begin(), c.end()) - c.begin());
}

std::vector<int> refine(const std::vector<Node>& g, std::vector<int> rank)
{
    for (;;) {
        std::vector<std::vector<long long>> keys(g.size());
        for (size_t i = 0; i < g.size(); ++i) {
            std::vector<long long> nbk;
            for (auto [j, o] : g[i].nb)
                nbk.push_back(static_cast<long long>(rank[static_cast<size_t>(j)]) * 8 + o);
            std::sort(nbk.begin(), nbk.end());
            keys[i].push_back(rank[i]);
            keys[i].insert(keys[i].end(), nbk.begin(), nbk.end());
        }
        std::vector<int> next = dense(keys);
        if (count_distinct(next) == count_distinct(rank))
            return next;
        rank = next;
    }
}

std::string symbol_of(int z)
{
    const char* s = element_symbol(z - 1);
    return s;
}

// The smallest ring through the bond a-b (its size), up to limit atoms; 0 when none.
int ring_size_through(const std::vector<Node>& g, int a, int b, int limit)
{
    std::vector<int> dist(g.size(), -1), queue{a};
    dist[static_cast<size_t>(a)] = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int v = queue[q];
        if (dist[static_cast<size_t>(v)] >= limit)
            break;
        for (auto [w, o] : g[static_cast<size_t>(v)].nb) {
            (void)o;
            if ((v == a && w == b) || dist[static_cast<size_t>(w)] >= 0)
                continue;
            dist[static_cast<size_t>(w)] = dist[static_cast<size_t>(v)] + 1;
            if (w == b)
                return dist[static_cast<size_t>(w)] + 1;
            queue.push_back(w);
        }
    }
    return 0;
}

class Writer {
public:
    std::string run()
    {
        build();
        if (g_.empty())
            return "";
        std::vector<std::vector<long long>> keys(g_.size());
        for (size_t i = 0; i < g_.size(); ++i)
            keys[i] = {static_cast<long long>(g_[i].nb.size()), g_[i].z, g_[i].charge + 16, g_[i].htotal, g_[i].sum};
        klass_ = refine(g_, dense(keys));
        sklass_ = stereo_classes();
        // Without stereo marks every tie-break gives the same string; with
        // them the choice among atoms the graph cannot tell apart decides
        // "@" or "@@", so every choice is tried (up to a limit) and the
        // smallest string kept.
        rank_ = klass_;
        while (count_distinct(rank_) < static_cast<int>(g_.size()))
            rank_ = refine(g_, break_tie(rank_, tied(rank_).front()));
        best_ = emit();
        if (has_stereo_)
            search(klass_);
        return best_;
    }

private:
    std::string best_;
    bool has_stereo_ = false;
    int leaves_ = 0;
    static constexpr int MAX_LEAVES = 256;
    std::vector<int> klass_;     // ranks before any tie was broken: atoms the graph cannot tell apart share one
    std::vector<int> sklass_;    // klass_ split further by the handedness of centres and double bonds

    // Whether node v can be a chirality centre by its neighbours and
    // hydrogens (lone: three neighbours and a lone pair).
    bool centre_candidate(size_t v, bool* lone) const
    {
        const Node& nd = g_[v];
        const size_t deg = nd.nb.size() + nd.hatoms.size();
        if (nd.h > 1 || nd.h != static_cast<int>(nd.hatoms.size()))
            return false;
        // Sulphur, selenium, phosphorus and arsenic with three neighbours keep a lone pair.
        const bool heavy_p = nd.z == 15 || nd.z == 16 || nd.z == 33 || nd.z == 34;
        *lone = deg == 3 && heavy_p;
        if (deg != 4 && !*lone)
            return false;
        bool multiple = false;
        for (auto [w, o] : nd.nb)
            multiple = multiple || o != 1;
        return !multiple || heavy_p;
    }

    // The substituents of end a of the double bond a=b that can fix its
    // side: one or two heavy neighbours by single bonds, told apart by the
    // classes given, highest class first; empty when they cannot.
    std::vector<int> end_substituents(int a, int b, const std::vector<int>& cls) const
    {
        const Node& n = g_[static_cast<size_t>(a)];
        const size_t subs = n.nb.size() - 1 + static_cast<size_t>(n.h);
        if (subs < 1 || subs > 2 || n.nb.size() < 2)
            return {};
        std::vector<int> others;
        for (auto [w, o] : n.nb)
            if (w != b) {
                if (!written_single(a, w, o, table_kek_))
                    return {};
                others.push_back(w);
            }
        if (others.size() == 2) {
            if (cls[static_cast<size_t>(others[0])] == cls[static_cast<size_t>(others[1])])
                return {};
            if (cls[static_cast<size_t>(others[0])] < cls[static_cast<size_t>(others[1])])
                std::swap(others[0], others[1]);
        }
        return others;
    }

    // The graph classes split by stereo: each centre whose neighbours the
    // classes tell apart gets its handedness over the neighbours in class
    // order, each double bond whose substituents they tell apart whether
    // the highest of each end lie cis, both from the coordinates; the
    // classes are refined with those labels until nothing more splits. Two
    // branches alike but for the handedness of a centre or a double bond
    // (a Z and an E butenyl) then differ, and the atom they hang on is a
    // centre. The labels depend on the classes, not on the numbering.
    std::vector<int> stereo_classes() const
    {
        const size_t n = g_.size();
        std::vector<int> cls = klass_;
        for (int round = 0; round < 8; ++round) {
            std::vector<long long> label(n, 0);
            bool any = false;
            for (size_t v = 0; v < n; ++v) {
                bool lone = false;
                if (!centre_candidate(v, &lone))
                    continue;
                std::vector<std::pair<int, Vec3>> pts;   // (class, point); a hydrogen as class 0
                for (auto [w, o] : g_[v].nb)
                    pts.emplace_back(cls[static_cast<size_t>(w)], pos(g_[static_cast<size_t>(w)].atom));
                for (int h : g_[v].hatoms)
                    pts.emplace_back(0, pos(h));
                std::sort(pts.begin(), pts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
                bool distinct = true;
                for (size_t k = 1; k < pts.size(); ++k)
                    distinct = distinct && pts[k].first != pts[k - 1].first;
                if (!distinct)
                    continue;
                double t;
                if (lone) {
                    const Vec3 c = pos(g_[v].atom);
                    t = dot(pts[0].second - c, cross(pts[1].second - c, pts[2].second - c));
                } else {
                    const Vec3 p1 = pts[0].second;
                    t = dot(pts[1].second - p1, cross(pts[2].second - p1, pts[3].second - p1));
                }
                if (std::fabs(t) < 0.05)
                    continue;
                label[v] = t > 0 ? 1 : 2;
                any = true;
            }
            for (size_t a = 0; a < n; ++a)
                for (auto [b, o] : g_[a].nb) {
                    const bool dbl = o == 2 || (o == 4 && table_kek_.count(std::minmax(static_cast<int>(a), b)) != 0);
                    if (!dbl || static_cast<size_t>(b) < a || ring_size_through(g_, static_cast<int>(a), b, 6) != 0)
                        continue;
                    const std::vector<int> ra = end_substituents(static_cast<int>(a), b, cls);
                    const std::vector<int> rb = end_substituents(b, static_cast<int>(a), cls);
                    if (ra.empty() || rb.empty())
                        continue;
                    const double phi = dihedral_rad(pos(g_[static_cast<size_t>(ra[0])].atom), pos(g_[a].atom),
                                                    pos(g_[static_cast<size_t>(b)].atom),
                                                    pos(g_[static_cast<size_t>(rb[0])].atom));
                    if (std::fabs(std::fabs(phi) - 0.5 * std::numbers::pi) < 0.2)
                        continue;
                    const long long l = std::fabs(phi) < 0.5 * std::numbers::pi ? 3 : 4;
                    label[a] = label[a] * 8 + l;
                    label[static_cast<size_t>(b)] = label[static_cast<size_t>(b)] * 8 + l;
                    any = true;
                }
            if (!any)
                return cls;
            std::vector<std::vector<long long>> keys(n);
            for (size_t v = 0; v < n; ++v)
                keys[v] = {klass_[v], label[v]};
            std::vector<int> next = refine(g_, dense(keys));
            if (count_distinct(next) == count_distinct(cls))
                return cls;
            cls = next;
        }
        return cls;
    }

    // The atoms holding the smallest shared rank, lowest-numbered first.
    std::vector<int> tied(const std::vector<int>& rank) const
    {
        std::vector<int> count(g_.size() + 2, 0);
        for (int r : rank)
            ++count[static_cast<size_t>(r)];
        int t = 1;
        while (count[static_cast<size_t>(t)] < 2)
            ++t;
        std::vector<int> out;
        for (size_t i = 0; i < rank.size(); ++i)
            if (rank[i] == t)
                out.push_back(static_cast<int>(i));
        return out;
    }

    std::vector<int> break_tie(const std::vector<int>& rank, int chosen) const
    {
        std::vector<std::vector<long long>> k2(g_.size());
        for (size_t i = 0; i < g_.size(); ++i)
            k2[i] = {2LL * rank[i] - (static_cast<int>(i) == chosen ? 1 : 0)};
        return dense(k2);
    }

    void search(const std::vector<int>& rank)
    {
        if (count_distinct(rank) == static_cast<int>(g_.size())) {
            ++leaves_;
            rank_ = rank;
            best_ = std::min(best_, emit());
            return;
        }
        std::vector<int> cand = tied(rank);
        for (size_t k = 0; k < cand.size(); ++k) {
            if (k > 0 && leaves_ >= MAX_LEAVES)
                break;
            search(refine(g_, break_tie(rank, cand[k])));
        }
    }

    std::string emit()
    {
        starts_.clear();
        ringnum_.clear();
        dir_.clear();
        plan();
        kekulize();
        stereo();
        std::string out;
        for (size_t k = 0; k < starts_.size(); ++k) {
            if (k > 0)
                out += '.';
            write(starts_[k], out);
        }
        // Turning every "/" into "\\" and back tells the same; the first is "/".
        const size_t d = out.find_first_of("/\\");
        if (d != std::string::npos && out[d] == '\\')
            for (char& c : out)
                c = c == '/' ? '\\' : c == '\\' ? '/' : c;
        return out;
    }

    std::set<std::pair<int, int>> table_kek_;   // the table's double bonds among them
    std::set<std::pair<int, int>> kek_;   // double bonds of the alternating ring bonds, in the order chosen

    // Ring bonds whose two atoms each carry one double bond, itself a ring
    // bond, get order 4: which of them is double differs between Kekule
    // structures of one molecule, so the ranks must not see it.
    void merge_alternating()
    {
        const size_t n = g_.size();
        std::vector<char> alt(n, 0);
        for (size_t v = 0; v < n; ++v) {
            int doubles = 0, triples = 0, ringdouble = 0;
            for (auto [w, o] : g_[v].nb) {
                doubles += o == 2;
                triples += o == 3;
                if (o == 2 && ring_size_through(g_, static_cast<int>(v), w, static_cast<int>(n)) != 0)
                    ++ringdouble;
            }
            alt[v] = doubles == 1 && triples == 0 && ringdouble == 1;
        }
        for (size_t v = 0; v < n; ++v) {
            if (!alt[v])
                continue;
            for (auto& [w, o] : g_[v].nb) {
                if (!alt[static_cast<size_t>(w)] || ring_size_through(g_, static_cast<int>(v), w, static_cast<int>(n)) == 0)
                    continue;
                if (o == 2) {
                    g_[v].needs_double = true;
                    table_kek_.insert({std::min(static_cast<int>(v), w), std::max(static_cast<int>(v), w)});
                }
                o = 4;
            }
        }
    }

    // One Kekule structure of the order-4 bonds: a perfect matching of the
    // atoms that need a double bond, built with the atoms numbered by rank
    // and their partners taken in rank order, so that it depends only on the
    // ranks, and found in polynomial time however many rings are fused.
    void kekulize()
    {
        kek_.clear();
        std::vector<int> todo;
        for (size_t v = 0; v < g_.size(); ++v)
            if (g_[v].needs_double)
                todo.push_back(static_cast<int>(v));
        if (todo.empty())
            return;
        std::sort(todo.begin(), todo.end(), [&](int a, int b) { return rank_[static_cast<size_t>(a)] < rank_[static_cast<size_t>(b)]; });
        std::vector<int> index(g_.size(), -1);
        for (size_t k = 0; k < todo.size(); ++k)
            index[static_cast<size_t>(todo[k])] = static_cast<int>(k);
        std::vector<std::vector<int>> adj(todo.size());
        for (size_t k = 0; k < todo.size(); ++k)
            for (auto [w, o] : g_[static_cast<size_t>(todo[k])].nb)   // neighbours are in rank order
                if (o == 4 && index[static_cast<size_t>(w)] >= 0)
                    adj[k].push_back(index[static_cast<size_t>(w)]);
        std::vector<int> mate(todo.size(), -1);
        if (maximum_matching(adj, mate) != 0) {
            kek_ = table_kek_;   // cannot happen (the table's bonds are one); kept as the safe answer
            return;
        }
        for (size_t k = 0; k < todo.size(); ++k)
            if (mate[k] > static_cast<int>(k))
                kek_.insert(std::minmax(todo[k], todo[static_cast<size_t>(mate[k])]));
    }

    std::vector<Node> g_;
    std::vector<int> rank_;
    bool complete_ = false;     // every carbon carries its hydrogens as atoms: counts are exact
    // Walk plan.
    std::vector<int> starts_, parent_, order_;       // order_: position in the walk
    std::vector<std::vector<int>> children_;
    std::vector<std::vector<int>> ringnb_;           // ring-closure partners per node, in writing order
    std::map<std::pair<int, int>, int> ringnum_;     // open ring bonds and their numbers
    std::vector<int> chir_;                          // "@" -1, "@@" +1
    std::map<std::pair<int, int>, char> dir_;        // bond direction, written from first to second node

    void build()
    {
        std::vector<int> node(static_cast<size_t>(natom) + 1, -1);
        for (int i = 1; i <= natom; ++i) {
            if (is_lone_pair(i) || atoms[i].atnum <= 0 || folded_hydrogen(i))
                continue;
            node[static_cast<size_t>(i)] = static_cast<int>(g_.size());
            g_.push_back(Node{i, atoms[i].atnum, static_cast<int>(std::lround(atoms[i].fcharge)), 0, {}, {}});
        }
        for (Node& n : g_)
            for (int s = 0; s < MAXIAT; ++s) {
                const int b = atoms[n.atom].iat[s];
                if (b == 0 || atoms[n.atom].bo[s] == 9)
                    continue;
                if (node[static_cast<size_t>(b)] >= 0) {
                    const int o = std::clamp(atoms[n.atom].bo[s], 1, 3);
                    n.nb.emplace_back(node[static_cast<size_t>(b)], o);
                } else if (folded_hydrogen(b)) {
                    ++n.h;
                    n.hatoms.push_back(b);
                }
            }
        for (Node& n : g_)
            for (auto [w, o] : n.nb)
                n.sum += o;
        merge_alternating();
        // Hydrogens are complete when no neutral atom of the organic subset
        // has fewer than its usual valence asks for.
        bool any_h = false;
        complete_ = true;
        for (const Node& n : g_) {
            any_h = any_h || n.h > 0;
            if (organic(n.z) && n.charge == 0 && n.h < implicit_h(n.z, n.sum))
                complete_ = false;
        }
        complete_ = complete_ && any_h;
        for (Node& n : g_)
            n.htotal = hydrogens(n);
    }

    // Hydrogens held as atoms are counted exactly; an atom without any in a
    // structure that lacks hydrogens takes its usual valence.
    bool exact(const Node& n) const { return complete_ || n.h > 0; }
    int hydrogens(const Node& n) const
    {
        if (exact(n))
            return n.h;
        return n.charge == 0 ? std::max(0, implicit_h(n.z, n.sum)) : charged_h(n.z, n.charge, n.sum);
    }

    void plan()
    {
        const size_t n = g_.size();
        parent_.assign(n, -2);
        order_.assign(n, -1);
        children_.assign(n, {});
        ringnb_.assign(n, {});
        for (Node& v : g_)
            std::sort(v.nb.begin(), v.nb.end(), [&](auto a, auto b) { return rank_[static_cast<size_t>(a.first)] < rank_[static_cast<size_t>(b.first)]; });
        std::vector<int> byrank(n);
        for (size_t i = 0; i < n; ++i)
            byrank[static_cast<size_t>(rank_[i] - 1)] = static_cast<int>(i);
        int next = 0;
        std::vector<std::pair<int, int>> closures;   // (earlier node, later node)
        for (int s : byrank) {
            if (parent_[static_cast<size_t>(s)] != -2)
                continue;
            starts_.push_back(s);
            // Iterative depth-first walk.
            std::vector<std::pair<int, size_t>> stack{{s, 0}};
            parent_[static_cast<size_t>(s)] = -1;
            order_[static_cast<size_t>(s)] = next++;
            while (!stack.empty()) {
                auto& [v, k] = stack.back();
                if (k >= g_[static_cast<size_t>(v)].nb.size()) {
                    stack.pop_back();
                    continue;
                }
                const int w = g_[static_cast<size_t>(v)].nb[k++].first;
                if (w == parent_[static_cast<size_t>(v)])
                    continue;
                if (order_[static_cast<size_t>(w)] >= 0) {
                    if (order_[static_cast<size_t>(w)] < order_[static_cast<size_t>(v)])
                        closures.emplace_back(w, v);
                    continue;
                }
                parent_[static_cast<size_t>(w)] = v;
                order_[static_cast<size_t>(w)] = next++;
                children_[static_cast<size_t>(v)].push_back(w);
                const int ww = w;
                stack.emplace_back(ww, 0);
            }
        }
        // A pair can show up twice (from both ends): keep it once.
        std::sort(closures.begin(), closures.end());
        closures.erase(std::unique(closures.begin(), closures.end()), closures.end());
        // The ring partners of each node in the order the walk meets them:
        // openings by the partner's position, closings likewise.
        for (auto [a, b] : closures) {
            ringnb_[static_cast<size_t>(a)].push_back(b);
            ringnb_[static_cast<size_t>(b)].push_back(a);
        }
        for (auto& v : ringnb_)
            std::sort(v.begin(), v.end(), [&](int x, int y) { return order_[static_cast<size_t>(x)] < order_[static_cast<size_t>(y)]; });
    }

    int order_between(int a, int b) const
    {
        for (auto [w, o] : g_[static_cast<size_t>(a)].nb)
            if (w == b)
                return o;
        return 1;
    }

    // Neighbours in the order the string states them, hydrogens as -1 - k.
    std::vector<int> stated_order(int v) const
    {
        std::vector<int> out;
        if (parent_[static_cast<size_t>(v)] >= 0)
            out.push_back(parent_[static_cast<size_t>(v)]);
        for (int k = 0; k < g_[static_cast<size_t>(v)].h; ++k)
            out.push_back(-1 - k);
        for (int w : ringnb_[static_cast<size_t>(v)])
            out.push_back(w);
        for (int w : children_[static_cast<size_t>(v)])
            out.push_back(w);
        return out;
    }

    Vec3 where(int v, int entry) const
    {
        const Node& n = g_[static_cast<size_t>(v)];
        if (entry < 0)
            return pos(n.hatoms[static_cast<size_t>(-1 - entry)]);
        return pos(g_[static_cast<size_t>(entry)].atom);
    }

    // Whether the bond v-w lies in a ring.
    bool ring_bond(int v, int w) const { return ring_size_through(g_, v, w, static_cast<int>(g_.size())) != 0; }

    // The sign of a centre from the coordinates: +1 "@@", -1 "@", 0 when
    // flat. A lone pair stands where a hydrogen would be written.
    int centre_sign(int v, bool lone) const
    {
        std::vector<int> st = stated_order(v);
        if (lone) {
            // The lone pair comes second after a bonded-from atom, else first;
            // moved to the front, it flips the sign once when it was second.
            const bool second = parent_[static_cast<size_t>(v)] >= 0;
            const Vec3 c = pos(g_[static_cast<size_t>(v)].atom);
            const Vec3 u = where(v, st[0]) - c, w1 = where(v, st[1]) - c, w2 = where(v, st[2]) - c;
            const double t = dot(u, cross(w1, w2));
            if (std::fabs(t) < 0.05)
                return 0;
            return (t > 0 ? 1 : -1) * (second ? -1 : 1);
        }
        const Vec3 p1 = where(v, st[0]), p2 = where(v, st[1]), p3 = where(v, st[2]), p4 = where(v, st[3]);
        const double vol = dot(p2 - p1, cross(p3 - p1, p4 - p1));
        if (std::fabs(vol) < 0.05)
            return 0;   // flat or no coordinates
        return vol > 0 ? 1 : -1;
    }

    void stereo()
    {
        const size_t n = g_.size();
        chir_.assign(n, 0);
        std::vector<char> ringonly(n, 0);   // centres told apart only by a ring partner
        for (size_t v = 0; v < n; ++v) {
            const Node& nd = g_[v];
            bool lone = false;
            if (!centre_candidate(v, &lone))
                continue;
            std::vector<int> r;
            for (auto [w, o] : nd.nb)
                r.push_back(sklass_[static_cast<size_t>(w)]);
            std::vector<int> sorted = r;
            std::sort(sorted.begin(), sorted.end());
            int pairs = 0;
            for (size_t k = 1; k < sorted.size(); ++k)
                pairs += sorted[k] == sorted[k - 1];
            if (pairs > 1)
                continue;
            if (pairs == 1) {
                // Two ring neighbours alike: a centre only with another on its ring.
                bool ring_pair = false;
                for (size_t x = 0; x < r.size(); ++x)
                    for (size_t y = x + 1; y < r.size(); ++y)
                        if (r[x] == r[y])
                            ring_pair = ring_bond(static_cast<int>(v), nd.nb[x].first) &&
                                        ring_bond(static_cast<int>(v), nd.nb[y].first);
                if (!ring_pair)
                    continue;
                ringonly[v] = 1;
            }
            chir_[v] = centre_sign(static_cast<int>(v), lone);
        }
        // A ring centre of the second kind stays only beside another centre
        // of its ring system.
        std::vector<int> system(n, -1);
        for (size_t v = 0; v < n; ++v) {
            if (system[v] >= 0)
                continue;
            std::vector<int> queue{static_cast<int>(v)};
            system[v] = static_cast<int>(v);
            for (size_t q = 0; q < queue.size(); ++q)
                for (auto [w, o] : g_[static_cast<size_t>(queue[q])].nb) {
                    (void)o;
                    if (system[static_cast<size_t>(w)] < 0 && ring_bond(queue[q], w)) {
                        system[static_cast<size_t>(w)] = static_cast<int>(v);
                        queue.push_back(w);
                    }
                }
        }
        for (size_t v = 0; v < n; ++v) {
            if (!ringonly[v] || chir_[v] == 0)
                continue;
            bool partner = false;
            for (size_t w = 0; w < n; ++w)
                partner = partner || (w != v && chir_[w] != 0 && system[w] == system[v]);
            if (!partner)
                chir_[v] = 0;
        }
        for (int c : chir_)
            has_stereo_ = has_stereo_ || c != 0;
        // Double bonds outside rings of up to seven atoms with distinct
        // substituents, in the order the string meets them: a mark one of
        // them sets can fix the side of the next, so the order must be the
        // string's, not the atom numbering's.
        std::vector<std::pair<int, int>> doubles;
        // A double bond of a large ring counts among the alternating ring
        // bonds; the one the string writes as "=" is marked as well.
        for (size_t a = 0; a < n; ++a)
            for (auto [b, o] : g_[a].nb)
                if ((o == 2 || (o == 4 && kek_.count(std::minmax(static_cast<int>(a), b)) != 0)) &&
                    order_[static_cast<size_t>(b)] > order_[a])
                    doubles.emplace_back(static_cast<int>(a), b);
        std::sort(doubles.begin(), doubles.end(), [&](const auto& x, const auto& y) {
            return order_[static_cast<size_t>(x.first)] < order_[static_cast<size_t>(y.first)];
        });
        for (auto [a, b] : doubles)
            mark_double(a, b);
    }

    // The heavy substituent of one end of a double bond that carries the
    // direction mark: the atom it is bonded from, else its first child,
    // else its ring-closure partner.
    int reference(int a, int partner) const
    {
        const Node& n = g_[static_cast<size_t>(a)];
        const size_t subs = n.nb.size() - 1 + static_cast<size_t>(n.h);
        if (subs < 1 || subs > 2 || n.nb.size() < 2)
            return -1;
        std::vector<int> others;
        for (auto [w, o] : n.nb)
            if (w != partner) {
                if (!written_single(a, w, o, kek_))
                    return -1;
                others.push_back(w);
            }
        if (others.size() == 2 && sklass_[static_cast<size_t>(others[0])] == sklass_[static_cast<size_t>(others[1])])
            return -1;
        const int p = parent_[static_cast<size_t>(a)];
        if (p >= 0 && p != partner)
            return p;
        for (int c : children_[static_cast<size_t>(a)])
            if (c != partner)
                return c;
        // Only a ring-closure partner (a double bond in a large ring): the
        // mark goes on the ring bond, written at its opening digit.
        for (int c : ringnb_[static_cast<size_t>(a)])
            if (c != partner)
                return c;
        return -1;
    }

    // up(ref relative to atom) from a written direction; 0 when none.
    int side(int atom, int ref) const
    {
        auto it = dir_.find({atom, ref});
        if (it != dir_.end())
            return it->second == '/' ? 1 : -1;
        it = dir_.find({ref, atom});
        if (it != dir_.end())
            return it->second == '/' ? -1 : 1;
        return 0;
    }

    void set_side(int atom, int ref, int up)
    {
        // The bond is written from the earlier of the two.
        if (order_[static_cast<size_t>(atom)] < order_[static_cast<size_t>(ref)])
            dir_[{atom, ref}] = up > 0 ? '/' : '\\';
        else
            dir_[{ref, atom}] = up > 0 ? '\\' : '/';
    }

    void mark_double(int a, int b)
    {
        if (ring_size_through(g_, a, b, 6) != 0)
            return;
        const int ra = reference(a, b), rb = reference(b, a);
        if (ra < 0 || rb < 0)
            return;
        const double phi = dihedral_rad(where(a, ra), pos(g_[static_cast<size_t>(a)].atom), pos(g_[static_cast<size_t>(b)].atom), where(b, rb));
        const Vec3 ab = pos(g_[static_cast<size_t>(b)].atom) - pos(g_[static_cast<size_t>(a)].atom);
        if (norm(ab) < 0.1 || std::fabs(std::fabs(phi) - 0.5 * std::numbers::pi) < 0.2)
            return;   // no coordinates, or twisted: nothing to tell
        const bool cis = std::fabs(phi) < 0.5 * std::numbers::pi;
        int sa = fixed_side(a, b, ra);
        int sb = fixed_side(b, a, rb);
        has_stereo_ = true;
        if (sa == 0 && sb == 0)
            sa = 1;
        if (sa == 0)
            sa = cis ? sb : -sb;
        if (sb == 0)
            sb = cis ? sa : -sa;
        // Each end states its side by a mark of its own; one fixed only
        // through a conjugated neighbour gets the mark that neighbour implies.
        // Both already fixed by neighbouring double bonds: left as they are.
        if (!end_marked(a, b))
            set_side(a, ra, sa);
        if (!end_marked(b, a))
            set_side(b, rb, sb);
    }

    // Whether the bond v-w of order o is written single: order 1, or one of
    // the alternating ring bonds that the Kekule structure keeps single
    // (kek: the chosen double bonds).
    static bool written_single(int v, int w, int o, const std::set<std::pair<int, int>>& kek)
    {
        return o == 1 || (o == 4 && kek.count(std::minmax(v, w)) == 0);
    }

    // Whether a bond of end a of the double bond a=b (other than a=b) carries a mark.
    bool end_marked(int a, int b) const
    {
        for (auto [w, o] : g_[static_cast<size_t>(a)].nb)
            if (w != b && written_single(a, w, o, kek_) && side(a, w) != 0)
                return true;
        return false;
    }

    // The side of substituent r at end a of the double bond a=b as the
    // marks written so far fix it: the mark of the bond a-r; else the
    // opposite of a marked other substituent of a; else, when r is itself
    // an end of another double bond, the side that the mark of its other
    // substituent gives the bond r-a (the two substituents of a
    // double-bond end lie on opposite sides). 0 when nothing fixes it.
    // Without the last, two conjugated double bonds could each mark the
    // single bond between them, the second against the first.
    int fixed_side(int a, int b, int r) const
    {
        if (const int s = side(a, r); s != 0)
            return s;
        for (auto [w, o] : g_[static_cast<size_t>(a)].nb)
            if (w != b && w != r && written_single(a, w, o, kek_))
                if (const int s = side(a, w); s != 0)
                    return -s;
        for (auto [q, o] : g_[static_cast<size_t>(r)].nb) {
            if (q == a || written_single(r, q, o, kek_) || o == 3)
                continue;
            for (auto [w, o2] : g_[static_cast<size_t>(r)].nb)
                if (w != q && w != a && written_single(r, w, o2, kek_))
                    if (const int s = side(r, w); s != 0)
                        return s;
        }
        return 0;
    }

    std::string atom_text(int v) const
    {
        const Node& n = g_[static_cast<size_t>(v)];
        const int sum = n.sum;
        const int h = n.htotal;
        const std::string sym = symbol_of(n.z);
        if (organic(n.z) && n.charge == 0 && chir_[static_cast<size_t>(v)] == 0 &&
            (!exact(n) || implicit_h(n.z, sum) == h))
            return sym;
        std::string s = "[" + sym;
        if (chir_[static_cast<size_t>(v)] != 0)
            s += chir_[static_cast<size_t>(v)] > 0 ? "@@" : "@";
        if (h > 0)
            s += h == 1 ? std::string("H") : "H" + std::to_string(h);
        if (n.charge != 0) {
            s += n.charge > 0 ? '+' : '-';
            const int m = std::abs(n.charge);
            if (m > 1)
                s += std::to_string(m);
        }
        return s + "]";
    }

    std::string bond_text(int from, int to) const
    {
        int o = order_between(from, to);
        if (o == 4)
            o = kek_.count({std::min(from, to), std::max(from, to)}) ? 2 : 1;
        if (o == 2)
            return "=";
        if (o == 3)
            return "#";
        auto it = dir_.find({from, to});
        if (it != dir_.end())
            return std::string(1, it->second);
        it = dir_.find({to, from});
        if (it != dir_.end())
            return std::string(1, it->second == '/' ? '\\' : '/');
        return "";
    }

    int free_number()
    {
        for (int k = 1; k < 100; ++k) {
            bool used = false;
            for (const auto& [pair, num] : ringnum_)
                used = used || num == k;
            if (!used)
                return k;
        }
        return 0;
    }

    void write(int root, std::string& out)
    {
        // An explicit stack keeps long chains off the call stack.
        struct Frame {
            int v;
            size_t child;
            bool closes_branch;
            bool written;
        };
        std::vector<Frame> stack{{root, 0, false, false}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (!f.written) {
                f.written = true;
                out += atom_text(f.v);
                std::vector<std::pair<int, int>> closed;
                for (int w : ringnb_[static_cast<size_t>(f.v)]) {
                    const std::pair<int, int> key{std::min(f.v, w), std::max(f.v, w)};
                    auto it = ringnum_.find(key);
                    int num;
                    if (it == ringnum_.end()) {
                        num = free_number();
                        ringnum_[key] = num;
                        out += bond_text(f.v, w);
                    } else {
                        num = it->second;
                        closed.push_back(key);
                    }
                    out += num < 10 ? std::to_string(num) : "%" + std::to_string(num);
                }
                // Numbers closed here are free again only after this atom.
                for (const auto& key : closed)
                    ringnum_.erase(key);
            }
            const auto& ch = children_[static_cast<size_t>(f.v)];
            if (f.child < ch.size()) {
                const int w = ch[f.child];
                const bool branch = f.child + 1 < ch.size();
                ++f.child;
                if (branch)
                    out += '(';
                out += bond_text(f.v, w);
                stack.push_back({w, 0, branch, false});
                continue;
            }
            const bool close = f.closes_branch;
            stack.pop_back();
            if (close)
                out += ')';
        }
    }
};

} // namespace

std::string canonical_smiles()
{
    Writer w;
    return w.run();
}

int write_smiles()
{
    const std::string s = canonical_smiles();
    if (s.empty()) {
        show_error("Error in smiles string", "Error");
        return 0;
    }
    // The program reads SMILES lines of up to SMILES_MAXLINE characters: a
    // longer string is not written (the file could not be read back), and
    // the title is shortened to fit beside it.
    if (s.size() > static_cast<std::size_t>(SMILES_MAXLINE)) {
        char msg[200];
        std::snprintf(msg, sizeof msg,
                      "The SMILES string of this structure has %d characters; SMILES files are read up to %d "
                      "characters a line. The file was not written.",
                      static_cast<int>(s.size()), SMILES_MAXLINE);
        show_error(msg, "Error");
        return 0;
    }
    SaveFile f = open_output_file("Error");
    if (!f)
        return 0;
    std::string t(title);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    std::string line = s + " " + t;
    if (line.size() > static_cast<std::size_t>(SMILES_MAXLINE))
        line.resize(static_cast<std::size_t>(SMILES_MAXLINE));
    std::fprintf(f.get(), "%s\n", line.c_str());
    log_line("%s  test\n", line.c_str());
    return f.commit() ? 1 : 0;
}
