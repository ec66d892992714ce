// Torsion parameters: the sixteen keys, the orientation rule and the fixed
// order of sources per torsion; and the stretch-torsion list.
#include "forcefield/assign/ktorsion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/kbond.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/mmffrules.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/assign/tstables.h"
#include "forcefield/ffield.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/oplsres.h"
#include "forcefield/typing/typerings.h"
#include "model/atoms.h"

namespace {

int class_of_type(int t) { return t >= 0 && t < MAXPRMTYPE ? atomprm[t].tclass : 0; }
int mmff_class_of_type(int t) { return t >= 0 && t < MAXPRMTYPE ? atomprm[t].eqclass : 0; }

// The sixteen keys of a torsion, each made when a search first asks for it
// (most torsions are found by their first few keys).
class TorsionKeys {
public:
    TorsionKeys(const int t[4], const int c[4], int ff) : ff_(ff)
    {
        for (int n = 0; n < 4; ++n) {
            t_[n] = t[n];
            c_[n] = c[n];
        }
        forward_ = t_[1] < t_[2] || (t_[1] == t_[2] && t_[0] < t_[3]);
    }
    // Key n, 1..16.
    const PKey& operator[](int n)
    {
        if ((made_ & (1u << n)) == 0) {
            k_[n] = build(n);
            made_ |= 1u << n;
        }
        return k_[n];
    }

private:
    PKey build(int n) const
    {
        const int t1 = t_[0], t2 = t_[1], t3 = t_[2], t4 = t_[3];
        switch (n) {
        case 1: return forward_ ? torsion_key(t1, t2, t3, t4) : torsion_key(t4, t3, t2, t1);
        case 2: return ff_ != FF_MMFF94 ? torsion_key(0, t3, t2, t1) : PKey{};
        case 3:
        case 4: {
            if (ff_ != FF_MMFF94)
                return n == 3 ? torsion_key(t4, t3, t2, 0) : torsion_key(0, t2, t3, t4);
            const int m1 = mmff_class_of_type(t1), g2 = class_of_type(t2), g3 = class_of_type(t3),
                      m4 = mmff_class_of_type(t4);
            if (g2 < g3 || (g2 == g3 && m1 < m4))
                return n == 3 ? torsion_key(m1, g2, g3, 0) : torsion_key(0, g2, g3, m4);
            return n == 3 ? torsion_key(0, g3, g2, m1) : torsion_key(m4, g3, g2, 0);
        }
        case 5: return torsion_key(t1, t2, t3, 0);
        case 6: return torsion_key(0, t3, t2, 0);
        case 7: return torsion_key(0, t2, t3, 0);
        case 8: return torsion_key(t4, t3, 0, 0);
        case 9: return torsion_key(0, 0, t3, t4);
        case 10: return torsion_key(0, 0, t2, t1);
        case 11: return torsion_key(t1, t2, 0, 0);
        case 12: return torsion_key(0, 0, t3, 0);
        case 13: return torsion_key(0, t3, 0, 0);
        case 14: return torsion_key(0, 0, t2, 0);
        case 15: return torsion_key(0, t2, 0, 0);
        case 16: return forward_ ? torsion_key(c_[0], c_[1], c_[2], c_[3]) : torsion_key(c_[3], c_[2], c_[1], c_[0]);
        default: return PKey{};
        }
    }
    int t_[4];
    int c_[4];
    int ff_;
    bool forward_;
    unsigned made_ = 0;
    PKey k_[17];
};

// First row of table whose key equals any of keys first..last (as
// first_row_of over them, with the table's index looked up once).
template <typename T>
int search(const T& table, TorsionKeys& K, int first, int last)
{
    const FlatKeyMap& index = index_table(table).first;
    int best = -1;
    for (int n = first; n <= last; ++n) {
        const PKey& k = K[n];
        if (!k.ok())
            continue;
        const int r = index.find(k.index_key());
        if (r >= 0 && (best < 0 || r < best))
            best = r;
    }
    return best;
}

// MMFF94 tables are searched stage by stage, as its step-down runs: the
// exact key, then the end atoms stepped down (keys 3 and 4), then the
// central pair with wildcard ends (keys 6 to 9). Other force fields search
// keys first..last at once.
template <typename T>
int search_tables(const T& table, TorsionKeys& K, int ff, int last)
{
    if (ff != FF_MMFF94)
        return search(table, K, 1, last);
    int r = search(table, K, 1, 1);
    if (r < 0)
        r = search(table, K, 3, 4);
    if (r < 0)
        r = search(table, K, 6, 9);
    return r;
}

template <typename Row>
void take(const Row& row, int terms, std::size_t i)
{
    for (int n = 0; n < terms; ++n) {
        torsion_v[static_cast<std::size_t>(n)][i] = row.v[n];
        torsion_sign[static_cast<std::size_t>(n)][i] = row.phase[n];
    }
}

// V1, V2, V3 of a rule (not a table row), with the phases +1, -1, +1.
void take_v123(const float v[3], std::size_t i)
{
    static const int sign[3] = {1, -1, 1};
    for (std::size_t n = 0; n < 3; ++n) {
        torsion_v[n][i] = v[n];
        torsion_sign[n][i] = sign[n];
    }
}

// Angle a-b-c at b in degrees, in single precision with 57.2958 degrees a
// radian, as the measuring routines of the program give it (their home,
// graphics/measure, sits above the force field and cannot be called here).
float angle_at(int a, int b, int c)
{
    const float bx = static_cast<float>(atoms[b].x), by = static_cast<float>(atoms[b].y),
                bz = static_cast<float>(atoms[b].z);
    const float ux = static_cast<float>(atoms[a].x) - bx, uy = static_cast<float>(atoms[a].y) - by,
                uz = static_cast<float>(atoms[a].z) - bz;
    const float vx = static_cast<float>(atoms[c].x) - bx, vy = static_cast<float>(atoms[c].y) - by,
                vz = static_cast<float>(atoms[c].z) - bz;
    const float lu = std::sqrt(ux * ux + uy * uy + uz * uz);
    const float lv = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (lu == 0.0f || lv == 0.0f)
        return 0.0f;
    float cs = (ux * vx + uy * vy + uz * vz) / (lu * lv);
    if (std::fabs(cs) > 1.0f)
        cs = cs > 0.0f ? 1.0f : -1.0f;
    return std::acos(cs) * 57.2958f;
}

// An angle above 175 degrees (or below -175) at a high-coordination centre.
bool linear_at_hicoord(int a1, int a2, int a3, int a4)
{
    for (int h = 0; h < angles.nhicoord; ++h) {
        const auto& tr = angles.hicoord[static_cast<std::size_t>(h)];
        float ang = 0.0f;
        bool hit = false;
        if (tr[1] == a2 && ((tr[0] == a1 && tr[2] == a3) || (tr[0] == a3 && tr[2] == a1))) {
            ang = angle_at(a1, a2, a3);
            hit = true;
        } else if (tr[1] == a3 && ((tr[0] == a2 && tr[2] == a4) || (tr[0] == a4 && tr[2] == a2))) {
            ang = angle_at(a2, a3, a4);
            hit = true;
        }
        if (hit && (ang > 175.0f || ang < -175.0f))
            return true;
    }
    return false;
}

} // namespace

