// Small-ring perception for the atom typers: every 3-, 4-, 5- and 6-ring
// of the current structure, found by bounded walks over the neighbour
// slots, with the aromaticity tests that the typing rules rely on. Rings are
// told apart by a hash of their atom sets, and each atom's rings are looked
// up in a per-atom index built with the tables.
#include "forcefield/typing/typerings.h"

#include <algorithm>
#include <cstddef>
#include <cassert>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "model/atoms.h"

TypeRings typerings{};

namespace {

constexpr int ORDER_COORD = 9;
constexpr uint32_t TFLAG_RING_BITS = 0xF0u << 16;   // tflags 0x10, 0x20, 0x40, 0x80

bool valid_atom(int a) { return a >= 1 && a < MAXATOM; }

int capacity(int small, int fixed) { return natom < 1000 ? small : fixed; }

// A ring as a set of atoms: its atoms sorted, so that the same ring found in
// any walk order (once per atom and direction) has one key.
using RingKey = std::array<int, 6>;

struct RingKeyHash {
    size_t operator()(const RingKey& k) const
    {
        uint64_t h = 1469598103934665603ull;
        for (int v : k)
            h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

using RingSet = std::unordered_set<RingKey, RingKeyHash>;

// The rings stored so far, by size (3..6), as sets of atoms.
RingSet stored[7];

// Appends a candidate unless its atoms are already stored. A full table keeps
// the rings it has; the message comes once, when the last row is filled.
template <size_t N, size_t W>
void add_ring(std::vector<std::array<int, W>>& table, int& count, int cap, const int* cand, const char* msg,
              Status& st)
{
    if (count >= cap)
        return;   // a full table takes nothing, stored or not
    RingKey key{};
    std::copy(cand, cand + N, key.begin());
    std::sort(key.begin(), key.begin() + N);
    if (!stored[N].insert(key).second)
        return;
    std::array<int, W> row{};
    std::copy(cand, cand + N, row.begin());
    table.push_back(row);
    ++count;
    if (count >= cap)
        st.warn(msg, "ERROR");
}

// Per-atom ring membership: for each size, the rows holding atom a are
// rows[start[a]] .. rows[start[a + 1] - 1], in table order. Built once the
// tables are complete, so the look-ups need not scan the tables.
struct RingIndex {
    std::vector<int> start;
    std::vector<int> rows;
};
RingIndex ring_index[7];

// A ring as seen from its member `from`: going round the ring from it, each
// member's element, heavy neighbours and hydrogens and the order of the bond
// to the next member, the smaller of the two ways round. No numbering of the
// atoms changes it.
std::vector<int> ring_key(const int* ring, int size, int from)
{
    auto member = [](int a) {
        int heavy_n = 0, h = 0;
        for (int k = 0; k < MAXIAT; ++k) {
            const int y = atoms[a].iat[k];
            if (y == 0)
                continue;
            ++(atoms[y].atnum == 1 ? h : heavy_n);
        }
        return atoms[a].atnum * 64 + std::min(heavy_n, 7) * 8 + std::min(h, 7);
    };
    int start = 0;
    for (int j = 0; j < size; ++j)
        if (ring[j] == from)
            start = j;
    std::vector<int> best;
    for (int dir : {1, -1}) {
        std::vector<int> key;
        for (int j = 0; j < size; ++j) {
            const int a = ring[((start + dir * j) % size + size) % size];
            const int b = ring[((start + dir * (j + 1)) % size + size) % size];
            key.push_back(member(a));
            key.push_back(slot_order(a, b));
        }
        if (best.empty() || key < best)
            best = key;
    }
    return best;
}

template <size_t W>
void build_index(RingIndex& idx, const std::vector<std::array<int, W>>& table, int size, int natoms)
{
    idx.start.assign(static_cast<size_t>(natoms) + 2, 0);
    for (const auto& row : table)
        for (int k = 0; k < size; ++k)
            if (row[k] >= 1 && row[k] <= natoms)
                ++idx.start[static_cast<size_t>(row[k]) + 1];
    for (size_t a = 1; a < idx.start.size(); ++a)
        idx.start[a] += idx.start[a - 1];
    idx.rows.assign(static_cast<size_t>(idx.start.back()), 0);
    std::vector<int> fill(idx.start.begin(), idx.start.end() - 1);
    for (size_t r = 0; r < table.size(); ++r)
        for (int k = 0; k < size; ++k) {
            const int a = table[r][k];
            if (a >= 1 && a <= natoms)
                idx.rows[static_cast<size_t>(fill[static_cast<size_t>(a)]++)] = static_cast<int>(r);
        }
    // An atom's rings in an order of their own, not the order the walk met
    // them in: whatever asks for an atom's first ring (a fusion atom's) gets
    // the same ring however the file numbered the atoms.
    for (int a = 1; a <= natoms; ++a) {
        int* first = idx.rows.data() + idx.start[static_cast<size_t>(a)];
        int* last = idx.rows.data() + idx.start[static_cast<size_t>(a) + 1];
        if (last - first < 2)
            continue;
        std::vector<std::pair<std::vector<int>, int>> keyed;
        for (int* r = first; r != last; ++r)
            keyed.emplace_back(ring_key(table[static_cast<size_t>(*r)].data(), size, a), *r);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t k = 0; k < keyed.size(); ++k)
            first[k] = keyed[k].second;
    }
}

// Atoms on a cycle of the bond graph, every slot counted in both directions
// (coordinated bonds and hydrogens too, so every walk's graph is inside it):
// an atom on no cycle is on no ring of any walk. Marked by find_small_rings;
// all atoms count as cyclic when a slot is out of the ordinary.
std::vector<char> cyclic;
int shortcut_users = 0;

void mark_cyclic_atoms()
{
    const int n = natom;
    cyclic.assign(static_cast<size_t>(n) + 2, 0);
    // Each bond once: from its lower atom, or from the atom that alone
    // holds it in a slot.
    auto holds = [](int a, int b) {
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[a].iat[k] == b)
                return true;
        return false;
    };
    std::vector<std::pair<int, int>> edges;
    edges.reserve(static_cast<size_t>(n) + 16);
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int x = atoms[i].iat[k];
            if (x < 1)
                continue;
            if (x == i || x > n) {
                // A slot holding its own atom or one past the structure:
                // the walks may go anywhere, so let them decide everywhere.
                std::fill(cyclic.begin(), cyclic.end(), 1);
                return;
            }
            bool first_slot = true;   // the same partner in two slots is one bond
            for (int j = 0; j < k && first_slot; ++j)
                first_slot = atoms[i].iat[j] != x;
            if (first_slot && (i < x || !holds(x, i)))
                edges.emplace_back(i, x);
        }
    // Adjacency in one block; edge e joins edges[e].first and .second.
    std::vector<int> start(static_cast<size_t>(n) + 2, 0), adj(edges.size() * 2), eid(edges.size() * 2);
    for (const auto& [a, b] : edges)
        ++start[static_cast<size_t>(a) + 1], ++start[static_cast<size_t>(b) + 1];
    for (int i = 1; i <= n + 1; ++i)
        start[static_cast<size_t>(i)] += start[static_cast<size_t>(i) - 1];
    std::vector<int> fill(start.begin(), start.end());
    for (size_t e = 0; e < edges.size(); ++e) {
        const auto [a, b] = edges[e];
        adj[static_cast<size_t>(fill[static_cast<size_t>(a)])] = b;
        eid[static_cast<size_t>(fill[static_cast<size_t>(a)]++)] = static_cast<int>(e);
        adj[static_cast<size_t>(fill[static_cast<size_t>(b)])] = a;
        eid[static_cast<size_t>(fill[static_cast<size_t>(b)]++)] = static_cast<int>(e);
    }
    // Bridges by depth-first low links, without recursion; both ends of an
    // edge that is not a bridge lie on a cycle.
    std::vector<int> order(static_cast<size_t>(n) + 2, 0), low(static_cast<size_t>(n) + 2, 0);
    std::vector<int> next(start.begin(), start.end());
    struct Frame {
        int v, via;
    };
    std::vector<Frame> stack;
    int clock = 0;
    for (int root = 1; root <= n; ++root) {
        if (order[static_cast<size_t>(root)] != 0)
            continue;
        order[static_cast<size_t>(root)] = low[static_cast<size_t>(root)] = ++clock;
        stack.push_back({root, -1});
        while (!stack.empty()) {
            const Frame f = stack.back();
            const size_t v = static_cast<size_t>(f.v);
            if (next[v] < start[v + 1]) {
                const int j = next[v]++;
                const int w = adj[static_cast<size_t>(j)];
                if (eid[static_cast<size_t>(j)] == f.via)
                    continue;
                if (order[static_cast<size_t>(w)] == 0) {
                    order[static_cast<size_t>(w)] = low[static_cast<size_t>(w)] = ++clock;
                    stack.push_back({w, eid[static_cast<size_t>(j)]});
                } else {
                    low[v] = std::min(low[v], order[static_cast<size_t>(w)]);
                }
                continue;
            }
            stack.pop_back();
            if (f.via >= 0) {
                const auto [a, b] = edges[static_cast<size_t>(f.via)];
                const size_t parent = static_cast<size_t>(a == f.v ? b : a);
                low[parent] = std::min(low[parent], low[v]);
                if (low[v] <= order[parent])   // not a bridge
                    cyclic[v] = cyclic[parent] = 1;
            }
        }
    }
}

