// The machinery every non-bonded pair family shares: the exclusion marks of
// the first atom of a pair (nbmark), the special pairs (polar hydrogen with
// a foreign lone pair, metal with a pi or coordinated ligand), the hydrogen
// interaction sites and their chain rule, the coincident-pair refusal, the
// minimum image of a periodic box, and one loop for energy, gradient and
// Hessian row of a family whose pair energy depends on the distance only.
//
// A family gives the loop its marking rule, its cut-off and its radial
// function; energy, gradient and Hessian row then visit the same pairs with
// the same classification, so the three cannot describe different energies.
#pragma once

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "forcefield/nonbonded/nblist.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/termviews.h"

// How the partners of a first atom are marked.
enum MarkStyle {
    MARK_PLAIN,      // 1-2 (not coordinated) and 1-3 left out, 1-4 scaled
    MARK_SPECIAL,    // MARK_PLAIN, then special pairs left out (they win over 1-4)
    MARK_FULL,       // special pairs, then MARK_PLAIN, then high-coordination triples left out
    MARK_METALANG,   // MARK_PLAIN, then the ends of metal-centre angles scaled apart
    MARK_KEEPCHARGE, // MARK_PLAIN, then the atoms of high-coordination triples taken in full
};

// Class of a pair (i, j) under the marks of i.
enum PairKind {
    PAIR_EXCLUDED = -1,
    PAIR_NORMAL = 0,
    PAIR_14 = 1,
    PAIR_METAL13 = 2,   // both ends of an angle at a metal centre
};

// Which pairs of the home loop a routine takes.
enum PairSelect {
    SELECT_ALL,       // every pair that is not excluded
    SELECT_NOT14,     // all but the 1-4 pairs
    SELECT_ONLY14,    // the 1-4 pairs alone
};

// 1 when one of a, b is a polar hydrogen (QFX 21, 23, 24, 28) and the other
// a lone pair (QFX 20) that is not on the hydrogen's own bonding partner.
int is_hbond_lp_pair(int a, int b);

// Hydrogen site factor of the loaded parameter file: 0.915 for QFX and the
// MM2 test set, 0.923 for MM3, 1 for every other force field.
double hsite_factor();

// The multiplier of a 1-4 charge-charge pair. Parameter files give
// "chg-14-scale" as a divisor (AMBER 1.2, OPLS 2.0), except MMFF94's, which
// gives the multiplier 0.75 as Halgren publishes it; this is the one place
// that reads it, so every charge family scales 1-4 pairs alike.
double charge14_factor();

// Coulomb constants, kcal/mol Angstrom per e^2.
constexpr double COULOMB = 332.05382372751603;   // the plain charge families
constexpr double COULOMB_MMFF = 332.0716;        // MMFF94's buffered charges

// Cut-offs of the pair families, Angstrom (a pair at the cut-off is out).
constexpr double VDWCUT = 10.0;    // van der Waals
constexpr double QQCUT = 100.0;    // charge-charge with a dielectric

// Two sites closer than this (Angstrom^2) are refused as a pair.
constexpr double COINCIDENT_R2 = 1e-10;

// Per-call marking state over atoms 0..natom.
class PairMarks {
public:
    // Clears nbmark (or `store`, when given) for atoms 0..natom and lists the
    // atoms that can be in a special pair (polar hydrogens, lone pairs,
    // metals).
    void begin(MarkStyle style, std::vector<int>* store = nullptr);
    // Clears the marks of atoms 0..natom.
    void clear_marks();
    // Marks the partners of first atom i (every j, not only j > i).
    void mark(int i);
    // Class of pair (i, j) under the marks last written for i.
    PairKind kind(int i, int j) const
    {
        const int m = marks_[j];
        if (m == i)
            return PAIR_EXCLUDED;
        if (m == -i)
            return PAIR_14;
        if (m == -2 * i && style_ == MARK_METALANG)
            return PAIR_METAL13;
        return PAIR_NORMAL;
    }
    int* marks() { return marks_; }

private:
    MarkStyle style_ = MARK_PLAIN;
    int* marks_ = nullptr;
    std::vector<int> candidates_;   // atoms that may be in a special pair
    std::vector<char> is_cand_;
    // The candidates by kind: a special pair is a polar hydrogen with a lone
    // pair, or has a metal in it, so a hydrogen or a lone pair only needs
    // the other kind and the metals.
    std::vector<int> polar_, lonepair_, metal_;
    // Atoms that the last mark() gave a -2i mark, cleared by the next one
    // (a leftover -2i' reads as -i for the first atom i = 2i').
    std::vector<int> kept_;
    void mark_special(int i, int value);
};

// Which atoms are hydrogen sites: none, those of type 5 or 36
// (atoms.type), or those of atomic number 1 (MM3).
enum SiteRule { SITES_NONE, SITES_BY_TYPE, SITES_BY_ELEMENT };

