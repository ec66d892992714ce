// Comparing two conformers by superposition of chosen atom pairs (least
// squares or a rotation search about the axes), and the sorting of a run's
// kept conformers into its result file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/superpose.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "search/kqfx.h"
#include "search/kqfxtext.h"

// Decides whether two conformers are the same and turns a work file of kept conformers into a
// sorted result file. compare_conformers is the entry to the first job: it centres both coordinate
// sets, builds atom pairs according to Comp, turns the stored set onto the current one with
// lsq_superpose or refine_rotation, and holds the result of pair_rms against CRMS. If the plain
// numbering does not match, it can try the relabellings from heavy_atom_automorphisms. Outcomes
// pass through kqfxrun.lastresult, and eigfail is -1 after a solver failure. sort_conformers
// stands apart and works through the global current structure and file names.
int eigfail = 0;

// Measures the pairs as they lie, so the sets must be superposed first. The result is a true RMS
// only when no pair trips the early exit below. An n of 0 gives 0, which reads as a match; the
// Comp 3 and Comp 5 branches of compare_conformers leave before that when their list is empty.
double pair_rms(int n, const int (*pairs)[2], double (*current)[3], double (*stored)[3])
{
    const float crms = kqfxset.CRMS;
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) {
        const int a = pairs[k][0], b = pairs[k][1];
        const float dx = static_cast<float>(current[a][0] - stored[b][0]);
        const float dy = static_cast<float>(current[a][1] - stored[b][1]);
        const float dz = static_cast<float>(current[a][2] - stored[b][2]);
        const float d2 = dx * dx + dy * dy + dz * dz;
        sum += d2;
        // One pair farther apart than CRMS settles the comparison, and its distance is returned in
        // place of the RMS. With CRMS 0.25 and four pairs at 0.3, 0, 0 and 0, the RMS would be
        // 0.15, yet 0.3 comes back and the conformers count as different. So CRMS also bounds the
        // single distances, not just their mean.
        if (!(d2 < 0.00001f || d2 > 10000.0f)) {
            const float d = std::sqrt(d2);
            if (d > crms)
                return d;
        }
    }
    if (sum < 0.00001f || sum > 10000.0f || n <= 0)
        return 0.0;
    return std::sqrt(sum / static_cast<float>(n));
}

// Finds the rotation that best lays the stored atoms on their partners and applies it in place to
// the stored rows named in pairs; current is only read. No translation is applied, so both sets
// must already share a centre. Stored rows outside pairs keep their old orientation and no longer
// fit the turned ones.
void lsq_superpose(int n, const int (*pairs)[2], double (*current)[3], double (*stored)[3])
{
    // Cleared on entry so that the flag speaks for this call alone; callers test it right after
    // the superposition.
    eigfail = 0;
    std::vector<Vec3> t(static_cast<std::size_t>(n)), m(static_cast<std::size_t>(n));
    // Equal weights: every pair pulls on the fit alike, whatever its element.
    std::vector<double> w(static_cast<std::size_t>(n), 0.1);
    for (int k = 0; k < n; ++k) {
        const int a = pairs[k][0], b = pairs[k][1];
        t[static_cast<std::size_t>(k)] = {current[a][0], current[a][1], current[a][2]};
        m[static_cast<std::size_t>(k)] = {stored[b][0], stored[b][1], stored[b][2]};
    }
    double u[3][3];
    if (!kabsch_rotation(n, t.data(), m.data(), w.data(), u)) {
        // A solver that failed to converge is reported; too few directions
        // to fix a rotation leave the rows as they are.
        double probe[3][3] = {}, v[3], e[3][3];
        if (!jacobi_eigen3(probe, v, e))
            eigfail = -1;
        return;
    }
    // Each pair turns its stored row once, so a stored atom may stand in only one pair; a second
    // entry would turn it twice.
    for (int k = 0; k < n; ++k) {
        double* r = stored[pairs[k][1]];
        const Vec3 q = rotate(u, Vec3{r[0], r[1], r[2]});
        r[0] = q.x;
        r[1] = q.y;
        r[2] = q.z;
    }
}

