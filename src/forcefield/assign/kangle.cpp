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

// A bond that was not found (negative index) or has no entry counts as not delocalised.
int deloc_of(int bond) { return bond >= 0 && bond < static_cast<int>(bond_deloc.size()) ? bond_deloc[bond] : 0; }

// All metal types share class 300, so one class row can serve them together.
int class_of(int atom) { return is_metal_type(atoms[atom].type) ? 300 : atoms[atom].tclass; }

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

// A row with only its first angle filled applies it for any hydrogen count. Otherwise the count
// picks the entry, limited to 0..2: three hydrogens use ang[2].
float reference_angle(const AnglePrm& r, int h)
{
    if (r.ang[1] == 0.0f && r.ang[2] == 0.0f)
        return r.ang[0];
    return r.ang[h < 0 ? 0 : (h > 2 ? 2 : h)];
}

// The format must take six integers, the three atom numbers and then the three types.
void missing(FILE* errfile, const char* fmt, int a1, int a2, int a3, int t1, int t2, int t3)
{
    if (errfile != nullptr)
        std::fprintf(errfile, fmt, a1, a2, a3, t1, t2, t3);
}

// voran.err names a row the parameter file marks as estimated.
void report_estimated(EstimatedTable t, int row, FILE* errfile, int a1, int a2, int a3, int t1, int t2, int t3)
{
    // Without an error file nothing is written and estimated_lines does not change, so it counts
    // written lines only.
    if (errfile == nullptr || !row_estimated(t, row))
        return;
    std::fprintf(errfile, "Estimated angle parameters used for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                 t3);
    ++estimated_lines;
}

// MMFF94's step-down of an angle's end types: level 1 is the type, 2 its
// class, 3 its equivalence class, 4 the step-down type of its properties and
// 5 the wildcard 0. The centre keeps its type at every level.
int mmff_end_level(int t, int level)
{
    // A type outside the parameter range has no atomprm or property row to index; it is returned
    // unchanged at every level, even at 5.
    if (t < 0 || t >= MAXPRMTYPE)
        return t;
    const auto ut = static_cast<std::size_t>(t);
    int e = t;
    switch (level) {
    case 1: e = t; break;
    case 2: e = atomprm[ut].tclass; break;
    case 3: e = atomprm[ut].eqclass; break;
    case 4: e = mmffrules.prop[ut].set != 0 ? mmffrules.prop[ut].eq3 : 0; break;
    default: return 0;
    }
    // A class or step-down type that is not positive becomes the wildcard 0; only level 1 falls
    // back to the type itself.
    return e > 0 ? e : (level == 1 ? t : 0);
}

// The first row of the table over the step-down levels 1-1-1, 2-1-2, 3-1-3,
// 4-1-4 and 5-1-5 of an angle with the given types; -1 when none has one.
template <class Table>
int mmff_stepped_row(const Table& table, int t1, int t2, int t3)
{
    if (table.count <= 0)
        return -1;
    for (int level = 1; level <= 5; ++level) {
        // Both ends step down together. Each level is looked up on its own, so a row for a more
        // specific level wins over a later level wherever the two stand in the table.
        const PKey k = angle_key(mmff_end_level(t1, level), t2, mmff_end_level(t3, level));
        const int r = first_row_of(table, {&k});
        if (r >= 0)
            return r;
    }
    return -1;
}

} // namespace

// The range 49 to 55 includes both ends; one such type anywhere in the angle is enough.
int has_special_type(int t1, int t2, int t3)
{
    auto special = [](int t) {
        return t == 43 || t == 45 || (t >= 49 && t <= 55);
    };
    return special(t1) || special(t2) || special(t3) ? 1 : 0;
}

