// The angle, out-of-plane and torsion steps and MM3's electronegativity
// correction on hand-made structures and tables: which row wins, the
// hydrogen rule, Fourier angles, key orientation, the allene override, the
// square-planar metal bends and the missing-parameter lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kangle.h"
#include "forcefield/assign/kbond.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/kopbend.h"
#include "forcefield/assign/ktorsion.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

std::string read_back(FILE* f)
{
    std::string s;
    std::rewind(f);
    char buf[512];
    while (std::fgets(buf, sizeof buf, f) != nullptr)
        s += buf;
    return s;
}

template <int Cap>
void add_angle_row(ParamTable<AnglePrm, Cap>& t, int a, int b, int c, float k, float t0, float t1 = 0, float t2 = 0)
{
    const int types[3] = {a, b, c};
    AnglePrm& r = t.row[t.count++];
    make_type_key(r.key, types, 3);
    r.k = k;
    r.ang[0] = t0;
    r.ang[1] = t1;
    r.ang[2] = t2;
}

void add_torsion_row(int a, int b, int c, int d, float v1, float v2, float v3)
{
    const int types[4] = {a, b, c, d};
    TorsionPrm& r = torsionprm.row[torsionprm.count++];
    make_type_key(r.key, types, 4);
    r.v[0] = v1;
    r.v[1] = v2;
    r.v[2] = v3;
    r.phase[0] = 1;
    r.phase[1] = -1;
    r.phase[2] = 1;
}

void add_opbend_row(int a, int b, int c, int d, float k)
{
    const int types[4] = {a, b, c, d};
    OpBendPrm& r = opbendprm.row[opbendprm.count++];
    make_type_key(r.key, types, 4);
    r.k = k;
}

// Angle index of (end, centre, end) in either order; -1 when absent.
int angle_of(int a, int c, int b)
{
    for (int e = 0; e < angles.nangle; ++e)
        if (angles.a[e][1] == c && ((angles.a[e][0] == a && angles.a[e][2] == b) ||
                                    (angles.a[e][0] == b && angles.a[e][2] == a)))
            return e;
    return -1;
}

// Methane-like centre 1 (type 1) with a carbon 2 (type 1), hydrogens 3, 4
// (type 5) and a fluorine 5 (type 11).
void load_centre()
{
    termfix::load({{"C1", 1, 0, 0, 0}, {"C2", 1, 1.5, 0, 0}, {"H3", 5, -0.5, 0.9, 0}, {"H4", 5, -0.5, -0.5, 0.8},
                   {"F5", 11, -0.5, -0.4, -0.9}},
                  {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}});
    atoms[1].atnum = atoms[2].atnum = 6;
    atoms[3].atnum = atoms[4].atnum = 1;
    atoms[5].atnum = 9;
    ASSERT_EQ(run_shown(get_angles), 1);
}

} // namespace

TEST(AssignAngles, SourcesHydrogenRuleAndMissingLines)
{
    clear_parameters();
    ffchoice.ffparm = FF_MM3;
    load_centre();
    add_angle_row(angleprm, 0, 1, 5, 0.1f, 100.0f);                   // wildcard, first in the file
    add_angle_row(angleprm, 1, 1, 5, 0.5f, 109.0f, 110.0f, 111.0f);   // exact, by hydrogens on the centre
    add_angle_row(angleprm, 5, 1, 5, 0.3f, 107.0f);                   // one value: whatever the hydrogens
    const int fk[3] = {1, 1, 11};
    make_type_key(anglefprm.row[0].key, fk, 3);
    for (int c = 0; c < 8; ++c)
        anglefprm.row[0].c[c] = static_cast<float>(c + 1);
    anglefprm.count = 1;
    FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    kangle(err);
    // 2-1-3: exact row beats the earlier wildcard; one hydrogen (4) besides the ends.
    const int a213 = angle_of(2, 1, 3), a315 = angle_of(3, 1, 5), a314 = angle_of(3, 1, 4), a215 = angle_of(2, 1, 5);
    ASSERT_GE(a213, 0);
    EXPECT_FLOAT_EQ(angle_k[a213], 0.5f);
    EXPECT_FLOAT_EQ(angle_theta0[a213], 110.0f);
    EXPECT_FLOAT_EQ(angle_theta0[a314], 107.0f);
    // 3-1-5 (5, 1, 11): no exact row; the wildcard "0 1 5" matches through an end.
    EXPECT_FLOAT_EQ(angle_k[a315], 0.1f);
    // 2-1-5 (1, 1, 11): the Fourier row; k and theta0 stay 0.
    EXPECT_EQ(angle_kind[a215], ANGLE_FOURIER);
    EXPECT_FLOAT_EQ(angle_fourier_k[a215], 1.0f);
    EXPECT_FLOAT_EQ(angle_fourier_c[a215][6], 8.0f);
    EXPECT_EQ(angle_k[a215], 0.0f);
    EXPECT_EQ(read_back(err), "");
    std::fclose(err);

    // Without the wildcard and the Fourier rows: the hydrogen-fluorine angles are missing.
    clear_parameters();
    add_angle_row(angleprm, 1, 1, 5, 0.5f, 109.0f, 110.0f, 111.0f);
    err = std::tmpfile();
    kangle(err);
    const std::string lines = read_back(err);
    std::fclose(err);
    EXPECT_NE(lines.find("Specific Angle parameters missing for angle 2-1-5, types: 1-1-11\n"), std::string::npos);
    EXPECT_NE(lines.find("Specific Angle parameters missing for angle 3-1-5, types: 5-1-11\n"), std::string::npos);
    EXPECT_EQ(angle_k[a215], 0.0f);
    EXPECT_EQ(angle_kind[a215], 1);
    termfix::unload();
    angles.nangle = 0;
    clear_parameters();
    reset_ffchoice();
}