// Superposes by trial instead of by solving: it scans rotations about the y, x and z axes in turn,
// applies the best one found to the paired stored rows, and repeats with finer steps. It needs
// centred sets, since it only rotates, and it never touches eigfail. The outcome can depend on the
// orientation it starts from.
void refine_rotation(int n, const int (*pairs)[2], double (*current)[3], double (*stored)[3])
{
    // 100 degrees in radians, cut to a tenth before each use. The steps that run are therefore 10,
    // 1, 0.1 and 0.01 degrees; the next, about 0.000017 rad, falls below the limit and ends the
    // search.
    float step = 1.7453293f;
    // Sum of squared distances if the stored atoms were turned by this angle, without moving them.
    // Its three rotation formulas must stay identical to those in apply, or the rotation applied
    // would not be the one that was scored.
    auto sum_after = [&](int axis, double c, double s) {
        float total = 0.0f;
        for (int k = 0; k < n; ++k) {
            const double* p = stored[pairs[k][1]];
            const double* q = current[pairs[k][0]];
            double x = p[0], y = p[1], z = p[2];
            if (axis == 0) {   // y
                const double nx = c * x + s * z, nz = c * z - s * x;
                x = nx;
                z = nz;
            } else if (axis == 1) {   // x
                const double ny = c * y - s * z, nz = s * y + c * z;
                y = ny;
                z = nz;
            } else {   // z
                const double nx = c * x - s * y, ny = s * x + c * y;
                x = nx;
                y = ny;
            }
            const float dx = static_cast<float>(q[0] - x), dy = static_cast<float>(q[1] - y),
                        dz = static_cast<float>(q[2] - z);
            total += dx * dx + dy * dy + dz * dz;
        }
        return total;
    };
    auto apply = [&](int axis, double c, double s) {
        for (int k = 0; k < n; ++k) {
            double* p = stored[pairs[k][1]];
            double x = p[0], y = p[1], z = p[2];
            if (axis == 0) {
                p[0] = c * x + s * z;
                p[2] = c * z - s * x;
            } else if (axis == 1) {
                p[1] = c * y - s * z;
                p[2] = s * y + c * z;
            } else {
                p[0] = c * x - s * y;
                p[1] = s * x + c * y;
            }
        }
    };
    for (;;) {
        step *= 0.1f;
        if (step < 0.0001f)
            break;
        // Reset for each step size, so the first axis scanned accepts even the zero angle if its
        // sum is below 1000. At 1000 or more no rotation is accepted and the rows stay where they
        // are.
        float best = 1000.0f;
        // A turn about one axis can open a better one about another, so the three axes are
        // repeated, at most five times per step size, until a whole pass brings no gain.
        for (int pass = 0; pass < 5; ++pass) {
            bool improved = false;
            for (int axis = 0; axis < 3; ++axis) {
                bool axis_better = false;
                double bc = 1.0, bs = 0.0;
                // 18 steps each way cover the full circle at 10 degrees, then 18, 1.8 and 0.18
                // degrees to either side at the finer sizes. Each finer scan thus reaches beyond
                // one step of the size before it.
                for (int kk = 0; kk <= 18; ++kk) {
                    for (int sense = 1; sense >= -1; sense -= 2) {
                        const double ang = sense * kk * static_cast<double>(step);
                        const double c = std::cos(ang), s = std::sin(ang);
                        const float v = sum_after(axis, c, s);
                        // Strictly less, so among equal sums the first angle tried, which is the
                        // smallest, is kept.
                        if (v < best) {
                            best = v;
                            bc = c;
                            bs = s;
                            axis_better = true;
                        }
                    }
                }
                if (axis_better) {
                    apply(axis, bc, bs);
                    improved = true;
                }
            }
            if (!improved)
                break;
        }
    }
}

