// A pair sum over first atoms cut into parts that the pair threads share.
//
// The parts depend on the structure alone (its atom count and the pairs of
// each first atom), never on the number of threads: each part sums its own
// energy, virial and gradient rows, in the order of the one-part loop, and
// the parts are then added in part order. So a sum gives the same bits on
// one thread as on any number, and a structure small enough for one part
// takes the one-part loop itself.
#pragma once

#include <vector>

#include "base/parallel.h"
#include "forcefield/terms/pairloop.h"

// A coincident pair met inside a part, logged after the parts are done in
// the order the one-part loop meets it.
struct PartWarning {
    int i, j;
    double r;
};

// The first atoms of each part: part p takes first[p] .. first[p + 1] - 1.
struct RowParts {
    std::vector<int> first;
    int count() const { return static_cast<int>(first.size()) - 1; }
};

// How a sum is cut: parts of about `per_part` pairs, at most `max_parts`;
// a sum of fewer than `min_split` pairs stays whole (one part: the one-part
// loop, whose bits structures of a few hundred atoms keep).
struct RowPartSizes {
    long long per_part = 32768;
    long long min_split = 131072;
    int max_parts = 32;
};

// The sizes the pair families cut their sums by (tests may shrink them).
RowPartSizes& row_part_sizes();

// Splits first atoms 1 .. natoms - 1 into runs of about equal cost (cost[i]
// the pairs first atom i looks at; cost has natoms + 1 entries) as `sizes`
// says; at least one part.
RowParts split_rows(int natoms, const std::vector<long long>& cost, const RowPartSizes& sizes);

// What one part sums, kept between calls.
struct PartSums {
    std::vector<double> g;   // gradient rows, 3 per atom 0..natoms
    double energy = 0.0;
    double vir[3] = {0.0, 0.0, 0.0};
    PairMarks marks;
    std::vector<int> store;  // the part's exclusion marks
    std::vector<PartWarning> warn;
};

// The parts' work arrays (grown to `n` parts, kept for the program's life).
std::vector<PartSums>& part_sums(int n);

// Adds the parts of a sum in part order: gradient rows into g (atom a
// takes the parts whose first atom is at most a), virial into vir (may be
// null), coincident-pair lines into the log; returns the energy.
double add_row_parts(const RowParts& parts, int natoms, GradRows g, double vir[3]);

// Runs row(i, marks, rows, vir, total, warn) for every first atom of every
// part on the pair threads, each part into its own sums (marks made with
// `style`), then adds the parts as add_row_parts does.
template <class Row>
double sum_row_parts(const RowParts& parts, MarkStyle style, int natoms, GradRows g, double vir[3], Row&& row)
{
    const int np = parts.count();
    std::vector<PartSums>& sums = part_sums(np);
    const auto width = 3 * (static_cast<std::size_t>(natoms) + 1);
    run_parts(np, [&](int p) {
        PartSums& s = sums[static_cast<std::size_t>(p)];
        s.marks.begin(style, &s.store);
        if (s.g.size() < width)
            s.g.resize(width);
        const int i0 = parts.first[static_cast<std::size_t>(p)];
        const int i1 = parts.first[static_cast<std::size_t>(p) + 1];
        // A part moves only its first atoms and their higher partners.
        for (std::size_t k = 3 * static_cast<std::size_t>(i0); k < width; ++k)
            s.g[k] = 0.0;
        s.energy = 0.0;
        s.vir[0] = s.vir[1] = s.vir[2] = 0.0;
        s.warn.clear();
        const GradRows rows{s.g.data(), 3};
        double total = 0.0;
        for (int i = i0; i < i1; ++i)
            row(i, s.marks, rows, vir != nullptr ? s.vir : nullptr, total, &s.warn);
        s.energy = total;
    });
    return add_row_parts(parts, natoms, g, vir);
}
