// Cell-grid neighbour list.
#include "forcefield/nonbonded/nblist.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/parallel.h"
#include "forcefield/nonbonded/cellgrid.h"
#include "forcefield/nonbonded/pbcbox.h"


void NeighbourList::clear()
{
    start.clear();
    pair.clear();
    ref.clear();
    natom = 0;
}

void NeighbourList::build(int n, const double* xyz, double cutoff, double skin_width, const double* box_edges,
                          const std::function<bool(int, int)>& skip)
{
    natom = n;
    skin = skin_width;
    listcut = cutoff + skin_width;
    const bool periodic = box_edges != nullptr && box_edges[0] > 0.0 && box_edges[1] > 0.0 && box_edges[2] > 0.0;
    for (int k = 0; k < 3; ++k)
        box[k] = periodic ? box_edges[k] : 0.0;
    ref.assign(xyz + 3, xyz + 3 * (n + 1));
    start.assign(static_cast<std::size_t>(n) + 2, 0);
    pair.clear();
    ++builds;
    if (n < 2) {
        std::fill(start.begin(), start.end(), 0);
        return;
    }
    const double lc2 = listcut * listcut;

    // Cell grid: the box (wrapped positions) or the bounding box of the atoms.
    double lo[3], len[3];
    int nc[3];
    for (int k = 0; k < 3; ++k) {
        if (periodic) {
            lo[k] = -0.5 * box[k];
            len[k] = box[k];
        } else {
            double mn = xyz[3 + k], mx = xyz[3 + k];
            for (int i = 2; i <= n; ++i) {
                mn = std::min(mn, xyz[3 * i + k]);
                mx = std::max(mx, xyz[3 * i + k]);
            }
            lo[k] = mn;
            len[k] = std::max(mx - mn, 1e-6);
        }
        // Cells half the list cut-off wide: the cells within reach of an
        // atom then hold about a third of the volume that cells a cut-off
        // wide would give.
        double cells = std::floor(len[k] / (0.5 * listcut));
        if (!(cells >= 1.0))
            cells = 1.0;
        cells = std::min(cells, 1024.0);   // non-finite or absurd spans
        nc[k] = static_cast<int>(cells);
    }
    limit_cells(nc, n);
    // Cells an atom's partners can lie in: span cells either side along
    // each axis. A periodic axis must hold the 2 span + 1 cells without
    // visiting one twice: else cells a cut-off wide (span 1), and below
    // three of those one cell holds the whole axis and every pair is tested.
    int span[3];
    for (int k = 0; k < 3; ++k) {
        span[k] = 0;
        if (nc[k] == 1)
            continue;
        const double cw = len[k] / nc[k];
        double sd = std::ceil(listcut / cw);
        if (!(sd >= 1.0))
            sd = 1.0;   // non-finite spans: at least the next cell
        int s = static_cast<int>(std::min(sd, static_cast<double>(nc[k])));
        while (s < nc[k] && s * cw < listcut)
            ++s;
        if (periodic && 2 * s + 1 > nc[k]) {
            nc[k] = static_cast<int>(std::min(std::floor(len[k] / listcut), static_cast<double>(nc[k])));
            s = 1;
            if (nc[k] < 3) {
                nc[k] = 1;
                s = 0;
            }
        }
        span[k] = std::min(s, nc[k] - 1);
    }
    const long ncell = static_cast<long>(nc[0]) * nc[1] * nc[2];
    // Atoms sorted by cell (counting sort), with their wrapped positions
    // side by side, so a cell's atoms are read in one run.
    std::vector<int> cell_of(static_cast<std::size_t>(n) + 1);
    std::vector<double> w(3 * (static_cast<std::size_t>(n) + 1));
    std::vector<int> cstart(static_cast<std::size_t>(ncell) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            double v = xyz[3 * i + k];
            if (periodic)
                v = wrap_into(v, box[k], 0.5 * box[k]);
            w[3 * static_cast<std::size_t>(i) + k] = v;
            double f = std::floor((v - lo[k]) / len[k] * nc[k]);
            if (!(f >= 0.0))
                f = 0.0;
            if (f > nc[k] - 1)
                f = nc[k] - 1;
            c[k] = static_cast<int>(f);
        }
        const int id = (c[0] * nc[1] + c[1]) * nc[2] + c[2];
        cell_of[static_cast<std::size_t>(i)] = id;
        ++cstart[static_cast<std::size_t>(id) + 1];
    }
    for (long c = 0; c < ncell; ++c)
        cstart[static_cast<std::size_t>(c) + 1] += cstart[static_cast<std::size_t>(c)];
    std::vector<int> member(static_cast<std::size_t>(n));
    std::vector<double> mxyz(3 * static_cast<std::size_t>(n));
    {
        std::vector<int> fill(cstart.begin(), cstart.end() - 1);
        for (int i = 1; i <= n; ++i) {
            const int slot = fill[static_cast<std::size_t>(cell_of[static_cast<std::size_t>(i)])]++;
            member[static_cast<std::size_t>(slot)] = i;
            for (int k = 0; k < 3; ++k)
                mxyz[3 * static_cast<std::size_t>(slot) + k] = w[3 * static_cast<std::size_t>(i) + k];
        }
    }

    // A periodic axis of three or more cells reaches its neighbours through
    // a shift of one edge where the cell index wraps (the cells are at least
    // the list cut-off wide, so that image is the nearest); an axis of one
    // cell takes the minimum image of each difference.
    bool fold[3];
    for (int k = 0; k < 3; ++k)
        fold[k] = periodic && nc[k] == 1;
    const bool fast = !skip && !fold[0] && !fold[1] && !fold[2];
    // The runs of first atoms i0 .. i1 - 1 into out, each run's offset in
    // out into start. Without a skip test the atoms go in parts over the
    // threads set for the pair sums, and the parts are joined in order.
    // A cell whose box lies farther from the atom than the list cut-off
    // (with a margin for rounding) holds no partner and is not walked.
    const double prune2 = lc2 + 1e-6;
    // An atom's partners are marked in a set of one bit per atom and read
    // off it in ascending order (each word's bits cleared as it is read),
    // so a run needs no sorting.
    const std::size_t nwords = static_cast<std::size_t>(n) / 64 + 1;
    auto runs = [&](int i0, int i1, std::vector<int>& out) {
        std::vector<std::uint64_t> marked(nwords, 0);
        std::vector<double> gap2[3];
        for (int k = 0; k < 3; ++k)
            gap2[k].assign(2 * static_cast<std::size_t>(span[k]) + 1, 0.0);
        for (int i = i0; i < i1; ++i) {
            start[static_cast<std::size_t>(i)] = static_cast<int>(out.size());
            const int id = cell_of[static_cast<std::size_t>(i)];
            const int ci[3] = {id / (nc[1] * nc[2]), (id / nc[2]) % nc[1], id % nc[2]};
            const double xi[3] = {w[3 * static_cast<std::size_t>(i)], w[3 * static_cast<std::size_t>(i) + 1],
                                  w[3 * static_cast<std::size_t>(i) + 2]};
            // Squared gap along each axis between the atom and the cells
            // a = -span .. span away (0 where the atom is over the cell).
            for (int k = 0; k < 3; ++k) {
                const double cw = len[k] / nc[k];
                const double u = xi[k] - lo[k] - ci[k] * cw;   // from the own cell's lower face
                for (int a = -span[k]; a <= span[k]; ++a) {
                    double g = a > 0 ? a * cw - u : a < 0 ? u - (a + 1) * cw : 0.0;
                    if (!(g > 0.0))
                        g = 0.0;
                    gap2[k][static_cast<std::size_t>(a + span[k])] = g * g;
                }
            }
            for (int a = -span[0]; a <= span[0]; ++a)
                for (int b = -span[1]; b <= span[1]; ++b)
                    for (int c = -span[2]; c <= span[2]; ++c) {
                        if (gap2[0][static_cast<std::size_t>(a + span[0])] + gap2[1][static_cast<std::size_t>(b + span[1])] +
                                gap2[2][static_cast<std::size_t>(c + span[2])] >
                            prune2)
                            continue;
                        int cc[3] = {ci[0] + a, ci[1] + b, ci[2] + c};
                        double shift[3] = {0.0, 0.0, 0.0};
                        bool out = false;
                        for (int k = 0; k < 3; ++k) {
                            if (cc[k] < 0 || cc[k] >= nc[k]) {
                                if (!periodic) {
                                    out = true;
                                    break;
                                }
                                shift[k] = cc[k] < 0 ? box[k] : -box[k];
                                cc[k] = (cc[k] + nc[k]) % nc[k];
                            }
                        }
                        if (out)
                            continue;
                        const int other = (cc[0] * nc[1] + cc[1]) * nc[2] + cc[2];
                        const double base[3] = {xi[0] + shift[0], xi[1] + shift[1], xi[2] + shift[2]};
                        // Members of a cell are in ascending order: the partners
                        // j > i start after the first that is not.
                        const int* m0 = member.data() + cstart[static_cast<std::size_t>(other)];
                        const int* m1 = member.data() + cstart[static_cast<std::size_t>(other) + 1];
                        const int* from = std::upper_bound(m0, m1, i);
                        if (from == m1)
                            continue;
                        const double* xj = mxyz.data() + 3 * (from - member.data());
                        if (fast) {
                            // Every candidate's bit or-ed with the test: no
                            // branch on the distance.
                            std::uint64_t* bits = marked.data();
                            for (const int* m = from; m < m1; ++m, xj += 3) {
                                const double d0 = base[0] - xj[0], d1 = base[1] - xj[1], d2 = base[2] - xj[2];
                                const unsigned j = static_cast<unsigned>(*m);
                                bits[j >> 6] |= static_cast<std::uint64_t>((d0 * d0 + d1 * d1 + d2 * d2) < lc2) << (j & 63u);
                            }
                            continue;
                        }
                        for (const int* m = from; m < m1; ++m, xj += 3) {
                            const int j = *m;
                            double d[3];
                            for (int k = 0; k < 3; ++k) {
                                d[k] = base[k] - xj[k];
                                if (fold[k])
                                    d[k] = wrap_into(d[k], box[k], 0.5 * box[k]);
                            }
                            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                            if (!(r2 < lc2))
                                continue;
                            if (skip && skip(i, j))
                                continue;
                            marked[static_cast<std::size_t>(j) >> 6] |= std::uint64_t{1} << (j & 63);
                        }
                    }
            // Partners are above i: the words from i's own on.
            for (std::size_t wd = static_cast<std::size_t>(i) >> 6; wd < nwords; ++wd) {
                std::uint64_t word = marked[wd];
                if (word == 0)
                    continue;
                marked[wd] = 0;
                do {
                    out.push_back(static_cast<int>(64 * wd) + std::countr_zero(word));
                    word &= word - 1;
                } while (word != 0);
            }
        }
    };
    const int nparts = skip ? 1 : std::max(1, std::min(pair_threads(), n / 1000));
    if (nparts == 1) {
        runs(1, n, pair);
    } else {
        std::vector<std::vector<int>> part(static_cast<std::size_t>(nparts));
        run_parts(nparts, [&](int p) {
            runs(1 + static_cast<int>(static_cast<long>(n - 1) * p / nparts),
                 1 + static_cast<int>(static_cast<long>(n - 1) * (p + 1) / nparts), part[static_cast<std::size_t>(p)]);
        });
        for (int p = 0; p < nparts; ++p) {
            const int i0 = 1 + static_cast<int>(static_cast<long>(n - 1) * p / nparts);
            const int i1 = 1 + static_cast<int>(static_cast<long>(n - 1) * (p + 1) / nparts);
            const int base = static_cast<int>(pair.size());
            for (int i = i0; i < i1; ++i)
                start[static_cast<std::size_t>(i)] += base;
            pair.insert(pair.end(), part[static_cast<std::size_t>(p)].begin(), part[static_cast<std::size_t>(p)].end());
        }
    }
    start[static_cast<std::size_t>(n)] = static_cast<int>(pair.size());
    start[static_cast<std::size_t>(n) + 1] = static_cast<int>(pair.size());
}