namespace {

// Moves all atoms, hydrogens included, so that the mean position of the atoms other than hydrogen
// lies at the origin. Hydrogens do not count in the mean. A structure of hydrogens alone is left
// where it is.
void centre_on_heavy(double (*c)[3])
{
    double sx = 0, sy = 0, sz = 0;
    int n = 0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum == 1)
            continue;
        sx += c[i][0];
        sy += c[i][1];
        sz += c[i][2];
        ++n;
    }
    if (n == 0)
        return;
    sx /= n;
    sy /= n;
    sz /= n;
    for (int i = 1; i <= natom; ++i) {
        c[i][0] -= sx;
        c[i][1] -= sy;
        c[i][2] -= sz;
    }
}

bool heavy(int i) { return atoms[i].atnum != 1 && atoms[i].type_qfx != 20; }

// The structure the cached orderings belong to: each atom's element and
// its neighbours with the bond orders.
std::vector<int> graph_signature()
{
    std::vector<int> s{natom};
    for (int i = 1; i <= natom; ++i) {
        s.push_back(atoms[i].atnum);
        s.push_back(atoms[i].type_qfx);
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] != 0) {
                s.push_back(atoms[i].iat[k]);
                s.push_back(atoms[i].bo[k]);
            }
        // Ends the atom's neighbour list. The lists differ in length, and without a mark two
        // different structures could give the same sequence of numbers.
        s.push_back(-1);
    }
    return s;
}

// 1 when atoms a and b are bonded. Bond orders and formal charges are left
// out of the symmetry on purpose: a Kekule ring turned over, or a nitro or
// carboxylate group turned, trades single and double bonds.
int order_between(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return 1;
    return 0;
}

} // namespace