bool on_no_cycle(int atom)
{
    return atom >= 1 && static_cast<size_t>(atom) < cyclic.size() && cyclic[static_cast<size_t>(atom)] == 0;
}

// The row numbers of the table of that size holding the atom.
std::pair<const int*, const int*> rows_of(int size, int atom)
{
    if (size < 3 || size > 6)
        return {nullptr, nullptr};
    const RingIndex& idx = ring_index[size];
    if (atom < 1 || static_cast<size_t>(atom) + 1 >= idx.start.size())
        return {nullptr, nullptr};
    const int* base = idx.rows.data();
    return {base + idx.start[static_cast<size_t>(atom)], base + idx.start[static_cast<size_t>(atom) + 1]};
}

bool in_row6(int atom)
{
    auto [b, e] = rows_of(6, atom);
    return b != e;
}

// Both atoms in one six-ring already found aromatic.
bool in_aromatic_row6(int a, int b)
{
    auto [first, last] = rows_of(6, a);
    for (const int* r = first; r != last; ++r) {
        const auto& row = typerings.ring6[static_cast<size_t>(*r)];
        if (row[6] == 1 && std::find(row.begin(), row.begin() + 6, b) != row.begin() + 6)
            return true;
    }
    return false;
}

bool aromatic_mark(int atom) { return (atoms[atom].flags & AF_AROM) != 0; }

