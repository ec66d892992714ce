// Building and dropping the key indexes of the parameter tables.
#include "forcefield/params/paramindex.h"

namespace {

std::unordered_map<const void*, KeyIndex> indexes;

// The tables asked for last, with their indexes (the map's entries stay
// where they are until it is cleared): the torsion and angle steps ask
// for a few tables over and over.
struct RecentIndex {
    const void* table = nullptr;
    KeyIndex* index = nullptr;
};
RecentIndex recent[8];
int next_recent = 0;

} // namespace

KeyIndex& key_index_of(const void* table)
{
    for (const RecentIndex& r : recent)
        if (r.table == table)
            return *r.index;
    KeyIndex& ix = indexes[table];
    recent[next_recent] = {table, &ix};
    next_recent = (next_recent + 1) % 8;
    return ix;
}

void clear_param_indexes()
{
    indexes.clear();
    for (RecentIndex& r : recent)
        r = RecentIndex{};
}

void build_param_indexes()
{
    clear_param_indexes();
    for_each_keyed_table([](const auto& t) { index_table(t); });
}
