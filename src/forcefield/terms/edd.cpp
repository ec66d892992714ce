// Bond dipole-dipole and charge to bond dipole kernels (one evaluation
// template gives the energy, the gradient and, through dual numbers, the
// Hessian rows) and their frame routines.
// Reads: atoms (coordinates, charges, neighbours, activity), bond_dipole,
// bond_dipole_ends, ffchoice.dielectric, the Gasteiger option. Writes:
// atoms.energy, gradients.gqq, hessrowx/y/z, the log.
#include "forcefield/terms/edd.h"

#include <cmath>
#include <optional>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "model/atoms.h"
#include "forcefield/terms/termkit.h"

namespace {

// Pairs (i, j), i < j, of the bond list, numbered e = j (j - 1) / 2 + i.
struct DipolePairs {
    // Atoms per term, which sizes the position and gradient arrays handed to eval.
    static constexpr int N = 4;
    // Held by reference, so the BondDipoles passed in must outlive this object.
    const BondDipoles& d;
    // Energy prefactor with the dielectric already divided in.
    double k0;
    long long npair;
    // The count is widened before multiplying, so the product n (n - 1) is formed in 64 bits.
    DipolePairs(const BondDipoles& dd, double k) : d(dd), k0(k), npair(static_cast<long long>(dd.n) * (dd.n - 1) / 2)
    {
    }
    int nterm() const { return static_cast<int>(npair); }
    static void split(int e, int& i, int& j)
    {
        // Solves j (j - 1) / 2 = e for j and truncates. For e = 4: (1 + sqrt(33)) / 2 = 3.37, so j
        // = 3 and i = 4 - 3 = 1.
        j = static_cast<int>((1.0 + std::sqrt(1.0 + 8.0 * e)) / 2.0);
        // The two loops repair a root that rounding put on the wrong side of an integer.
        // Afterwards j (j - 1) / 2 <= e < j (j + 1) / 2, which guarantees 0 <= i < j.
        while (static_cast<long long>(j) * (j - 1) / 2 > e)
            --j;
        while (static_cast<long long>(j) * (j + 1) / 2 <= e)
            ++j;
        i = static_cast<int>(e - static_cast<long long>(j) * (j - 1) / 2);
    }
    int atoms(int e, int at[N]) const
    {
        int i, j;
        split(e, i, j);
        // Slots 0 and 1 are the ends of bond i, 2 and 3 those of bond j; eval reads x and fills g
        // in this same order.
        at[0] = d.atoms[i][0];
        at[1] = d.atoms[i][1];
        at[2] = d.atoms[j][0];
        at[3] = d.atoms[j][1];
        return 4;
    }
    int nshare(int) const { return 4; }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        return eval_shifted(e, x, nullptr, en, g, shown);
    }
    // The pair with R moved by `shift` (null: none), bond j at an image.
    template <class T>
    bool eval_shifted(int e, const Vec<T>* x, const double* shift, T& en, Vec<T>* g, double* shown) const
    {
        using std::sqrt;
        int i, j;
        split(e, i, j);
        const double mi = d.moment[i], mj = d.moment[j];
        // A false return means the pair does not count: no energy, no gradient and no listing
        // line.
        if (mi == 0.0 || mj == 0.0)
            return false;
        const auto& bi = d.atoms[i];
        const auto& bj = d.atoms[j];
        // Bonds that share an atom do not interact. The test compares atom numbers, not positions,
        // so it also drops such a pair in the image cells.
        if (bi[0] == bj[0] || bi[0] == bj[1] || bi[1] == bj[0] || bi[1] == bj[1])
            return false;
        // Each bond vector runs from its first end to its second, so swapping the ends of a bond
        // flips the sign of its dipole. R runs from the midpoint of bond j to that of bond i.
        const Vec<T> a = x[1] - x[0], b = x[3] - x[2];
        Vec<T> R = T(0.5) * ((x[0] + x[1]) - (x[2] + x[3]));
        // The shift enters as a plain number without a dual part, so derivatives see it as a
        // constant.
        if (shift != nullptr)
            for (int c = 0; c < 3; ++c)
                R[c] += T(shift[c]);
        const T a2 = dot(a, a), b2 = dot(b, b), r2 = dot(R, R);
        // Either bond length or the separation being zero would make rho zero and the divisions
        // below undefined, so these pairs are dropped without a warning.
        if (val(a2) == 0.0 || val(b2) == 0.0 || val(r2) < COINCIDENT_R2)
            return false;
        const T K = T(k0 * mi * mj);
        // rho = |a| |b| |R|^3. The bond lengths are in it because a and b are not normalised,
        // while the moments carry the dipole sizes.
        const T rho = sqrt(a2) * sqrt(b2) * r2 * sqrt(r2);
        const T aR = dot(a, R), bR = dot(b, R), ab = dot(a, b);
        // With a = b = (0,0,1), R = (2,0,0) gives f = 1, rho = 8 and E = K/8 (side by side,
        // repulsive for K > 0). R = (0,0,2) gives f = 1 - 3 = -2 and E = -K/4 (head to tail,
        // attractive).
        const T f = ab - T(3.0) * aR * bR / r2;
        en = K * f / rho;
        // Reports |R| alone; edd() builds the listed denominator from it.
        if (shown != nullptr)
            *shown = val(sqrt(r2));
        if (g == nullptr)
            return true;
        // dE/dR, dE/da, dE/db of E = K f / (|a| |b| |R|^3)
        const T s = K / (r2 * rho);
        Vec<T> gR, ga, gb;
        for (int c = 0; c < 3; ++c) {
            // The 15 is 6 from differentiating 1/r2 inside f plus 9 from differentiating 1/|R|^3;
            // the last part comes from aR and bR.
            gR[c] = s * (T(15.0) * aR * bR / r2 - T(3.0) * ab) * R[c] - T(3.0) * s * (bR * a[c] + aR * b[c]);
            // The closing en / a2 term is the derivative of 1/|a|, and likewise for b below.
            ga[c] = K / rho * b[c] - T(3.0) * s * bR * R[c] - en / a2 * a[c];
            gb[c] = K / rho * a[c] - T(3.0) * s * aR * R[c] - en / b2 * b[c];
        }
        for (int c = 0; c < 3; ++c) {
            // Chain rule: each end carries half of its bond's midpoint, and the bond vector is
            // second end minus first. The four rows sum to zero, so the pair exerts no net force.
            // Rows are assigned, not added to, so the caller does the accumulating.
            g[0][c] = T(0.5) * gR[c] - ga[c];
            g[1][c] = T(0.5) * gR[c] + ga[c];
            g[2][c] = T(-0.5) * gR[c] - gb[c];
            g[3][c] = T(-0.5) * gR[c] + gb[c];
        }
        return true;
    }
};