// Both atoms in a five-ring already found aromatic other than the ring
// self (told by its atoms).
bool in_other_aromatic_row5(int a, int b, const int* self)
{
    auto [first, last] = rows_of(5, a);
    for (const int* r = first; r != last; ++r) {
        const auto& row = typerings.ring5[static_cast<size_t>(*r)];
        if (row[5] != 1 || std::find(row.begin(), row.begin() + 5, b) == row.begin() + 5)
            continue;
        bool same = true;
        for (int k = 0; k < 5 && same; ++k)
            same = std::find(self, self + 5, row[k]) != self + 5;
        if (!same)
            return true;
    }
    return false;
}

// Highest bond order of an atom outside its coordinated bonds.
bool has_multiple_bond(int atom)
{
    const Atom& at = atoms[atom];
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] != 0 && at.bo[k] != ORDER_COORD && at.bo[k] > 1)
            return true;
    return false;
}

// A ring sulfur with more than two bonded partners (a sulfoxide or sulfone
// drawn charge-separated, with single bonds to O-) has no lone pair to give
// to a five-ring.
bool sulfur_without_lone_pair(int atom)
{
    if (atoms[atom].atnum != 16)
        return false;
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[atom].iat[k] != 0 && atoms[atom].bo[k] != ORDER_COORD && atoms[atoms[atom].iat[k]].atnum != 0;
    return n > 2;
}

bool has_double_bond(int atom)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[atom].iat[k] != 0 && atoms[atom].bo[k] == 2)
            return true;
    return false;
}

