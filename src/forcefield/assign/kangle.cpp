// Angle parameters: the fixed order of sources per angle, the hydrogen rule
// of the reference angle and the MMFF94 angle types.
#include "forcefield/assign/kangle.h"

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/mmffrules.h"
#include "forcefield/assign/tstables.h"
#include "forcefield/ffield.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typerings.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

int deloc_of(int bond) { return bond >= 0 && bond < static_cast<int>(bond_deloc.size()) ? bond_deloc[bond] : 0; }

int class_of(int atom) { return is_metal_type(atoms[atom].type) ? 300 : atoms[atom].tclass; }

int mmff_class_of(int type) { return type >= 0 && type < MAXPRMTYPE ? atomprm[type].eqclass : 0; }

// Hydrogens on the centre besides the two ends: by type 5 or 36 (ring
// tables) or by atomic number 1 (plain table).
int centre_hydrogens(int a1, int a2, int a3, bool by_type)
{
    int h = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int n = atoms[a2].iat[s];
        if (n == 0 || n == a1 || n == a3)
            continue;
        if (by_type ? (atoms[n].type == 5 || atoms[n].type == 36) : atoms[n].atnum == 1)
            ++h;
    }
    return h;
}

float reference_angle(const AnglePrm& r, int h)
{
    if (r.ang[1] == 0.0f && r.ang[2] == 0.0f)
        return r.ang[0];
    return r.ang[h < 0 ? 0 : (h > 2 ? 2 : h)];
}

void missing(FILE* errfile, const char* fmt, int a1, int a2, int a3, int t1, int t2, int t3)
{
    if (errfile != nullptr)
        std::fprintf(errfile, fmt, a1, a2, a3, t1, t2, t3);
}

// voran.err names a row the parameter file marks as estimated.
void report_estimated(EstimatedTable t, int row, FILE* errfile, int a1, int a2, int a3, int t1, int t2, int t3)
{
    if (errfile == nullptr || !row_estimated(t, row))
        return;
    std::fprintf(errfile, "Estimated angle parameters used for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                 t3);
    ++estimated_lines;
}

} // namespace

int has_special_type(int t1, int t2, int t3)
{
    auto special = [](int t) {
        return t == 43 || t == 45 || (t >= 49 && t <= 55);
    };
    return special(t1) || special(t2) || special(t3) ? 1 : 0;
}