// The same bond pairs with bond j in each image cell k = 1 .. ncell - 1 of
// the box's lattice: R is the minimum image of the home R moved into cell
// k. Pair e of the home list in cell k is term (k - 1) npair + e. No share
// of the energy goes to the atoms.
struct DipoleImagePairs {
    static constexpr int N = 4;
    DipolePairs home;
    int ncells;   // image cells
    // With fewer than two bonds npair is 0 and so is this count, so a loop up to it never reaches
    // the divisions by npair below.
    int nterm() const { return static_cast<int>(home.npair) * ncells; }
    int atoms(int e, int at[N]) const { return home.atoms(e % static_cast<int>(home.npair), at); }
    int nshare(int) const { return 0; }
    // The change min_image makes to the home R of term e.
    template <class T>
    void shift_of(int e, const Vec<T>* x, double s[3]) const
    {
        // Must use the same midpoint formula as eval_shifted, since the result is added to the R
        // computed there.
        double R[3];
        for (int c = 0; c < 3; ++c)
            R[c] = 0.5 * ((val(x[0][c]) + val(x[1][c])) - (val(x[2][c]) + val(x[3][c])));
        double w[3] = {R[0], R[1], R[2]};
        // Cell numbers start at 1 because cell 0 is the home pair, already covered by DipolePairs.
        // With npair = 3, term 7 is pair 1 in cell 3.
        min_image(w[0], w[1], w[2], e / static_cast<int>(home.npair) + 1);
        // Only the difference is handed back, so eval can rebuild R from the coordinates and keep
        // their derivative parts.
        for (int c = 0; c < 3; ++c)
            s[c] = w[c] - R[c];
    }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        double s[3];
        shift_of(e, x, s);
        return home.eval_shifted(e % static_cast<int>(home.npair), x, s, en, g, shown);
    }
};