// Number of slots of a holding b with order 2.
int double_slots(int a, int b)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b && atoms[a].bo[k] == 2)
            ++n;
    return n;
}

} // namespace

int is_ff_bonded(int a, int b)
{
    assert(valid_atom(a));
    const Atom& at = atoms[a];
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] == b && b != 0 && at.bo[k] != ORDER_COORD)
            return 1;
    return 0;
}

Status find_small_rings(int /*unused*/)
{
    Status st;
    TypeRings& t = typerings;
    t.ring3.clear();
    t.ring4.clear();
    t.ring5.clear();
    t.ring6.clear();
    t.count3 = t.count4 = t.count5 = t.count6 = 0;
    t.cap3 = capacity(2 * natom + 6, 1666);
    t.cap4 = capacity(2 * natom + 5, 1250);
    t.cap5 = capacity(2 * natom + 4, 1000);
    t.cap6 = capacity(2 * natom + 10, 2500);
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~(static_cast<uint32_t>(AF_AROM) | TFLAG_RING_BITS);
    for (int size = 3; size <= 6; ++size) {
        stored[size].clear();
        ring_index[size] = RingIndex{};
    }

    // Each ring is found once per atom and direction; the first walk that
    // finds it is stored. A walk goes deeper only while a table of a larger
    // ring has room: once they are full, nothing it finds could be stored,
    // so the tables come out as a walk to the end would leave them, and a
    // densely bonded structure costs no more than its tables hold.
    // is_ff_bonded(p, x) is read from a mark on p's neighbours. An atom on
    // no cycle is never stepped on: no ring passes through it.
    // Marks go only to neighbours of atoms 1..natom: the table reaches the
    // highest of them, not the whole atom table.
    int top = natom;
    for (int i = 1; i <= natom; ++i)
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] > top && atoms[i].iat[s] < MAXATOM)
                top = atoms[i].iat[s];
    std::vector<int> mark(static_cast<size_t>(top) + 1, 0);
    auto bonded_to_p = [&](int p, int x) { return x > 0 && x <= top && mark[static_cast<size_t>(x)] == p; };
    auto room = [&](int from) {
        return (from <= 4 && t.count4 < t.cap4) || (from <= 5 && t.count5 < t.cap5) || t.count6 < t.cap6;
    };
    mark_cyclic_atoms();
    for (int p = 1; p <= natom; ++p) {
        const Atom& ap = atoms[p];
        if (t.count3 >= t.cap3 && !room(4))
            break;
        if (on_no_cycle(p))
            continue;
        for (int s = 0; s < MAXIAT; ++s)
            if (ap.iat[s] > 0 && ap.iat[s] < MAXATOM && ap.bo[s] != ORDER_COORD)
                mark[static_cast<size_t>(ap.iat[s])] = p;
        for (int s1 = 0; s1 < MAXIAT; ++s1) {
            int r = ap.iat[s1];
            if (!valid_atom(r) || on_no_cycle(r))
                continue;
            const Atom& ar = atoms[r];
            for (int s2 = 0; s2 < MAXIAT; ++s2) {
                int v = ar.iat[s2];
                if (!valid_atom(v) || v == p || ar.bo[s2] == ORDER_COORD || on_no_cycle(v))
                    continue;
                if (bonded_to_p(p, v)) {
                    int c[3] = {p, r, v};
                    add_ring<3>(t.ring3, t.count3, t.cap3, c, "Error. Too many 3 membered rings!", st);
                    continue;
                }
                if (!room(4))
                    continue;
                const Atom& av = atoms[v];
                for (int s3 = 0; s3 < MAXIAT; ++s3) {
                    int a = av.iat[s3];
                    if (!valid_atom(a) || av.bo[s3] == ORDER_COORD || a == r || a == p || on_no_cycle(a))
                        continue;
                    if (bonded_to_p(p, a)) {
                        int c[4] = {p, r, v, a};
                        add_ring<4>(t.ring4, t.count4, t.cap4, c, "Error. Too many 4 membered rings!", st);
                        continue;
                    }
                    if (!room(5))
                        continue;
                    const Atom& aa = atoms[a];
                    for (int s4 = 0; s4 < MAXIAT; ++s4) {
                        int x = aa.iat[s4];
                        if (!valid_atom(x) || aa.bo[s4] == ORDER_COORD || x == v || x == r || x == p ||
                            on_no_cycle(x))
                            continue;
                        if (bonded_to_p(p, x)) {
                            int c[5] = {p, r, v, a, x};
                            add_ring<5>(t.ring5, t.count5, t.cap5, c, "Error. Too many 5 membered rings!", st);
                            continue;
                        }
                        if (t.count6 >= t.cap6)
                            continue;
                        const Atom& ax = atoms[x];
                        for (int s5 = 0; s5 < MAXIAT; ++s5) {
                            int y = ax.iat[s5];
                            if (!valid_atom(y) || ax.bo[s5] == ORDER_COORD || y == a || y == v || y == r ||
                                y == p)
                                continue;
                            if (bonded_to_p(p, y)) {
                                int c[6] = {p, r, v, a, x, y};
                                add_ring<6>(t.ring6, t.count6, t.cap6, c, "Error. Too many 6 membered rings!", st);
                            }
                        }
                    }
                }
            }
        }
    }

    for (int size = 3; size <= 6; ++size)
        stored[size] = RingSet{};   // the memory goes back; the index stays
    build_index(ring_index[3], t.ring3, 3, natom);
    build_index(ring_index[4], t.ring4, 4, natom);
    build_index(ring_index[5], t.ring5, 5, natom);
    build_index(ring_index[6], t.ring6, 6, natom);

    // Aromatic marks. A ring may count as aromatic only through the marks
    // of a ring fused to it (Kekule naphthalene, indole), so each table is
    // tested again until no ring changes: the result must not depend on
    // which of two fused rings happens to be stored first, and a benzene
    // ring drawn with one double bond between two aromatic five-rings is
    // aromatic too.
    for (auto& row : t.ring6)
        row[6] = 0;
    for (auto& row : t.ring5)
        row[5] = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& row : t.ring6) {
            if (row[6] == 0 && is_aromatic_ring6(row.data())) {
                row[6] = 1;
                for (int k = 0; k < 6; ++k)
                    atoms[row[k]].flags |= AF_AROM;
                changed = true;
            }
        }
        for (size_t i = 0; i < t.ring5.size(); ++i) {
            auto& row = t.ring5[i];
            if (row[5] == 0 && is_aromatic_ring5(static_cast<int>(i), row.data())) {
                row[5] = 1;
                for (int k = 0; k < 5; ++k)
                    atoms[row[k]].flags |= AF_AROM;
                changed = true;
            }
        }
    }
    return st;
}

