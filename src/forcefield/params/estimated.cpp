// Flags of the rows a parameter file marks as estimated, by table and row.
#include "forcefield/params/estimated.h"

#include <array>
#include <cstddef>
#include <vector>

namespace {
// Keeps one vector of flags per table, grown only when a row is marked, so a row beyond the end
// reads as not estimated.
std::array<std::vector<char>, EST_TABLES> estimated_rows;
}

int estimated_lines = 0;

void mark_row_estimated(EstimatedTable t, int row)
{
    auto& v = estimated_rows[static_cast<std::size_t>(t)];
    if (row < 0)
        return;
    // Marking row 5 in an empty vector grows it to six entries, the new ones 0.
    if (v.size() <= static_cast<std::size_t>(row))
        v.resize(static_cast<std::size_t>(row) + 1, 0);
    v[static_cast<std::size_t>(row)] = 1;
}

bool row_estimated(EstimatedTable t, int row)
{
    const auto& v = estimated_rows[static_cast<std::size_t>(t)];
    return row >= 0 && static_cast<std::size_t>(row) < v.size() && v[static_cast<std::size_t>(row)] != 0;
}

void clear_estimated_rows()
{
    for (auto& v : estimated_rows)
        v.clear();
}
