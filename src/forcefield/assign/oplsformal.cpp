// OPLS-AA charges that add up to the structure's formal charge.
//
// OPLS-AA builds a molecule from charge groups that each carry their formal
// charge, joined by bonds that move no charge. The environment patterns and
// the residue templates give most atoms their group's charge; where the
// groups they found do not add up (a group of atoms without rows of their
// own, or rows of two different groups meeting), the region that is off is
// charged again from bond charge increments fitted to OPLS-AA's charges, as
// MMFF94 charges a molecule: q = formal charge + the increments of the
// atom's bonds in the region. Increments are antisymmetric, so the region
// ends at its formal charge whatever their values; every atom outside it
// keeps its charge. Residues charged from their templates are GROMACS's
// whole and are left out.
//
// Units are a heavy atom with its hydrogens. A unit whose charge equals its
// formal charge is a group by itself (a methyl, an aromatic CH). Units that
// are not join their bonded neighbours of the same kind into components; a
// component that adds up to its formal charge is left as it is. In one that
// does not, a side cut off by a bridge that adds up to its own formal charge
// keeps its charges too; the rest, the core, takes the increments, and with
// it the units bonded to it whose atom took a general row (a type's first
// row, a saturated carbon's by its hydrogens) rather than one of its group.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "forcefield/assign/kcharge.h"
#include "model/atoms.h"

namespace {

struct OplsPbci {
    int key;   // type, or atomic number in the element table
    double pbci;
};
struct OplsBci {
    int lo, hi;
    double w;   // charge the atom of type lo takes from the atom of type hi
};
#include "forcefield/assign/oplsbci_data.inc"

// A sum this close to its formal charge adds up.
constexpr double EXACT = 1e-5;
// So does one this close whose atoms all have published rows: OPLS-AA's own
// charges have three decimals, and some of its groups are 0.001 off (a
// methyl on a sulfide, -0.013 for -0.0125, leaves dimethyl sulfide at
// -0.001). Estimated rows and atoms without a row get no such allowance.
constexpr double ROUNDING = 0.0015;

Atom& atom(int i) { return atoms[static_cast<std::size_t>(i)]; }

// Elements the OPLS-AA groups are made of; any other atom (a metal ion, a
// lone pair) keeps its charge and takes no part, save that an ion left
// without a charge takes its formal charge.
bool organic(int i)
{
    switch (atom(i).atnum) {
    case 1: case 5: case 6: case 7: case 8: case 9: case 14: case 15: case 16: case 17: case 35: case 53:
        return true;
    default:
        return false;
    }
}

// Atoms a residue template charged: whole GROMACS residues, kept as they are.
const std::vector<char>* templated = nullptr;

bool from_template(int i)
{
    return templated != nullptr && static_cast<std::size_t>(i) < templated->size() &&
           (*templated)[static_cast<std::size_t>(i)] != 0;
}

// Atoms whose charges this rule may weigh and change.
bool weighed(int i) { return organic(i) && !from_template(i); }

bool bonded(int i, int k) { return atom(i).bo[k] != 9 && atom(i).iat[k] > 0 && weighed(atom(i).iat[k]); }

// The formal charge a drawing without charges implies by valence: an
// ammonium or phosphonium centre +1, an oxonium or sulfonium +1, an
// alkoxide, a thiolate or a terminal single-bonded oxygen -1, an amide anion
// -1, a tetracoordinate boron -1, a lone halogen -1. Atoms with an aromatic
// bond order keep 0.
int implied_formal(int i)
{
    int sum = 0, n = 0;
    bool single_only = true;
    for (int k = 0; k < MAXIAT; ++k) {
        if (atom(i).iat[k] <= 0 || atom(i).bo[k] == 9 || !organic(atom(i).iat[k]))
            continue;
        const int b = atom(i).bo[k];
        if (b == 4)
            return 0;
        sum += b;
        ++n;
        single_only = single_only && b == 1;
    }
    switch (atom(i).atnum) {
    case 7: return sum == 4 ? 1 : sum == 2 && single_only ? -1 : 0;
    case 15: return sum == 4 && single_only ? 1 : 0;
    case 8: return sum == 1 ? -1 : sum == 3 ? 1 : 0;
    case 16: return sum == 1 ? -1 : sum == 3 && single_only ? 1 : 0;
    case 5: return sum == 4 ? -1 : 0;
    case 9: case 17: case 35: case 53: return n == 0 ? -1 : 0;
    default: return 0;
    }
}

// A terminal atom of centre c: an oxygen or a sulfur whose one bond to an
// atom the groups are made of goes to c, with no hydrogen.
bool terminal_of(int x, int c)
{
    if (atom(x).atnum != 8 && atom(x).atnum != 16)
        return false;
    int n = 0;
    bool to_c = false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y <= 0 || atom(x).bo[k] == 9 || !organic(y))
            continue;
        ++n;
        to_c = to_c || y == c;
    }
    return n == 1 && to_c;
}