// Positions of the interaction sites of atoms 0..natom. Without sites (or
// with factor 1) a site is the atom. With sites, a hydrogen of the rule
// with a first neighbour acts at host + f (r - host).
struct SiteTable {
    std::vector<double> xyz;   // 3 per atom
    std::vector<double> c;     // coefficient of the atom in its own site (1 or f)
    std::vector<int> host;     // 0, or the host atom that takes 1 - c of the site
    bool shifted = false;      // any atom shifted
    void build(SiteRule rule, double f);
};

// The minimum image of a periodic box: set_from_box turns it on when the
// box holds molecules and the minimum-image switch is on; apply reduces a
// difference vector to its shortest image.
struct MinImage {
    bool on = false;
    double L[3] = {0.0, 0.0, 0.0};
    void set_from_box();
    void apply(double d[3]) const
    {
        for (int k = 0; k < 3; ++k)
            d[k] -= L[k] * std::nearbyint(d[k] / L[k]);
    }
    // A cut-off above half an edge reaches more than the nearest image: the
    // loops then take every image within it (n[k] box lengths each way).
    // Only for the short-range (van der Waals) cut-off: charges in a box are
    // the Ewald sum's, and the 100 A plain charge cut-off is no image sum.
    bool needs_images(double cut) const
    {
        return on && cut <= 10.0 && (cut > 0.5 * L[0] || cut > 0.5 * L[1] || cut > 0.5 * L[2]);
    }
    void image_counts(double cut, int n[3]) const
    {
        for (int k = 0; k < 3; ++k)
            n[k] = static_cast<int>(std::ceil(cut / L[k]));
    }
};

// Of the image shifts n and -n of an atom with its own images, the one
// taken (the first non-zero component positive), so each counts once.
inline bool upper_image(int nx, int ny, int nz)
{
    return nx > 0 || (nx == 0 && (ny > 0 || (ny == 0 && nz > 0)));
}

// Error lines of the pair loops, at most a few per kind until reset, then
// one line saying the rest are not shown.
// WARN_LOW_ENERGY: an Ewald real-space pair below -25 kcal/mol.
enum PairWarning { WARN_COINCIDENT = 0, WARN_CLOSE_CONTACT = 1, WARN_LOW_ENERGY = 2, NWARN = 3 };
void pair_warning(PairWarning kind, int i, int j, double value);
void reset_pair_warnings();
int pair_warnings_written(PairWarning kind);
// True once the line saying the rest are not shown has been written.
bool pair_warnings_done(PairWarning kind);
constexpr int PAIR_WARNING_LIMIT = 10;

// Radial energy of one pair: e, de = dE/dr, d2e = d2E/dr2 (each filled as
// far as `order` asks: 0 energy, 1 with de, 2 with d2e).
struct Radial {
    double e = 0.0, de = 0.0, d2e = 0.0;
};

// ---------------------------------------------------------------------------
// The loops. A family F derives from PairFamily and provides
//   MarkStyle style;  double cut2;  SiteRule sites;  double hsite;
//   void radial(int i, int j, PairKind k, double r, int order, Radial& out) const;
//   void list(int i, int j, PairKind k, double r, double e) const;   listing line
// and may replace skip, skip_pair and note, and may add, for the gradient loop,
//   void grad_radial(int i, int j, PairKind k, double r2, double& e, double& de_over_r) const;
//   void grad_radial2(int i, const RunPair& p, const RunPair& q, double e[2], double de_over_r[2]) const;
// the loops read coordinates,
// activity and the partner tables themselves.
struct PairFamily {
    bool skip(int) const { return false; }               // atom takes part in no pair
    bool skip_pair(int, int, PairKind) const { return false; }   // pair (lower, higher) left to another term
    void note(int, int, double) const {}                 // sees each pair energy of the energy routine
    bool listed() const { return false; }                // walks a neighbour list inside a periodic box
    bool images() const { return true; }                 // takes every image within the cut-off
};

struct PairContext {
    PairMarks marks;
    SiteTable sites;
    MinImage image;
    std::vector<int> active;
    // Pairs of sites within a cut-off plus a skin under the minimum image,
    // for the families that walk a list inside a periodic box.
    NeighbourList list;
    // Sets everything up for one call of a family (marks in `store` when
    // given, else in nbmark).
    void begin(MarkStyle style, SiteRule sites, double hsite, std::vector<int>* store = nullptr);
    // Makes the list current for the sites and the cut-off (rebuilt when the
    // box, the cut-off or the atom count changed, or a site moved more than
    // half the skin) and returns 1: under the minimum image always, outside
    // a box for a cut-off up to VDWCUT (a longer one reaches most pairs of a
    // compact structure, and its list would outgrow the structure). Else 0,
    // and the loops take every pair.
    bool list_ready(int natoms, double cut);
};

