// MMFF94's rules for interactions without a table row (T. A. Halgren,
// J. Comput. Chem. 17, 490-519 and 616-641 (1996)). The per-type properties,
// the element-pair references of Badger's rule and the default reference
// angles come from the parameter file ("mmffprop", "bondbadger",
// "angledef"); the element constants of the rules stand here.
#include "forcefield/assign/mmffrules.h"

#include <cmath>
#include <cstddef>

#include "forcefield/assign/kbond.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

namespace {

// Per element: covalent radius (A) and Allred-Rochow electronegativity of
// the bond rule; Z and C of the angle rule (0: none); U (sp2) and V (sp3)
// of the torsion rule.
struct ElementConst {
    int z;
    double radius, chi, zang, cang, u, v;
};

constexpr ElementConst ELEMENTS[] = {
    {1, 0.33, 2.20, 1.395, 0.0, 0.0, 0.0},
    {6, 0.77, 2.50, 2.494, 1.016, 2.0, 2.12},
    {7, 0.73, 3.07, 2.711, 1.113, 2.0, 1.5},
    {8, 0.72, 3.50, 3.045, 1.337, 2.0, 0.2},
    {9, 0.74, 4.12, 2.847, 0.0, 0.0, 0.0},
    {14, 1.15, 1.74, 2.350, 0.811, 1.25, 1.22},
    {15, 1.09, 2.06, 2.350, 1.068, 1.25, 2.4},
    {16, 1.03, 2.44, 2.980, 1.249, 1.25, 0.49},
    {17, 1.01, 2.83, 2.909, 1.078, 0.0, 0.0},
    {35, 1.15, 2.74, 3.017, 0.0, 0.0, 0.0},
    {53, 1.33, 2.21, 3.086, 0.0, 0.0, 0.0},
};

const ElementConst* element(int z)
{
    for (const ElementConst& e : ELEMENTS)
        if (e.z == z)
            return &e;
    return nullptr;
}

const MmffTypeProp* prop_of(int atom)
{
    const int t = atoms[atom].type;
    if (t < 0 || t >= MAXPRMTYPE || mmffrules.prop[static_cast<std::size_t>(t)].set == 0)
        return nullptr;
    return &mmffrules.prop[static_cast<std::size_t>(t)];
}

bool in_ring3_type(int atype) { return atype == 3 || atype == 5 || atype == 6; }
bool in_ring4_type(int atype) { return atype == 4 || atype == 7 || atype == 8; }

// Reference angle: the default row of the angle type and centre type; then
// 60 and 90 degrees in three- and four-rings, and the centre's coordination.
float reference_angle(int atype, int centre, const MmffTypeProp& pj)
{
    const int t = atoms[centre].type;
    auto row = [&](int at) {
        return t >= 0 && t < MAXPRMTYPE ? mmffrules.angdef[static_cast<std::size_t>(at)][static_cast<std::size_t>(t)]
                                        : 0.0f;
    };
    const float th = row(atype);
    if (th != 0.0f)
        return th;
    if (in_ring3_type(atype))
        return 60.0f;
    if (in_ring4_type(atype))
        return 90.0f;
    const int z = atoms[centre].atnum;
    switch (pj.crd) {
    case 2:
        if (pj.lin != 0)
            return 180.0f;
        if (z == 8)
            return 105.0f;
        if (z > 10)
            return 95.0f;
        return 120.0f;
    case 3:
        if (pj.val == 3 && pj.mltb == 0)
            return z == 7 ? 107.0f : 92.0f;
        return 120.0f;
    case 4: return 109.45f;
    default: return 120.0f;
    }
}

// A 5- or 6-ring of ffrings holding the bond a-b whose atoms are all
// aromatic, where a five-ring of carbons alone does not count: a neutral
// one has no lone pair to make six pi electrons, and its atoms are aromatic
// through the six-rings they close (fluoranthene's five-ring); its bonds
// between the rings are delocalised single bonds, like biphenyl's. MMFF94
// has no aromatic type for the carbanion of a cyclopentadienide either: its
// carbons are sp2 carbons (type 2), joined by double and delocalised single
// bonds.
bool in_mmff_aromatic_ring(int a, int b)
{
    for (int size = 5; size <= 6; ++size) {
        WorkMatrix<int>& m = size == 5 ? ffrings.ring5 : ffrings.ring6;
        const int n = size == 5 ? ffrings.nring5 : ffrings.nring6;
        for (int r = 0; r < n && r < m.rows(); ++r) {
            bool has_a = false, has_b = false, all = true, carbons = true;
            for (int k = 0; k < size && k < m.cols(); ++k) {
                const int x = m[r][k];
                has_a = has_a || x == a;
                has_b = has_b || x == b;
                all = all && x >= 1 && x <= natom && (atoms[x].flags & AF_AROM) != 0;
                carbons = carbons && x >= 1 && x <= natom && atoms[x].atnum == 6;
            }
            if (has_a && has_b && all && !(size == 5 && carbons))
                return true;
        }
    }
    return false;
}

} // namespace

