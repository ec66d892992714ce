// The shared pair machinery of the non-bonded families: exclusion marks,
// special pairs, hydrogen sites, minimum image and the rate-limited pair
// error lines. Reads: atoms, count13/partners13, count14/partners14, angles
// (metal-centre angles, high-coordination triples), ffchoice.ffparm,
// ffunits.chg14scale, ffterms.use_minimage, pbcbox. Writes: nbmark, the log.
#include "forcefield/terms/pairloop.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "base/log.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

bool polar_h(int t) { return t == 21 || t == 23 || t == 24 || t == 28; }

bool special_candidate(int i)
{
    const int t = atoms[i].type_qfx;
    return polar_h(t) || t == LONE_PAIR || atoms[i].type >= METAL_TYPE;
}

int warned[NWARN] = {};

} // namespace

int is_hbond_lp_pair(int a, int b)
{
    const int h = atoms[a].iat[0];
    if (h != 0)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[h].iat[k] == b)
                return 0;
    const int ta = atoms[a].type_qfx, tb = atoms[b].type_qfx;
    return (polar_h(ta) && tb == LONE_PAIR) || (polar_h(tb) && ta == LONE_PAIR) ? 1 : 0;
}

double hsite_factor()
{
    switch (ffchoice.ffparm) {
    case FF_QFX:
    case FF_MM2TEST:
        return 0.915;
    case FF_MM3:
        return 0.923;
    default:
        return 1.0;
    }
}

double charge14_factor()
{
    const double s = ffunits.chg14scale;
    if (ffchoice.ffparm == FF_MMFF94)
        return s;
    return s != 0.0 ? 1.0 / s : 1.0;
}

// ---------------------------------------------------------------------------

void PairMarks::clear_marks()
{
    for (int i = 0; i <= natom; ++i)
        marks_[i] = 0;
}

void PairMarks::begin(MarkStyle style, std::vector<int>* store)
{
    style_ = style;
    std::vector<int>& m = store != nullptr ? *store : nbmark;
    if (static_cast<int>(m.size()) < natom + 2)
        m.assign(static_cast<std::size_t>(natom + 2), 0);
    marks_ = m.data();
    clear_marks();
    candidates_.clear();
    polar_.clear();
    lonepair_.clear();
    metal_.clear();
    kept_.clear();
    is_cand_.assign(static_cast<std::size_t>(natom + 1), 0);
    if (style == MARK_SPECIAL || style == MARK_FULL)
        for (int i = 1; i <= natom; ++i)
            if (special_candidate(i)) {
                candidates_.push_back(i);
                is_cand_[i] = 1;
                if (atoms[i].type >= METAL_TYPE)
                    metal_.push_back(i);
                else if (atoms[i].type_qfx == LONE_PAIR)
                    lonepair_.push_back(i);
                else
                    polar_.push_back(i);
            }
}

void PairMarks::mark_special(int i, int value)
{
    // A special pair needs a polar hydrogen, a lone pair or a metal in it.
    auto test = [&](int j) {
        if (j != i && (is_hbond_lp_pair(i, j) != 0 || is_metal_pi_bond(i, j) != 0))
            marks_[j] = value;
    };
    if (is_cand_[i] == 0) {
        // No hydrogen-bond site and no metal: only a metal can pair with it.
        for (int j : metal_)
            test(j);
    } else if (atoms[i].type >= METAL_TYPE) {
        for (int j = 1; j <= natom; ++j)   // a metal pairs with any coordinated atom
            test(j);
    } else {
        // Neither metal nor partner of a metal bond: only the other kind of
        // hydrogen-bond site and the metals can pair with it.
        for (int j : atoms[i].type_qfx == LONE_PAIR ? polar_ : lonepair_)
            test(j);
        for (int j : metal_)
            test(j);
    }
}

