// Stretch-bend, angle-angle and Urey-Bradley lists.
#include "forcefield/assign/kcross.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

struct DefaultSb {
    int r1, r2, r3;
    float f1, f2;
};

constexpr DefaultSb DEFAULT_SB[] = {
    {0, 1, 0, 0.15f, 0.15f}, {0, 1, 1, 0.10f, 0.30f}, {0, 1, 2, 0.05f, 0.35f}, {0, 1, 3, 0.05f, 0.35f},
    {0, 1, 4, 0.05f, 0.35f}, {0, 2, 0, 0.0f, 0.0f},   {0, 2, 1, 0.0f, 0.15f},  {0, 2, 2, 0.0f, 0.15f},
    {0, 2, 3, 0.0f, 0.15f},  {0, 2, 4, 0.0f, 0.15f},  {1, 1, 1, 0.30f, 0.30f}, {1, 1, 2, 0.30f, 0.50f},
    {1, 1, 3, 0.30f, 0.50f}, {1, 1, 4, 0.30f, 0.50f}, {2, 1, 2, 0.50f, 0.50f}, {2, 1, 3, 0.50f, 0.50f},
    {2, 1, 4, 0.50f, 0.50f}, {3, 1, 3, 0.50f, 0.50f}, {3, 1, 4, 0.50f, 0.50f}, {4, 1, 4, 0.50f, 0.50f},
    {1, 2, 1, 0.30f, 0.30f}, {1, 2, 2, 0.25f, 0.25f}, {1, 2, 3, 0.25f, 0.25f}, {1, 2, 4, 0.25f, 0.25f},
    {2, 2, 2, 0.25f, 0.25f}, {2, 2, 3, 0.25f, 0.25f}, {2, 2, 4, 0.25f, 0.25f}, {3, 2, 3, 0.25f, 0.25f},
    {3, 2, 4, 0.25f, 0.25f}, {4, 2, 4, 0.25f, 0.25f},
};

int deloc_of(int bond) { return bond >= 0 && bond < static_cast<int>(bond_deloc.size()) ? bond_deloc[bond] : 0; }

int is_h(int atom) { return atoms[atom].atnum <= 1 ? 1 : 0; }

// Stretch-bend type of an MMFF94 angle. The delocalised bond of an angle of
// type 1, 5 or 7 is named from the end of the lower type (the order of the
// table key), so the bond looked at is that end's bond, not the list's first.
int strbnd_type(int atype, int bfirst)
{
    switch (atype) {
    case 1: return deloc_of(bfirst) == 1 ? 1 : 2;
    case 2: return 3;
    case 3: return 5;
    case 4: return 4;
    case 5: return deloc_of(bfirst) == 1 ? 6 : 7;
    case 6: return 8;
    case 7: return deloc_of(bfirst) == 1 ? 9 : 10;
    case 8: return 11;
    default: return 0;
    }
}

// An angle that the angle step left without parameters (its missing line is
// in voran.err) has no reference angle: a stretch-bend or angle-angle term
// built on it would measure the whole angle from 0 degrees (tens of kcal/mol
// of coupling energy around a bend that has none). Such an angle couples to
// nothing. Fourier angles keep a reference of 0 too and have no such term.
bool has_reference_angle(int angle)
{
    const auto u = static_cast<std::size_t>(angle);
    return u < angle_theta0.size() && angle_theta0[u] > 0.0f;
}

} // namespace

int mmff_table_row(int atnum)
{
    if (atnum <= 1)
        return 0;
    if (atnum <= 10)
        return 1;
    if (atnum <= 18)
        return 2;
    if (atnum <= 36)
        return 3;
    if (atnum <= 54)
        return 4;
    return -1;
}

int mmff_default_strbnd(int r1, int r2, int r3, float* f1, float* f2)
{
    for (const DefaultSb& d : DEFAULT_SB) {
        if (d.r1 == r1 && d.r2 == r2 && d.r3 == r3) {
            *f1 = d.f1;
            *f2 = d.f2;
            return 1;
        }
        if (d.r1 == r3 && d.r2 == r2 && d.r3 == r1) {
            *f1 = d.f2;
            *f2 = d.f1;
            return 1;
        }
    }
    return 0;
}

