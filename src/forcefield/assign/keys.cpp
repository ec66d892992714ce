// Key building and the multi-key table search of the parameter steps.
#include "forcefield/assign/keys.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "forcefield/setup/lists.h"
#include "model/atoms.h"

int format_int_field(int value, char* out)
{
    long long v = value;
    if (v < 0)
        v = -v;
    if (v > 999)
        return 0;
    char f[4] = {' ', ' ', ' ', '\0'};
    f[2] = static_cast<char>('0' + v % 10);
    if (v >= 10)
        f[1] = static_cast<char>('0' + v / 10 % 10);
    if (v >= 100)
        f[0] = static_cast<char>('0' + v / 100);
    std::memcpy(out, f, 4);
    return 1;
}

namespace {

static_assert(std::endian::native == std::endian::little, "keys are put together as little-endian words");

// The three-character field of every value 0..999, as format_int_field
// writes it, as the low three bytes of a word (the fourth is 0).
struct FieldTable {
    std::uint32_t f[1000];
    constexpr FieldTable() : f{}
    {
        for (int v = 0; v < 1000; ++v) {
            const std::uint32_t c0 = v >= 100 ? static_cast<std::uint32_t>('0' + v / 100) : ' ';
            const std::uint32_t c1 = v >= 10 ? static_cast<std::uint32_t>('0' + v / 10 % 10) : ' ';
            const std::uint32_t c2 = static_cast<std::uint32_t>('0' + v % 10);
            f[v] = c0 | c1 << 8 | c2 << 16;
        }
    }
};
constexpr FieldTable kFields;

// The field of t in *w; false when |t| > 999.
inline bool field_of(int t, std::uint64_t* w)
{
    const long long v = t < 0 ? -static_cast<long long>(t) : t;
    if (v > 999)
        return false;
    *w = kFields.f[v];
    return true;
}

// The key of up to four fields (n of them), put together in two words and
// stored at once; an empty key when a field is out of range.
inline PKey key_of(int n, int a, int b, int c, int d)
{
    std::uint64_t f[4] = {0, 0, 0, 0};
    const int t[4] = {a, b, c, d};
    for (int i = 0; i < n; ++i)
        if (!field_of(t[i], &f[i]))
            return PKey{};
    const std::uint64_t w0 = f[0] | f[1] << 24 | f[2] << 48;
    const std::uint64_t w1 = f[2] >> 16 | f[3] << 8;
    PKey k;
    std::memcpy(k.s, &w0, 8);
    std::memcpy(k.s + 8, &w1, 8);
    return k;
}

} // namespace

PKey make_key(std::initializer_list<int> types)
{
    assert(types.size() <= 4);
    int t[4] = {0, 0, 0, 0};
    int n = 0;
    for (int x : types)
        if (n < 4)
            t[n++] = x;
    return key_of(n, t[0], t[1], t[2], t[3]);
}

PKey bond_key(int a, int b) { return key_of(2, a <= b ? a : b, a <= b ? b : a, 0, 0); }

PKey angle_key(int end1, int centre, int end3)
{
    return key_of(3, end1 <= end3 ? end1 : end3, centre, end1 <= end3 ? end3 : end1, 0);
}

PKey fields_key(int a, int b, int c) { return key_of(3, a, b, c, 0); }

PKey torsion_key(int t1, int t2, int t3, int t4) { return key_of(4, t1, t2, t3, t4); }

double lookup_bond_length(int a, int b)
{
    PKey k = bond_key(atoms[a].type, atoms[b].type);
    int r = k.ok() ? index_table(bondprm).first.find(k.index_key()) : -1;
    return r < 0 ? 1.53 : static_cast<double>(bondprm.row[r].len);
}

namespace {
// For each atom, (partner, ffbonds index) of its bonds, first entry first.
std::vector<std::vector<std::pair<int, int>>> bond_lists;
}

void index_ff_bonds()
{
    int top = 0;
    for (int e = 0; e < ffbonds.nffbond; ++e)
        top = std::max({top, ffbonds.b[e][0], ffbonds.b[e][1]});
    bond_lists.assign(static_cast<std::size_t>(top) + 1, {});
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        if (a < 0 || b < 0)
            continue;
        bond_lists[static_cast<std::size_t>(a)].emplace_back(b, e);
        if (b != a)
            bond_lists[static_cast<std::size_t>(b)].emplace_back(a, e);
    }
}

int ff_bond_index(int a, int b)
{
    if (a < 0 || static_cast<std::size_t>(a) >= bond_lists.size())
        return -1;
    int best = -1;
    for (const auto& [partner, e] : bond_lists[static_cast<std::size_t>(a)])
        if (partner == b && (best < 0 || e < best))
            best = e;
    return best;
}