int is_aromatic_ring6(const int* ring)
{
    int d = 0;
    bool used[6] = {};
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) {
            int n = double_slots(ring[i], ring[j]);
            if (n > 0) {
                d += n;
                used[i] = used[j] = true;
            }
        }
    if (d == 3)
        return 1;
    if (d == 0)
        return 0;
    // A ring bond shared with an aromatic ring stands in for a double bond
    // only when both its atoms carry a double bond there; a pyrrole-type
    // nitrogen gives its lone pair to its own five-ring alone. The two atoms
    // must be bonded in this ring: two aromatic atoms on opposite sides of
    // the ring (a six-ring between a furoxan and a tetrazole) are no double bond.
    // Such bonds may not share an atom; the most of them is counted, trying
    // every ring atom as the first, so that where the ring's listing starts
    // does not matter (the central ring of a benzobis(thiadiazole)).
    // An atom left over whose double bond is a bond of another aromatic
    // six-ring gives this ring its one pi electron (pyrene's ring drawn with
    // two double bonds of its own and one to each of two aromatic
    // neighbours: 2 + 2 + 1 + 1).
    auto exo_in_aromatic6 = [ring](int i) {
        const Atom& at = atoms[ring[i]];
        for (int k = 0; k < MAXIAT; ++k) {
            const int y = at.iat[k];
            if (y != 0 && at.bo[k] == 2 && std::find(ring, ring + 6, y) == ring + 6 && aromatic_mark(y) &&
                in_aromatic_row6(ring[i], y))
                return true;
        }
        return false;
    };
    int most = 0;
    for (int start = 0; start < 6; ++start) {
        bool taken[6];
        std::copy(used, used + 6, taken);
        int n = 0;
        for (int step = 0; step < 6; ++step) {
            const int i = (start + step) % 6, j = (i + 1) % 6;
            if (taken[i] || taken[j])
                continue;
            if (aromatic_mark(ring[i]) && aromatic_mark(ring[j]) && has_double_bond(ring[i]) &&
                has_double_bond(ring[j])) {
                taken[i] = taken[j] = true;
                n += 2;
            }
        }
        for (int i = 0; i < 6; ++i)
            if (!taken[i] && aromatic_mark(ring[i]) && exo_in_aromatic6(i))
                ++n;
        most = std::max(most, n);
    }
    return 2 * d + most >= 6 ? 1 : 0;
}