TEST(AssignTorsions, OrientationAlleneAndMissingLine)
{
    clear_parameters();
    ffchoice.ffparm = FF_MM3;
    // Chain 1-2-3-4 of types 1, 5, 3, 2: t2 > t3, so key 1 reads backward.
    termfix::load({{"A", 1, 0, 0, 0}, {"B", 5, 1.5, 0, 0}, {"C", 3, 2, 1.4, 0}, {"D", 2, 3.5, 1.4, 0}},
                  {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
    alloc_calc_arrays_sized(1);
    ASSERT_EQ(run_shown(torsion_setup), 1);
    ASSERT_EQ(ntors, 1);
    add_torsion_row(1, 5, 3, 2, 9.0f, 9.0f, 9.0f);   // forward form: never equals key 1
    FILE* err = std::tmpfile();
    ktorsion(err);
    EXPECT_EQ(read_back(err), "Torsion constants missing: angle: 1 2 3 4  types: 1 5 3 2\n");
    std::fclose(err);
    EXPECT_EQ(torsion_v[1][0], 0.0f);
    add_torsion_row(2, 3, 5, 1, 0.2f, 1.5f, 0.4f);
    ktorsion(nullptr);
    EXPECT_FLOAT_EQ(torsion_v[0][0], 0.2f);
    EXPECT_FLOAT_EQ(torsion_v[1][0], 1.5f);
    EXPECT_EQ(torsion_sign[1][0], -1);
    EXPECT_EQ(torsion_sign[3][0], 0);   // a three-term row leaves V4..V6 and their signs 0
    // An allene torsion ends with V2 = -11.5 whatever the table gave.
    nallene = 1;
    allenetors[0] = 0;
    ktorsion(nullptr);
    EXPECT_FLOAT_EQ(torsion_v[0][0], 0.0f);
    EXPECT_FLOAT_EQ(torsion_v[1][0], -11.5f);
    EXPECT_FLOAT_EQ(torsion_v[2][0], 0.0f);
    nallene = 0;
    ntors = 0;
    termfix::unload();
    clear_parameters();
    reset_ffchoice();
}

TEST(AssignOutOfPlane, KeyFormsByForceFieldAndSquarePlanarMetals)
{
    clear_parameters();
    // Trigonal carbon 1 (type 2) with carbons 2, 3 (type 1) and hydrogen 4 (type 5).
    termfix::load({{"C1", 2, 0, 0, 0}, {"C2", 1, 1.5, 0, 0}, {"C3", 1, -0.7, 1.3, 0}, {"H4", 5, -0.6, -0.9, 0}},
                  {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
    ASSERT_EQ(run_shown(get_angles), 1);
    add_opbend_row(1, 2, 1, 5, 0.07f);   // MMFF form: outer types sorted around the centre
    add_opbend_row(0, 2, 5, 0, 0.05f);   // QFX/MM3 form: centre and fourth atom
    add_opbend_row(0, 2, 0, 0, 0.01f);   // the centre alone
    struct Case {
        int ff;
        float with_h_fourth;   // angle 2-1-3, fourth atom H4
        float with_c_fourth;   // angle 2-1-4, fourth atom C3
    } cases[] = {{FF_QFX, 0.05f, 0.01f}, {FF_MM3, 0.05f, 0.01f}, {FF_MMFF94, 0.07f, 0.07f}};
    for (const Case& c : cases) {
        ffchoice.ffparm = c.ff;
        ffterms.use_oop = 1;
        size_angle_params();
        run_shown(kopbend);
        EXPECT_EQ(noop, 3) << c.ff;
        EXPECT_FLOAT_EQ(angle_oop_k[angle_of(2, 1, 3)], c.with_h_fourth) << c.ff;
        EXPECT_FLOAT_EQ(angle_oop_k[angle_of(2, 1, 4)], c.with_c_fourth) << c.ff;
        EXPECT_EQ(ffterms.use_oop, 1);
    }
    termfix::unload();

    // A square-planar metal with four ligands gets six right-angle bends;
    // the same metal high-spin gets none.
    clear_parameters();
    ffchoice.ffparm = FF_QFX;
    termfix::load({{"Pt", 300, 0, 0, 0}, {"Cl1", 12, 2.3, 0, 0}, {"Cl2", 12, -2.3, 0, 0}, {"Cl3", 12, 0, 2.3, 0},
                   {"Cl4", 12, 0, -2.3, 0}},
                  {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}});
    add_opbend_row(0, 300, 0, 0, 0.2f);
    for (int flags : {static_cast<int>(AF_METAL1 | AF_METAL2 | AF_METAL4), static_cast<int>(AF_METAL1)}) {
        atoms[1].flags = flags;
        angles.nangle = 0;
        size_angle_params();
        ffterms.use_oop = 1;
        run_shown(kopbend);
        const int want = flags == AF_METAL1 ? 0 : 6;
        ASSERT_EQ(angles.nangle, want);
        EXPECT_EQ(noop, want);
        EXPECT_EQ(ffterms.use_oop, want > 0 ? 1 : 0);
        for (int e = 0; e < angles.nangle; ++e) {
            EXPECT_EQ(angles.a[e][1], 1);
            EXPECT_EQ(angles.angle_oop[e], 1);
            EXPECT_FLOAT_EQ(angle_k[e], 0.0001f);
            EXPECT_FLOAT_EQ(angle_theta0[e], 90.0f);
            EXPECT_FLOAT_EQ(angle_oop_k[e], 0.2f);
        }
    }
    angles.nangle = 0;
    termfix::unload();
    clear_parameters();
    reset_ffchoice();
}

TEST(AssignBonds, Mm3ElectronegativityCorrection)
{
    clear_parameters();
    ffchoice.ffparm = FF_MM3;
    // H2 - C1 - O3 - H4: C-H (classes 1, 5: key 1005) next to an oxygen, and
    // C-O (key 1006) next to a hydrogen.
    termfix::load({{"C1", 1, 0, 0, 0}, {"H2", 5, -1.1, 0, 0}, {"O3", 6, 1.4, 0, 0}, {"H4", 21, 1.8, 0.9, 0}},
                  {{1, 2, 1}, {1, 3, 1}, {3, 4, 1}});
    const int b1[2] = {1, 5}, b2[2] = {1, 6}, b3[2] = {6, 21};
    const float k[3] = {4.74f, 5.7f, 7.63f}, r[3] = {1.112f, 1.413f, 0.947f};
    const int* keys[3] = {b1, b2, b3};
    for (int i = 0; i < 3; ++i) {
        make_type_key(bondprm.row[i].key, keys[i], 2);
        bondprm.row[i].k = k[i];
        bondprm.row[i].len = r[i];
    }
    bondprm.count = 3;
    electroprm.itab.row[0] = {0, 1005, 6, -0.01f};   // an O on the carbon of a C-H bond
    electroprm.itab.row[1] = {0, 1006, 5, 0.004f};   // an H on the carbon of a C-O bond
    electroprm.itab.row[2] = {0, 1006, 5, 0.002f};   // the same neighbour again: next power of 0.62
    electroprm.itab.count = 3;
    ASSERT_EQ(run_shown(kbond, nullptr), 1);
    const int ch = find_ff_bond(1, 2), co = find_ff_bond(1, 3), oh = find_ff_bond(3, 4);
    EXPECT_NEAR(bond_r0[ch], 1.112f - 0.01f, 1e-6);
    EXPECT_NEAR(bond_k[ch], 4.74f + bond_k_from_freq(-0.01f, 1.112f), 1e-5);   // key 1005: k follows r0
    EXPECT_NEAR(bond_r0[co], 1.413f + 0.004f + 0.002f * 0.62, 1e-6);
    EXPECT_FLOAT_EQ(static_cast<float>(bond_k[co]), 5.7f);                      // other keys: r0 only
    EXPECT_FLOAT_EQ(static_cast<float>(bond_r0[oh]), 0.947f);
    termfix::unload();
    clear_parameters();
    reset_ffchoice();
}