void PairMarks::mark(int i)
{
    for (int k : kept_)
        marks_[k] = 0;
    kept_.clear();
    if (style_ == MARK_FULL)
        mark_special(i, i);
    const Atom& a = atoms[i];
    for (int k = 0; k < MAXIAT; ++k)
        if (a.iat[k] != 0 && a.bo[k] != 9)
            marks_[a.iat[k]] = i;
    for (int k = 0; k < count13[i]; ++k)
        marks_[partners13[k][i]] = i;
    for (int k = 0; k < count14[i]; ++k)
        marks_[partners14[k][i]] = -i;
    if (style_ == MARK_SPECIAL)
        mark_special(i, i);
    if (style_ == MARK_FULL)
        for (int t = 0; t < angles.nhicoord; ++t) {
            const auto& h = angles.hicoord[t];
            if (h[0] == i || h[1] == i || h[2] == i)
                marks_[h[0]] = marks_[h[1]] = marks_[h[2]] = i;
        }
    if (style_ == MARK_KEEPCHARGE) {
        // The centre and ligands of a high-coordination centre (five or
        // more neighbours) are no 1-2 or 1-3 pairs for the charges: each
        // such pair keeps its whole charge term.
        for (int t = 0; t < angles.nhicoord; ++t) {
            const auto& h = angles.hicoord[t];
            if (h[0] == i || h[1] == i || h[2] == i)
                for (int k = 0; k < 3; ++k) {
                    marks_[h[k]] = -2 * i;
                    kept_.push_back(h[k]);
                }
        }
    }
    if (style_ == MARK_METALANG)
        for (int t = 0; t < angles.nmetalangle; ++t) {
            const auto& m = angles.metal[t];
            if (m[0] == i || m[2] == i)
                marks_[m[0]] = marks_[m[2]] = -2 * i;
        }
}

void SiteTable::build(SiteRule rule, double f)
{
    const auto n = static_cast<std::size_t>(natom + 1);
    xyz.assign(3 * n, 0.0);
    c.assign(n, 1.0);
    host.assign(n, 0);
    shifted = false;
    for (int i = 1; i <= natom; ++i) {
        xyz[3 * i] = atoms[i].x;
        xyz[3 * i + 1] = atoms[i].y;
        xyz[3 * i + 2] = atoms[i].z;
    }
    if (rule == SITES_NONE || f == 1.0)
        return;
    for (int i = 1; i <= natom; ++i) {
        const int t = atoms[i].type, h = atoms[i].iat[0];
        const bool hydrogen = rule == SITES_BY_TYPE ? t == 5 || t == 36 : atoms[i].atnum == 1;
        if (!hydrogen || h == 0)
            continue;
        c[i] = f;
        host[i] = h;
        shifted = true;
        xyz[3 * i] = atoms[h].x + f * (atoms[i].x - atoms[h].x);
        xyz[3 * i + 1] = atoms[h].y + f * (atoms[i].y - atoms[h].y);
        xyz[3 * i + 2] = atoms[h].z + f * (atoms[i].z - atoms[h].z);
    }
}

void MinImage::set_from_box()
{
    on = ffterms.use_minimage != 0 && pbcbox.nmol > 0 && pbcbox.a > 0.0 && pbcbox.b > 0.0 && pbcbox.c > 0.0;
    L[0] = pbcbox.a;
    L[1] = pbcbox.b;
    L[2] = pbcbox.c;
}

void PairContext::begin(MarkStyle style, SiteRule rule, double hsite, std::vector<int>* store)
{
    marks.begin(style, store);
    sites.build(rule, hsite);
    image.set_from_box();
    active.assign(static_cast<std::size_t>(natom + 1), 0);
    for (int i = 1; i <= natom; ++i)
        active[i] = atoms[i].active;
}

bool PairContext::list_ready(int natoms, double cut)
{
    if (!image.on && !(cut <= VDWCUT))
        return false;
    const double L0[3] = {0.0, 0.0, 0.0};
    const double* L = image.on ? image.L : L0;
    const double skin = image.on ? PAIR_LIST_SKIN_BOX : PAIR_LIST_SKIN;
    const bool same = list.natom == natoms && list.listcut == cut + skin && list.box[0] == L[0] &&
                      list.box[1] == L[1] && list.box[2] == L[2] &&
                      list.start.size() == static_cast<std::size_t>(natoms) + 2;
    if (!same || list.stale(natoms, sites.xyz.data()))
        list.build(natoms, sites.xyz.data(), cut, skin, image.on ? image.L : nullptr, nullptr);
    return true;
}