// Works in two stages: atoms are sorted into classes that a symmetry cannot mix, then a
// depth-first search assigns images within the classes and checks the bonds. A benzene ring gives
// 12 orderings, six turns each with and without a flip. Only the bond graph is looked at, never
// coordinates, so an ordering returned here still has to pass a superposition.
std::vector<std::vector<int>> heavy_atom_automorphisms(int cap)
{
    std::vector<int> identity(static_cast<std::size_t>(natom) + 1);
    for (int i = 0; i <= natom; ++i)
        identity[static_cast<std::size_t>(i)] = i;
    std::vector<std::vector<int>> found{identity};
    // Heavy atoms bonded to another heavy atom; a lone heavy atom (an ion,
    // an atom without bonds) keeps its own number.
    std::vector<int> list;
    for (int i = 1; i <= natom; ++i) {
        bool bonded = false;
        for (int k = 0; k < MAXIAT && !bonded; ++k)
            bonded = atoms[i].iat[k] != 0 && heavy(atoms[i].iat[k]);
        if (heavy(i) && bonded)
            list.push_back(i);
    }
    if (list.empty())
        return found;
    // Classes: element, attached hydrogens and heavy neighbours, refined by
    // the neighbours' classes until they settle.
    std::vector<int> cls(static_cast<std::size_t>(natom) + 1, -1);
    {
        // Hands out class numbers in order of first appearance: a new key gets the current size of
        // the map, a known key its earlier number. In propane numbered 1-2-3 the end carbons share
        // the key 6, 3, 1 and the middle one has 6, 2, 1, 1, so the classes are 0, 1, 0.
        std::map<std::vector<int>, int> ids;
        for (int i : list) {
            std::vector<int> key{atoms[i].atnum, 0};
            std::vector<int> orders;
            for (int k = 0; k < MAXIAT; ++k) {
                const int n = atoms[i].iat[k];
                if (n == 0)
                    continue;
                if (atoms[n].atnum == 1)
                    ++key[1];
                else if (heavy(n))
                    orders.push_back(order_between(i, n));
            }
            std::sort(orders.begin(), orders.end());
            key.insert(key.end(), orders.begin(), orders.end());
            cls[static_cast<std::size_t>(i)] = ids.emplace(key, static_cast<int>(ids.size())).first->second;
        }
        for (std::size_t round = 0; round < list.size(); ++round) {
            std::map<std::vector<int>, int> next_ids;
            std::vector<int> next(cls.size(), -1);
            for (int i : list) {
                std::vector<int> nb;
                for (int k = 0; k < MAXIAT; ++k) {
                    const int n = atoms[i].iat[k];
                    // Class and bond flag in one number; the flag is 0 or 1, so the factor 16
                    // keeps different classes apart.
                    if (n != 0 && heavy(n))
                        nb.push_back(cls[static_cast<std::size_t>(n)] * 16 + order_between(i, n));
                }
                std::sort(nb.begin(), nb.end());
                // Put in front after the sort, so the atom's own class stays the first element.
                // Because of it a round can split classes but never merge them.
                nb.insert(nb.begin(), cls[static_cast<std::size_t>(i)]);
                next[static_cast<std::size_t>(i)] =
                    next_ids.emplace(nb, static_cast<int>(next_ids.size())).first->second;
            }
            // As classes only ever split, an unchanged count means an unchanged division, and
            // further rounds would alter nothing.
            const bool settled = next_ids.size() == ids.size();
            cls = next;
            ids.swap(next_ids);
            if (settled)
                break;
        }
    }
    // Depth-first assignment in list order; each atom goes to an unused atom
    // of its class whose bonds to the atoms already placed are the same.
    const std::size_t n = list.size();
    std::vector<int> image(static_cast<std::size_t>(natom) + 1, 0);
    std::vector<char> used(static_cast<std::size_t>(natom) + 1, 0);
    long steps = 0;
    // Bounds the search by the number of calls to place, since a highly symmetric structure can
    // have far too many partial assignments to walk through.
    constexpr long MAXSTEPS = 200000;
    bool overflow = false;
    std::vector<std::vector<int>> all;
    // Compares the candidate with every atom already placed, both where a bond exists and where
    // none does. Equal classes alone do not ensure this: two atoms of one class may have different
    // partners.
    auto fits = [&](std::size_t depth, int cand) {
        const int a = list[depth];
        for (std::size_t d = 0; d < depth; ++d) {
            const int b = list[d];
            if (order_between(a, b) != order_between(cand, image[static_cast<std::size_t>(b)]))
                return false;
        }
        return true;
    };
    // Takes itself as a parameter because a lambda cannot call itself by name. At depth d the
    // first d atoms of list have their images; at full depth the assignment is copied over the
    // identity, so hydrogens and lone heavy atoms keep their own numbers.
    auto place = [&](auto&& self, std::size_t depth) -> void {
        if (overflow)
            return;
        if (++steps > MAXSTEPS) {
            overflow = true;
            return;
        }
        if (depth == n) {
            std::vector<int> perm = identity;
            for (int i : list)
                perm[static_cast<std::size_t>(i)] = image[static_cast<std::size_t>(i)];
            all.push_back(perm);
            // The identity is among the orderings counted here, so a cap of 1000 leaves room for
            // 999 others.
            if (static_cast<int>(all.size()) > cap)
                overflow = true;
            return;
        }
        const int a = list[depth];
        for (int cand : list) {
            if (used[static_cast<std::size_t>(cand)] != 0 ||
                cls[static_cast<std::size_t>(cand)] != cls[static_cast<std::size_t>(a)] || !fits(depth, cand))
                continue;
            used[static_cast<std::size_t>(cand)] = 1;
            image[static_cast<std::size_t>(a)] = cand;
            self(self, depth + 1);
            // Frees the candidate for the next branch. The image entry may stay stale, since fits
            // reads only the images of atoms placed earlier.
            used[static_cast<std::size_t>(cand)] = 0;
            if (overflow)
                return;
        }
    };
    place(place, 0);
    // A partial set is dropped as a whole, so the result never depends on how far the search got.
    if (overflow)
        return found;
    for (auto& p : all)
        if (p != identity)
            found.push_back(std::move(p));
    return found;
}

