// Building and dropping the key indexes of the parameter tables.
#include "forcefield/params/paramindex.h"

namespace {

std::unordered_map<const void*, KeyIndex> indexes;

} // namespace

KeyIndex& key_index_of(const void* table) { return indexes[table]; }

void clear_param_indexes() { indexes.clear(); }

void build_param_indexes()
{
    clear_param_indexes();
    for_each_keyed_table([](const auto& t) { index_table(t); });
}