// Skin of the pair families' neighbour list, Angstrom.
constexpr double PAIR_LIST_SKIN = 0.5;
// The skin under the minimum image: a box of solvent in dynamics moves its
// fastest atoms (hydrogens) by half the short skin within a few steps, and
// each rebuild walks the whole box; the wider skin lists a sixth more pairs
// and is rebuilt about half as often.
constexpr double PAIR_LIST_SKIN_BOX = 1.0;

// One context reused by every call (nothing is allocated once it has the
// structure's size).
PairContext& pair_context();

// 1-4 partners of atom i: count and the partner in slot k.
int n14_of(int i);
int p14_of(int i, int k);

// Calls visit(i, j, kind, d, r2) for every home-loop pair (i < j) the
// selection takes, with at least one active atom, neither atom skipped by
// the family, inside the cut-off and not coincident.
//
// In a periodic box whose half edge is below the cut-off, a pair counts at
// every image within the cut-off, and an atom with each of its own images
// (visit(i, i, ...), once for n and -n: such a pair moves no atom but counts
// in the virial). Exclusions, 1-4 scaling and the special pairs belong to
// the nearest image; any other image is a plain pair of the family.
// A pair the home loop takes before its distance tests, as a pair plan
// keeps it.
struct PlannedPair {
    int i, j;
    PairKind kind;
};

template <class F, class Visit>
void visit_home_pairs(const F& f, PairSelect sel, PairContext& cx, int natoms, Visit&& visit,
                      std::vector<PlannedPair>* record = nullptr)
{
    const double cut = std::sqrt(f.cut2);
    const bool images = f.images() && cx.image.needs_images(cut);
    // Inside a box a short cut-off walks the list too: its runs ascend, so
    // the pairs come in the order of the full loop and the sums are the same.
    const bool listed = !images && sel != SELECT_ONLY14 && (f.listed() || !cx.image.on || cut <= VDWCUT) &&
                        cx.list_ready(natoms, cut);
    int nimg[3] = {0, 0, 0};
    if (images)
        cx.image.image_counts(cut, nimg);
    const double* x = cx.sites.xyz.data();
    const int* act = cx.active.data();
    auto within = [&](int i, int j, PairKind kind, const double* d) {
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(r2 < f.cut2))
            return;
        if (r2 < COINCIDENT_R2) {
            pair_warning(WARN_COINCIDENT, i, j, std::sqrt(r2));
            return;
        }
        visit(i, j, kind, d, r2);
    };
    // The nearest image (home = 1: it is taken), and with images every
    // other one within the cut-off.
    auto one = [&](int i, int j, PairKind kind, bool home = true) {
        double d[3] = {x[3 * i] - x[3 * j], x[3 * i + 1] - x[3 * j + 1], x[3 * i + 2] - x[3 * j + 2]};
        if (cx.image.on)
            cx.image.apply(d);
        if (!images || sel == SELECT_ONLY14) {
            if (record != nullptr)
                record->push_back({i, j, kind});
            within(i, j, kind, d);
            return;
        }
        for (int nx = -nimg[0]; nx <= nimg[0]; ++nx)
            for (int ny = -nimg[1]; ny <= nimg[1]; ++ny)
                for (int nz = -nimg[2]; nz <= nimg[2]; ++nz) {
                    const bool nearest = nx == 0 && ny == 0 && nz == 0;
                    if (i == j ? !upper_image(nx, ny, nz) : (nearest && !home))
                        continue;
                    const double e[3] = {d[0] + nx * cx.image.L[0], d[1] + ny * cx.image.L[1],
                                         d[2] + nz * cx.image.L[2]};
                    within(i, j, nearest ? kind : PAIR_NORMAL, e);
                }
    };
    for (int i = 1; i < natoms || (images && i == natoms); ++i) {
        if (f.skip(i))
            continue;
        cx.marks.mark(i);
        if (sel == SELECT_ONLY14) {
            int* m = cx.marks.marks();
            for (int k = 0; k < n14_of(i); ++k) {
                const int j = p14_of(i, k);
                if (j <= i || cx.marks.kind(i, j) != PAIR_14)
                    continue;
                m[j] = i;   // a partner listed twice is taken once
                if ((act[i] == 0 && act[j] == 0) || f.skip(j) || f.skip_pair(i, j, PAIR_14))
                    continue;
                one(i, j, PAIR_14);
            }
            continue;
        }
        auto take = [&](int j) {
            if (act[i] == 0 && act[j] == 0)
                return;
            const PairKind kind = cx.marks.kind(i, j);
            const bool home = !(kind == PAIR_EXCLUDED || (sel == SELECT_NOT14 && kind == PAIR_14) || f.skip(j) ||
                                f.skip_pair(i, j, kind));
            if (home || (images && !f.skip(j)))
                one(i, j, kind, home);
        };
        if (images && act[i] != 0 && !f.skip_pair(i, i, PAIR_NORMAL))
            one(i, i, PAIR_NORMAL);
        if (listed) {
            // Every pair within the cut-off is in the list, under its lower atom.
            const int* p = cx.list.pair.data();
            for (int n = cx.list.start[i]; n < cx.list.start[i + 1]; ++n)
                take(p[n]);
        } else {
            for (int j = i + 1; j <= natoms; ++j)
                take(j);
        }
    }
}

