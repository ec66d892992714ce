// Splitting a pair sum by first atoms and adding its parts in a fixed order.
#include "forcefield/terms/rowparts.h"

#include <algorithm>

RowPartSizes& row_part_sizes()
{
    static RowPartSizes sizes;
    return sizes;
}

RowParts split_rows(int natoms, const std::vector<long long>& cost, const RowPartSizes& sizes)
{
    RowParts parts;
    long long whole = 0;
    for (int i = 1; i < natoms; ++i)
        whole += cost[static_cast<std::size_t>(i)];
    const long long want = sizes.per_part > 0 && whole >= sizes.min_split ? whole / sizes.per_part : 1;
    const int np = static_cast<int>(std::clamp<long long>(want, 1, std::max(1, sizes.max_parts)));
    parts.first.push_back(1);
    long long sum = 0;
    int p = 1;
    for (int i = 1; i < natoms && p < np; ++i) {
        sum += cost[static_cast<std::size_t>(i)];
        // Close part p - 1 after the first atom that takes it to its share.
        if (sum * np >= whole * p) {
            parts.first.push_back(i + 1);
            ++p;
        }
    }
    if (parts.first.back() != std::max(natoms, 1))
        parts.first.push_back(std::max(natoms, 1));
    // Drop empty parts (a first atom with most of the cost can fill several shares).
    parts.first.erase(std::unique(parts.first.begin(), parts.first.end()), parts.first.end());
    if (parts.first.size() < 2)
        parts.first.push_back(parts.first.front());
    return parts;
}

std::vector<PartSums>& part_sums(int n)
{
    static std::vector<PartSums> sums;
    if (static_cast<int>(sums.size()) < n)
        sums.resize(static_cast<std::size_t>(n));
    return sums;
}

double add_row_parts(const RowParts& parts, int natoms, GradRows g, double vir[3])
{
    const int np = parts.count();
    std::vector<PartSums>& sums = part_sums(np);
    // Rows by blocks of atoms on the threads; each element adds the parts in
    // part order, whatever thread takes its block.
    constexpr int kAtomsPerBlock = 512;
    const int nblock = (natoms + kAtomsPerBlock) / kAtomsPerBlock;
    run_parts(nblock, [&](int b) {
        const int a0 = std::max(1, b * kAtomsPerBlock);
        const int a1 = std::min(natoms, (b + 1) * kAtomsPerBlock - 1);
        for (int p = 0; p < np; ++p) {
            const int from = std::max(a0, parts.first[static_cast<std::size_t>(p)]);
            const double* s = sums[static_cast<std::size_t>(p)].g.data();
            for (int a = from; a <= a1; ++a) {
                double* ga = g[a];
                for (int k = 0; k < 3; ++k)
                    ga[k] += s[3 * static_cast<std::size_t>(a) + k];
            }
        }
    });
    double total = 0.0;
    for (int p = 0; p < np; ++p) {
        const PartSums& s = sums[static_cast<std::size_t>(p)];
        total += s.energy;
        if (vir != nullptr)
            for (int k = 0; k < 3; ++k)
                vir[k] += s.vir[k];
        for (const PartWarning& w : s.warn)
            pair_warning(WARN_COINCIDENT, w.i, w.j, w.r);
    }
    return total;
}
