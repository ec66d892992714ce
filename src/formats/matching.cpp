// Edmonds' blossom method: from each unmatched vertex a breadth-first search
// for an augmenting path over alternating edges; an odd cycle met on the way
// (a blossom) is contracted to its base so that the search goes on through it.
#include "formats/matching.h"

#include <cstddef>

namespace {

// Grows a matching one augmenting path at a time until none is left. maximum_matching hands over
// the caller's mate vector and calls augment_from once for each vertex still free. There find_path
// searches and leaves its trail in parent_, which augment_from then follows back to the root, so
// the search must come directly before the flip. A vertex once matched stays matched, though its
// partner may change. g_ and mate_ refer to the caller's vectors, which must outlive the object.
class Blossom {
public:
    Blossom(const std::vector<std::vector<int>>& adj, std::vector<int>& mate)
        : g_(adj), mate_(mate), n_(static_cast<int>(adj.size()))
    {
    }

    // Augments along a path from root when there is one; true when it did.
    bool augment_from(int root)
    {
        int v = find_path(root);
        if (v < 0)
            return false;
        // Swaps the edges from the free end back to the root. For root-a=b-v, v takes b, then a
        // takes the root, whose old mate of -1 ends the loop. next is read first because mate_[pv]
        // is overwritten.
        while (v >= 0) {
            const int pv = parent_[at(v)];
            const int next = mate_[at(pv)];
            mate_[at(v)] = pv;
            mate_[at(pv)] = v;
            v = next;
        }
        return true;
    }

private:
    static size_t at(int v) { return static_cast<size_t>(v); }

    int lowest_common_base(int a, int b)
    {
        std::vector<char> seen(at(n_), 0);
        for (;;) {
            // Climbs from base to base up to the root, the one tree vertex without a mate, marking
            // what it passes; the climb from b stops at the first marked base.
            a = base_[at(a)];
            seen[at(a)] = 1;
            if (mate_[at(a)] < 0)
                break;
            a = parent_[at(mate_[at(a)])];
        }
        for (;;) {
            b = base_[at(b)];
            if (seen[at(b)] != 0)
                return b;
            b = parent_[at(mate_[at(b)])];
        }
    }

    void mark_path(int v, int b, int child)
    {
        while (base_[at(v)] != b) {
            in_blossom_[at(base_[at(v)])] = 1;
            in_blossom_[at(base_[at(mate_[at(v)])])] = 1;
            // Links the blossom's vertices in the other direction too, so a later path can leave
            // it either way round.
            parent_[at(v)] = child;
            child = mate_[at(v)];
            v = parent_[at(mate_[at(v)])];
        }
    }

    int find_path(int root)
    {
        used_.assign(at(n_), 0);
        parent_.assign(at(n_), -1);
        base_.resize(at(n_));
        for (int i = 0; i < n_; ++i)
            base_[at(i)] = i;
        used_[at(root)] = 1;
        queue_.assign(1, root);
        for (size_t head = 0; head < queue_.size(); ++head) {
            const int v = queue_[head];
            for (int to : g_[at(v)]) {
                if (base_[at(v)] == base_[at(to)] || mate_[at(v)] == to)
                    continue;
                // to is already an even-level vertex of the search tree, so this edge closes an
                // odd cycle.
                if (to == root || (mate_[at(to)] >= 0 && parent_[at(mate_[at(to)])] >= 0)) {
                    const int b = lowest_common_base(v, to);
                    in_blossom_.assign(at(n_), 0);
                    mark_path(v, b, to);
                    mark_path(to, b, v);
                    for (int i = 0; i < n_; ++i)
                        if (in_blossom_[at(base_[at(i)])] != 0) {
                            base_[at(i)] = b;
                            // Odd-level vertices become usable as starting points once inside the
                            // blossom, so they join the queue here.
                            if (used_[at(i)] == 0) {
                                used_[at(i)] = 1;
                                queue_.push_back(i);
                            }
                        }
                } else if (parent_[at(to)] < 0) {
                    parent_[at(to)] = v;
                    if (mate_[at(to)] < 0)
                        return to;
                    used_[at(mate_[at(to)])] = 1;
                    queue_.push_back(mate_[at(to)]);
                }
            }
        }
        return -1;
    }

    const std::vector<std::vector<int>>& g_;
    std::vector<int>& mate_;
    int n_;
    std::vector<int> parent_, base_, queue_;
    std::vector<char> used_, in_blossom_;
};

} // namespace

int maximum_matching(const std::vector<std::vector<int>>& adj, std::vector<int>& mate)
{
    const size_t n = adj.size();
    mate.resize(n, -1);
    bool empty = true;
    for (int m : mate)
        empty = empty && m < 0;
    if (empty)
        for (size_t v = 0; v < n; ++v) {
            if (mate[v] >= 0)
                continue;
            for (int w : adj[v])
                if (mate[static_cast<size_t>(w)] < 0 && static_cast<size_t>(w) != v) {
                    mate[v] = w;
                    mate[static_cast<size_t>(w)] = static_cast<int>(v);
                    break;
                }
        }
    Blossom b(adj, mate);
    // One pass is enough: a vertex with no augmenting path now gains none from later
    // augmentations.
    for (size_t v = 0; v < n; ++v)
        if (mate[v] < 0)
            b.augment_from(static_cast<int>(v));
    int unmatched = 0;
    for (int m : mate)
        unmatched += m < 0;
    return unmatched;
}