bool NeighbourList::stale(int n, const double* xyz) const
{
    if (n != natom || ref.size() != 3 * static_cast<std::size_t>(n))
        return true;
    const double lim2 = 0.25 * skin * skin;
    // In a box an atom carried over a face by whole edges (a molecule put
    // back into the box) keeps its pairs: the walks take the minimum image
    // of every difference, so only the move modulo the edges counts.
    const bool periodic = box[0] > 0.0 && box[1] > 0.0 && box[2] > 0.0;
    for (int i = 1; i <= n; ++i) {
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            double d = xyz[3 * i + k] - ref[3 * static_cast<std::size_t>(i - 1) + k];
            if (periodic)
                d -= box[k] * std::nearbyint(d / box[k]);
            d2 += d * d;
        }
        if (!(d2 <= lim2))
            return true;
    }
    return false;
}

bool NeighbourList::update(int n, const double* xyz, const std::function<bool(int, int)>& skip)
{
    if (!stale(n, xyz))
        return false;
    build(n, xyz, listcut - skin, skin, box, skip);
    return true;
}

void NeighbourList::both_ways(int n, std::vector<int>& astart, std::vector<int>& adj) const
{
    const auto un = static_cast<std::size_t>(n);
    astart.assign(un + 2, 0);
    for (int i = 1; i < n; ++i)
        for (int k = start[static_cast<std::size_t>(i)]; k < start[static_cast<std::size_t>(i) + 1]; ++k) {
            ++astart[static_cast<std::size_t>(i) + 1];
            ++astart[static_cast<std::size_t>(pair[static_cast<std::size_t>(k)]) + 1];
        }
    for (std::size_t a = 1; a <= un + 1; ++a)
        astart[a] += astart[a - 1];
    adj.resize(static_cast<std::size_t>(astart[un + 1]));
    std::vector<int> fill(astart.begin(), astart.end());
    // Atom a's lower partners arrive while the lower atoms are walked, its
    // higher ones at its own turn: each run ascends.
    for (int i = 1; i < n; ++i)
        for (int k = start[static_cast<std::size_t>(i)]; k < start[static_cast<std::size_t>(i) + 1]; ++k) {
            const int j = pair[static_cast<std::size_t>(k)];
            adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(i)]++)] = j;
            adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(j)]++)] = i;
        }
}
