// Out-of-plane parameters by the force field's key form, and the six
// right-angle bends of each square-planar metal.
#include "forcefield/assign/kopbend.h"

#include <algorithm>
#include <cstdio>

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

// All three bits are required together: the masked flags are compared with the whole mask, so a
// metal carrying only 0x10 and 0x20 is passed over.
constexpr int SQUARE_PLANAR = AF_METAL1 | AF_METAL2 | AF_METAL4;   // 0x10 + 0x20 + 0x80

} // namespace

// Works in two passes: existing angles with a fourth atom look up a row by key, then
// four-coordinate metals append new angles that share one row's constant. noop counts both.
void kopbend(Status& st)
{
    if (opbendprm.count == 0) {
        ffterms.use_oop = 0;
        return;
    }
    noop = 0;
    const int ff = ffchoice.ffparm;
    for (int i = 0; i < angles.nangle; ++i) {
        angles.angle_oop[static_cast<std::size_t>(i)] = 0;
        const int i1 = angles.a[i][0], i2 = angles.a[i][1], i3 = angles.a[i][2], i4 = angles.a[i][3];
        // The flag was cleared just above, so an angle skipped here or for want of a row carries
        // no term.
        if (i4 == 0)
            continue;
        const int t1 = atoms[i1].type, t2 = atoms[i2].type, t3 = atoms[i3].type, t4 = atoms[i4].type;
        const int c4 = atoms[i4].tclass;
        PKey tkey;
        if (ff == FF_QFX || ff == FF_MM3) {
            tkey = torsion_key(0, t2, t4, 0);
        } else if (ff == FF_MMFF94) {
            int o[3] = {t1, t3, t4};
            // Sorting makes the key independent of the order of the outer atoms: types 5, 1, 3
            // around centre 2 give 1, 2, 3, 5.
            std::sort(o, o + 3);
            tkey = torsion_key(o[0], t2, o[1], o[2]);
        }
        const PKey ckey = torsion_key(0, t2, c4, 0);
        const PKey centre = torsion_key(0, t2, 0, 0);
        int r = -1;
        if (ff == FF_MMFF94) {
            // MMFF94 steps the three outer types down, exact types first,
            // then their classes, then their second classes (each sorted),
            // before any wildcard row.
            auto stepped = [&](auto level) {
                // Levels are mapped before sorting, since classes need not sort in the same order
                // as their types.
                int o[3] = {level(t1), level(t3), level(t4)};
                std::sort(o, o + 3);
                return torsion_key(o[0], t2, o[1], o[2]);
            };
            const PKey k2 = stepped([](int t) { return t > 0 && t < MAXPRMTYPE ? atomprm[t].tclass : t; });
            const PKey k3 = stepped([](int t) { return t > 0 && t < MAXPRMTYPE ? atomprm[t].eqclass : t; });
            // One key per call, so that a more exact key wins wherever its row stands in the
            // table.
            r = first_row_of(opbendprm, {&tkey});
            if (r < 0)
                r = first_row_of(opbendprm, {&k2});
            if (r < 0)
                r = first_row_of(opbendprm, {&k3});
        }
        // Searched together, these keys yield the earliest matching row, not the most specific
        // one.
        if (r < 0)
            r = first_row_of(opbendprm, {&tkey, &ckey, &centre});
        if (r < 0)
            continue;
        angle_oop_k[static_cast<std::size_t>(i)] = opbendprm.row[r].k;
        angles.angle_oop[static_cast<std::size_t>(i)] = 1;
        ++noop;
    }
    const PKey metal = make_key({0, 300, 0, 0});
    const int mr = first_row_of(opbendprm, {&metal});
    for (int m = 1; m <= natom && mr >= 0; ++m) {
        if (!is_metal_type(atoms[m].type) || (atoms[m].flags & SQUARE_PLANAR) != SQUARE_PLANAR)
            continue;
        int n[MAXIAT];
        int count = 0;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[m].iat[s] != 0)
                n[count++] = atoms[m].iat[s];
        if (count != 4)
            continue;
        const int p = n[0], q = n[1], r = n[2], s = n[3];
        // One entry per pair of neighbours, the metal second and one of the remaining neighbours
        // fourth as the out-of-plane atom.
        const int added[6][4] = {{p, m, q, r}, {p, m, r, q}, {p, m, s, q}, {q, m, r, p}, {q, m, s, p}, {r, m, s, p}};
        for (const auto& a : added) {
            // The angle list has a fixed room; a metal that no longer fits gets
            // no bends rather than overrunning it.
            if (angles.nangle >= MAXANGLE) {
                st.warn("Too many angles for the square-planar metal bends", "Error");
                return;
            }
            const int e = angles.nangle++;
            angles.a[e] = {a[0], a[1], a[2], a[3]};
            // Adds the per-angle entries for e, so it has to precede the writes below.
            push_angle_params();
            angles.angle_oop[static_cast<std::size_t>(e)] = 1;
            angle_oop_k[static_cast<std::size_t>(e)] = opbendprm.row[mr].k;
            // With so small a constant the 90 degrees is barely enforced, even for neighbours
            // opposite each other.
            angle_k[static_cast<std::size_t>(e)] = 0.0001f;
            angle_theta0[static_cast<std::size_t>(e)] = 90.0f;
            ++noop;
        }
    }
    if (noop == 0)
        ffterms.use_oop = 0;
}