int is_aromatic_ring5(int /*index*/, const int* ring)
{
    int d = 0;
    int possum = -1;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 5; ++j) {
            int n = double_slots(ring[i], ring[j]);
            if (n > 0) {
                d += n;
                possum = i + j;
            }
        }
    int hetero = 0;
    for (int k = 0; k < 5; ++k)
        if (atoms[ring[k]].atnum != 6 && !has_multiple_bond(ring[k]) && !sulfur_without_lone_pair(ring[k]))
            hetero = ring[k];
    if (hetero == 0)
        return 0;
    if (d >= 2)
        return 1;
    // Ring bonds shared with aromatic six-rings stand in for double bonds
    // (benzofuran, furopyridine and indole drawn with their shared bonds
    // single), and so do those shared with an aromatic five-ring when both
    // atoms carry a double bond in it (the central ring of a fused
    // tris-thiophene, an isoxazole fused to an isothiazole).
    int shared = 0;
    for (int i = 0; i < 5; ++i) {
        int x = ring[i], y = ring[(i + 1) % 5];
        if (double_slots(x, y) != 0 || !aromatic_mark(x) || !aromatic_mark(y))
            continue;
        if (in_aromatic_row6(x, y) ||
            (has_double_bond(x) && has_double_bond(y) && in_other_aromatic_row5(x, y, ring)))
            ++shared;
    }
    if (d + shared >= 2)
        return 1;
    if (d != 1)
        return 0;
    int others[3];
    switch (possum) {
    case 1: others[0] = 2, others[1] = 3, others[2] = 4; break;
    case 3: others[0] = 0, others[1] = 3, others[2] = 4; break;
    case 4: others[0] = 1, others[1] = 2, others[2] = 3; break;
    case 5: others[0] = 0, others[1] = 1, others[2] = 4; break;
    case 7: others[0] = 0, others[1] = 1, others[2] = 2; break;
    default: return 0;   // the double bond is a chord of the ring
    }
    int h = -1;
    for (int k = 0; k < 3; ++k)
        if (ring[others[k]] == hetero)
            h = k;
    if (h < 0)
        return 0;
    for (int k = 0; k < 3; ++k) {
        if (k == h)
            continue;
        int a = ring[others[k]];
        if (aromatic_mark(a) && in_row6(a))
            return 1;
    }
    return 0;
}

int count_atom_rings(int size, int atom)
{
    auto [first, last] = rows_of(size, atom);
    return static_cast<int>(last - first);
}

void get_atom_ring(int atom, int size, int k, int* out)
{
    auto [first, last] = rows_of(size, atom);
    if (k < 0 || k >= last - first)
        return;
    const size_t r = static_cast<size_t>(first[k]);
    switch (size) {
    case 3: std::copy(typerings.ring3[r].begin(), typerings.ring3[r].begin() + 3, out); break;
    case 4: std::copy(typerings.ring4[r].begin(), typerings.ring4[r].begin() + 4, out); break;
    case 5: std::copy(typerings.ring5[r].begin(), typerings.ring5[r].begin() + 5, out); break;
    case 6: std::copy(typerings.ring6[r].begin(), typerings.ring6[r].begin() + 6, out); break;
    default: break;
    }
}