void PairRowCache::prepare(MarkStyle style, SiteRule rule, double hsite, double cut, int n, int id,
                           const PairRowCache* same)
{
    sweep = id;
    natoms = n;
    cx.begin(style, rule, hsite, &marks);
    usable = !cx.image.needs_images(cut);
    reset_marks = style == MARK_METALANG && angles.nmetalangle > 0;
    const auto un = static_cast<std::size_t>(n);
    upper = hess_sweep_upper() && usable && !cx.image.on && !cx.sites.shifted && n <= kUpperRowsMost;
    below.resize(upper ? un + 1 : 0);
    for (std::vector<BelowBlock>& w : below)
        w.clear();
    // Hydrogens by host, ascending.
    hstart.assign(un + 2, 0);
    hosted.clear();
    if (cx.sites.shifted) {
        for (int a = 1; a <= n; ++a)
            if (cx.sites.host[a] != 0 && cx.sites.host[a] != a)
                ++hstart[static_cast<std::size_t>(cx.sites.host[a]) + 1];
        for (std::size_t a = 1; a <= un + 1; ++a)
            hstart[a] += hstart[a - 1];
        hosted.resize(static_cast<std::size_t>(hstart[un + 1]));
        std::vector<int> fill(hstart.begin(), hstart.end());
        for (int a = 1; a <= n; ++a) {
            const int hh = cx.sites.host[a];
            if (hh != 0 && hh != a)
                hosted[static_cast<std::size_t>(fill[static_cast<std::size_t>(hh)]++)] = a;
        }
    }
    // Partners both ways through a list of the pairs within the cut-off:
    // only for the short cut-off (see list_ready).
    by_list = usable && cut <= VDWCUT;
    astart.clear();
    adj.clear();
    by_cells = false;
    cstart.clear();
    catoms.clear();
    if (!by_list) {
        if (usable && !cx.image.on && n > 0)
            sort_into_cells(cut);
        return;
    }
    list_cut = cut;
    list_rule = rule;
    list_hsite = hsite;
    if (same != nullptr && same != this && same->sweep == id && same->natoms == n && same->by_list &&
        same->list_cut == cut && same->list_rule == rule && same->list_hsite == hsite) {
        astart = same->astart;
        adj = same->adj;
        return;
    }
    NeighbourList nl;
    nl.build(n, cx.sites.xyz.data(), cut, PAIR_LIST_SKIN, cx.image.on ? cx.image.L : nullptr, nullptr);
    nl.both_ways(n, astart, adj);
}

void PairRowCache::sort_into_cells(double cut)
{
    // At most this many cells along an axis: a structure wider than that
    // many cell edges gets wider cells (a row then looks at more atoms).
    constexpr int kMaxCells = 96;
    // Cells a third of the cut-off wide: a row looks at the cells its
    // cut-off sphere reaches, about twice the sphere's volume, where cells
    // a cut-off wide would give 27 cut-offs cubed.
    constexpr double kCellsPerCut = 3.0;
    const double* x = cx.sites.xyz.data();
    double hi[3];
    for (int k = 0; k < 3; ++k)
        cell_lo[k] = hi[k] = x[3 + k];
    for (int a = 1; a <= natoms; ++a)
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(x[3 * a + k]))
                return;   // no cells: the rows walk every atom
            cell_lo[k] = std::min(cell_lo[k], x[3 * a + k]);
            hi[k] = std::max(hi[k], x[3 * a + k]);
        }
    // Less than three cut-offs along every axis: most rows reach most atoms,
    // and the walk over every atom is cheaper than gathering them.
    if (!(cut > 0.0) || !(hi[0] - cell_lo[0] >= 3.0 * cut || hi[1] - cell_lo[1] >= 3.0 * cut ||
                          hi[2] - cell_lo[2] >= 3.0 * cut))
        return;
    cell_cut = cut;
    cell_edge = cut / kCellsPerCut;
    for (int k = 0; k < 3; ++k)
        cell_edge = std::max(cell_edge, (hi[k] - cell_lo[k]) / kMaxCells);
    long long cells = 1;
    for (int k = 0; k < 3; ++k) {
        ncell[k] = std::min(kMaxCells, static_cast<int>((hi[k] - cell_lo[k]) / cell_edge) + 1);
        cells *= ncell[k];
    }
    by_cells = true;
    const auto nc = static_cast<std::size_t>(cells);
    cstart.assign(nc + 1, 0);
    catoms.resize(static_cast<std::size_t>(natoms));
    std::vector<int> cell(static_cast<std::size_t>(natoms) + 1);
    for (int a = 1; a <= natoms; ++a) {
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = std::min(ncell[k] - 1, static_cast<int>((x[3 * a + k] - cell_lo[k]) / cell_edge));
        cell[static_cast<std::size_t>(a)] = (c[0] * ncell[1] + c[1]) * ncell[2] + c[2];
        ++cstart[static_cast<std::size_t>(cell[static_cast<std::size_t>(a)]) + 1];
    }
    for (std::size_t c = 1; c <= nc; ++c)
        cstart[c] += cstart[c - 1];
    std::vector<int> fill(cstart.begin(), cstart.end() - 1);
    for (int a = 1; a <= natoms; ++a)
        catoms[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell[static_cast<std::size_t>(a)])]++)] = a;
    near_bits.assign(static_cast<std::size_t>(natoms) / 64 + 1, 0);
}