// The pairs of a family's home loop kept through a pair-plan run (see
// frame.h): made by the loop's first walk in the run, and walked again, in
// the same order with the same distance tests, while the atom count, the
// neighbour list, the box, the activity and the atoms the family skips are
// those it was made with.
struct PairPlan {
    int run = 0;
    int natoms = -1;
    bool listed = false;
    int builds = -1;
    double listcut = 0.0;
    bool image_on = false;
    double L[3] = {0.0, 0.0, 0.0};
    std::vector<int> active;
    std::vector<char> skipped;
    std::vector<PlannedPair> pairs;
};

// A family opts in with `static constexpr bool plannable = true` when its
// marks, skips and pair choices depend on nothing that moves in a pair-plan
// run but the activity and skip(i).
template <class F>
concept PlannablePairs = F::plannable;

// visit_home_pairs, through the plan when a pair-plan run is open and no
// image beyond the nearest counts. A current plan is first offered to
// walk(plan) when given (a caller's own loop over the same pairs with the
// same tests, which returns false to leave it to the walk here).
template <class F, class Visit, class Walk = std::nullptr_t>
void visit_planned_pairs(const F& f, PairSelect sel, PairContext& cx, int natoms, PairPlan& plan, Visit&& visit,
                         Walk&& walk = nullptr)
{
    const int run = pair_plan_run();
    const double cut = std::sqrt(f.cut2);
    if (run == 0 || (f.images() && cx.image.needs_images(cut))) {
        plan.run = 0;
        visit_home_pairs(f, sel, cx, natoms, visit);
        return;
    }
    const bool listed =
        sel != SELECT_ONLY14 && (f.listed() || !cx.image.on) && cx.list_ready(natoms, cut);
    const auto n1 = static_cast<std::size_t>(natoms) + 1;
    bool same = plan.run == run && plan.natoms == natoms && plan.listed == listed &&
                (!listed || (plan.builds == cx.list.builds && plan.listcut == cx.list.listcut)) &&
                plan.image_on == cx.image.on && plan.L[0] == cx.image.L[0] && plan.L[1] == cx.image.L[1] &&
                plan.L[2] == cx.image.L[2] && plan.active.size() == n1 && plan.skipped.size() == n1;
    for (int i = 1; same && i <= natoms; ++i)
        same = plan.active[static_cast<std::size_t>(i)] == cx.active[static_cast<std::size_t>(i)] &&
               plan.skipped[static_cast<std::size_t>(i)] == static_cast<char>(f.skip(i));
    if (!same) {
        plan.run = run;
        plan.natoms = natoms;
        plan.listed = listed;
        plan.builds = cx.list.builds;
        plan.listcut = cx.list.listcut;
        plan.image_on = cx.image.on;
        for (int k = 0; k < 3; ++k)
            plan.L[k] = cx.image.L[k];
        plan.active.assign(n1, 0);
        plan.skipped.assign(n1, 0);
        for (int i = 1; i <= natoms; ++i) {
            plan.active[static_cast<std::size_t>(i)] = cx.active[static_cast<std::size_t>(i)];
            plan.skipped[static_cast<std::size_t>(i)] = static_cast<char>(f.skip(i));
        }
        plan.pairs.clear();
        visit_home_pairs(f, sel, cx, natoms, visit, &plan.pairs);
        return;
    }
    if constexpr (!std::is_same_v<std::decay_t<Walk>, std::nullptr_t>) {
        if (walk(plan))
            return;
    }
    const double* x = cx.sites.xyz.data();
    for (const PlannedPair& p : plan.pairs) {
        const int i = p.i, j = p.j;
        double d[3] = {x[3 * i] - x[3 * j], x[3 * i + 1] - x[3 * j + 1], x[3 * i + 2] - x[3 * j + 2]};
        if (cx.image.on)
            cx.image.apply(d);
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(r2 < f.cut2))
            continue;
        if (r2 < COINCIDENT_R2) {
            pair_warning(WARN_COINCIDENT, i, j, std::sqrt(r2));
            continue;
        }
        visit(i, j, p.kind, d, r2);
    }
}