namespace {

// What one step of a ring walk passes over. The walks differ step by step
// (the typing rules were tuned against exactly these walks), so each keeps
// its own rules while sharing the walk itself.
struct RingStep {
    bool skip_coord;      // slots of order 9 (coordinated bonds)
    bool skip_hydrogen;   // hydrogen atoms
    bool not_by_start;    // atoms already bonded to the start (a shortcut)
};

// The start of a walk: its partners by ordinary (not coordinated) slots, so
// that is_ff_bonded(start, x) is a look at a few numbers.
struct WalkStart {
    int partner[MAXIAT];
    int n = 0;
    explicit WalkStart(int atom)
    {
        const Atom& a = atoms[atom];
        for (int k = 0; k < MAXIAT; ++k)
            if (a.iat[k] != 0 && a.bo[k] != ORDER_COORD)
                partner[n++] = a.iat[k];
    }
    // is_ff_bonded(start, x) for an atom x (x != 0).
    bool bonded(int x) const
    {
        for (int k = 0; k < n; ++k)
            if (partner[k] == x)
                return true;
        return false;
    }
};

// Depth-first walk over the neighbour slots from path[depth - 1]; the ring
// closes when the size-th atom is bonded to the start. Atoms already on the
// path are never revisited. Under the shortcut an atom on no cycle is not
// stepped on: no closed path goes through it, so the walk finds the same
// ring, in the same order, without the dead branches.
bool walk_ring(std::array<int, 6>& path, int depth, int size, const RingStep* steps, const WalkStart& start)
{
    const Atom& from = atoms[path[depth - 1]];
    const RingStep& step = steps[depth - 1];
    const bool prune = shortcut_users > 0;
    for (int s = 0; s < MAXIAT; ++s) {
        int x = from.iat[s];
        if (!valid_atom(x) || (step.skip_coord && from.bo[s] == ORDER_COORD) ||
            (step.skip_hydrogen && atoms[x].atnum == 1) || (prune && on_no_cycle(x)))
            continue;
        if (std::find(path.begin(), path.begin() + depth - 1, x) != path.begin() + depth - 1)
            continue;
        if (step.not_by_start && start.bonded(x))
            continue;
        path[depth] = x;
        if (depth + 1 == size ? start.bonded(x) : walk_ring(path, depth + 1, size, steps, start))
            return true;
    }
    return false;
}

// One ring of the size through the atom into out[0..size-1] (the atom first);
// out is left alone when there is none.
bool ring_through(int atom, int size, const RingStep* steps, int* out)
{
    assert(valid_atom(atom));
    assert(size >= 3 && size <= 6);
    if (shortcut_users > 0 && on_no_cycle(atom))
        return false;
    std::array<int, 6> path{};
    path[0] = atom;
    const WalkStart start(atom);
    if (!walk_ring(path, 1, size, steps, start))
        return false;
    std::copy(path.begin(), path.begin() + size, out);
    return true;
}

} // namespace

RingWalkShortcut::RingWalkShortcut(bool mark_now)
{
    if (mark_now)
        mark_cyclic_atoms();
    ++shortcut_users;
}
RingWalkShortcut::~RingWalkShortcut() { --shortcut_users; }

bool atom_on_no_ring(int atom) { return shortcut_users > 0 && on_no_cycle(atom); }

int ring3_through(int atom, int* out)
{
    static constexpr RingStep steps[] = {{true, true, false}, {true, true, false}};
    return ring_through(atom, 3, steps, out) ? 1 : 0;
}

int ring4_through(int atom, int* out)
{
    static constexpr RingStep steps[] = {{true, false, false}, {true, false, false}, {true, false, false}};
    return ring_through(atom, 4, steps, out) ? 1 : 0;
}

int ring5_through(int atom, int* out)
{
    static constexpr RingStep steps[] = {
        {false, false, false}, {true, false, true}, {true, false, true}, {true, false, false}};
    std::fill(out, out + 6, 0);
    return ring_through(atom, 5, steps, out) ? 1 : 0;
}

int ring6_through(int atom, int* out)
{
    static constexpr RingStep steps[] = {
        {false, false, false}, {true, false, false}, {true, false, true}, {true, false, true},
        {false, false, false}};
    std::fill(out, out + 6, 0);
    return ring_through(atom, 6, steps, out) ? 1 : 0;
}