void ktorsion(FILE* errfile)
{
    size_torsion_params();
    index_ff_bonds();
    const int ff = ffchoice.ffparm;
    const TsState ts = ff == FF_QFX ? ts_state() : TsState{};
    // Torsions across an allene centre get their own twofold term below,
    // whatever the tables hold for their types: they are never missing.
    std::vector<char> allene(static_cast<std::size_t>(std::max(ntors, 0)), 0);
    for (int n = 0; n < nallene; ++n) {
        const int e = allenetors[static_cast<std::size_t>(n)];
        if (e >= 0 && e < ntors)
            allene[static_cast<std::size_t>(e)] = 1;
    }
    // OPLS-AA amino acids: side-chain torsions their residue gives
    // constants of its own take them instead of the type rows.
    const AmberResidueMatch residues = ff == FF_OPLSAA ? match_oplsaa_residues() : AmberResidueMatch{};
    const bool by_residue = residues.residues > 0;
    // is_pi_bond of a central bond, asked once per bond and direction
    // (many torsions share a central bond): -1 until asked.
    std::vector<signed char> pi_central(2 * static_cast<std::size_t>(std::max(ffbonds.nffbond, 0)), -1);
    auto central_pi = [&pi_central](int b, int c) {
        const int e = ff_bond_index(b, c);
        if (e < 0)
            return is_pi_bond(b, c);
        signed char& known = pi_central[2 * static_cast<std::size_t>(e) + (b < c ? 0 : 1)];
        if (known < 0)
            known = static_cast<signed char>(is_pi_bond(b, c) != 0 ? 1 : 0);
        return static_cast<int>(known);
    };
    for (int i = 0; i < ntors; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const int a1 = torsions[i][0], a2 = torsions[i][1], a3 = torsions[i][2], a4 = torsions[i][3];
        if (by_residue) {
            if (const ResidueTorsion* rt = oplsaa_residue_torsion(residues, a1, a2, a3, a4)) {
                for (std::size_t n = 0; n < torsion_v.size(); ++n) {
                    torsion_v[n][ui] = n < rt->v.size() ? rt->v[n] : 0.0f;
                    torsion_sign[n][ui] = n < rt->v.size() ? (n % 2 == 0 ? 1 : -1) : 0;
                }
                continue;
            }
        }
        int t[4] = {atoms[a1].type, atoms[a2].type, atoms[a3].type, atoms[a4].type};
        const int c[4] = {atoms[a1].tclass, atoms[a2].tclass, atoms[a3].tclass, atoms[a4].tclass};
        if (ff == FF_QFX) {
            for (int& x : t)
                x = x == 40 ? 2 : x;
            if (t[0] == 56 && t[1] == 56 && t[2] == 56 && t[3] == 56)
                t[0] = t[1] = t[2] = t[3] = 1;
        }
        TorsionKeys K(t, c, ff);
        // A torsion about a bond between two pi atoms: QFX takes it from its
        // pi-torsion table, MM3 from the exact row of its torsion table (V1
        // to V3 only). The pi calculation scales its V2 by the bond order.
        // Without such a row the torsion goes through the steps below and
        // the pi calculation scales the V2 they give.
        if (ffterms.use_pi != 0 && (atoms[a2].flags & AF_PI) != 0 && (atoms[a3].flags & AF_PI) != 0) {
            if (ff == FF_QFX && pitorsionprm.count > 0) {
                const int r = search(pitorsionprm, K, 1, 9);
                if (r >= 0) {
                    take(pitorsionprm.row[r], 3, ui);
                    continue;
                }
            } else if (ff == FF_MM3) {
                const int r = search(torsionprm, K, 1, 1);
                if (r >= 0) {
                    take(torsionprm.row[r], 3, ui);
                    continue;
                }
            }
        }
        if (linear_at_hicoord(a1, a2, a3, a4))
            continue;   // V1..V3 stay 0
        // QFX transition states: the built-in table, before the files' tables.
        auto ts_centre = [](int x) { return x == 43 || x == 45 || (x >= 49 && x <= 55); };
        if (ff == FF_QFX && (ts_centre(t[1]) || ts_centre(t[2]) || (t[1] == 29 && t[2] == 29))) {
            const char* keys[8] = {nullptr};
            for (int n = 1; n <= 7; ++n)
                keys[n] = K[n].s;
            float v[3];
            if (special_torsions(ts, keys, v) != 0) {
                take_v123(v, ui);
                continue;
            }
        }
        if (is_ff_bonded(a1, a4)) {
            const int r = search_tables(torsion4prm, K, ff, 15);
            if (r >= 0) {
                take(torsion4prm.row[r], 3, ui);
                continue;
            }
        }
        // MMFF94's delocalised central bond is the one its bond step marked
        // (fluoranthene's ring-closing bonds are no pi bonds otherwise).
        const bool deloc_central = ff == FF_MMFF94 && ff_bond_index(a2, a3) >= 0 &&
                                   bond_deloc[static_cast<std::size_t>(ff_bond_index(a2, a3))] == 1;
        if (central_pi(a2, a3) || deloc_central) {
            const int r = search_tables(torsiondelprm, K, ff, 15);
            if (r >= 0) {
                take(torsiondelprm.row[r], 3, ui);
                continue;
            }
        }
        // MMFF94: an ordinary single central bond with a delocalised single
        // bond (one that took the delocalised bond row) at either end has
        // constants of its own. Like the delocalised central bond above, this
        // torsion type comes before the five-ring one: a torsion of a
        // five-membered lactone or cyclopentenone about its single bond next
        // to the conjugated one takes the type's row through every step of
        // the step-down, and the five-ring table only when none serves.
        auto deloc = [](int b) { return b >= 0 && bond_deloc[static_cast<std::size_t>(b)] == 1; };
        if (ff == FF_MMFF94 && torsiondel2prm.count > 0 && slot_order(a2, a3) == 1 &&
            !deloc(ff_bond_index(a2, a3)) && (deloc(ff_bond_index(a1, a2)) || deloc(ff_bond_index(a3, a4)))) {
            const int r = search_tables(torsiondel2prm, K, ff, 15);
            if (r >= 0) {
                take(torsiondel2prm.row[r], 3, ui);
                continue;
            }
        }
        // MMFF94 keeps its five-ring torsion type for rings with a saturated
        // carbon (type 1) among the four atoms; the others are ordinary torsions.
        const bool ring5_type = ff != FF_MMFF94 || t[0] == 1 || t[1] == 1 || t[2] == 1 || t[3] == 1;
        if (ffrings.nring5 > 0 && ring5_type && torsion_in_ring5(a1, a2, a3, a4)) {
            const int r = search_tables(torsion5prm, K, ff, 15);
            if (r >= 0) {
                take(torsion5prm.row[r], 3, ui);
                continue;
            }
        }
        if (ff == FF_MMFF94) {
            const int r = search_tables(torsionprm, K, ff, 16);
            if (r >= 0) {
                take(torsionprm.row[r], 6, ui);
                continue;
            }
        }
        int r = search(torsionprm, K, 1, 1);
        if (r < 0)
            r = search(torsionprm, K, 1, 16);
        if (r >= 0) {
            take(torsionprm.row[r], 6, ui);
            if (errfile != nullptr && row_estimated(EST_TORSION, r)) {
                std::fprintf(errfile, "Estimated torsion parameters used: angle: %d %d %d %d  types: %d %d %d %d\n", a1,
                             a2, a3, a4, t[0], t[1], t[2], t[3]);
                ++estimated_lines;
            }
            if (ff == FF_QFX && t[1] == 2 && t[2] == 2 && slot_order(a2, a3) == 1 && central_pi(a2, a3)) {
                torsion_v[0][ui] = 0.5f;
                torsion_v[1][ui] = 1.0f;
                torsion_v[2][ui] = 0.0f;
            }
            continue;
        }
        // MMFF94 gives a torsion no row serves its default constants.
        if (ff == FF_MMFF94 && allene[ui] == 0) {
            float v[3];
            if (mmff_torsion_rule(a2, a3, v) != 0) {
                take_v123(v, ui);
                continue;
            }
        }
        if (errfile != nullptr && allene[ui] == 0)
            std::fprintf(errfile, "Torsion constants missing: angle: %d %d %d %d  types: %d %d %d %d\n", a1, a2, a3, a4,
                         t[0], t[1], t[2], t[3]);
    }
    // The allene term is the published MM2 one, V2 = -11.5 with phase 180:
    // 0.5 V2 (1 - cos 2 phi), lowest (-11.5) with the two end planes at right
    // angles. Its sign is part of it: left to whatever row the types matched
    // (or to none), it was 0 for types with no row (a constant, no force) and
    // would turn the minimum to the planar form for a row with phase 0.
    // MMFF94 has no such term: its cumulated centre is linear, and a torsion
    // across it gets nothing.
    for (int n = 0; n < nallene; ++n) {
        const int e = allenetors[static_cast<std::size_t>(n)];
        if (e < 0 || e >= ntors)
            continue;
        const auto ue = static_cast<std::size_t>(e);
        torsion_v[0][ue] = 0.0f;
        if (ff == FF_MMFF94) {
            for (std::size_t k = 0; k < torsion_v.size(); ++k)
                torsion_v[k][ue] = 0.0f;
            continue;
        }
        torsion_v[1][ue] = -11.5f;
        torsion_v[2][ue] = 0.0f;
        torsion_sign[1][ue] = -1;
    }
}

void kstrtors()
{
    clear_strtors();
    index_ff_bonds();
    for (int i = 0; i < ntors; ++i) {
        const int a1 = torsions[i][0], a2 = torsions[i][1], a3 = torsions[i][2], a4 = torsions[i][3];
        const int t1 = atoms[a1].type, t2 = atoms[a2].type, t3 = atoms[a3].type, t4 = atoms[a4].type;
        auto sp2 = [](int x) { return x == 2 || x == 57; };
        auto partner = [](int x) { return x == 2 || x == 57 || x == 3 || x == 9; };
        const bool excluded = (sp2(t2) && partner(t1)) || (sp2(t3) && partner(t4)) || (t2 == 3 && t1 == 7) ||
                              (t3 == 3 && t4 == 7);
        if (excluded)
            continue;
        const PKey key = bond_key(t2, t3);
        const int r = first_row_of(strtorsprm, {&key});
        if (r >= 0 && add_strtor(i, ff_bond_index(a2, a3), strtorsprm.row[r].k) == 0)
            break;
    }
    if (nstrtor == 0)
        ffterms.use_strtor = 0;
}