void kstrbnd()
{
    clear_strbnds();
    index_ff_bonds();
    const int ff = ffchoice.ffparm;
    for (int i = 0; i < angles.nangle; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const int a1 = angles.a[i][0], a2 = angles.a[i][1], a3 = angles.a[i][2];
        const int t1 = atoms[a1].type, t2 = atoms[a2].type, t3 = atoms[a3].type;
        if (ff == FF_QFX && (is_metal_type(t1) || is_metal_type(t2) || is_metal_type(t3) || t1 >= 20 || t3 >= 20))
            continue;
        if (ff == FF_MM3 && (is_metal_type(t1) || is_metal_type(t2) || is_metal_type(t3)))
            continue;
        if (!has_reference_angle(i))
            continue;
        // A straight reference angle has no side to bend to: the deviation
        // from it has no sign, and a stretch-bend term on it would have no
        // smooth gradient through the straight geometry. None for any force
        // field (MMFF94 says so itself).
        if (angle_theta0[ui] >= 175.0f)
            continue;
        const PKey tkey = angle_key(t1, t2, t3);
        const PKey ckey = make_key({0, atoms[a2].tclass, 0});
        const int b1 = ff_bond_index(a1, a2), b2 = ff_bond_index(a2, a3);
        int row = first_row_of(strbndprm, {&tkey, &ckey});
        if (ff == FF_MMFF94) {
            // Linear centres have no stretch-bend. Their angles come from
            // the Fourier table (1 + cos theta, reference 180 degrees), which
            // leaves angle_theta0 at 0, so they are told by their kind.
            if (ui >= angle_theta0.size() || angle_theta0[ui] >= 175.0f ||
                (ui < angle_kind.size() && angle_kind[ui] == ANGLE_FOURIER))
                continue;
            const int atype = ui < angle_type.size() ? angle_type[ui] : 0;
            // With equal end types the angle is read from the end whose bond
            // is the delocalised one, as the table's types 1, 6 and 9 assume.
            const bool one_deloc = atype == 1 || atype == 5 || atype == 7;
            const int bfirst = t1 < t3 ? b1 : (t1 > t3 ? b2 : (one_deloc && deloc_of(b1) != 1 ? b2 : b1));
            const int s = strbnd_type(atype, bfirst);
            // A key may stand with more than one stretch-bend type: the row
            // taken is the first with both the key and the type.
            if (row >= 0) {
                int found = -1;
                for (int r = row; r < strbndprm.count && found < 0; ++r) {
                    const StrBndPrm& p = strbndprm.row[r];
                    if (p.sbclass == s && (std::strcmp(p.key, tkey.s) == 0 || std::strcmp(p.key, ckey.s) == 0))
                        found = r;
                }
                row = found;
            }
            if (row >= 0) {
                const StrBndPrm& p = strbndprm.row[row];
                const bool forward = t1 < t3 || (t1 == t3 && one_deloc && bfirst == b1);
                if (forward)
                    add_strbnd(i, b1, b2, p.k[0], p.k[1]);
                else
                    add_strbnd(i, b1, b2, p.k[1], p.k[0]);
                continue;
            }
            float f1 = 0.0f, f2 = 0.0f;
            const int r1 = mmff_table_row(atoms[a1].atnum), r2 = mmff_table_row(atoms[a2].atnum),
                      r3 = mmff_table_row(atoms[a3].atnum);
            if (r1 >= 0 && r2 >= 0 && r3 >= 0 && mmff_default_strbnd(r1, r2, r3, &f1, &f2))
                add_strbnd(i, b1, b2, f1, f2);
            continue;
        }
        if (row < 0 || strbndprm.row[row].sbclass != 0)
            continue;
        const StrBndPrm& p = strbndprm.row[row];
        const int h = is_h(a1) + is_h(a3);
        int e1 = b1, e2 = b2;
        if (p.k[2] == 0.0f) {
            if (is_h(a1))
                e1 = -1;
            if (is_h(a3))
                e2 = -1;
        }
        if (p.k[h] != 0.0f)
            add_strbnd(i, e1, e2, p.k[h], p.k[h]);
    }
}

void kangang()
{
    clear_angangs();
    // Angles by centre atom, in list order, so each centre is one short walk.
    std::vector<std::vector<int>> by_centre(static_cast<std::size_t>(natom) + 1);
    for (int i = 0; i < angles.nangle; ++i) {
        const int c = angles.a[i][1];
        if (c >= 1 && c <= natom)
            by_centre[static_cast<std::size_t>(c)].push_back(i);
    }
    auto constant = [](int angle) -> float {
        const int a1 = angles.a[angle][0], c = angles.a[angle][1], a3 = angles.a[angle][2];
        if (atoms[a1].type >= 200 || atoms[a3].type >= 200 || !has_reference_angle(angle))
            return 0.0f;
        const int h = is_h(a1) + is_h(a3);
        for (int r = 0; r < angangprm.count; ++r)
            if (angangprm.row[r].type == atoms[c].type || angangprm.row[r].type == atoms[c].tclass)
                return angangprm.row[r].k[h];
        return 0.0f;
    };
    for (int c = 1; c <= natom; ++c) {
        int ordinary = 0;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[c].iat[s] != 0 && atoms[c].bo[s] != 9)
                ++ordinary;
        if (ordinary < 2)
            continue;
        const auto& list = by_centre[static_cast<std::size_t>(c)];
        for (std::size_t x = 0; x < list.size(); ++x) {
            const float fi = constant(list[x]);
            const int a1 = angles.a[list[x]][0], a3 = angles.a[list[x]][2];
            if (atoms[a1].type >= 200 || atoms[a3].type >= 200)
                continue;
            for (std::size_t y = x + 1; y < list.size(); ++y) {
                const float fj = constant(list[y]);
                const float k = fi * fj;
                if (k != 0.0f && add_angang(list[x], list[y], k) == 0)
                    return;   // the list is full
            }
        }
    }
}

void kureybrad()
{
    clear_ureys();
    for (int i = 0; i < angles.nangle; ++i) {
        const int a1 = angles.a[i][0], a2 = angles.a[i][1], a3 = angles.a[i][2];
        const PKey key = angle_key(atoms[a1].tclass, atoms[a2].tclass, atoms[a3].tclass);
        if (!key.ok())
            continue;
        for (int r = 0; r < ureybradprm.count; ++r)
            if (std::string(ureybradprm.row[r].key) == key.s)
                add_urey(a1, a2, a3, ureybradprm.row[r].k, ureybradprm.row[r].dist);
    }
    if (nurey == 0)
        ffterms.use_urey = 0;
}
