// The index over the keyed parameter tables: for every key of a table, the
// first row in file order that holds it, so a lookup gives exactly the row a
// scan from row 0 gives. The reader builds it at the end of each load;
// rows appended since (tables only grow between clears) are taken in on the
// next lookup, and clear_parameters drops it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "forcefield/params/params.h"

// A key as the index holds it: a string key's characters up to its NUL, or
// an int key's bytes, zero-padded to 16 bytes (no key is longer, and a
// string key has no NUL inside, so padding cannot make two keys equal).
struct IndexKey {
    std::uint64_t w[2] = {0, 0};
    bool operator==(const IndexKey&) const = default;
};

struct IndexKeyHash {
    std::size_t operator()(const IndexKey& k) const
    {
        std::uint64_t h = k.w[0] * 0x9E3779B97F4A7C15ull ^ (k.w[1] + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<std::size_t>(h);
    }
};

// Key to row, open addressing in one block (a look-up touches one or two
// slots of one array). emplace keeps the row already held for a key.
class FlatKeyMap {
public:
    bool empty() const { return used_ == 0; }
    std::size_t size() const { return used_; }
    void clear()
    {
        slots_.clear();
        used_ = 0;
    }
    void emplace(const IndexKey& k, int row)
    {
        if (2 * (used_ + 1) > slots_.size())
            grow();
        Slot& s = slots_[probe(k)];
        if (s.row < 0) {
            s.key = k;
            s.row = row;
            ++used_;
        }
    }
    // Room for n keys without growing.
    void reserve(std::size_t n)
    {
        std::size_t want = slots_.empty() ? 64 : slots_.size();
        while (want < 2 * n)
            want *= 2;
        if (want != slots_.size())
            rehash(want);
    }
    // The row of k, or -1.
    int find(const IndexKey& k) const { return slots_.empty() ? -1 : slots_[probe(k)].row; }

private:
    struct Slot {
        IndexKey key;
        int row = -1;
    };
    std::size_t probe(const IndexKey& k) const
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = IndexKeyHash{}(k) & mask;
        while (slots_[i].row >= 0 && !(slots_[i].key == k))
            i = (i + 1) & mask;
        return i;
    }
    void grow() { rehash(slots_.empty() ? 64 : 2 * slots_.size()); }
    void rehash(std::size_t nslots)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(nslots, Slot{});
        used_ = 0;
        for (const Slot& s : old)
            if (s.row >= 0) {
                slots_[probe(s.key)] = s;
                ++used_;
            }
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// Index of one table: the first row of each key, over rows 0..built-1.
struct KeyIndex {
    int built = 0;
    FlatKeyMap first;
};

// The index of the table at `table`, made empty on first use.
KeyIndex& key_index_of(const void* table);

// Calls f on every keyed table (every ParamTable whose rows carry a key).
template <typename F>
void for_each_keyed_table(F&& f)
{
    f(bondprm);
    f(bond3prm);
    f(bond4prm);
    f(bond5prm);
    f(bonddelprm);
    f(electroprm.itab);
    f(electroprm.jtab);
    f(angleprm);
    f(angle3prm);
    f(angle4prm);
    f(angle5prm);
    f(angdelprm);
    f(angdel2prm);
    f(ang3delprm);
    f(ang4delprm);
    f(anglefprm);
    f(piangleprm);
    f(ureybradprm);
    f(strbndprm);
    f(opbendprm);
    f(torsionprm);
    f(torsion4prm);
    f(torsion5prm);
    f(torsiondelprm);
    f(torsiondel2prm);
    f(pitorsionprm);
    f(improperprm);
    f(strtorsprm);
    f(vdwprprm);
    f(dipoleprm);
    f(dipole3prm);
    f(dipole4prm);
    f(dipole5prm);
    f(bndchrgprm);
    f(bndchrgdelprm);
    f(pibondprm);
    for (auto& t : pibondspecprm)
        f(t);
    f(hfprm.bond);
    f(hfprm.strct);
    f(hfprm.pi);
}

// Indexes every keyed table (end of a parameter-file or added-constants load).
void build_param_indexes();

// Drops every index (the tables were emptied).
void clear_param_indexes();

// The index key of a string up to its NUL (at most 16 characters read).
inline IndexKey index_key_of(const char* key)
{
    char b[16] = {};
    for (int i = 0; i < 16 && key[i] != '\0'; ++i)
        b[i] = key[i];
    IndexKey k;
    std::memcpy(k.w, b, sizeof b);
    return k;
}

inline IndexKey index_key_of(int key)
{
    IndexKey k;
    std::memcpy(k.w, &key, sizeof key);
    return k;
}

// The key of a row as the index holds it.
template <typename Row>
IndexKey index_key(const Row& r)
{
    if constexpr (std::is_array_v<decltype(r.key)>) {
        static_assert(sizeof r.key <= 16, "index keys hold at most 15 characters");
        char b[16] = {};
        for (std::size_t i = 0; i < sizeof r.key && i < 16 && r.key[i] != '\0'; ++i)
            b[i] = r.key[i];
        IndexKey k;
        std::memcpy(k.w, b, sizeof b);
        return k;
    } else {
        static_assert(sizeof r.key <= 16, "index keys hold at most 16 bytes");
        IndexKey k;
        std::memcpy(k.w, &r.key, sizeof r.key);
        return k;
    }
}

// Brings the index of t up to t.count rows; a table that shrank is indexed afresh.
template <typename Row, int Cap>
KeyIndex& index_table(const ParamTable<Row, Cap>& t)
{
    KeyIndex& ix = key_index_of(&t);
    if (t.count < ix.built) {
        ix.first.clear();
        ix.built = 0;
    }
    if (t.count > ix.built)
        ix.first.reserve(ix.first.size() + static_cast<std::size_t>(t.count - ix.built));
    for (int i = ix.built; i < t.count; ++i)
        ix.first.emplace(index_key(t.row[i]), i);   // keeps the earlier row of a repeated key
    ix.built = t.count;
    return ix;
}

// Index of the first row of t whose key equals key, or -1: the row that
// find_key_row's scan gives, found through the index.
template <typename Row, int Cap, typename Key>
int lookup_key_row(const ParamTable<Row, Cap>& t, Key key)
{
    static_assert(std::is_array_v<decltype(Row::key)> == std::is_pointer_v<Key>,
                  "string keys for string-keyed tables, int keys for int-keyed ones");
    return index_table(t).first.find(index_key_of(key));
}
