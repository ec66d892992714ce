// Van der Waals pair parameters by type pair, computed once per calculation
// from the first atom pair (in atom order) that has the two types.
#include "forcefield/assign/kvdw.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

MM3HBTypes mm3hbtypes{};

namespace {

constexpr double SIGMA_TO_RMIN = 1.122462048;   // 2^(1/6)

bool is_word(const char* setting, const char* word) { return std::strcmp(setting, word) == 0; }

bool polar_hydrogen(int a) { return atoms[a].atnum == 1 && atoms[a].type != 5; }

void build_mm3_hbond_types()
{
    mm3hbtypes.n = 0;
    for (int r = 0; r < vdwprprm.count && mm3hbtypes.n < MAXMM3HBTYPES; ++r) {
        const int t1 = vdwprprm.row[r].t1;
        const int t2 = vdwprprm.row[r].t2;
        if (t1 < 0 || t1 >= MAXPRMTYPE || t2 < 0 || t2 >= MAXPRMTYPE)
            continue;
        if (atomprm[t1].atnum == 1) {
            mm3hbtypes.htype[mm3hbtypes.n] = t1;
            mm3hbtypes.partner[mm3hbtypes.n++] = t2;
        } else if (atomprm[t2].atnum == 1 && !(t1 == 1 && (t2 == 5 || t2 == 36))) {
            mm3hbtypes.htype[mm3hbtypes.n] = t2;
            mm3hbtypes.partner[mm3hbtypes.n++] = t1;
        }
    }
}

struct Pair {
    double rad = 0.0, eps = 0.0;
    int disp = 1;
};

// The MMFF94 rule. A type without "vdwmmff" values (alpha, N or A not
// positive) gives distance and depth 0: no interaction rather than a
// division by zero.
Pair mmff_pair(int i, int j, int ti, int tj)
{
    Pair p;
    const VdwPrm& a = vdwprm[ti];
    const VdwPrm& b = vdwprm[tj];
    if (!(a.alpha > 0.0f && a.n > 0.0f && a.a > 0.0f && b.alpha > 0.0f && b.n > 0.0f && b.a > 0.0f))
        return p;
    const float ri = static_cast<float>(a.a * std::pow(static_cast<double>(a.alpha), 0.25));
    const float rj = static_cast<float>(b.a * std::pow(static_cast<double>(b.alpha), 0.25));
    bool donor_acceptor = false;
    double r;
    if (polar_hydrogen(i) || polar_hydrogen(j)) {
        r = 0.5 * (static_cast<double>(ri) + rj);
        donor_acceptor = (a.da == 'A' && b.da == 'D') || (a.da == 'D' && b.da == 'A');
    } else {
        const float gamma = (ri - rj) / (ri + rj);
        r = 0.5 * (static_cast<double>(ri) + rj) *
            (1.0 + 0.2 * (1.0 - std::exp(-12.0 * static_cast<double>(gamma) * gamma)));
    }
    double eps = 181.16 * a.g * b.g * a.alpha * b.alpha /
                 (std::sqrt(static_cast<double>(a.alpha) / a.n) + std::sqrt(static_cast<double>(b.alpha) / b.n)) /
                 std::pow(r, 6.0);
    if (donor_acceptor) {
        r *= 0.8;
        eps *= 0.5;
    }
    p.rad = r;
    p.eps = eps;
    return p;
}

// The combination rules named by the parameter file. Rules that divide give
// 0 for two zero values.
Pair combined_pair(int i, int j, int ti, int tj)
{
    Pair p;
    double ri = vdwprm[ti].radius, rj = vdwprm[tj].radius;
    if (is_word(radiustype, "SIGMA")) {
        ri *= SIGMA_TO_RMIN;
        rj *= SIGMA_TO_RMIN;
    }
    if (is_word(radiussize, "DIAMETER")) {
        ri *= 0.5;
        rj *= 0.5;
    }
    const bool polar = polar_hydrogen(i) || polar_hydrogen(j);
    if (is_word(radiusrule, "GEOMETRIC")) {
        p.rad = 2.0 * std::sqrt(ri) * std::sqrt(rj);
    } else if (is_word(radiusrule, "CUBIC-MEAN") && !polar) {
        const double den = ri * ri + rj * rj;
        p.rad = den > 0.0 ? 2.0 * (ri * ri * ri + rj * rj * rj) / den : 0.0;
    } else {
        p.rad = ri + rj;
    }
    const double ei = vdwprm[ti].epsilon, ej = vdwprm[tj].epsilon;
    if (is_word(epsilonrule, "ARITHMETIC")) {
        p.eps = 0.5 * (ei + ej);
    } else if (is_word(epsilonrule, "HARMONIC")) {
        p.eps = ei + ej != 0.0 ? 2.0 * ei * ej / (ei + ej) : 0.0;
    } else if (is_word(epsilonrule, "HHG")) {
        const double s = std::sqrt(ei) + std::sqrt(ej);
        p.eps = polar ? 0.5 * (ei + ej) : (s > 0.0 ? 4.0 * ei * ej / (s * s) : 0.0);
    } else {
        p.eps = std::sqrt(ei * ej);
    }
    if (ffchoice.ffparm == FF_QFX) {
        auto soft = [](int t) { return t == 2 || t == 4 || t == 40 || t == 48; };
        p.disp = soft(ti) && soft(tj) ? 0 : 1;
    }
    return p;
}

bool hbond_end(int a) { return (atoms[a].flags & AF_HBH) != 0 || atoms[a].type_qfx == 20; }

// Whether an ordinary-bond neighbour of atom a is a hydrogen-bond hydrogen
// or a lone pair.
bool hbond_neighbour(int a)
{
    for (int s = 0; s < MAXIAT; ++s) {
        const int n = atoms[a].iat[s];
        if (n != 0 && atoms[a].bo[s] != 9 && hbond_end(n))
            return true;
    }
    return false;
}

void store(int ti, int tj, const Pair& p, double rad14, double eps14)
{
    VdwPairs& v = vdwpair;
    const int key = (ti < tj ? ti : tj) * 1000 + (ti < tj ? tj : ti);
    for (int k = 0; k < 2; ++k) {
        const int a = k == 0 ? ti : tj, b = k == 0 ? tj : ti;
        v.key[a][b] = key;
        v.disp[a][b] = p.disp;
        v.rad[a][b] = static_cast<float>(p.rad);
        v.eps[a][b] = static_cast<float>(p.eps);
        v.rad14[a][b] = static_cast<float>(rad14);
        v.eps14[a][b] = static_cast<float>(eps14);
    }
}

} // namespace