// Energy of the selected pairs; the whole pair energy goes to atom_energy of
// both atoms (may be null); listing lines when `listing` is set.
template <class F>
double pair_energy(const F& f, PairSelect sel, int natoms, float* atom_energy, bool listing)
{
    PairContext& cx = pair_context();
    cx.begin(f.style, f.sites, f.hsite);
    double total = 0.0;
    visit_home_pairs(f, sel, cx, natoms, [&](int i, int j, PairKind kind, const double*, double r2) {
        Radial p;
        const double r = std::sqrt(r2);
        f.radial(i, j, kind, r, 0, p);
        total += p.e;
        f.note(i, j, p.e);
        if (atom_energy != nullptr) {
            atom_energy[i] = static_cast<float>(atom_energy[i] + p.e);
            if (j != i)
                atom_energy[j] = static_cast<float>(atom_energy[j] + p.e);
        }
        if (listing)
            f.list(i, j, kind, r, p.e);
    });
    return total;
}

// A pair of a first atom's run in the gradient loop: partner, class,
// site difference and its square.
struct RunPair {
    int j;
    PairKind kind;
    double d[3];
    double r2;
};

// Adds the gradient of the selected pairs into g (rows by atom) and the
// virial (per axis, site difference times pair gradient) into vir; returns
// their energy.
template <class F>
double pair_gradient(const F& f, PairSelect sel, int natoms, GradRows g, double vir[3])
{
    PairContext& cx = pair_context();
    cx.begin(f.style, f.sites, f.hsite);
    const SiteTable& st = cx.sites;
    double total = 0.0;
    auto pair = [&](int i, int j, PairKind kind, const double* d, double r2) {
        double e, a;   // the pair energy and dE/dr / r
        if constexpr (requires { f.grad_radial(i, j, kind, r2, e, a); }) {
            f.grad_radial(i, j, kind, r2, e, a);
        } else {
            Radial p;
            const double r = std::sqrt(r2);
            f.radial(i, j, kind, r, 1, p);
            e = p.e;
            a = p.de / r;
        }
        total += e;
        const double gp[3] = {a * d[0], a * d[1], a * d[2]};
        double* gi = g[i];
        double* gj = g[j];
        if (!st.shifted) {
            for (int k = 0; k < 3; ++k) {
                gi[k] += gp[k];
                gj[k] -= gp[k];
            }
        } else {
            const double ci = st.c[i], cj = st.c[j];
            double* hi = st.host[i] != 0 ? g[st.host[i]] : nullptr;
            double* hj = st.host[j] != 0 ? g[st.host[j]] : nullptr;
            for (int k = 0; k < 3; ++k) {
                gi[k] += ci * gp[k];
                gj[k] -= cj * gp[k];
                if (hi != nullptr)
                    hi[k] += (1.0 - ci) * gp[k];
                if (hj != nullptr)
                    hj[k] -= (1.0 - cj) * gp[k];
            }
        }
        if (vir != nullptr)
            for (int k = 0; k < 3; ++k)
                vir[k] += d[k] * gp[k];
    };
    if constexpr (PlannablePairs<F>) {
        static PairPlan plans[3];   // by selection
        // Outside a box and without shifted sites, the plan's pairs of one
        // first atom come in a run: those inside the cut-off are gathered,
        // their radial functions run two at a time where the family has a
        // two-pair form (lane by lane the one-pair operations), and the
        // virial is summed apart and added once.
        auto walk = [&](const PairPlan& plan) {
            if (cx.image.on || st.shifted)
                return false;
            const double* x = st.xyz.data();
            const PlannedPair* p = plan.pairs.data();
            const PlannedPair* end = p + plan.pairs.size();
            // The pairs of one first atom inside the cut-off, gathered
            // before their radial functions run (two at a time where the
            // family has a two-pair form).
            thread_local std::vector<RunPair> runbuf;
            if (runbuf.size() < static_cast<std::size_t>(natoms) + 1)
                runbuf.resize(static_cast<std::size_t>(natoms) + 1);   // a run has fewer pairs than atoms
            RunPair* run = runbuf.data();
            double v0 = 0.0, v1 = 0.0, v2 = 0.0;
            while (p != end) {
                const int i = p->i;
                const double xi = x[3 * i], yi = x[3 * i + 1], zi = x[3 * i + 2];
                std::size_t m = 0;
                for (; p != end && p->i == i; ++p) {
                    const int j = p->j;
                    const double d0 = xi - x[3 * j], d1 = yi - x[3 * j + 1], d2 = zi - x[3 * j + 2];
                    const double r2 = d0 * d0 + d1 * d1 + d2 * d2;
                    if (!(r2 < f.cut2))
                        continue;
                    if (r2 < COINCIDENT_R2) {
                        pair_warning(WARN_COINCIDENT, i, j, std::sqrt(r2));
                        continue;
                    }
                    run[m++] = {j, p->kind, {d0, d1, d2}, r2};
                }
                double* gi = g[i];
                // Each pair adds to both rows as the walk over every pair
                // does, so a kept plan gives the walk's gradient to the bit.
                auto add = [&](const RunPair& q, double e, double a) {
                    total += e;
                    const double q0 = a * q.d[0], q1 = a * q.d[1], q2 = a * q.d[2];
                    gi[0] += q0;
                    gi[1] += q1;
                    gi[2] += q2;
                    double* gj = g[q.j];
                    gj[0] -= q0;
                    gj[1] -= q1;
                    gj[2] -= q2;
                    v0 += q.d[0] * q0;
                    v1 += q.d[1] * q1;
                    v2 += q.d[2] * q2;
                };
                std::size_t k = 0;
                if constexpr (requires(double* o) { f.grad_radial2(i, run[0], run[0], o, o); }) {
                    for (; k + 1 < m; k += 2) {
                        double e[2], a[2];
                        f.grad_radial2(i, run[k], run[k + 1], e, a);
                        add(run[k], e[0], a[0]);
                        add(run[k + 1], e[1], a[1]);
                    }
                }
                for (; k < m; ++k) {
                    const RunPair& q = run[k];
                    double e, a;
                    if constexpr (requires { f.grad_radial(i, q.j, q.kind, q.r2, e, a); }) {
                        f.grad_radial(i, q.j, q.kind, q.r2, e, a);
                    } else {
                        Radial rp;
                        const double r = std::sqrt(q.r2);
                        f.radial(i, q.j, q.kind, r, 1, rp);
                        e = rp.e;
                        a = rp.de / r;
                    }
                    add(q, e, a);
                }
            }
            if (vir != nullptr) {
                vir[0] += v0;
                vir[1] += v1;
                vir[2] += v2;
            }
            return true;
        };
        visit_planned_pairs(f, sel, cx, natoms, plans[sel], pair, walk);
    } else {
        visit_home_pairs(f, sel, cx, natoms, pair);
    }
    return total;
}