int mmff_delocalised_single(int a, int b)
{
    const MmffTypeProp* pa = prop_of(a);
    const MmffTypeProp* pb = prop_of(b);
    if (pa == nullptr || pb == nullptr || slot_order(a, b) != 1)
        return 0;
    if ((pa->sbmb == 0 && pa->arom == 0) || (pb->sbmb == 0 && pb->arom == 0))
        return 0;
    return in_mmff_aromatic_ring(a, b) ? 0 : 1;
}

int mmff_bond_rule(int a, int b, double& kb, double& r0)
{
    const int za = atoms[a].atnum, zb = atoms[b].atnum;
    const ElementConst* ea = element(za);
    const ElementConst* eb = element(zb);
    if (ea == nullptr || eb == nullptr)
        return 0;
    // Schomaker-Stevenson as modified by Blom and Haaland, with the smaller
    // constant for bonds to hydrogen.
    const double c = za == 1 || zb == 1 ? 0.050 : 0.085;
    const double r = ea->radius + eb->radius - c * std::pow(std::fabs(ea->chi - eb->chi), 1.4);
    // Badger's rule: the force constant of the element pair's reference bond
    // scaled by the sixth power of the length ratio.
    const int z1 = za < zb ? za : zb, z2 = za < zb ? zb : za;
    for (int n = 0; n < mmffrules.nbadger; ++n) {
        const BadgerPrm& p = mmffrules.badger[static_cast<std::size_t>(n)];
        if (p.z1 == z1 && p.z2 == z2) {
            const double q = static_cast<double>(p.r0) / r;
            kb = static_cast<double>(p.kb) * q * q * q * q * q * q;
            r0 = r;
            return 1;
        }
    }
    return 0;
}

int mmff_angle_rule(int a1, int a2, int a3, int atype, double r12, double r23, float& ka, float& theta0, bool& linear)
{
    const MmffTypeProp* pj = prop_of(a2);
    const ElementConst* ei = element(atoms[a1].atnum);
    const ElementConst* ej = element(atoms[a2].atnum);
    const ElementConst* ek = element(atoms[a3].atnum);
    if (pj == nullptr || ei == nullptr || ej == nullptr || ek == nullptr || ej->cang == 0.0 || r12 + r23 <= 0.0)
        return 0;
    const float th = reference_angle(atype, a2, *pj);
    const double t = static_cast<double>(th) * 0.017453292519944003;
    const double d = (r12 - r23) * (r12 - r23) / ((r12 + r23) * (r12 + r23));
    double k = 1.75 * ei->zang * ej->cang * ek->zang / ((r12 + r23) * t * t * std::exp(2.0 * d));
    if (in_ring3_type(atype))
        k *= 0.05;
    else if (in_ring4_type(atype))
        k *= 0.85;
    ka = static_cast<float>(k);
    theta0 = th;
    linear = pj->lin != 0;
    return 1;
}

float mmff_linear_fourier_k(float ka)
{
    return static_cast<float>(143.9325 * static_cast<double>(ka) / ffunits.angleunit);
}