void kvdw()
{
    const int ff = ffchoice.ffparm;
    if (ff == FF_MM3)
        build_mm3_hbond_types();
    // Every pair of the types present back to unassigned (entries of other
    // types are never read).
    set_present_pairs(0, 1);
    const int ntype = vdwpair.key.rows();
    // Each pair of types takes its values from its first pair of atoms in
    // atom order (i < j, i first): for two types, their first atoms; for
    // one type, its first two, or its one atom with itself, so that a file
    // that writes the pair table (a copy of the structure, a liquid) has
    // every pair of the types present. Only those pairs are visited.
    std::vector<int> first(static_cast<std::size_t>(std::max(ntype, 0)), 0), second(first);
    std::vector<int> present;
    for (int i = 1; i <= natom; ++i) {
        const int t = atoms[i].type;
        if (t < 0 || t >= ntype)
            continue;
        const auto u = static_cast<std::size_t>(t);
        if (first[u] == 0) {
            first[u] = i;
            present.push_back(t);
        } else if (second[u] == 0) {
            second[u] = i;
        }
    }
    for (std::size_t a = 0; a < present.size(); ++a) {
        for (std::size_t b = a; b < present.size(); ++b) {
            const auto ua = static_cast<std::size_t>(present[a]), ub = static_cast<std::size_t>(present[b]);
            int i = 0, j = 0;
            if (a == b) {
                i = first[ua];
                j = second[ua] != 0 ? second[ua] : first[ua];
            } else {
                i = std::min(first[ua], first[ub]);
                j = std::max(first[ua], first[ub]);
            }
            if (j == 0)
                continue;
            const int ti = atoms[i].type, tj = atoms[j].type;
            if (vdwpair.key[ti][tj] != 0)
                continue;
            Pair p = ff == FF_MMFF94 ? mmff_pair(i, j, ti, tj) : combined_pair(i, j, ti, tj);
            const double rad14 = p.rad, eps14 = p.eps;
            double r14 = rad14, e14 = eps14;
            const PKey k = bond_key(ti, tj);
            const int row = first_row_of(vdwprprm, {&k});
            if (row >= 0) {
                p.rad = vdwprprm.row[row].radius;
                p.eps = vdwprprm.row[row].epsilon;
                // The depths of heavy-atom pairs are divided by the file's
                // dielectric constant (never by zero).
                if (atoms[i].atnum != 1 && atoms[j].atnum != 1 && ffchoice.dielectric > 0.0)
                    p.eps = static_cast<float>(p.eps) / ffchoice.dielectric;
                if ((ti == 1 && tj == 5) || (ti == 5 && tj == 1)) {
                    r14 = p.rad;
                    e14 = p.eps;
                }
            }
            if (ffterms.use_hbond) {
                if (hbond_end(i)) {
                    if (hbond_neighbour(j))
                        p.rad -= 0.25;
                } else if (hbond_end(j) && hbond_neighbour(i)) {
                    p.rad -= 0.25;
                }
            }
            store(ti, tj, p, r14, e14);
        }
    }
}