// What a Hessian sweep keeps for one pair family and selection: its marking
// context, the partners of every atom within the cut-off (both ways,
// ascending) and the hydrogens each atom hosts, made at the sweep's first
// row, so a row costs its own pairs.
struct PairRowCache {
    int sweep = 0;
    int natoms = -1;
    bool usable = false;       // false: images beyond the nearest; rows take the plain walk
    bool by_list = false;      // partners from `adj`, else every atom
    bool reset_marks = false;  // metal-angle marks: cleared per row as the plain walk does
    PairContext cx;
    std::vector<int> marks;
    std::vector<int> astart, adj;     // partners of atom a: adj[astart[a] .. astart[a+1]-1]
    std::vector<int> hstart, hosted;  // hydrogens whose site atom a hosts
    // A long cut-off outside a structure several cut-offs wide: the sites
    // sorted into cells a fraction of the cut-off wide (each cell's atoms
    // ascending), so a row looks only at the cells its cut-off reaches.
    bool by_cells = false;
    double cell_lo[3] = {0.0, 0.0, 0.0};
    double cell_edge = 0.0;
    double cell_cut = 0.0;
    int ncell[3] = {0, 0, 0};
    std::vector<int> cstart, catoms;  // atoms of cell c: catoms[cstart[c] .. cstart[c+1]-1]
    std::vector<int> near;            // the last row's candidates
    std::vector<std::uint64_t> near_bits;   // all zero between rows
    std::vector<int> near_words;            // the words of near_bits a row set
    // In a sweep of the upper triangle (rows in ascending order, each once,
    // only the columns from the row on kept) rows walk the partners below
    // them without their radial functions: the row below has made the
    // pair's block already, and left it in `below` of the atom above in the
    // order its row adds it. Outside a box, without shifted sites, for up
    // to kUpperRowsMost atoms (the blocks wait until their row comes).
    struct BelowBlock {
        int b;          // the partner below
        double v[9];    // the block the row above adds to its own
    };
    static constexpr int kUpperRowsMost = 400;
    bool upper = false;
    std::vector<std::vector<BelowBlock>> below;   // by atom
    double list_cut = 0.0;            // the cut-off `adj` was made for
    SiteRule list_rule{};             // and the sites' rule and shift
    double list_hsite = 0.0;
    // same (may be null): a cache of the same family made in this sweep for
    // another selection; its partner list serves when made for the same
    // cut-off (the same sites at the same coordinates).
    void prepare(MarkStyle style, SiteRule rule, double hsite, double cut, int natoms, int sweep,
                 const PairRowCache* same = nullptr);
    // The atoms of the cells within the cut-off of atom a's site (its own
    // included), in ascending order, into `near`: every atom within the
    // cut-off is among them. False when they are every atom (the row then
    // walks 1..natoms).
    bool near_atoms(int a);

private:
    void sort_into_cells(double cut);
};