// Returns 1 when the two sets are the same conformer, else 0; a solver failure in the first
// superposition also gives 0. Both arrays are changed: they are centred, and the paired stored
// rows are usually left rotated. A caller that needs the original coordinates must keep its own
// copy.
int compare_conformers(double (*current)[3], double (*stored)[3])
{
    const KqfxSet& s = kqfxset;
    eigfail = 0;
    centre_on_heavy(stored);
    centre_on_heavy(current);
    // With Comp 4 nothing is compared and every conformer counts as new, but both sets have been
    // centred by now.
    if (s.Comp == 4)
        return 0;
    std::vector<std::array<int, 2>> pairs;
    // Comp 3 ignores the numbering: the chosen atoms are treated as a cycle and paired at every
    // shift, in both directions, each also against the mirror image. For 6 atoms that is up to 24
    // superpositions.
    if (s.Comp == 3) {
        std::vector<int> list;
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].type_qfx != 5 && atoms[i].type_qfx != 20)
                list.push_back(i);
        const int l = static_cast<int>(list.size());
        if (l == 0)
            return 0;
        const auto un = static_cast<std::size_t>(natom) + 1;
        // Every trial rotates the stored rows, so each one starts again from this centred copy.
        std::vector<double> keep(un * 3);
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                keep[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c)] = stored[i][c];
        pairs.resize(static_cast<std::size_t>(l));
        auto restore = [&](bool mirror) {
            for (int i = 1; i <= natom; ++i)
                for (int c = 0; c < 3; ++c) {
                    const double v = keep[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c)];
                    // Negating z gives the mirror image. The centre stays at the origin, so no new
                    // centring is needed.
                    stored[i][c] = mirror && c == 2 ? -v : v;
                }
        };
        // 1 match, 0 no match, -1 the solver failed.
        auto trial = [&]() {
            const auto* p = reinterpret_cast<const int (*)[2]>(pairs.data());
            lsq_superpose(l, p, current, stored);
            if (eigfail == -1)
                return -1;
            if (s.Compmet == 1)
                refine_rotation(l, p, current, stored);
            return pair_rms(l, p, current, stored) < s.CRMS ? 1 : 0;
        };
        auto run_pair = [&](int shift_is_zero) {
            for (int mirror = 0; mirror < 2; ++mirror) {
                restore(mirror == 1);
                const int r = trial();
                if (r == -1)
                    return -1;
                if (r == 1) {
                    // 1 marks a match at zero shift, 7 one that needed a shift; the mirror image
                    // makes no difference to the code.
                    kqfxrun.lastresult = shift_is_zero ? 1 : 7;
                    return 1;
                }
            }
            return 0;
        };
        // Same direction, shifted by m: with l = 6 and m = 2, positions 1 to 6 pair with 3, 4, 5,
        // 6, 1, 2.
        for (int m = 0; m < l; ++m) {
            for (int c = 1; c <= l; ++c)
                pairs[static_cast<std::size_t>(c - 1)] = {list[static_cast<std::size_t>(c - 1)],
                                                          list[static_cast<std::size_t>((m + c - 1) % l)]};
            const int r = run_pair(m == 0);
            if (r != 0)
                return r == 1 ? 1 : 0;
        }
        // Opposite direction: with l = 6 and nn = 5, positions 1 to 6 pair with 4, 3, 2, 1, 6, 5.
        // The inner sum with l keeps the remainder from going negative, and 0 stands for position
        // l.
        for (int nn = l - 1; nn >= 0; --nn) {
            for (int c = 1; c <= l; ++c) {
                int d = ((nn - c) % l + l) % l;
                if (d == 0)
                    d = l;
                pairs[static_cast<std::size_t>(c - 1)] = {list[static_cast<std::size_t>(c - 1)],
                                                          list[static_cast<std::size_t>(d - 1)]};
            }
            const int r = run_pair(nn == 0);
            if (r != 0)
                return r == 1 ? 1 : 0;
        }
        return 0;
    }
    if (s.Comp == 5) {
        for (int k = 0; k < s.nCompA; ++k) {
            const int a = s.CompA[static_cast<std::size_t>(k)];
            if (a >= 1 && a <= natom)
                pairs.push_back({a, a});
        }
        // No atoms to compare decide nothing: every conformer is new.
        if (pairs.empty())
            return 0;
        // The listed atoms alone decide, so both sets are centred on them:
        // atoms outside the list must not shift the superposition.
        for (int side = 0; side < 2; ++side) {
            double (*c)[3] = side == 0 ? current : stored;
            double m[3] = {0, 0, 0};
            for (const auto& pr : pairs)
                for (int k = 0; k < 3; ++k)
                    m[k] += c[pr[side]][k] / static_cast<double>(pairs.size());
            for (int i = 1; i <= natom; ++i)
                for (int k = 0; k < 3; ++k)
                    c[i][k] -= m[k];
        }
    } else {
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].atnum != 1 && atoms[i].type_qfx != 20)
                pairs.push_back({i, i});
    }
    const int n = static_cast<int>(pairs.size());
    auto superposed_rms = [&](const std::vector<std::array<int, 2>>& pr) {
        const auto* p = reinterpret_cast<const int (*)[2]>(pr.data());
        if (s.Compmet == 0)
            lsq_superpose(n, p, current, stored);
        else
            refine_rotation(n, p, current, stored);
        // -1 cannot be a distance, so it marks a failed solver apart from any RMS.
        return eigfail == -1 ? -1.0 : pair_rms(n, p, current, stored);
    };
    // The heavy atoms as numbered; then, for the whole molecule, every
    // other ordering that the molecule's symmetry allows (a phenyl ring
    // turned over, a CF3 or NO2 group turned), so that such a copy of a
    // conformer is no new conformer.
    const std::size_t un = static_cast<std::size_t>(natom) + 1;
    // The centred stored set before any rotation, from which each relabelled trial starts. Comp 5
    // needs no copy because it never tries other orderings.
    std::vector<double> keep;
    if (s.Comp != 5) {
        keep.resize(un * 3);
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                keep[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c)] = stored[i][c];
    }
    const double r = superposed_rms(pairs);
    if (r < 0.0)
        return 0;
    if (r <= s.CRMS) {
        kqfxrun.lastresult = 1;
        return 1;
    }
    if (s.Comp != 5) {
        // Kept between calls, since a search compares the same molecule many times and the
        // orderings depend only on its graph. The signature changes with any element, type or
        // bond, and only then are they worked out again.
        static std::vector<int> cached_for;
        static std::vector<std::vector<int>> orderings;
        std::vector<int> sig = graph_signature();
        if (sig != cached_for) {
            orderings = heavy_atom_automorphisms(1000);
            cached_for = std::move(sig);
        }
        if (orderings.size() > 1) {
            std::vector<double> first(un * 3);
            for (int i = 1; i <= natom; ++i)
                for (int c = 0; c < 3; ++c)
                    first[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c)] = stored[i][c];
            auto put = [&](const std::vector<double>& v) {
                for (int i = 1; i <= natom; ++i)
                    for (int c = 0; c < 3; ++c)
                        stored[i][c] = v[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c)];
            };
            // Starts at 1 because entry 0 is the identity, which was tried above.
            for (std::size_t o = 1; o < orderings.size(); ++o) {
                std::vector<std::array<int, 2>> mapped = pairs;
                // Only the stored side is relabelled. For propane turned end to end, current atom
                // 1 is compared with stored atom 3 and current atom 3 with stored atom 1.
                for (auto& pr : mapped)
                    pr[1] = orderings[o][static_cast<std::size_t>(pr[1])];
                put(keep);
                const double ro = superposed_rms(mapped);
                // A solver failure under one ordering only skips that ordering, unlike a failure
                // under the plain numbering.
                if (ro >= 0.0 && ro <= s.CRMS) {
                    kqfxrun.lastresult = 1;
                    return 1;
                }
            }
            // No ordering matches: the structures as the numbering left them.
            eigfail = 0;
            put(first);
        }
    }
    // Other Comp values leave lastresult as it was when no match is found.
    if (s.Comp <= 2)
        kqfxrun.lastresult = 0;
    return 0;
}