void kangle(FILE* errfile)
{
    size_angle_params();
    index_ff_bonds();
    const int ff = ffchoice.ffparm;
    const TsState ts = ff == FF_QFX ? ts_state() : TsState{};
    for (int i = 0; i < angles.nangle; ++i) {
        const int a1 = angles.a[i][0], a2 = angles.a[i][1], a3 = angles.a[i][2];
        int t1 = atoms[a1].type, t2 = atoms[a2].type, t3 = atoms[a3].type;
        if (ff == FF_QFX) {
            t1 = t1 == 40 ? 2 : t1;
            t2 = t2 == 40 ? 2 : t2;
            t3 = t3 == 40 ? 2 : t3;
        }
        const auto ui = static_cast<std::size_t>(i);
        const int b1 = ff_bond_index(a1, a2), b2 = ff_bond_index(a2, a3);
        const int d = deloc_of(b1) + deloc_of(b2);
        const PKey K = angle_key(t1, t2, t3);
        const PKey L1 = fields_key(t1, t2, 0);
        const PKey L3 = fields_key(t3, t2, 0);
        const PKey R3 = fields_key(0, t2, t3);
        const PKey R1 = fields_key(0, t2, t1);
        const PKey C0 = fields_key(0, t2, 0);
        const PKey CL = angle_key(class_of(a1), class_of(a2), class_of(a3));
        PKey MF;
        if (ff == FF_MMFF94)
            MF = angle_key(mmff_class_of(t1), mmff_class_of(t2), mmff_class_of(t3));
        auto six = [&](const auto& table) { return first_row_of(table, {&K, &L1, &L3, &R3, &R1, &C0}); };
        auto exact = [&](const auto& table) { return first_row_of(table, {&K}); };
        auto take_ring = [&](const AnglePrm& r, int type) {
            angle_k[ui] = r.k;
            angle_theta0[ui] = reference_angle(r, centre_hydrogens(a1, a2, a3, true));
            angle_type[ui] = type;
        };
        auto take_first = [&](const AnglePrm& r, int type) {
            angle_k[ui] = r.k;
            angle_theta0[ui] = r.ang[0];
            angle_type[ui] = type;
        };

        // Transition-state angles of QFX come from the built-in tables; an
        // angle they do not serve goes on to the files' tables.
        if (ff == FF_QFX && has_special_type(t1, t2, t3)) {
            const bool ring4 = ffrings.nring4 > 0 && angle_in_ring4(a1, a2, a3) != 0;
            float k = 0.0f, th = 0.0f;
            const int hit = ring4 ? special_angles2(ts, K.s, L1.s, R3.s, C0.s, k, th)
                                  : special_angles(ts, K.s, L1.s, R3.s, C0.s, k, th);
            if (hit != 0) {
                angle_k[ui] = k;
                angle_theta0[ui] = th;
                continue;
            }
        }
        if (piangleprm.count > 0 && (atoms[a2].flags & AF_PI) != 0) {
            int r = six(piangleprm);
            if (r >= 0) {
                take_first(piangleprm.row[r], 0);
                continue;
            }
            missing(errfile, "PI Angle parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                    t3);
        }
        const bool ends_bonded = is_ff_bonded(a1, a3) != 0;
        if (ff == FF_MMFF94 && ang3delprm.count > 0 && ends_bonded && (d == 1 || d == 2)) {
            int r = exact(ang3delprm);
            if (r >= 0) {
                take_first(ang3delprm.row[r], 4 + d);
                continue;
            }
        }
        // MMFF94's ring tables serve ring angles without a delocalised bond.
        const bool ring_rows = ff != FF_MMFF94 || d == 0;
        if (ffrings.nring3 > 0 && angle3prm.count > 0 && ends_bonded && ring_rows) {
            int r = six(angle3prm);
            if (r >= 0) {
                take_ring(angle3prm.row[r], 3);
                report_estimated(EST_ANGLE3, r, errfile, a1, a2, a3, t1, t2, t3);
                continue;
            }
            // MMFF94's rule serves a ring angle without a row.
            if (ff != FF_MMFF94)
                missing(errfile, "Angle3 parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                        t3);
        }
        const bool in4 = ffrings.nring4 > 0 && angle_in_ring4(a1, a2, a3) != 0;
        if (ff == FF_MMFF94 && ang4delprm.count > 0 && in4 && (d == 1 || d == 2)) {
            int r = exact(ang4delprm);
            if (r >= 0) {
                take_first(ang4delprm.row[r], 6 + d);
                continue;
            }
        }
        if (ffrings.nring4 > 0 && angle4prm.count > 0 && in4 && ring_rows) {
            int r = six(angle4prm);
            if (r >= 0) {
                take_ring(angle4prm.row[r], 4);
                report_estimated(EST_ANGLE4, r, errfile, a1, a2, a3, t1, t2, t3);
                continue;
            }
            if (ff != FF_MMFF94)
                missing(errfile, "Angle4 parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                        t3);
        }
        if (ffrings.nring5 > 0 && angle5prm.count > 0 && angle_in_ring5(a1, a2, a3)) {
            int r = six(angle5prm);
            if (r >= 0) {
                take_ring(angle5prm.row[r], 0);
                continue;
            }
        }
        // MMFF94 gives an angle whose two bonds are both delocalised single
        // bonds constants of their own; without such a row it goes on as one
        // with a single delocalised bond.
        // An MMFF94 angle of a ring or delocalised angle type is served only
        // by the rows of its own type (the linear centres' rows hold every
        // type): without one it takes the rule.
        const int mmff_atype = ends_bonded ? (d == 0 ? 3 : 4 + d) : (in4 ? (d == 0 ? 4 : 6 + d) : d);
        const bool mmff_plain = ff != FF_MMFF94 || mmff_atype == 0;
        const bool mmff_deloc_rows = mmff_atype == 1 || mmff_atype == 2;
        if (ff == FF_MMFF94 && angdel2prm.count > 0 && d == 2 && mmff_deloc_rows) {
            int r = exact(angdel2prm);
            if (r >= 0) {
                take_first(angdel2prm.row[r], d);
                continue;
            }
        }
        if (ff == FF_MMFF94 && angdelprm.count > 0 && (deloc_of(b1) == 1 || deloc_of(b2) == 1) && mmff_deloc_rows) {
            int r = exact(angdelprm);
            if (r >= 0) {
                take_first(angdelprm.row[r], d);
                continue;
            }
        }
        if (anglefprm.count > 0) {
            int r = exact(anglefprm);
            if (r >= 0) {
                angle_kind[ui] = ANGLE_FOURIER;
                angle_fourier_k[ui] = anglefprm.row[r].c[0];
                for (int c = 0; c < 7; ++c)
                    angle_fourier_c[ui][static_cast<std::size_t>(c)] = anglefprm.row[r].c[c + 1];
                continue;
            }
        }
        auto take_plain = [&](int r) {
            angle_k[ui] = angleprm.row[r].k;
            angle_theta0[ui] = reference_angle(angleprm.row[r], centre_hydrogens(a1, a2, a3, false));
        };
        int r = mmff_plain ? exact(angleprm) : -1;
        if (r < 0 && mmff_plain)
            r = first_row_of(angleprm, {&K, &L1, &L3, &R3, &R1, &C0, &CL});
        if (r < 0 && mmff_plain && ff == FF_MMFF94)
            r = first_row_of(angleprm, {&MF});
        if (r < 0 && mmff_plain && ff == FF_MMFF94) {
            // The ends stepped down once more, the centre kept.
            auto eq3 = [](int t) {
                return t >= 0 && t < MAXPRMTYPE && mmffrules.prop[static_cast<std::size_t>(t)].eq3 > 0
                           ? mmffrules.prop[static_cast<std::size_t>(t)].eq3
                           : t;
            };
            const PKey M3 = angle_key(eq3(t1), t2, eq3(t3));
            r = first_row_of(angleprm, {&M3});
        }
        if (r >= 0) {
            take_plain(r);
            report_estimated(EST_ANGLE, r, errfile, a1, a2, a3, t1, t2, t3);
            continue;
        }
        // MMFF94 estimates an angle no row serves, by its angle type.
        if (ff == FF_MMFF94 && b1 >= 0 && b2 >= 0) {
            const int atype = mmff_atype;
            float ka = 0.0f, th = 0.0f;
            bool linear = false;
            if (mmff_angle_rule(a1, a2, a3, atype, bond_r0[static_cast<std::size_t>(b1)],
                                bond_r0[static_cast<std::size_t>(b2)], ka, th, linear) != 0) {
                angle_type[ui] = atype;
                if (linear) {
                    angle_kind[ui] = ANGLE_FOURIER;
                    angle_fourier_k[ui] = mmff_linear_fourier_k(ka);
                    angle_fourier_c[ui] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                } else {
                    angle_k[ui] = ka;
                    angle_theta0[ui] = th;
                }
                continue;
            }
        }
        missing(errfile, "Specific Angle parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                t3);
    }
}
