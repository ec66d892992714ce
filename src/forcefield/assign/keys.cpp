// Key building and the multi-key table search of the parameter steps.
#include "forcefield/assign/keys.h"

#include <algorithm>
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

// The three-character field and NUL of every value 0..999, as
// format_int_field writes them.
struct FieldTable {
    char f[1000][4];
    constexpr FieldTable() : f{}
    {
        for (int v = 0; v < 1000; ++v) {
            f[v][0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
            f[v][1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
            f[v][2] = static_cast<char>('0' + v % 10);
            f[v][3] = '\0';
        }
    }
};
constexpr FieldTable kFields;

// Writes the field of t at p (and a NUL after it); false when |t| > 999.
inline bool put_field(char* p, int t)
{
    const long long v = t < 0 ? -static_cast<long long>(t) : t;
    if (v > 999)
        return false;
    std::memcpy(p, kFields.f[v], 4);
    return true;
}

} // namespace

PKey make_key(std::initializer_list<int> types)
{
    PKey k;
    char* p = k.s;
    for (int t : types) {
        if (!put_field(p, t)) {
            k.s[0] = '\0';
            return k;
        }
        p += 3;
    }
    return k;
}

PKey bond_key(int a, int b)
{
    PKey k;
    if (!put_field(k.s, a <= b ? a : b) || !put_field(k.s + 3, a <= b ? b : a))
        k.s[0] = '\0';
    return k;
}

PKey angle_key(int end1, int centre, int end3)
{
    PKey k;
    if (!put_field(k.s, end1 <= end3 ? end1 : end3) || !put_field(k.s + 3, centre) ||
        !put_field(k.s + 6, end1 <= end3 ? end3 : end1))
        k.s[0] = '\0';
    return k;
}

PKey fields_key(int a, int b, int c)
{
    PKey k;
    if (!put_field(k.s, a) || !put_field(k.s + 3, b) || !put_field(k.s + 6, c))
        k.s[0] = '\0';
    return k;
}

PKey torsion_key(int t1, int t2, int t3, int t4)
{
    PKey k;
    if (!put_field(k.s, t1) || !put_field(k.s + 3, t2) || !put_field(k.s + 6, t3) || !put_field(k.s + 9, t4))
        k.s[0] = '\0';
    return k;
}

double lookup_bond_length(int a, int b)
{
    PKey k = bond_key(atoms[a].type, atoms[b].type);
    int r = k.ok() ? lookup_key_row(bondprm, static_cast<const char*>(k.s)) : -1;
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