// The formal charges the increments start from, one drawing of each group:
// a charged centre bonded to a terminal atom of the opposite charge (the
// N+-O- of a nitro group or an N-oxide, the S+-O- of a sulfoxide, the
// P+-O- of a phosphoryl group, the S2+ and two O- of a sulfonyl group) is
// taken uncharged, as its hypervalent drawing; then the charge left on the
// terminal oxygens (or sulfurs) of one centre is shared by them all (a
// carboxylate's -1/2 each, a sulfonate's -1/3, a phosphate's), and the +1
// of an amidinium or guanidinium by the nitrogens of its carbon, and the -1
// of a sulfonamide anion by its nitrogen and the sulfonyl oxygens. Both
// drawings of one molecule, and both oxygens of one group, thus start from
// the same charges; the sum is the drawn one.
std::vector<double> shared_formal(const std::vector<int>& drawn)
{
    std::vector<int> f = drawn;
    auto at = [&](int i) -> int& { return f[static_cast<std::size_t>(i)]; };
    for (int c = 1; c <= natom; ++c) {
        const int z = atom(c).atnum;
        if (!weighed(c) || (z != 7 && z != 15 && z != 16 && z != 17 && z != 35 && z != 53))
            continue;
        for (int k = 0; k < MAXIAT && at(c) > 0; ++k) {
            const int x = atom(c).iat[k];
            if (x > 0 && atom(c).bo[k] != 9 && weighed(x) && terminal_of(x, c) && at(x) < 0) {
                --at(c);
                ++at(x);
            }
        }
    }
    std::vector<double> q(f.begin(), f.end());
    for (int c = 1; c <= natom; ++c) {
        if (!weighed(c))
            continue;
        for (int z : {8, 16}) {
            std::vector<int> group;
            int sum = 0;
            for (int k = 0; k < MAXIAT; ++k) {
                const int x = atom(c).iat[k];
                if (x > 0 && atom(c).bo[k] != 9 && weighed(x) && atom(x).atnum == z && terminal_of(x, c) &&
                    std::find(group.begin(), group.end(), x) == group.end()) {
                    group.push_back(x);
                    sum += at(x);
                }
            }
            if (group.size() >= 2 && sum != 0)
                for (int x : group)
                    q[static_cast<std::size_t>(x)] = static_cast<double>(sum) / static_cast<double>(group.size());
        }
    }
    // A sulfonamide anion: the -1 of an N- bonded to a sulfonyl sulfur (two
    // terminal oxygens or more) is shared by the nitrogen and those oxygens,
    // as it is spread over the group rather than held by the nitrogen.
    for (int n = 1; n <= natom; ++n) {
        if (!weighed(n) || atom(n).atnum != 7 || at(n) != -1)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            const int s = atom(n).iat[k];
            if (s <= 0 || atom(n).bo[k] != 1 || !weighed(s) || atom(s).atnum != 16)
                continue;
            std::vector<int> oxygens;
            for (int m = 0; m < MAXIAT; ++m) {
                const int x = atom(s).iat[m];
                if (x > 0 && atom(s).bo[m] != 9 && weighed(x) && atom(x).atnum == 8 && terminal_of(x, s))
                    oxygens.push_back(x);
            }
            if (oxygens.size() < 2)
                continue;
            const double share = -1.0 / static_cast<double>(oxygens.size() + 1);
            q[static_cast<std::size_t>(n)] = share;
            for (int x : oxygens)
                q[static_cast<std::size_t>(x)] += share;
            break;
        }
    }
    // Amidinium and guanidinium: a carbon double-bonded to an N+ and bonded
    // by single bonds to uncharged nitrogens with three bonds (a nitrogen
    // shares one cation only).
    std::vector<char> taken(f.size(), 0);
    for (int c = 1; c <= natom; ++c) {
        if (!weighed(c) || atom(c).atnum != 6)
            continue;
        std::vector<int> group;
        bool cation = false;
        for (int k = 0; k < MAXIAT; ++k) {
            const int x = atom(c).iat[k];
            if (x <= 0 || atom(c).bo[k] == 9 || !weighed(x) || atom(x).atnum != 7 ||
                taken[static_cast<std::size_t>(x)] != 0)
                continue;
            int bonds = 0, charge = at(x);
            for (int m = 0; m < MAXIAT; ++m)
                if (atom(x).iat[m] > 0 && atom(x).bo[m] != 9 && organic(atom(x).iat[m]))
                    bonds += atom(x).bo[m];
            if (atom(c).bo[k] == 2 && charge == 1 && bonds == 4) {
                cation = true;
                group.push_back(x);
            } else if (atom(c).bo[k] == 1 && charge == 0 && bonds == 3) {
                group.push_back(x);
            }
        }
        if (cation && group.size() >= 2)
            for (int x : group) {
                q[static_cast<std::size_t>(x)] = 1.0 / static_cast<double>(group.size());
                taken[static_cast<std::size_t>(x)] = 1;
            }
    }
    return q;
}