// The image pairs' gradient into g; their virial is taken at the image
// (R at the image times dE/dR, plus the bond vectors' parts).
double dipole_image_grad(const DipoleImagePairs& t, Xyz xyz, const int* active, GradRows g, double vir[3])
{
    double total = 0.0;
    for (int e = 0; e < t.nterm(); ++e) {
        int at[4];
        t.atoms(e, at);
        // A term is left out only when none of its four atoms is active.
        if (!any_active<DipoleImagePairs>(at, 4, active))
            continue;
        Vec<double> x[4], gt[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = position<DipoleImagePairs>(xyz, at[k]);
            gt[k] = {0.0, 0.0, 0.0};
        }
        double en = 0.0;
        if (!t.eval(e, x, en, gt, nullptr))
            continue;
        total += en;
        double s[3];
        // Recomputed here because eval applies the shift internally and does not return it.
        t.shift_of(e, x, s);
        // An image moves rigidly with its home atom, so the image's rows go to the home atom
        // unchanged.
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                g[at[k]][c] += gt[k][c];
        if (vir != nullptr)
            for (int c = 0; c < 3; ++c) {
                // dE/dR is the sum of the first bond's two rows.
                double v = s[c] * (gt[0][c] + gt[1][c]);
                for (int k = 0; k < 4; ++k)
                    v += x[k][c] * gt[k][c];
                vir[c] += v;
            }
    }
    return total;
}

// Image cells of the box lattice, 0 without one.
int dipole_image_cells()
{
    // ncell includes the home cell, so ncell = 27 leaves 26 image cells and ncell = 1 leaves none.
    return ffterms.use_lattice != 0 && pbcbox.ncell > 1 ? pbcbox.ncell - 1 : 0;
}

} // namespace

double edd_energy_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active, float* atom_energy)
{
    // Only the home pairs write to atom_energy. In a box the returned total therefore exceeds or
    // falls short of the summed shares by the image energy.
    return term_energy(DipolePairs(d, k0), xyz, active, atom_energy, nullptr, nullptr, nullptr) +
           edd_image_energy_kernel(xyz, d, k0, active);
}

double edd_grad_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active, GradRows g, double vir[3])
{
    double e = term_grad(DipolePairs(d, k0), xyz, active, g, vir);
    if (const int nc = dipole_image_cells(); nc > 0)
        e += dipole_image_grad(DipoleImagePairs{DipolePairs(d, k0), nc}, xyz, active, g, vir);
    return e;
}

void edd_hess_kernel(Xyz xyz, int i, const BondDipoles& d, double k0, HessRowSet h)
{
    // Image terms name the same home atoms as the home terms, so their second derivatives land in
    // the same rows of atom i.
    term_hess_row(DipolePairs(d, k0), xyz, i, h);
    if (const int nc = dipole_image_cells(); nc > 0)
        term_hess_row(DipoleImagePairs{DipolePairs(d, k0), nc}, xyz, i, h);
}