bool PairRowCache::near_atoms(int a)
{
    const double* x = cx.sites.xyz.data();
    const double* s = x + 3 * a;
    // A cell is taken when its box may come within the cut-off of the site;
    // the reach is widened a little so that rounding never drops a cell
    // holding an atom inside the cut-off (the pair test itself decides).
    const double reach = cell_cut * (1.0 + 1e-9) + 1e-6;
    // Cells [lo, hi] along axis k whose slabs meet [s - r, s + r].
    auto span = [&](int k, double r, int& lo, int& hi) {
        lo = std::max(0, static_cast<int>(std::floor((s[k] - r - cell_lo[k]) / cell_edge)));
        hi = std::min(ncell[k] - 1, static_cast<int>(std::floor((s[k] + r - cell_lo[k]) / cell_edge)));
    };
    // Distance along axis k from the site to the slab of cell c (0 inside).
    auto gap = [&](int k, int c) {
        const double lo = cell_lo[k] + c * cell_edge;
        const double d = s[k] < lo ? lo - s[k] : s[k] - (lo + cell_edge);
        return d > 0.0 ? d : 0.0;
    };
    // The candidates are set in a bit per atom; the words set are read back
    // in ascending order, which clears them again.
    near_words.clear();
    int count = 0;
    const double reach2 = reach * reach;
    int i0, i1;
    span(0, reach, i0, i1);
    for (int i = i0; i <= i1; ++i) {
        const double gx = gap(0, i);
        const double left_x = reach2 - gx * gx;
        if (left_x < 0.0)
            continue;
        int j0, j1;
        span(1, std::sqrt(left_x), j0, j1);
        for (int j = j0; j <= j1; ++j) {
            const double gy = gap(1, j);
            const double left_y = left_x - gy * gy;
            if (left_y < 0.0)
                continue;
            int k0, k1;
            span(2, std::sqrt(left_y), k0, k1);
            if (k0 > k1)
                continue;
            const auto first = static_cast<std::size_t>((i * ncell[1] + j) * ncell[2] + k0);
            const auto last = first + static_cast<std::size_t>(k1 - k0);
            // The cells k0..k1 of a column are consecutive: one run of atoms.
            for (int n = cstart[first]; n < cstart[last + 1]; ++n) {
                const int b = catoms[static_cast<std::size_t>(n)];
                std::uint64_t& w = near_bits[static_cast<std::size_t>(b) / 64];
                if (w == 0)
                    near_words.push_back(b / 64);
                w |= std::uint64_t{1} << (b % 64);
                ++count;
            }
        }
    }
    std::sort(near_words.begin(), near_words.end());
    near.clear();
    for (int word : near_words) {
        std::uint64_t bits = near_bits[static_cast<std::size_t>(word)];
        near_bits[static_cast<std::size_t>(word)] = 0;
        while (bits != 0) {
            near.push_back(64 * word + std::countr_zero(bits));
            bits &= bits - 1;
        }
    }
    return count != natoms;
}

PairContext& pair_context()
{
    static PairContext cx;
    return cx;
}

int n14_of(int i) { return count14[i]; }
int p14_of(int i, int k) { return partners14[k][i]; }

// ---------------------------------------------------------------------------

void pair_warning(PairWarning kind, int i, int j, double value)
{
    assert(kind >= 0 && kind < NWARN);
    if (warned[kind] > PAIR_WARNING_LIMIT)
        return;
    const int n = warned[kind]++;
    if (n == PAIR_WARNING_LIMIT) {
        const char* what[NWARN] = {"coincident-pair", "close-contact", "low-energy"};
        log_line("Further %s lines are not shown\n", what[kind]);
        return;
    }
    if (kind == WARN_COINCIDENT)
        log_line("Atoms %d and %d coincide (%.2e A apart): pair left out\n", i, j, value);
    else if (kind == WARN_LOW_ENERGY)
        log_line("Low energy %d %d %f\n", i, j, value);
    else
        log_line("Error in evdw %d %d\n", i, j);
}

void reset_pair_warnings()
{
    for (int& w : warned)
        w = 0;
}

int pair_warnings_written(PairWarning kind)
{
    const int n = warned[kind];
    return n < PAIR_WARNING_LIMIT ? n : PAIR_WARNING_LIMIT;
}

bool pair_warnings_done(PairWarning kind) { return warned[kind] > PAIR_WARNING_LIMIT; }