int mmff_torsion_rule(int a2, int a3, float v[3])
{
    v[0] = v[1] = v[2] = 0.0f;
    const MmffTypeProp* pj = prop_of(a2);
    const MmffTypeProp* pk = prop_of(a3);
    if (pj == nullptr || pk == nullptr)
        return 0;
    const int zj = atoms[a2].atnum, zk = atoms[a3].atnum;
    const ElementConst* ej = element(zj);
    const ElementConst* ek = element(zk);
    const double uj = ej != nullptr ? ej->u : 0.0, uk = ek != nullptr ? ek->u : 0.0;
    const double vj = ej != nullptr ? ej->v : 0.0, vk = ek != nullptr ? ek->v : 0.0;
    const int order = slot_order(a2, a3);
    const bool sp2j = pj->mltb != 0 || pj->arom != 0, sp2k = pk->mltb != 0 || pk->arom != 0;
    constexpr double beta = 6.0;
    // A linear centre: no torsion.
    if (pj->lin != 0 || pk->lin != 0)
        return 1;
    // A bond of an aromatic ring: twofold, weaker with a pi lone pair in it.
    if (pj->arom != 0 && pk->arom != 0 && bond_in_aromatic_ring(a2, a3) != 0) {
        const double pi = pj->pilp == 0 && pk->pilp == 0 ? 0.5 : 0.3;
        v[1] = static_cast<float>(beta * pi * std::sqrt(uj * uk));
        return 1;
    }
    // A double bond: twofold, full only between two fully double-bonded atoms.
    if (order == 2) {
        const double pi = pj->mltb == 2 && pk->mltb == 2 ? 1.0 : 0.4;
        v[1] = static_cast<float>(beta * pi * std::sqrt(uj * uk));
        return 1;
    }
    // A single bond between two atoms of conjugated systems, or between one
    // and a pi lone pair: a small twofold term. When both atoms carry a pi
    // lone pair (a sulfonyl hydrazide's N-N, an N-amino pyrrole, a
    // sulfenylated pyrrole) neither can take the other's pair: no torsion.
    if (order == 1 && ((sp2j && (sp2k || pk->pilp != 0)) || (sp2k && pj->pilp != 0))) {
        if (pj->pilp != 0 && pk->pilp != 0)
            return 1;
        // Between two sp2 atoms of which neither has a pi lone pair (the
        // middle bond of a diene, an N-aryl iminium's N-C) the bond is a
        // plain single bond between two double bonds: 0.15; 0.4 where one
        // atom's multiple bond is a shared one (mltb 1: pyridinium,
        // amidinium, carboxylate) and the pair is not two carbons. These are
        // the values of the rows the table marks as made by this rule
        // (*-2-9-*, *-2-67-*, *-2-45-*, *-3-41-* at 1.8; *-2-55-*,
        // *-37-58-*, *-9-41-* at 4.8).
        double pi = sp2j && sp2k && zj <= 10 && zk <= 10 ? 0.3 : 0.15;
        if (pj->pilp == 0 && pk->pilp == 0)
            pi = (pj->mltb == 1 || pk->mltb == 1) && (zj != 6 || zk != 6) ? 0.4 : 0.15;
        v[1] = static_cast<float>(beta * pi * std::sqrt(uj * uk));
        return 1;
    }
    // A saturated atom (four neighbours) against an sp2 one (three
    // neighbours with valence 4 or 34 or a multiple bond; two with valence
    // 3 or a multiple bond): the barrier of a methyl on an alkene or an
    // aromatic ring is left to the non-bonded terms, no torsion.
    auto sp2_partner = [](const MmffTypeProp& p) {
        return (p.crd == 3 && (p.val == 4 || p.val == 34 || p.mltb != 0)) ||
               (p.crd == 2 && (p.val == 3 || p.mltb != 0));
    };
    if ((pj->crd == 4 && sp2_partner(*pk)) || (pk->crd == 4 && sp2_partner(*pj)))
        return 1;
    // Two divalent oxygens or sulfurs: the gauche-preferring twofold term.
    auto chalcogen = [](int z, const MmffTypeProp& p) { return (z == 8 || z == 16) && p.crd == 2; };
    if (chalcogen(zj, *pj) && chalcogen(zk, *pk)) {
        const double wj = zj == 8 ? 2.0 : 8.0, wk = zk == 8 ? 2.0 : 8.0;
        v[1] = static_cast<float>(-std::sqrt(wj * wk));
        return 1;
    }
    // Otherwise threefold, shared over the torsions about the bond.
    const int n = (pj->crd - 1) * (pk->crd - 1);
    if (n > 0)
        v[2] = static_cast<float>(std::sqrt(vj * vk) / n);
    return 1;
}