// Separate from edd_energy_kernel so that edd(), which evaluates the home pairs itself to list
// them, can add just this part.
double edd_image_energy_kernel(Xyz xyz, const BondDipoles& d, double k0, const int* active)
{
    const int nc = dipole_image_cells();
    if (nc == 0)
        return 0.0;
    return term_energy(DipoleImagePairs{DipolePairs(d, k0), nc}, xyz, active, nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Charge to bond dipole

namespace {

struct ChargeDipolePairs {
    static constexpr int N = 3;
    // A reference, as in DipolePairs: the ChargeDipoles must outlive this object.
    const ChargeDipoles& c;
    double k;                  // -332.05382 / (4.8033324 D)
    std::vector<int> charged;  // atoms with a charge
    // The minus sign makes the energy negative when charge and moment are both positive and the
    // charge lies toward the bond's second end (a.R > 0).
    ChargeDipolePairs(const ChargeDipoles& cc, double dielectric) : c(cc), k(-CHARGE_DIPOLE_UNIT / dielectric)
    {
        // Atom numbers start at 1, so charge[0] is never looked at. Dropping uncharged atoms here
        // keeps the term count down.
        for (int i = 1; i <= c.natoms; ++i)
            if (c.charge[i] != 0.0)
                charged.push_back(i);
    }
    int nterm() const { return static_cast<int>(charged.size()) * c.d.n; }
    int atoms(int e, int at[N]) const
    {
        // Terms run over the bonds fastest: with 5 bonds, term 12 is charged atom index 2 with
        // bond index 2.
        const auto& b = c.d.atoms[e % c.d.n];
        at[0] = charged[e / c.d.n];
        at[1] = b[0];
        at[2] = b[1];
        return 3;
    }
    int nshare(int) const { return 3; }
    // The bond contains the charged atom or an atom bonded to it.
    static bool near(int i, int a)
    {
        if (a == i)
            return true;
        for (int s = 0; s < MAXIAT; ++s)
            if (::atoms[i].iat[s] == a)
                return true;
        return false;
    }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::sqrt;
        const int i = charged[e / c.d.n], j = e % c.d.n;
        const double mu = c.d.moment[j];
        const auto& b = c.d.atoms[j];
        // In a chain 1-2-3-4, the charge on atom 1 skips bonds 1-2 and 2-3 and first meets bond
        // 3-4.
        if (mu == 0.0 || near(i, b[0]) || near(i, b[1]))
            return false;
        const Vec<T> a = x[2] - x[1];
        const Vec<T> R = x[0] - T(0.5) * (x[1] + x[2]);
        const T a2 = dot(a, a), r2 = dot(R, R);
        // The cutoff is on the distance from charge to bond midpoint and is sharp, with no
        // switching. Energy, gradient and Hessian all pass through this test, so they agree on
        // which pairs count.
        if (val(r2) > QQCUT * QQCUT || val(a2) == 0.0)
            return false;
        if (val(r2) < COINCIDENT_R2) {
            pair_warning(WARN_COINCIDENT, i, b[0], std::sqrt(val(r2)));
            return false;
        }
        const T aR = dot(a, R);
        // One 1/|a| normalises the bond vector, and 1/|R|^3 belongs to the charge-dipole law; the
        // a.R factor follows in en.
        const T m = T(k * c.charge[i] * mu) / (sqrt(a2) * r2 * sqrt(r2));
        en = m * aR;
        // Unlike the dipole pairs, this is the whole denominator, printed by eqd() as it stands.
        if (shown != nullptr)
            *shown = val(sqrt(a2) * r2 * sqrt(r2));   // |a| |R|^3
        if (g == nullptr)
            return true;
        for (int q = 0; q < 3; ++q) {
            // gR is dE/dR and ga is dE/da. The charge takes all of gR and each bond end minus half
            // of it, so the three rows sum to zero.
            const T gR = m * (a[q] - T(3.0) * aR * R[q] / r2);
            const T ga = m * (R[q] - aR * a[q] / a2);
            g[0][q] = gR;
            g[1][q] = T(-0.5) * gR - ga;
            g[2][q] = T(-0.5) * gR + ga;
        }
        return true;
    }
};

} // namespace

double eqd_energy_kernel(Xyz xyz, const ChargeDipoles& c, double dielectric, const int* active, float* atom_energy)
{
    return term_energy(ChargeDipolePairs(c, dielectric), xyz, active, atom_energy, nullptr, nullptr, nullptr);
}

double eqd_grad_kernel(Xyz xyz, const ChargeDipoles& c, double dielectric, const int* active, GradRows g,
                       double vir[3])
{
    return term_grad(ChargeDipolePairs(c, dielectric), xyz, active, g, vir);
}

// Builds the list of charged atoms on every call, which is why eqd_hess() goes round it within a
// sweep.
void eqd_hess_kernel(Xyz xyz, int i, const ChargeDipoles& c, double dielectric, HessRowSet h)
{
    term_hess_row(ChargeDipolePairs(c, dielectric), xyz, i, h);
}

// ---------------------------------------------------------------------------
// Frame routines

namespace {

// The bonds with a moment, in ffbonds order, and the atoms' charges.
struct DipoleFrame {
    // Parallel to moment: entry k of both describes the same kept bond, and the pair numbering
    // counts these kept bonds only.
    std::vector<std::array<int, 2>> ends;
    std::vector<double> moment;
    std::vector<double> charge;
    // A dielectric of zero or less is replaced by 1, so the divisions by it are always defined.
    double dielectric = ffchoice.dielectric > 0.0 ? ffchoice.dielectric : 1.0;
    // When set, each frame routine below returns without evaluating anything.
    bool off = gasteiger != 0;
    DipoleFrame()
    {
        // The shorter of the two arrays sets the range, so a length mismatch cannot index past
        // either.
        const std::size_t nb = bond_dipole.size() < bond_dipole_ends.size() ? bond_dipole.size()
                                                                             : bond_dipole_ends.size();
        for (std::size_t k = 0; k < nb; ++k) {
            const auto& e = bond_dipole_ends[k];
            if (bond_dipole[k] == 0.0 || e[0] < 1 || e[1] < 1 || e[0] > natom || e[1] > natom)
                continue;
            ends.push_back(e);
            moment.push_back(bond_dipole[k]);
        }
        // One slot more than natom, so the array is indexed directly by atom number; slot 0 stays
        // zero.
        charge.assign(static_cast<std::size_t>(natom + 1), 0.0);
        for (int i = 1; i <= natom; ++i)
            charge[i] = ::atoms[i].charge;
    }
    // The views point into this frame's vectors and are valid only while the frame lives and its
    // vectors are not resized.
    BondDipoles dipoles() const { return {ends.data(), moment.data(), static_cast<int>(ends.size())}; }
    ChargeDipoles charges() const { return {charge.data(), natom, dipoles()}; }
};

} // namespace

double edd()
{
    DipoleFrame f;
    if (f.off)
        return 0.0;
    const bool list = printlevel != 0;
    if (list) {
        log_line("\nBond Dipole Terms\n");
        log_line("     At1     At2          At3     At4      Bmom-i     Bmom-j     Rik           Edd\n");
    }
    // Needs a name of its own, since t keeps a reference to it through the listing loop.
    const BondDipoles bd = f.dipoles();
    const DipolePairs t(bd, DIPOLE_UNIT / f.dielectric);
    static ListScratch ls;
    // Without a listing the scratch is sized to zero and null pointers go to term_energy below.
    ls.size(list ? t.nterm() : 0);
    const Xyz xyz = frame_xyz();
    float* ae = frame_energy_load();
    const double e = term_energy(t, xyz, frame_active(), ae, list ? ls.each.data() : nullptr,
                                 list ? ls.shown.data() : nullptr, list ? ls.counted.data() : nullptr);
    frame_energy_store();
    // The image pairs of a box add to the total only: no share, no lines.
    const double images = edd_image_energy_kernel(xyz, bd, DIPOLE_UNIT / f.dielectric, frame_active());
    for (int k = 0; list && k < t.nterm(); ++k) {
        // Terms that eval rejected have no line.
        if (ls.counted[k] == 0)
            continue;
        int i, j;
        DipolePairs::split(k, i, j);
        const int a = f.ends[i][0], b = f.ends[i][1], c = f.ends[j][0], d = f.ends[j][1];
        // |a| |b| |R|^3, the denominator of the pair
        double la = 0.0, lb = 0.0;
        // Only |R| was kept per pair, so the bond lengths are worked out again from the
        // coordinates for the printed denominator.
        for (int q = 0; q < 3; ++q) {
            la += (xyz[b][q] - xyz[a][q]) * (xyz[b][q] - xyz[a][q]);
            lb += (xyz[d][q] - xyz[c][q]) * (xyz[d][q] - xyz[c][q]);
        }
        const double rr = ls.shown[k];
        log_line("DD: %2s(%-3d)- %2s(%-3d) -- %2s(%-3d)- %2s(%-3d) :  %-8.3f  %-8.3f   %-8.3f  = %8.4f\n",
                 ::atoms[a].name, a, ::atoms[b].name, b, ::atoms[c].name, c, ::atoms[d].name, d, f.moment[i],
                 f.moment[j], std::sqrt(la) * std::sqrt(lb) * rr * rr * rr, ls.each[k]);
    }
    return e + images;
}

double edd_grad(double vir[3])
{
    DipoleFrame f;
    GradRows g = frame_grad_rows(gradients.gqq);
    if (f.off)
        return 0.0;
    return edd_grad_kernel(frame_xyz(), f.dipoles(), DIPOLE_UNIT / f.dielectric, frame_active(), g, vir);
}

namespace {

// What the Hessian rows of one sweep share, made at its first row (bonds,
// moments and charges stay the same through a sweep): the frame and the
// charge-dipole pairs (the charged atoms found once).
struct SweepDipoles {
    // Order matters: cd points into the vectors of f and qd refers to cd, so they must be
    // initialised in this sequence. A copied or moved object would still refer to the old one.
    DipoleFrame f;
    ChargeDipoles cd = f.charges();
    ChargeDipolePairs qd{cd, f.dielectric};
};

// The sweep's record, or null outside a sweep.
const SweepDipoles* sweep_dipoles()
{
    static std::optional<SweepDipoles> kept;
    static int kept_sweep = 0;
    const int sweep = hess_sweep();
    // Sweep number 0 stands for no sweep in progress; the callers then build their own frame.
    if (sweep == 0)
        return nullptr;
    // Rebuilt only when the sweep number changes, so each sweep needs a number different from the
    // last one, or its rows would use the previous moments and charges.
    if (kept_sweep != sweep || !kept) {
        kept.reset();
        // Constructed in place, because the record's members refer to each other. The pointer
        // returned stays valid until the next rebuild.
        kept.emplace();
        kept_sweep = sweep;
    }
    return &*kept;
}

} // namespace

void edd_hess(int i)
{
    // Filled only outside a sweep, so rows within one do not pay for building a frame each time.
    std::optional<DipoleFrame> own;
    const SweepDipoles* sd = sweep_dipoles();
    if (sd == nullptr)
        own.emplace();
    const DipoleFrame& f = sd != nullptr ? sd->f : *own;
    if (!f.off)
        edd_hess_kernel(frame_xyz(), i, f.dipoles(), DIPOLE_UNIT / f.dielectric, frame_hess_rows());
}

double eqd()
{
    DipoleFrame f;
    if (f.off || f.ends.empty())
        return 0.0;
    const bool list = printlevel != 0;
    const ChargeDipoles cd = f.charges();
    // Charge-dipole terms use the coordinates as they are: there is no image part here, unlike
    // edd().
    const ChargeDipolePairs t(cd, f.dielectric);
    static ListScratch ls;
    ls.size(list ? t.nterm() : 0);
    const Xyz xyz = frame_xyz();
    float* ae = frame_energy_load();
    const double e = term_energy(t, xyz, frame_active(), ae, list ? ls.each.data() : nullptr,
                                 list ? ls.shown.data() : nullptr, list ? ls.counted.data() : nullptr);
    frame_energy_store();
    for (int k = 0; list && k < t.nterm(); ++k) {
        if (ls.counted[k] == 0)
            continue;
        int at[3];
        t.atoms(k, at);
        // The bond index k % n matches the numbering in ChargeDipolePairs; the third number is the
        // denominator |a| |R|^3, not a distance.
        log_line("Q-DD: %2s(%-3d) -- %2s(%-3d)- %2s(%-3d) :  %-8.3f  %-8.3f   %-8.3f  = %8.4f\n", ::atoms[at[0]].name,
                 at[0], ::atoms[at[1]].name, at[1], ::atoms[at[2]].name, at[2], f.charge[at[0]],
                 f.moment[k % cd.d.n], ls.shown[k], ls.each[k]);
    }
    return e;
}

double eqd_grad(double vir[3])
{
    DipoleFrame f;
    GradRows g = frame_grad_rows(gradients.gqq);
    if (f.off || f.ends.empty())
        return 0.0;
    return eqd_grad_kernel(frame_xyz(), f.charges(), f.dielectric, frame_active(), g, vir);
}

void eqd_hess(int i)
{
    if (const SweepDipoles* sd = sweep_dipoles(); sd != nullptr) {
        // Uses the pair object kept for the sweep, so the charged atoms are not searched again for
        // each row.
        if (!sd->f.off && !sd->f.ends.empty())
            term_hess_row(sd->qd, frame_xyz(), i, frame_hess_rows());
        return;
    }
    DipoleFrame f;
    if (!f.off && !f.ends.empty())
        eqd_hess_kernel(frame_xyz(), i, f.charges(), f.dielectric, frame_hess_rows());
}