// Collects the energies from the header lines first, then picks the lowest remaining entry again
// and again and copies that structure across. It replaces the current structure and sets indir,
// inname and outname, none of which are put back. A return of 0 can mean an unreadable work file
// or no structure that qualified.
int sort_conformers(const char* tmpname, const char* resultname, std::string* err)
{
    std::string text;
    const std::string e = read_text_file(outdir, tmpname, 1u << 30, text);
    if (!e.empty()) {
        if (err != nullptr)
            *err = e;
        return 0;
    }
    std::vector<float> energy, heat;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t q = text.find('\n', p);
        if (q == std::string::npos)
            q = text.size();
        // Each header adds one entry, even when its numbers cannot be read, so entry k always
        // belongs to structure k + 1 of the file. Skipping a bad header would shift all later
        // structures.
        if (text.compare(p, 4, "{VRX") == 0) {
            const std::string line = text.substr(p, q - p);
            char a[64], b[64];
            float en = 1000.0f, hf = 0.0f;
            // Energy is the third field and heat the fourth; a missing heat stays 0. An unreadable
            // energy becomes 1000, which the selection below never takes.
            if (std::sscanf(line.c_str(), "%63s %63s %f %f", a, b, &en, &hf) < 3)
                en = 1000.0f;
            energy.push_back(en);
            heat.push_back(hf);
        }
        p = q + 1;
    }
    std::snprintf(indir, sizeof indir, "%s", outdir);
    std::snprintf(inname, sizeof inname, "%s", tmpname);
    std::snprintf(outname, sizeof outname, "%s", resultname);
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(outdir, tmpname, path, sizeof path);
    float lowest = 1000.0f;
    int written = 0;
    for (;;) {
        int best = -1;
        // Strictly lower, so equal energies keep their order in the work file.
        for (std::size_t k = 0; k < energy.size(); ++k)
            if (energy[k] < 1000.0f && (best < 0 || energy[k] < energy[static_cast<std::size_t>(best)]))
                best = static_cast<int>(k);
        if (best < 0)
            break;
        const auto u = static_cast<std::size_t>(best);
        if (energy[u] < lowest)
            lowest = energy[u];
        // The first entry picked is the lowest, so it fixes the window. With Ewindow 3 and
        // energies 12.0, 14.9 and 15.0, the first two are written and the third is not, because
        // the upper edge is excluded.
        if (energy[u] < lowest + kqfxset.Ewindow) {
            // The first structure starts the result file and later ones are appended. Because
            // written grows only after a successful read, a structure that fails to load neither
            // leaves a gap in the numbering nor causes an append before the file was started.
            set_append_flag(written == 0 ? 0 : 1);
            new_structure();
            if (read_vrx_file(path, best + 1, 0, FF_QFX) == 1) {
                ++written;
                std::snprintf(title, sizeof title, "%i %9.3f %9.3f", written, energy[u], heat[u]);
                VRXFOUT(1);
            }
        }
        // Takes the entry out of the selection, written or not; without this the loop would pick
        // it forever.
        energy[u] = 10000.0f;
    }
    return written;
}