// Each angle takes the first source that serves it: transition-state tables (QFX), pi table, then
// for MMFF94 its own tables and rule, and for the others the three-, four- and five-ring tables,
// the Fourier table and the plain table. Atom types, ring data and bond parameters must be ready
// beforehand. An angle that no source serves is reported and the loop goes on.
void kangle(FILE* errfile)
{
    // The arrays are sized before the loop because the loop writes to them by angle index.
    size_angle_params();
    index_ff_bonds();
    const int ff = ffchoice.ffparm;
    const TsState ts = ff == FF_QFX ? ts_state() : TsState{};
    for (int i = 0; i < angles.nangle; ++i) {
        const int a1 = angles.a[i][0], a2 = angles.a[i][1], a3 = angles.a[i][2];
        int t1 = atoms[a1].type, t2 = atoms[a2].type, t3 = atoms[a3].type;
        // QFX type 40 is looked up as type 2, and messages show the replaced number too. The class
        // key is not affected, as it is read from the atoms.
        if (ff == FF_QFX) {
            t1 = t1 == 40 ? 2 : t1;
            t2 = t2 == 40 ? 2 : t2;
            t3 = t3 == 40 ? 2 : t3;
        }
        const auto ui = static_cast<std::size_t>(i);
        const int b1 = ff_bond_index(a1, a2), b2 = ff_bond_index(a2, a3);
        const int d = deloc_of(b1) + deloc_of(b2);
        // K holds the full angle. L1 and L3 have the wildcard 0 in the last field, R3 and R1 in
        // the first, so a row with one open end is found whichever way round it was written. C0
        // leaves both ends open.
        const PKey K = angle_key(t1, t2, t3);
        const PKey L1 = fields_key(t1, t2, 0);
        const PKey L3 = fields_key(t3, t2, 0);
        const PKey R3 = fields_key(0, t2, t3);
        const PKey R1 = fields_key(0, t2, t1);
        const PKey C0 = fields_key(0, t2, 0);
        const PKey CL = angle_key(class_of(a1), class_of(a2), class_of(a3));
        auto six = [&](const auto& table) { return first_row_of(table, {&K, &L1, &L3, &R3, &R1, &C0}); };
        auto exact = [&](const auto& table) { return first_row_of(table, {&K}); };
        // Ring rows choose the reference angle by the centre's hydrogens of type 5 or 36, while
        // take_first below always uses the first angle of its row.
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
            // A four-membered ring has its own transition-state table. The results go through k
            // and th, so a miss leaves the angle's entries untouched for the next source.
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
        // A miss here is reported but the search goes on, so this message does not mean that the
        // angle ends without parameters.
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
        const bool in4 = ffrings.nring4 > 0 && angle_in_ring4(a1, a2, a3) != 0;
        // With d delocalised bonds of 0, 1 or 2 the type is 3, 5 or 6 when the ends are bonded to
        // each other, 4, 7 or 8 in a four-membered ring, and 0, 1 or 2 elsewhere. The ring of
        // three is tested first.
        const int mmff_atype = ends_bonded ? (d == 0 ? 3 : 4 + d) : (in4 ? (d == 0 ? 4 : 6 + d) : d);
        // MMFF94 serves an angle only from the rows of its own angle type (a
        // linear centre's rows hold every type), stepping the end types down
        // level by level before its empirical rule.
        if (ff == FF_MMFF94) {
            const MmffTypeProp* pj =
                t2 >= 0 && t2 < MAXPRMTYPE ? &mmffrules.prop[static_cast<std::size_t>(t2)] : nullptr;
            const bool linear = pj != nullptr && pj->set != 0 && pj->lin != 0;
            // In a Fourier row c[0] is the force constant and c[1] to c[7] are the seven
            // coefficients, hence the shifted index in the copy.
            if (linear && anglefprm.count > 0) {
                const int r = mmff_stepped_row(anglefprm, t1, t2, t3);
                if (r >= 0) {
                    angle_type[ui] = mmff_atype;
                    angle_kind[ui] = ANGLE_FOURIER;
                    angle_fourier_k[ui] = anglefprm.row[r].c[0];
                    for (int c = 0; c < 7; ++c)
                        angle_fourier_c[ui][static_cast<std::size_t>(c)] = anglefprm.row[r].c[c + 1];
                    continue;
                }
            }
            if (!linear) {
                int r = -1;
                auto serve = [&](const auto& table) {
                    r = mmff_stepped_row(table, t1, t2, t3);
                    if (r >= 0)
                        take_first(table.row[r], mmff_atype);
                };
                // Types 5 and 6 share one table, and so do 7 and 8, which reach the default.
                switch (mmff_atype) {
                case 0: serve(angleprm); break;
                case 1: serve(angdelprm); break;
                case 2: serve(angdel2prm); break;
                case 3: serve(angle3prm); break;
                case 4: serve(angle4prm); break;
                case 5:
                case 6: serve(ang3delprm); break;
                default: serve(ang4delprm); break;
                }
                // A row with a zero force constant is not final: the rule below still has to
                // supply the constant.
                if (r >= 0 && angle_k[ui] != 0.0f)
                    continue;
            }
            float ka = 0.0f, th = 0.0f;
            bool rule_linear = false;
            // Both bonds must exist, because their indices read bond_r0; the rule builds on these
            // reference lengths. With either bond absent the angle is reported as missing.
            if (b1 >= 0 && b2 >= 0 &&
                mmff_angle_rule(a1, a2, a3, mmff_atype, bond_r0[static_cast<std::size_t>(b1)],
                                bond_r0[static_cast<std::size_t>(b2)], ka, th, rule_linear) != 0) {
                angle_type[ui] = mmff_atype;
                if (rule_linear) {
                    angle_kind[ui] = ANGLE_FOURIER;
                    angle_fourier_k[ui] = mmff_linear_fourier_k(ka);
                    angle_fourier_c[ui] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                } else {
                    // A row without a force constant keeps its reference angle.
                    angle_k[ui] = ka;
                    if (angle_theta0[ui] == 0.0f)
                        angle_theta0[ui] = th;
                }
                continue;
            }
            missing(errfile, "Specific Angle parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3,
                    t1, t2, t3);
            // Every MMFF94 path ends in a continue by this point, so the general tables below
            // serve the other force fields only.
            continue;
        }
        // Bonded ends mean a ring of three. This comes before the four-ring test, so an angle that
        // meets both conditions tries the three-ring rows first.
        if (ffrings.nring3 > 0 && angle3prm.count > 0 && ends_bonded) {
            int r = six(angle3prm);
            if (r >= 0) {
                take_ring(angle3prm.row[r], 3);
                report_estimated(EST_ANGLE3, r, errfile, a1, a2, a3, t1, t2, t3);
                continue;
            }
            missing(errfile, "Angle3 parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                    t3);
        }
        // As with the three-ring table, a miss is reported and the angle moves on to more general
        // rows.
        if (ffrings.nring4 > 0 && angle4prm.count > 0 && in4) {
            int r = six(angle4prm);
            if (r >= 0) {
                take_ring(angle4prm.row[r], 4);
                report_estimated(EST_ANGLE4, r, errfile, a1, a2, a3, t1, t2, t3);
                continue;
            }
            missing(errfile, "Angle4 parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                    t3);
        }
        // Five-ring rows keep angle type 0, and a miss passes on without a message.
        if (ffrings.nring5 > 0 && angle5prm.count > 0 && angle_in_ring5(a1, a2, a3)) {
            int r = six(angle5prm);
            if (r >= 0) {
                take_ring(angle5prm.row[r], 0);
                continue;
            }
        }
        // Fourier rows match only the full key; wildcards are not tried here. A hit sets the kind
        // and the Fourier constants but not angle_k or angle_theta0.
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
        // The plain table counts hydrogens by atomic number, so hydrogens of any type are
        // included, unlike in the ring tables.
        auto take_plain = [&](int r) {
            angle_k[ui] = angleprm.row[r].k;
            angle_theta0[ui] = reference_angle(angleprm.row[r], centre_hydrogens(a1, a2, a3, false));
        };
        // The full key is tried alone first, so an exact row wins over a wildcard or class row
        // wherever it stands in the table. Only this table also accepts the class key CL.
        int r = exact(angleprm);
        if (r < 0)
            r = first_row_of(angleprm, {&K, &L1, &L3, &R3, &R1, &C0, &CL});
        if (r >= 0) {
            take_plain(r);
            report_estimated(EST_ANGLE, r, errfile, a1, a2, a3, t1, t2, t3);
            continue;
        }
        missing(errfile, "Specific Angle parameters missing for angle %d-%d-%d, types: %d-%d-%d\n", a1, a2, a3, t1, t2,
                t3);
    }
}
