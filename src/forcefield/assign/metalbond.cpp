/*
 * Turns a parameter row into the length and force constant of one bond to a metal, through
 * corrections that each act on the result of the one before. The row lookup comes first, then
 * either the metal-metal or the metal-ligand branch. In the latter, the metal's flags and the
 * ligand's type choose the shifts, and the geometry around the metal shows which ligands lie
 * opposite each other. The last ligand rules overwrite what was accumulated, so the order of the
 * steps matters.
 */
#include "forcefield/assign/metalbond.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "base/log.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

bool type_in(int t, std::initializer_list<int> set)
{
    for (int s : set)
        if (t == s)
            return true;
    return false;
}

bool has_neighbour_of_type(int a, std::initializer_list<int> set)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] != 0 && type_in(atoms[atoms[a].iat[s]].type, set))
            return true;
    return false;
}

// Angle a-m-c in degrees.
double angle_at(int a, int m, int c)
{
    const double ux = atoms[a].x - atoms[m].x, uy = atoms[a].y - atoms[m].y, uz = atoms[a].z - atoms[m].z;
    const double vx = atoms[c].x - atoms[m].x, vy = atoms[c].y - atoms[m].y, vz = atoms[c].z - atoms[m].z;
    const double nu = std::sqrt(ux * ux + uy * uy + uz * uz), nv = std::sqrt(vx * vx + vy * vy + vz * vz);
    // Coincident atoms have no angle; 0 keeps them from passing the test for more than 150
    // degrees.
    if (nu == 0 || nv == 0)
        return 0;
    double c0 = (ux * vx + uy * vy + uz * vz) / (nu * nv);
    // Rounding can carry the cosine just past 1 or -1, where acos gives NaN.
    c0 = c0 > 1 ? 1 : (c0 < -1 ? -1 : c0);
    return std::acos(c0) * 180.0 / std::numbers::pi;
}

}  // namespace

int metal_state(int m)
{
    const uint32_t f = atoms[m].flags;
    const bool b1 = (f & AF_METAL1) != 0, b2 = (f & AF_METAL2) != 0;
    const bool b3 = (f & AF_METAL3) != 0, b4 = (f & AF_METAL4) != 0;
    if (b2 && !b1)
        return 1;
    if (b1 && b2 && b3 && !b4)
        return 2;
    if (b1 && b2 && b4 && !b3)
        return 3;
    // Also reached with METAL1 and METAL2 set when METAL3 and METAL4 are both set or both clear.
    return 0;
}

int trans_influence(int a, int b, const PKey& key, float& k, float& r0)
{
    // Zero marks a missing length for the ligand branch. k is not reset, so without a row the
    // caller's value is carried on.
    r0 = 0.0f;
    int found = 0;
    bool k_set = false;
    if (bondprm.count > 0) {
        const int r = first_row_of(bondprm, {&key});
        if (r >= 0) {
            k = bondprm.row[r].k;
            r0 = bondprm.row[r].len;
            found = 1;
        }
    }
    const bool ma = is_metal_type(atoms[a].type), mb = is_metal_type(atoms[b].type);
    if (std::strcmp(key.s, "300300") == 0) {
        if (atoms[a].type == atoms[b].type)
            r0 += 2.0f * atoms[a].radius - 2.52f;
        else
            r0 += atoms[a].radius + atoms[b].radius - 2.52f;
        const int bo = slot_order(a, b);
        // Order 2 shortens the bond by 0.38 and order 3 by 0.57; 9 marks a coordinated bond, not a
        // multiplicity.
        if (bo > 1 && bo != 9)
            r0 -= 0.19f * static_cast<float>(bo);
    } else if (ma != mb) {
        const int m = ma ? a : b, l = ma ? b : a;
        const int lt = atoms[l].type;
        if (r0 == 0.0f)
            r0 += atoms[m].vdwrad - 1.26f;
        const int state = metal_state(m);
        if (state == 2 || state == 3) {
            if (lt == 2)
                r0 -= 0.15f;
            else if (lt == 6 || lt == 15)
                r0 -= 0.1f;
            else if (lt >= 11 && lt <= 14)
                r0 -= 0.2f;
            k = 1.5f * k;
        }
        if (state == 1)
            r0 += 0.15f;
        if (state == 3 && (lt == 12 || lt == 13)) {
            for (int s = 0; s < MAXIAT; ++s) {
                const int x = atoms[m].iat[s];
                if (x != 0 && x != l && type_in(atoms[x].type, {1, 2, 4, 5, 25, 30}) && angle_at(l, m, x) > 150.0) {
                    r0 += 0.2f;
                    log_line("Trans influence (+0.20 a) on metal-cl or br bond for %d - %d\n", m, l);
                }
            }
        }
        // The reverse of the loop above, seen from the other ligand. Type 4 is missing here: it
        // lengthens a type 12 or 13 bond opposite but is not shortened itself.
        if (state == 3 && type_in(lt, {1, 2, 5, 25, 30})) {
            for (int s = 0; s < MAXIAT; ++s) {
                const int x = atoms[m].iat[s];
                if (x != 0 && x != l && type_in(atoms[x].type, {12, 13}) && angle_at(l, m, x) > 150.0) {
                    r0 -= 0.1f;
                    log_line("trans influence (-0.1 a) on metal-ligand bond: %d - %d\n", m, l);
                }
            }
        }
        // Discards the shifts and the 1.5 scaling made so far; k_set makes the pair usable even
        // without a row.
        if (lt == 10 && has_neighbour_of_type(l, {4, 10})) {
            r0 = 1.91f;
            k = 2.0f;
            k_set = true;
        }
        if (lt == 7 && has_neighbour_of_type(l, {3})) {
            r0 = 1.7f;
            k = 2.0f;
            k_set = true;
        }
        // Only the length is replaced, so a row is still needed; if several neighbours match, the
        // last slot decides.
        if (lt == 41) {
            for (int s = 0; s < MAXIAT; ++s) {
                const int x = atoms[l].iat[s];
                if (x == 0)
                    continue;
                if (atoms[x].type == 7)
                    r0 = 1.67f;
                else if (atoms[x].type == 37 || atoms[x].type == 41)
                    r0 = 1.73f;
            }
        }
    }
    // A length the rules computed is usable only with a force constant to
    // go with it: from a row, or set with it by the rule.
    return (found != 0 || k_set) && r0 > 0.0f && k > 0.0f ? 1 : 0;
}