// The family object for a Hessian row: inside a sweep the one made at the
// sweep's first row (a family copies its per-atom tables when made), else a
// new one.
template <class F>
const F& row_family()
{
    static std::optional<F> kept;
    static int kept_sweep = 0;
    const int sweep = hess_sweep();
    if (sweep == 0 || kept_sweep != sweep || !kept) {
        kept.emplace();
        kept_sweep = sweep;
    }
    return *kept;
}

// Adds the second derivatives of the selected pairs whose energy moves with
// row atom `row` (its own pairs and those of the hydrogens it hosts) into h.
template <class F>
void pair_hess_row(const F& f, PairSelect sel, int natoms, int row, HessRowSet h)
{
    PairRowCache* rc = nullptr;
    if (const int sweep = hess_sweep(); sweep != 0) {
        static PairRowCache caches[3];   // by selection
        rc = &caches[sel];
        if (rc->sweep != sweep || rc->natoms != natoms) {
            const PairRowCache* same = nullptr;
            for (const PairRowCache& o : caches)
                if (&o != rc && o.sweep == sweep && o.natoms == natoms && o.by_list)
                    same = &o;
            rc->prepare(f.style, f.sites, f.hsite, std::sqrt(f.cut2), natoms, sweep, same);
        }
        if (!rc->usable)
            rc = nullptr;
    }
    PairContext& cx = rc != nullptr ? rc->cx : pair_context();
    if (rc == nullptr)
        cx.begin(f.style, f.sites, f.hsite);
    else if (rc->reset_marks)
        cx.marks.clear_marks();
    const SiteTable& st = cx.sites;
    const int* act = cx.active.data();
    const double* x = st.xyz.data();
    // First atoms whose site moves with the row atom.
    std::vector<int> first{row};
    if (st.shifted) {
        if (rc != nullptr)
            first.insert(first.end(), rc->hosted.begin() + rc->hstart[static_cast<std::size_t>(row)],
                         rc->hosted.begin() + rc->hstart[static_cast<std::size_t>(row) + 1]);
        else
            for (int a = 1; a <= natoms; ++a)
                if (a != row && st.host[a] == row)
                    first.push_back(a);
    }
    auto in_first = [&](int b) {
        for (int a : first)
            if (a == b)
                return true;
        return false;
    };
    const HessRows* rows[3] = {&h.x, &h.y, &h.z};
    PairRowCache* up = rc != nullptr && rc->upper ? rc : nullptr;
    std::size_t taken = 0;   // blocks of `below` of the row atom added so far
    // Every image within the cut-off when it exceeds half an edge, as the
    // energy loop takes them (an atom with its own images adds nothing here).
    const bool images = f.images() && cx.image.needs_images(std::sqrt(f.cut2));
    int nimg[3] = {0, 0, 0};
    if (images && sel != SELECT_ONLY14)
        cx.image.image_counts(std::sqrt(f.cut2), nimg);
    // The block of pair (a, b) at one image d = s_a - s_b.
    auto pair_block = [&](int a, int b, PairKind kind, const double* d) {
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(r2 < f.cut2) || r2 < COINCIDENT_R2)
            return;
        Radial p;
        const double r = std::sqrt(r2);
        f.radial(a < b ? a : b, a < b ? b : a, kind, r, 2, p);
        const double al = p.de / r, be = (p.d2e - al) / r2;
        if (!st.shifted) {
            // d = x_a - x_b: the block goes to a with the row's sign and to
            // b with the other.
            const double wrow = (a == row ? 1.0 : 0.0) - (b == row ? 1.0 : 0.0);
            if (wrow == 0.0)
                return;
            double blk[3][3];
            _Pragma("GCC unroll 3") for (int u = 0; u < 3; ++u)
                _Pragma("GCC unroll 3") for (int v = 0; v < 3; ++v)
                    blk[u][v] = wrow * (be * d[u] * d[v] + (u == v ? al : 0.0));
            _Pragma("GCC unroll 3") for (int u = 0; u < 3; ++u) {
                float* ra = (*rows[u])[a];
                float* rb = (*rows[u])[b];
                _Pragma("GCC unroll 3") for (int v = 0; v < 3; ++v) {
                    add_hess(ra[v], blk[u][v]);
                    add_hess(rb[v], -blk[u][v]);
                }
            }
            if (up != nullptr && b > a) {
                // Row b's own block gains the same (d and -d give the same
                // products, the radial function takes the pair in order).
                PairRowCache::BelowBlock& k = up->below[static_cast<std::size_t>(b)].emplace_back();
                k.b = a;
                _Pragma("GCC unroll 3") for (int u = 0; u < 3; ++u)
                    _Pragma("GCC unroll 3") for (int v = 0; v < 3; ++v)
                        k.v[3 * u + v] = blk[u][v];
            }
            return;
        }
        // Coefficients of the atoms in d = s_a - s_b.
        int who[4] = {a, st.host[a], b, st.host[b]};
        double w[4] = {st.c[a], 1.0 - st.c[a], -st.c[b], -(1.0 - st.c[b])};
        if (!st.shifted) {
            who[1] = who[3] = 0;
            w[0] = 1.0;
            w[2] = -1.0;
        }
        double wrow = 0.0;
        for (int q = 0; q < 4; ++q)
            if (who[q] == row)
                wrow += w[q];
        if (wrow == 0.0)
            return;
        for (int q = 0; q < 4; ++q) {
            if (who[q] == 0 || w[q] == 0.0)
                continue;
            const double sc = wrow * w[q];
            _Pragma("GCC unroll 3") for (int u = 0; u < 3; ++u)
                _Pragma("GCC unroll 3") for (int v = 0; v < 3; ++v)
                    add_hess((*rows[u])[who[q]][v], sc * (be * d[u] * d[v] + (u == v ? al : 0.0)));
        }
    };
    // Adds a block the row below left to row atom a.
    auto add_below = [&](int a, const PairRowCache::BelowBlock& k) {
        _Pragma("GCC unroll 3") for (int u = 0; u < 3; ++u) {
            float* ra = (*rows[u])[a];
            _Pragma("GCC unroll 3") for (int v = 0; v < 3; ++v)
                add_hess(ra[v], k.v[3 * u + v]);
        }
    };
    auto partner = [&](int a, int b) {
        if (b == a || (b < a && in_first(b)))
            return;
        if (up != nullptr && b < a && act[b] != 0) {
            // Row b ran: its block for this pair, when it made one, is the
            // next one waiting.
            const std::vector<PairRowCache::BelowBlock>& wait = up->below[static_cast<std::size_t>(a)];
            if (taken < wait.size() && wait[taken].b == b)
                add_below(a, wait[taken++]);
            return;
        }
        if (act[a] == 0 && act[b] == 0)
            return;
        if (f.skip(b))
            return;
        const PairKind home_kind = cx.marks.kind(a, b);
        const bool home = !(home_kind == PAIR_EXCLUDED || (sel == SELECT_NOT14 && home_kind == PAIR_14) ||
                            (sel == SELECT_ONLY14 && home_kind != PAIR_14) ||
                            f.skip_pair(a < b ? a : b, a < b ? b : a, home_kind));
        if (!home && !(images && sel != SELECT_ONLY14))
            return;
        double d0[3] = {x[3 * a] - x[3 * b], x[3 * a + 1] - x[3 * b + 1], x[3 * a + 2] - x[3 * b + 2]};
        if (cx.image.on)
            cx.image.apply(d0);
        for (int nx = -nimg[0]; nx <= nimg[0]; ++nx)
            for (int ny = -nimg[1]; ny <= nimg[1]; ++ny)
                for (int nz = -nimg[2]; nz <= nimg[2]; ++nz) {
                    const bool nearest = nx == 0 && ny == 0 && nz == 0;
                    if (nearest && !home)
                        continue;
                    const double d[3] = {d0[0] + nx * cx.image.L[0], d0[1] + ny * cx.image.L[1],
                                         d0[2] + nz * cx.image.L[2]};
                    pair_block(a, b, nearest ? home_kind : PAIR_NORMAL, d);
                }
    };
    for (int a : first) {
        if (f.skip(a))
            continue;
        cx.marks.mark(a);
        if (rc != nullptr && rc->by_list) {
            // The pairs within the cut-off, in ascending order as below.
            const int* p = rc->adj.data();
            for (int n = rc->astart[static_cast<std::size_t>(a)]; n < rc->astart[static_cast<std::size_t>(a) + 1]; ++n)
                partner(a, p[n]);
        } else if (rc != nullptr && rc->by_cells && rc->near_atoms(a)) {
            // Every atom within the cut-off, in ascending order as below.
            for (int b : rc->near)
                partner(a, b);
        } else {
            for (int b = 1; b <= natoms; ++b)
                partner(a, b);
        }
        if (up != nullptr) {
            // Every partner below is walked in the order its block was left
            // (the partner lists go both ways): none is left over, and the
            // row's blocks are done with.
            std::vector<PairRowCache::BelowBlock>& wait = up->below[static_cast<std::size_t>(a)];
            assert(taken == wait.size());
            for (; taken < wait.size(); ++taken)
                add_below(a, wait[taken]);
            wait.clear();
        }
    }
}