double pbci(int type, int atnum)
{
    for (const OplsPbci& p : OPLS_PBCI)
        if (p.key == type)
            return p.pbci;
    for (const OplsPbci& p : OPLS_PBCI_ELEMENT)
        if (p.key == atnum)
            return p.pbci;
    return 0.0;
}

// Charge atom i takes from its bonded neighbour j.
double increment(int i, int j)
{
    const int ti = atom(i).type, tj = atom(j).type;
    if (ti == tj)
        return 0.0;
    const bool lower = ti < tj;
    const int lo = lower ? ti : tj, hi = lower ? tj : ti;
    const auto* it = std::find_if(std::begin(OPLS_BCI), std::end(OPLS_BCI),
                                  [lo, hi](const OplsBci& b) { return b.lo == lo && b.hi == hi; });
    const double w = it != std::end(OPLS_BCI)
                         ? it->w
                         : pbci(lo, atom(lower ? i : j).atnum) - pbci(hi, atom(lower ? j : i).atnum);
    return lower ? w : -w;
}

} // namespace

void opls_keep_formal_charge(const std::vector<char>& residue_atoms)
{
    templated = &residue_atoms;
    const std::size_t n = static_cast<std::size_t>(natom) + 1;
    bool drawn = false;
    for (int i = 1; i <= natom; ++i)
        drawn = drawn || (organic(i) && atom(i).fcharge != 0.0f);
    std::vector<int> formal(n, 0), owner(n, 0);
    for (int i = 1; i <= natom; ++i) {
        if (!weighed(i))
            continue;
        formal[static_cast<std::size_t>(i)] =
            drawn ? static_cast<int>(std::lround(atom(i).fcharge)) : implied_formal(i);
        owner[static_cast<std::size_t>(i)] = i;
        if (atom(i).atnum == 1)
            for (int k = 0; k < MAXIAT; ++k)
                if (bonded(i, k) && atom(atom(i).iat[k]).atnum != 1) {
                    owner[static_cast<std::size_t>(i)] = atom(i).iat[k];
                    break;
                }
    }
    const std::vector<double> start = shared_formal(formal);
    // Each unit's charge beyond its formal charge.
    std::vector<double> excess(n, 0.0);
    std::vector<char> published(n, 1);   // every atom of the unit has a published row
    for (int i = 1; i <= natom; ++i) {
        const std::size_t u = static_cast<std::size_t>(owner[static_cast<std::size_t>(i)]);
        if (u == 0)
            continue;
        excess[u] += atom(i).charge - start[static_cast<std::size_t>(i)];
        const std::size_t k = static_cast<std::size_t>(i);
        // A share of a group's charge (an amidinium nitrogen's 1/3) is no
        // charge a row was rounded to: no allowance either.
        if (k >= opls_charge_source.size() || (opls_charge_source[k] & OPLS_ROW_KIND) != 1 ||
            start[k] != std::round(start[k]))
            published[u] = 0;
    }
    // A unit with an atom that found no row at all has no charge to keep: it
    // is off by any amount, and no part holding it adds up.
    for (int i = 1; i <= natom; ++i) {
        const std::size_t u = static_cast<std::size_t>(owner[static_cast<std::size_t>(i)]);
        const std::size_t k = static_cast<std::size_t>(i);
        if (u != 0 && (k >= opls_charge_source.size() || (opls_charge_source[k] & OPLS_ROW_KIND) == 0))
            excess[u] = std::numeric_limits<double>::infinity();
    }
    // Whether a deviation of units that are published or not adds up.
    auto adds_up = [](double dev, bool all_published) {
        return std::fabs(dev) <= EXACT || (all_published && std::fabs(dev) <= ROUNDING);
    };
    auto total = [&](const std::vector<int>& units, bool& all_published) {
        double d = 0.0;
        all_published = true;
        for (int w : units) {
            d += excess[static_cast<std::size_t>(w)];
            all_published = all_published && published[static_cast<std::size_t>(w)] != 0;
        }
        return d;
    };
    auto is_unit = [&](int u) { return owner[static_cast<std::size_t>(u)] == u; };
    auto off = [&](int u) { return is_unit(u) && std::fabs(excess[static_cast<std::size_t>(u)]) > EXACT; };
    // Neighbouring units that are off as well.
    auto unit_neighbours = [&](int u) {
        std::vector<int> out;
        for (int k = 0; k < MAXIAT; ++k)
            if (bonded(u, k) && atom(u).iat[k] != u && off(atom(u).iat[k]) && is_unit(atom(u).iat[k]))
                out.push_back(atom(u).iat[k]);
        return out;
    };

    std::vector<int> comp(n, 0);
    std::vector<char> core(n, 0);
    int ncomp = 0;
    for (int s = 1; s <= natom; ++s) {
        if (!off(s) || comp[static_cast<std::size_t>(s)] != 0)
            continue;
        ++ncomp;
        std::vector<int> members{s};
        comp[static_cast<std::size_t>(s)] = ncomp;
        for (std::size_t m = 0; m < members.size(); ++m)
            for (int v : unit_neighbours(members[m]))
                if (comp[static_cast<std::size_t>(v)] == 0) {
                    comp[static_cast<std::size_t>(v)] = ncomp;
                    members.push_back(v);
                }
        bool all_published = true;
        const double dev = total(members, all_published);
        if (adds_up(dev, all_published))
            continue;
        // Sides cut off by a bridge that add up to their formal charge keep
        // their charges: the largest first, each only while the sides kept
        // still add up together (two sides may share units) and leave a core.
        std::vector<std::vector<int>> sides;
        for (int u : members)
            for (int v : unit_neighbours(u)) {
                if (v < u)
                    continue;
                std::vector<char> seen(n, 0);
                std::vector<int> side{u};
                seen[static_cast<std::size_t>(u)] = 1;
                bool bridge = true;
                for (std::size_t m = 0; m < side.size() && bridge; ++m)
                    for (int w : unit_neighbours(side[m])) {
                        if ((side[m] == u && w == v) || seen[static_cast<std::size_t>(w)])
                            continue;
                        if (w == v) {
                            bridge = false;
                            break;
                        }
                        seen[static_cast<std::size_t>(w)] = 1;
                        side.push_back(w);
                    }
                if (!bridge)
                    continue;
                std::vector<int> rest;
                for (int w : members)
                    if (!seen[static_cast<std::size_t>(w)])
                        rest.push_back(w);
                // (the sum first: it sets whether the units are published)
                bool side_published = true, rest_published = true;
                const double side_dev = total(side, side_published), rest_dev = total(rest, rest_published);
                if (adds_up(side_dev, side_published))
                    sides.push_back(side);
                if (adds_up(rest_dev, rest_published))
                    sides.push_back(rest);
            }
        std::sort(sides.begin(), sides.end(),
                  [](const std::vector<int>& a, const std::vector<int>& b) { return a.size() > b.size(); });
        std::vector<char> good(n, 0);
        std::vector<int> kept;
        // kept with the given sides added, each unit once
        auto joined = [&](std::initializer_list<const std::vector<int>*> add) {
            std::vector<char> in(n, 0);
            std::vector<int> out;
            for (int w : kept)
                in[static_cast<std::size_t>(w)] = 1, out.push_back(w);
            for (const std::vector<int>* side : add)
                for (int w : *side)
                    if (!in[static_cast<std::size_t>(w)])
                        in[static_cast<std::size_t>(w)] = 1, out.push_back(w);
            return out;
        };
        auto fits = [&](const std::vector<int>& units) {
            bool p = true;
            const double dev = total(units, p);
            return units.size() < members.size() && adds_up(dev, p);
        };
        // Sides of one size are taken together, and only those that fit with
        // every other side of that size, so the atoms' order decides nothing.
        for (std::size_t g = 0; g < sides.size();) {
            std::size_t e = g;
            while (e < sides.size() && sides[e].size() == sides[g].size())
                ++e;
            std::vector<const std::vector<int>*> take;
            for (std::size_t a = g; a < e; ++a) {
                bool ok = fits(joined({&sides[a]}));
                for (std::size_t b = g; b < e && ok; ++b)
                    ok = b == a || fits(joined({&sides[a], &sides[b]}));
                if (ok)
                    take.push_back(&sides[a]);
            }
            std::vector<int> with = kept;
            for (const std::vector<int>* side : take) {
                std::vector<int> next = joined({side});
                kept.swap(next);
            }
            if (!take.empty() && !fits(kept))
                kept.swap(with);
            g = e;
        }
        for (int w : kept)
            good[static_cast<std::size_t>(w)] = 1;
        for (int u : members)
            if (!good[static_cast<std::size_t>(u)])
                core[static_cast<std::size_t>(u)] = 1;
    }
    // A unit bonded to the core whose atom took a row by what it is in
    // general joins it: its charge adds up only because that row does not
    // know the group beside it (a methyl's on a heteroatom that has no group
    // of its own), and the increments of the bonds between them belong to
    // both.
    std::vector<char> shell(n, 0);
    for (int u = 1; u <= natom; ++u)
        if (core[static_cast<std::size_t>(u)])
            for (int k = 0; k < MAXIAT; ++k) {
                const int v = atom(u).iat[k];
                if (bonded(u, k) && is_unit(v) && !off(v) && !core[static_cast<std::size_t>(v)] &&
                    static_cast<std::size_t>(v) < opls_charge_source.size() &&
                    (opls_charge_source[static_cast<std::size_t>(v)] & OPLS_ROW_GENERAL) != 0)
                    shell[static_cast<std::size_t>(v)] = 1;
            }
    for (int u = 1; u <= natom; ++u)
        if (shell[static_cast<std::size_t>(u)])
            core[static_cast<std::size_t>(u)] = 1;
    // The core: formal charges plus the increments of the bonds inside it.
    std::vector<double> q(n, 0.0);
    auto in_core = [&](int i) {
        return owner[static_cast<std::size_t>(i)] != 0 && core[static_cast<std::size_t>(owner[static_cast<std::size_t>(i)])];
    };
    for (int i = 1; i <= natom; ++i) {
        if (!in_core(i))
            continue;
        q[static_cast<std::size_t>(i)] = start[static_cast<std::size_t>(i)];
        for (int k = 0; k < MAXIAT; ++k)
            if (bonded(i, k) && in_core(atom(i).iat[k]))
                q[static_cast<std::size_t>(i)] += increment(i, atom(i).iat[k]);
    }
    for (int i = 1; i <= natom; ++i)
        if (in_core(i))
            atom(i).charge = q[static_cast<std::size_t>(i)];
    // An ion without a charge of its own (a metal ion has no row) carries
    // the formal charge it was drawn with, as OPLS-AA's ions do.
    for (int i = 1; i <= natom; ++i)
        if (!organic(i) && atom(i).atnum > 0 && atom(i).charge == 0.0)
            atom(i).charge = atom(i).fcharge;
    templated = nullptr;
}
