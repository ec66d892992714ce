// estr, estr_grad, estr_hess -- bond stretching energy, gradient and Hessian
// row, with the MM3 torsion-dependent shift of C-O reference lengths.
// Reads: atoms (coordinates, types, classes, neighbours, activity, names),
// ffbonds, bond_k/bond_r0, ffunits, ffchoice.ffparm. Writes: atoms.energy,
// gradients.gstr, hessrowx/y/z, the log.
#include "forcefield/terms/estr.h"

#include "forcefield/terms/frame.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "base/log.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/ecross.h"
#include "model/restraints.h"
#include "model/atoms.h"

namespace {

constexpr double SHIFT_A = 0.005;          // amplitude of both shift terms
constexpr double SHIFT_PSI_SCALE = -1.3;   // scale of the psi term's cosine part

// Dihedral a-b-c-d in radians and its derivatives by the four positions
// (zero, with angle 0, when three of the atoms are collinear).
//   F = xa - xb, G = xb - xc, H = xd - xc, A = F x G, B = H x G
//   phi = atan2((B x A).G / |G|, A.B)
//   dphi/dxa = -|G|/A^2 A            dphi/dxd = |G|/B^2 B
//   dphi/dxb =  |G|/A^2 A + F.G/(A^2|G|) A - H.G/(B^2|G|) B
//   dphi/dxc = -|G|/B^2 B - F.G/(A^2|G|) A + H.G/(B^2|G|) B
double dihedral_grad(Xyz xyz, const ShiftDihedral& s, double g[4][3])
{
    const double* xa = xyz[s.a];
    const double* xb = xyz[s.b];
    const double* xc = xyz[s.c];
    const double* xd = xyz[s.d];
    double f[3], gv[3], h[3];
    for (int c = 0; c < 3; ++c) {
        f[c] = xa[c] - xb[c];
        gv[c] = xb[c] - xc[c];
        h[c] = xd[c] - xc[c];
    }
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    double a[3], b[3], ba[3];
    cross(f, gv, a);
    cross(h, gv, b);
    cross(b, a, ba);
    const double a2 = dot(a, a), b2 = dot(b, b), gn = std::sqrt(dot(gv, gv));
    for (int q = 0; q < 4; ++q)
        g[q][0] = g[q][1] = g[q][2] = 0.0;
    if (a2 == 0.0 || b2 == 0.0 || gn == 0.0)
        return 0.0;
    const double phi = std::atan2(dot(ba, gv) / gn, dot(a, b));
    const double fg = dot(f, gv) / (a2 * gn), hg = dot(h, gv) / (b2 * gn);
    for (int c = 0; c < 3; ++c) {
        g[0][c] = -gn / a2 * a[c];
        g[3][c] = gn / b2 * b[c];
        g[1][c] = gn / a2 * a[c] + fg * a[c] - hg * b[c];
        g[2][c] = -gn / b2 * b[c] - fg * a[c] + hg * b[c];
    }
    return phi;
}

// Value of one shift dihedral and its derivative by the angle.
double shift_term(const ShiftDihedral& s, double phi, double* dphi)
{
    if (s.kind == SHIFT_PHI) {
        *dphi = 2.0 * SHIFT_A * std::sin(2.0 * phi);
        return SHIFT_A * (1.0 - std::cos(2.0 * phi));
    }
    *dphi = SHIFT_PSI_SCALE * 2.0 * SHIFT_A * std::sin(2.0 * phi);
    return SHIFT_A + SHIFT_PSI_SCALE * SHIFT_A * (1.0 - std::cos(2.0 * phi));
}

// The shift dihedrals of bond e: [first, last) of the sorted list.
std::pair<const ShiftDihedral*, const ShiftDihedral*> shifts_of(const StrBonds& bonds, int e)
{
    if (bonds.nshift == 0)
        return {nullptr, nullptr};
    const ShiftDihedral* end = bonds.shift + bonds.nshift;
    const ShiftDihedral* lo =
        std::lower_bound(bonds.shift, end, e, [](const ShiftDihedral& s, int b) { return s.bond < b; });
    const ShiftDihedral* hi = lo;
    while (hi != end && hi->bond == e)
        ++hi;
    return {lo, hi};
}

// E(dr) = bondunit k dr^2 (1 + cs dr + qs dr^2) and its first two derivatives.
struct Poly {
    double e, de, d2e;
};
Poly stretch_poly(double k, double dr, const BondUnits& u)
{
    const double uk = u.unit * k;
    return {uk * dr * dr * (1.0 + u.cubic * dr + u.quartic * dr * dr),
            2.0 * uk * dr * (1.0 + 1.5 * u.cubic * dr + 2.0 * u.quartic * dr * dr),
            2.0 * uk * (1.0 + 3.0 * u.cubic * dr + 6.0 * u.quartic * dr * dr)};
}

double distance(Xyz xyz, int a, int b, double d[3])
{
    const double* xa = xyz[a];
    const double* xb = xyz[b];
    for (int c = 0; c < 3; ++c)
        d[c] = xa[c] - xb[c];
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // namespace

double str_shift(Xyz xyz, const StrBonds& bonds, int bond)
{
    double delta = 0.0, g[4][3], dphi;
    auto [lo, hi] = shifts_of(bonds, bond);
    for (const ShiftDihedral* s = lo; s != hi; ++s)
        delta += shift_term(*s, dihedral_grad(xyz, *s, g), &dphi);
    return delta;
}

double estr_energy_kernel(Xyz xyz, const StrBonds& bonds, const BondUnits& u, const int* active,
                          float* atom_energy, StrTerm* terms)
{
    double total = 0.0;
    // E = bondunit k dr^2 (1 + cs dr + qs dr^2),  dr = |xa - xb| - (r0 - delta)
    for (int e = 0; e < bonds.n; ++e) {
        const int a = bonds.pair[e][0], b = bonds.pair[e][1];
        if (active[a] == 0 && active[b] == 0) {
            if (terms != nullptr)
                terms[e] = StrTerm{0.0, 0.0, 0.0, 0};
            continue;
        }
        double d[3];
        const double r = distance(xyz, a, b, d);
        const double r0 = bonds.r0[e] - str_shift(xyz, bonds, e);
        const double en = stretch_poly(bonds.k[e], r - r0, u).e;
        total += en;
        atom_energy[a] = static_cast<float>(atom_energy[a] + en);
        atom_energy[b] = static_cast<float>(atom_energy[b] + en);
        if (terms != nullptr)
            terms[e] = StrTerm{r, r0, en, 1};
    }
    return total;
}

double estr_grad_kernel(Xyz xyz, const StrBonds& bonds, const BondUnits& u, const int* active,
                        GradRows g, double vir[3])
{
    double total = 0.0;
    // dE/dxa = dE/ddr (d/r + ddelta/dxa),  dE/dxb = dE/ddr (-d/r + ddelta/dxb),
    // dE/ddr = 2 bondunit k dr (1 + 1.5 cs dr + 2 qs dr^2),
    // ddelta/dx = sum over the shift dihedrals of dterm/dphi dphi/dx
    for (int e = 0; e < bonds.n; ++e) {
        const int a = bonds.pair[e][0], b = bonds.pair[e][1];
        if (active[a] == 0 && active[b] == 0)
            continue;
        double d[3];
        const double r = distance(xyz, a, b, d);
        auto [lo, hi] = shifts_of(bonds, e);
        double delta = 0.0;
        for (const ShiftDihedral* s = lo; s != hi; ++s) {
            double gd[4][3], dphi;
            delta += shift_term(*s, dihedral_grad(xyz, *s, gd), &dphi);
        }
        const Poly p = stretch_poly(bonds.k[e], r - (bonds.r0[e] - delta), u);
        total += p.e;
        // Coincident atoms: no stretch direction, so no stretch force.
        if (r != 0.0) {
            const double s = p.de / r;
            for (int c = 0; c < 3; ++c) {
                const double gc = s * d[c];
                g[a][c] += gc;
                g[b][c] -= gc;
                vir[c] += d[c] * gc;
            }
        }
        for (const ShiftDihedral* s = lo; s != hi; ++s) {
            double gd[4][3], dphi;
            shift_term(*s, dihedral_grad(xyz, *s, gd), &dphi);
            const int at[4] = {s->a, s->b, s->c, s->d};
            for (int q = 0; q < 4; ++q) {
                for (int c = 0; c < 3; ++c) {
                    const double gc = p.de * dphi * gd[q][c];
                    g[at[q]][c] += gc;
                    vir[c] += xyz[at[q]][c] * gc;
                }
            }
        }
    }
    return total;
}

namespace {

// Row of atom i from one bond with shift dihedrals: central differences of
// the bond's own analytic gradient, on a copy of just the atoms it involves
// (the dihedrals' second derivatives are not written out).
void shifted_bond_row(Xyz xyz, int i, const StrBonds& bonds, int e, const BondUnits& u, HessRowSet h)
{
    constexpr double step = 1e-5;
    auto [lo, hi] = shifts_of(bonds, e);
    std::vector<int> ids;   // local atom k + 1 is atom ids[k]
    auto local = [&ids](int atom) {
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (ids[k] == atom)
                return static_cast<int>(k) + 1;
        ids.push_back(atom);
        return static_cast<int>(ids.size());
    };
    const std::array<int, 2> pair{local(bonds.pair[e][0]), local(bonds.pair[e][1])};
    std::vector<ShiftDihedral> sh;
    for (const ShiftDihedral* s = lo; s != hi; ++s)
        sh.push_back(ShiftDihedral{0, local(s->a), local(s->b), local(s->c), local(s->d), s->kind});
    const int n = static_cast<int>(ids.size());
    int li = 0;
    for (int k = 1; k <= n; ++k)
        if (ids[k - 1] == i)
            li = k;
    if (li == 0)
        return;
    std::vector<double> x(3 * (n + 1), 0.0), gp(3 * (n + 1)), gm(3 * (n + 1));
    for (int k = 1; k <= n; ++k)
        for (int c = 0; c < 3; ++c)
            x[3 * k + c] = xyz[ids[k - 1]][c];
    const std::vector<int> active(n + 1, 1);
    const StrBonds one{&pair, 1, bonds.k + e, bonds.r0 + e, sh.data(), static_cast<int>(sh.size())};
    const HessRows* rows[3] = {&h.x, &h.y, &h.z};
    for (int q = 0; q < 3; ++q) {
        const double keep = x[3 * li + q];
        double vir[3] = {0.0, 0.0, 0.0};
        std::fill(gp.begin(), gp.end(), 0.0);
        std::fill(gm.begin(), gm.end(), 0.0);
        x[3 * li + q] = keep + step;
        estr_grad_kernel(Xyz{x.data(), 3}, one, u, active.data(), GradRows{gp.data(), 3}, vir);
        x[3 * li + q] = keep - step;
        estr_grad_kernel(Xyz{x.data(), 3}, one, u, active.data(), GradRows{gm.data(), 3}, vir);
        x[3 * li + q] = keep;
        for (int k = 1; k <= n; ++k)
            for (int c = 0; c < 3; ++c)
                add_hess((*rows[q])[ids[k - 1]][c], (gp[3 * k + c] - gm[3 * k + c]) / (2.0 * step));
    }
}

} // namespace

void estr_hess_kernel(Xyz xyz, int i, const StrBonds& bonds, const int* entries, int nentries,
                      const BondUnits& u, HessRowSet h)
{
    // d2E/dxi_p dxi_q = t d_p d_q + s [p == q],  s = E'/r,  t = (E'' - s)/r^2,
    // d = xi - xm; the block for the partner m is the negative.
    for (int n = 0; n < nentries; ++n) {
        const int e = entries[n];
        assert(e >= 0 && e < bonds.n);
        const auto [lo, hi] = shifts_of(bonds, e);
        if (lo != hi) {
            shifted_bond_row(xyz, i, bonds, e, u, h);
            continue;
        }
        const int m = bonds.pair[e][0] == i ? bonds.pair[e][1] : bonds.pair[e][0];
        double d[3];
        const double r = distance(xyz, i, m, d);
        const double r2 = r * r;
        if (r2 == 0.0)
            continue;
        const Poly p = stretch_poly(bonds.k[e], r - bonds.r0[e], u);
        const double s = p.de / r;
        const double t = (p.d2e - s) / r2;
        const HessRows* rows[3] = {&h.x, &h.y, &h.z};
        for (int q = 0; q < 3; ++q) {        // row coordinate of atom i
            for (int c = 0; c < 3; ++c) {    // column coordinate
                const double v = t * d[c] * d[q] + (c == q ? s : 0.0);
                add_hess((*rows[q])[i][c], v);
                add_hess((*rows[q])[m][c], -v);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Frame routines

namespace {

// Coordinates, activity and per-atom energy of atoms 0..natom in the
// kernels' layout; kept between calls so nothing is allocated per call
// once the structure size is reached.
std::vector<ShiftDihedral> shiftbuf;

BondUnits units() { return BondUnits{ffunits.bondunit, ffunits.bond_cubic, ffunits.bond_quartic}; }

// Types (or classes) of bond a-b when it is an MM3 C-O bond, else false.
bool mm3_co_bond(int a, int b, int* ta, int* tb)
{
    auto is_co = [](int x, int y) { return (x == 1 && y == 6) || (x == 6 && y == 1); };
    if (is_co(atoms[a].type, atoms[b].type)) {
        *ta = atoms[a].type;
        *tb = atoms[b].type;
        return true;
    }
    if (is_co(atoms[a].tclass, atoms[b].tclass)) {
        *ta = atoms[a].tclass;
        *tb = atoms[b].tclass;
        return true;
    }
    return false;
}

FixDistances current_fixdist()
{
    return FixDistances{fixdist.a, fixdist.b, fixdist.r0, fixdist.k, fixdist.count};
}

// Listing of the fixed distances: name and number of both atoms, r, target, k, E.
void list_fixdist(const FixDistances& fd, const double* each, const double* r, const int* counted)
{
    for (int j = 0; j < fd.n; ++j) {
        if (counted[j] == 0)
            continue;
        const int a = fd.a[j], b = fd.b[j];
        log_line("Fixed Dist: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %-8.4f\n", atoms[a].name, a, atoms[b].name, b,
                 r[j], static_cast<double>(fd.r0[j]), static_cast<double>(fd.k[j]), each[j]);
    }
}

// The restraints' energy added to energy[]; listed when printlevel is set.
double fixdist_energy(Xyz xyz, const int* active, float* energy)
{
    const FixDistances fd = current_fixdist();
    double each[MAXFIXDIST], r[MAXFIXDIST];
    int counted[MAXFIXDIST];
    const double e = efixdist_energy_kernel(xyz, fd, ffunits.bondunit, active, energy, each, r, counted);
    if (printlevel != 0)
        list_fixdist(fd, each, r, counted);
    return e;
}

StrBonds current_bonds()
{
    assert(bond_k.size() >= static_cast<std::size_t>(ffbonds.nffbond));
    assert(bond_r0.size() >= static_cast<std::size_t>(ffbonds.nffbond));
    shiftbuf.clear();
    if (ffchoice.ffparm == FF_MM3) {
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            int ta, tb;
            const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
            if (mm3_co_bond(a, b, &ta, &tb))
                mm3_shift_dihedrals(e, a, b, ta, tb, shiftbuf);
        }
    }
    return StrBonds{ffbonds.b.data(), ffbonds.nffbond, bond_k.data(), bond_r0.data(), shiftbuf.data(),
                    static_cast<int>(shiftbuf.size())};
}

} // namespace

void mm3_shift_dihedrals(int bond, int a, int b, int ta, int tb, std::vector<ShiftDihedral>& out)
{
    const int p = ta == 1 ? a : b;   // the carbon
    const int q = p == a ? b : a;    // the oxygen
    for (int sx = 0; sx < MAXIAT; ++sx) {
        const int x = atoms[q].iat[sx];
        if (x == 0 || x == p)
            continue;
        for (int sy = 0; sy < MAXIAT; ++sy) {
            const int y = atoms[p].iat[sy];
            if (y == 0 || y == q)
                continue;
            // A second oxygen on either end, whichever atom of the bond has
            // the lower number: through X when X is an oxygen, else through Y.
            const bool through_x = atoms[x].type == 6;
            const bool through_y = !through_x && atoms[y].type == 6;
            if (!through_x && !through_y)
                continue;
            out.push_back(ShiftDihedral{bond, x, q, p, y, SHIFT_PHI});
            if (!through_y)
                continue;
            for (int sz = 0; sz < MAXIAT; ++sz) {
                const int z = atoms[y].iat[sz];
                if (z == 0 || z == p)
                    continue;
                out.push_back(ShiftDihedral{bond, q, p, y, z, SHIFT_PSI});
                break;
            }
        }
    }
}

double mm3_bond_shift(int a, int b, int ta, int tb)
{
    std::vector<ShiftDihedral> dih;
    mm3_shift_dihedrals(0, a, b, ta, tb, dih);
    const std::array<int, 2> pair{a, b};
    const double zero = 0.0;
    const StrBonds one{&pair, 1, &zero, &zero, dih.data(), static_cast<int>(dih.size())};
    return str_shift(frame_xyz(), one, 0);
}

double estr()
{
    const StrBonds bonds = current_bonds();
    const Xyz xyz = frame_xyz();
    float* energy = frame_energy_load();
    std::vector<StrTerm> terms(printlevel != 0 ? static_cast<std::size_t>(bonds.n) : 0);
    const int* active = frame_active();
    double total = estr_energy_kernel(xyz, bonds, units(), active, energy,
                                      printlevel != 0 ? terms.data() : nullptr);
    if (printlevel != 0) {
        log_line("\nBond Terms \n");
        log_line("        At1       At2     R       BLen    Bconst      Eb\n");
        for (int e = 0; e < bonds.n; ++e) {
            if (terms[e].counted == 0)
                continue;
            const int a = bonds.pair[e][0], b = bonds.pair[e][1];
            log_line("Bond: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %-8.4f\n", atoms[a].name, a,
                     atoms[b].name, b, terms[e].r, terms[e].r0, bonds.k[e], terms[e].e);
        }
    }
    // Then the fixed distances, in the same total.
    total += fixdist_energy(xyz, active, energy);
    frame_energy_store();
    return total;
}

double estr_grad(double vir[3])
{
    assert(!gradients.gstr.empty() && gradients.gstr.rows() > natom);
    for (int i = 0; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            gradients.gstr[i][c] = 0.0;
    const StrBonds bonds = current_bonds();
    const GradRows g{gradients.gstr[0].data(), gradients.gstr.cols()};
    const Xyz xyz = frame_xyz();
    const int* active = frame_active();
    return estr_grad_kernel(xyz, bonds, units(), active, g, vir) +
           efixdist_grad_kernel(xyz, current_fixdist(), ffunits.bondunit, active, g, vir);
}

void estr_hess(int i)
{
    assert(i >= 1 && i <= natom);
    assert(!hessrowx.empty() && hessrowx.rows() > natom);
    static std::vector<int> entries;   // kept: no allocation per row once grown
    entries.clear();
    // Inside a Hessian sweep the bonds of each atom (ascending) are listed
    // once, so the bond of a neighbour -- the first that joins the two, as
    // find_ff_bond gives it -- is found among the atom's own bonds.
    static int index_sweep = 0;
    static std::vector<int> bstart, blist;
    // The shift dihedrals through each atom (ascending), likewise.
    static std::vector<int> sstart, slist;
    // The shift dihedrals themselves, found once per sweep (finding them
    // goes over every bond).
    static std::vector<ShiftDihedral> sweep_shift;
    const int sweep = hess_sweep();
    const bool remake = sweep != 0 && (index_sweep != sweep || bstart.size() != static_cast<std::size_t>(natom) + 2);
    if (remake) {
        const StrBonds all = current_bonds();
        sweep_shift.assign(all.shift, all.shift + all.nshift);
    }
    const StrBonds bonds = sweep == 0 ? current_bonds()
                                      : StrBonds{ffbonds.b.data(), ffbonds.nffbond, bond_k.data(), bond_r0.data(),
                                                 sweep_shift.data(), static_cast<int>(sweep_shift.size())};
    if (remake) {
        sstart.assign(static_cast<std::size_t>(natom) + 2, 0);
        auto atoms_of = [&bonds](int k, int out[4]) {
            const ShiftDihedral& d = bonds.shift[k];
            int n = 0;
            for (int a : {d.a, d.b, d.c, d.d})
                if (a >= 1 && a <= natom && std::find(out, out + n, a) == out + n)
                    out[n++] = a;
            return n;
        };
        for (int k = 0; k < bonds.nshift; ++k) {
            int at[4];
            const int n = atoms_of(k, at);
            for (int q = 0; q < n; ++q)
                ++sstart[static_cast<std::size_t>(at[q]) + 1];
        }
        for (std::size_t a = 1; a < sstart.size(); ++a)
            sstart[a] += sstart[a - 1];
        slist.resize(static_cast<std::size_t>(sstart.back()));
        std::vector<int> sfill(sstart.begin(), sstart.end());
        for (int k = 0; k < bonds.nshift; ++k) {
            int at[4];
            const int n = atoms_of(k, at);
            for (int q = 0; q < n; ++q)
                slist[static_cast<std::size_t>(sfill[static_cast<std::size_t>(at[q])]++)] = k;
        }
        bstart.assign(static_cast<std::size_t>(natom) + 2, 0);
        for (int e = 0; e < ffbonds.nffbond; ++e)
            for (int k = 0; k < 2; ++k)
                ++bstart[static_cast<std::size_t>(ffbonds.b[e][k]) + 1];
        for (std::size_t a = 1; a < bstart.size(); ++a)
            bstart[a] += bstart[a - 1];
        blist.resize(static_cast<std::size_t>(bstart.back()));
        std::vector<int> fill(bstart.begin(), bstart.end());
        for (int e = 0; e < ffbonds.nffbond; ++e)
            for (int k = 0; k < 2; ++k)
                if (k == 0 || ffbonds.b[e][1] != ffbonds.b[e][0])
                    blist[static_cast<std::size_t>(fill[static_cast<std::size_t>(ffbonds.b[e][k])]++)] = e;
        index_sweep = sweep;
    }
    auto bond_of = [&](int a, int b) {
        if (sweep == 0)
            return find_ff_bond(a, b);
        for (int p = bstart[static_cast<std::size_t>(a)]; p < bstart[static_cast<std::size_t>(a) + 1]; ++p) {
            const int e = blist[static_cast<std::size_t>(p)];
            if (ffbonds.b[e][0] == b || ffbonds.b[e][1] == b)
                return e;
        }
        return -1;
    };
    for (int s = 0; s < MAXIAT; ++s) {
        const int j = atoms[i].iat[s];
        if (j == 0 || atoms[i].bo[s] == 9)
            continue;
        const int e = bond_of(i, j);
        if (e >= 0)   // a neighbour without a force-field bond adds nothing
            entries.push_back(e);
    }
    // Shifted bonds reach atom i through their dihedrals too.
    auto add_shifted = [&](int k) {
        const ShiftDihedral& d = bonds.shift[k];
        const bool through_i = d.a == i || d.b == i || d.c == i || d.d == i;
        const bool has_i = bonds.pair[d.bond][0] == i || bonds.pair[d.bond][1] == i;
        if (through_i && !has_i && std::find(entries.begin(), entries.end(), d.bond) == entries.end())
            entries.push_back(d.bond);
    };
    if (sweep == 0) {
        for (int k = 0; k < bonds.nshift; ++k)
            add_shifted(k);
    } else {
        for (int p = sstart[static_cast<std::size_t>(i)]; p < sstart[static_cast<std::size_t>(i) + 1]; ++p)
            add_shifted(slist[static_cast<std::size_t>(p)]);
    }
    const HessRowSet h{{hessrowx[0].data(), hessrowx.cols()},
                       {hessrowy[0].data(), hessrowy.cols()},
                       {hessrowz[0].data(), hessrowz.cols()}};
    const Xyz xyz = frame_xyz();
    if (!entries.empty())
        estr_hess_kernel(xyz, i, bonds, entries.data(), static_cast<int>(entries.size()), units(), h);
    // Every restraint on atom i, bonded or not, duplicates included: the
    // row is the derivative of the gradient above.
    efixdist_hess_kernel(xyz, i, current_fixdist(), ffunits.bondunit, h);
}

double efixdist()
{
    float* energy = frame_energy_load();
    if (printlevel != 0) {
        log_line("\nFixed Distance Terms \n");
        log_line("        At1       At2     R       BLen    Bconst      Eb\n");
    }
    const double total = fixdist_energy(frame_xyz(), frame_active(), energy);
    frame_energy_store();
    return total;
}

double efixdist_grad(double vir[3])
{
    assert(!gradients.gstr.empty() && gradients.gstr.rows() > natom);
    for (int i = 0; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            gradients.gstr[i][c] = 0.0;
    const GradRows g{gradients.gstr[0].data(), gradients.gstr.cols()};
    return efixdist_grad_kernel(frame_xyz(), current_fixdist(), ffunits.bondunit, frame_active(), g, vir);
}

void efixdist_hess(int i)
{
    const HessRowSet h{{hessrowx[0].data(), hessrowx.cols()},
                       {hessrowy[0].data(), hessrowy.cols()},
                       {hessrowz[0].data(), hessrowz.cols()}};
    efixdist_hess_kernel(frame_xyz(), i, current_fixdist(), ffunits.bondunit, h);
}
