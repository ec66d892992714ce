// The Mark menu's restraint dialogs on their tables: the entry a selection
// adds, the list lines, Edit/Change/Delete, the refusals, and the energy
// that the restraints then add to a calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "edit/fixtables.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "graphics/styles.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

int dlg_tag;
DlgHandle const dlg = &dlg_tag;

void select_atoms(std::initializer_list<int> order)
{
    for (int i = 1; i <= 6; ++i)
        selected[static_cast<std::size_t>(i)] = 0;
    int slot = 1;
    for (int a : order)
        selected[static_cast<std::size_t>(slot++)] = a;
}

// Ten atoms on a zig-zag chain in the xy plane with a twist at the end, so
// that every distance, angle and dihedral is distinct and known.
void place_chain()
{
    natom = 10;
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = 1.5 * i;
        atoms[i].y = (i % 2) * 1.0;
        atoms[i].z = i > 8 ? 1.0 : 0.0;
    }
}

class FixTables : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        headless::clear_controls();
        reset_restraints();
        clear_bond_marks();
        place_chain();
    }
};

TEST_F(FixTables, SelectionsAddOneEntryLowerEndFirst)
{
    const struct {
        FixKind kind;
        std::vector<int> sel;
        std::vector<int> entry;   // atoms of the entry added
    } cases[] = {
        {FIX_DISTANCE, {7, 3}, {3, 7}},
        {FIX_ANGLE, {9, 4, 2}, {2, 4, 9}},
        {FIX_TORSION, {8, 5, 3, 1}, {1, 3, 5, 8}},
        {FIX_TORSION, {1, 3, 5, 8}, {1, 3, 5, 8}},
    };
    for (const auto& c : cases) {
        reset_restraints();
        select_atoms({});
        for (size_t k = 0; k < c.sel.size(); ++k)
            selected[k + 1] = c.sel[k];
        ASSERT_EQ(fix_dialog_open(c.kind), 1);
        ASSERT_EQ(fix_count(c.kind), 1);
        std::vector<int> got;
        if (c.kind == FIX_DISTANCE)
            got = {fixdist.a[0], fixdist.b[0]};
        else if (c.kind == FIX_ANGLE)
            got = {fixang.a[0], fixang.b[0], fixang.c[0]};
        else
            got = {fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0]};
        EXPECT_EQ(got, c.entry);
        // The same selection again, in either order, adds nothing.
        EXPECT_EQ(fix_dialog_open(c.kind), 1);
        EXPECT_EQ(fix_count(c.kind), 1);
    }
    // The starting values of each kind: what the atoms have (a target of 0
    // would pull two atoms together, fold an angle onto a line, eclipse a
    // torsion). The chain's 1-3-5-8 dihedral is nowhere near 0.
    EXPECT_GT(std::fabs(dihedral_angle(1, 3, 5, 8)), 1.0);
    EXPECT_EQ(fixtor.start[0], static_cast<int>(std::lround(dihedral_angle(1, 3, 5, 8))));
    EXPECT_EQ(fixtor.target[0], fixtor.start[0]);
    select_atoms({7, 3});
    reset_restraints();
    fix_dialog_open(FIX_DISTANCE);
    // A new distance restraint holds the distance the atoms have (a target
    // of 0 would pull them onto each other).
    const double d37 = std::sqrt((atoms[3].x - atoms[7].x) * (atoms[3].x - atoms[7].x) +
                                 (atoms[3].y - atoms[7].y) * (atoms[3].y - atoms[7].y) +
                                 (atoms[3].z - atoms[7].z) * (atoms[3].z - atoms[7].z));
    ASSERT_GT(d37, 1.0);
    EXPECT_FLOAT_EQ(fixdist.r0[0], static_cast<float>(d37));
    EXPECT_FLOAT_EQ(fixdist.k[0], 100.0f);
    select_atoms({9, 4, 2});
    fix_dialog_open(FIX_ANGLE);
    const double u[3] = {atoms[2].x - atoms[4].x, atoms[2].y - atoms[4].y, atoms[2].z - atoms[4].z};
    const double v[3] = {atoms[9].x - atoms[4].x, atoms[9].y - atoms[4].y, atoms[9].z - atoms[4].z};
    const double a249 = std::acos((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                                  std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]))) *
                        180.0 / 3.14159265358979323846;
    ASSERT_GT(a249, 1.0);
    EXPECT_NEAR(fixang.theta0[0], a249, 1e-4);
    EXPECT_FLOAT_EQ(fixang.k[0], 5.0f);
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(FixTables, TorsionFromThreePickedBondsInEitherDirection)
{
    const int forward[3][2] = {{1, 2}, {2, 3}, {3, 4}};
    const int backward[3][2] = {{4, 3}, {3, 2}, {2, 1}};
    const int swapped[3][2] = {{2, 1}, {3, 2}, {3, 4}};
    for (const auto* bonds : {forward, backward, swapped}) {
        reset_restraints();
        select_atoms({});
        clear_bond_marks();
        for (int k = 0; k < 3; ++k) {
            bond_marks.a[k] = bonds[k][0];
            bond_marks.b[k] = bonds[k][1];
        }
        ASSERT_EQ(fix_dialog_open(FIX_TORSION), 1);
        ASSERT_EQ(fixtor.count, 1);
        EXPECT_EQ((std::vector<int>{fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0]}),
                  (std::vector<int>{1, 2, 3, 4}));
    }
}

TEST_F(FixTables, RefusalsOnOpening)
{
    const struct {
        FixKind kind;
        const char* text;
        const char* caption;
    } cases[] = {
        {FIX_DISTANCE, "You must select two atoms.", "Fix Distance Setup"},
        {FIX_ANGLE, "You must select three atoms.", "Fix Angle Setup"},
        {FIX_TORSION, "You must select four atoms first", "Fix Torsion Setup"},
    };
    select_atoms({5});
    for (const auto& c : cases) {
        headless::clear();
        EXPECT_EQ(fix_dialog_open(c.kind), 0);
        EXPECT_EQ(headless::last("error").text, c.text);
        EXPECT_EQ(headless::last("error").caption, c.caption);
        EXPECT_EQ(fix_count(c.kind), 0);
    }
    // With entries in the table a short selection opens the list silently.
    select_atoms({2, 6});
    fix_dialog_open(FIX_DISTANCE);
    select_atoms({5});
    headless::clear();
    EXPECT_EQ(fix_dialog_open(FIX_DISTANCE), 1);
    EXPECT_EQ(headless::count("error"), 0);
    EXPECT_EQ(fixdist.count, 1);
}

TEST_F(FixTables, FullTablesRefuseOrAddNothingPastTheEnd)
{
    // Nine angles: the tenth is added; ten: the dialog refuses to open.
    for (int e = 0; e < 9; ++e) {
        fixang.a[e] = 1;
        fixang.b[e] = 2;
        fixang.c[e] = 3 + e % 7;
        fixang.k[e] = 5.0f;
    }
    fixang.count = 9;
    select_atoms({10, 9, 8});
    EXPECT_EQ(fix_dialog_open(FIX_ANGLE), 1);
    EXPECT_EQ(fixang.count, 10);
    select_atoms({1, 5, 7});
    EXPECT_EQ(fix_dialog_open(FIX_ANGLE), 0);
    EXPECT_EQ(headless::last("error").text, "Maximum number of 10 fixed angles exceeded");
    EXPECT_EQ(fixang.count, 10);

    fixtor.count = 10;
    select_atoms({1, 2, 3, 4});
    EXPECT_EQ(fix_dialog_open(FIX_TORSION), 0);
    EXPECT_EQ(headless::last("error").text,
              "Ten angles already set.  Select Reset from Mark Menu to start again.");

    // A full distance table lists but adds nothing past its last entry.
    for (int e = 0; e < MAXFIXDIST; ++e) {
        fixdist.a[e] = 1;
        fixdist.b[e] = 2 + e % 8;
    }
    fixdist.count = MAXFIXDIST;
    select_atoms({4, 9});
    headless::clear();
    EXPECT_EQ(fix_dialog_open(FIX_DISTANCE), 1);
    EXPECT_EQ(fixdist.count, MAXFIXDIST);
    EXPECT_EQ(headless::count("error"), 1);
}

TEST_F(FixTables, ListLinesShowTheCurrentGeometry)
{
    select_atoms({1, 3});
    fix_dialog_open(FIX_DISTANCE);
    select_atoms({1, 2, 3});
    fix_dialog_open(FIX_ANGLE);
    select_atoms({7, 8, 9, 10});
    fix_dialog_open(FIX_TORSION);
    char want[128];
    // The new distance restraint's target is the distance itself.
    std::snprintf(want, sizeof want, "%6i %6i %7.3f %7.3f %7.2f", 1, 3, 3.0, 3.0, 100.0);
    EXPECT_EQ(fix_rows(FIX_DISTANCE), std::vector<std::string>{want});
    // 1-2-3: two bonds of length sqrt(1.5^2 + 1), angle 2 atan(1.5).
    const double angle = 2.0 * std::atan(1.5) * 45.0 / std::atan(1.0);
    std::snprintf(want, sizeof want, "%6i %6i %6i %7.3f %7.3f %7.2f", 1, 2, 3, angle, angle, 5.0);
    EXPECT_EQ(fix_rows(FIX_ANGLE), std::vector<std::string>{want});
    std::snprintf(want, sizeof want, "%6i %6i %6i %6i %7.3f %6i", 7, 8, 9, 10, dihedral_angle(7, 8, 9, 10),
                  static_cast<int>(std::lround(dihedral_angle(7, 8, 9, 10))));
    EXPECT_EQ(fix_rows(FIX_TORSION), std::vector<std::string>{want});
    EXPECT_GT(std::fabs(dihedral_angle(7, 8, 9, 10)), 1.0);
    EXPECT_STREQ(fix_header(FIX_DISTANCE), "    #      #        Dist    Fix At     Force:");
}

TEST_F(FixTables, EditChangeAndTheirRefusals)
{
    select_atoms({3, 7});
    fix_dialog_open(FIX_DISTANCE);
    FixDialogState st;
    // Nothing pending: Edit and Change do nothing.
    EXPECT_EQ(fix_command(FIX_DISTANCE, st, dlg, FIX_EDIT), 0);
    EXPECT_EQ(fix_command(FIX_DISTANCE, st, dlg, FIX_CHANGE), 0);
    EXPECT_EQ(headless::control_text(dlg, FIX_VALUE), "");
    st.pending = 0;
    fix_command(FIX_DISTANCE, st, dlg, FIX_EDIT);
    char now[32];
    std::snprintf(now, sizeof now, "%7.3f", static_cast<double>(fixdist.r0[0]));
    EXPECT_GT(fixdist.r0[0], 1.0f);
    EXPECT_EQ(headless::control_text(dlg, FIX_VALUE), now);
    EXPECT_EQ(headless::control_text(dlg, FIX_FORCE), "100.000");

    const struct {
        const char *value, *force, *message;
        float r0, k;
    } cases[] = {
        {"2.5", "50", nullptr, 2.5f, 50.0f},
        {"0", "70", "You must input a distance to fix.", 2.5f, 50.0f},
        {"3.25", "0", "You must input a force constant to fix this distance (100Md/A is a good value).", 3.25f,
         50.0f},
    };
    for (const auto& c : cases) {
        headless::clear();
        headless::set_control_text(dlg, FIX_VALUE, c.value);
        headless::set_control_text(dlg, FIX_FORCE, c.force);
        EXPECT_EQ(fix_command(FIX_DISTANCE, st, dlg, FIX_CHANGE), 1);
        if (c.message != nullptr) {
            EXPECT_EQ(headless::last("error").text, c.message);
            EXPECT_EQ(headless::last("error").caption, "Fix Distance Setup");
        } else {
            EXPECT_EQ(headless::count("error"), 0);
        }
        EXPECT_FLOAT_EQ(fixdist.r0[0], c.r0);
        EXPECT_FLOAT_EQ(fixdist.k[0], c.k);
    }

    select_atoms({9, 4, 2});
    fix_dialog_open(FIX_ANGLE);
    FixDialogState sa{0, -1};
    fix_command(FIX_ANGLE, sa, dlg, FIX_EDIT);
    headless::set_control_text(dlg, FIX_VALUE, "0");
    headless::clear();
    fix_command(FIX_ANGLE, sa, dlg, FIX_CHANGE);
    EXPECT_EQ(headless::last("error").text, "You must input an angle to fix.");
    headless::set_control_text(dlg, FIX_VALUE, "109.5");
    headless::set_control_text(dlg, FIX_FORCE, "0.5");
    fix_command(FIX_ANGLE, sa, dlg, FIX_CHANGE);
    EXPECT_FLOAT_EQ(fixang.theta0[0], 109.5f);
    EXPECT_FLOAT_EQ(fixang.k[0], 0.5f);

    // A torsion takes any whole number of degrees, negative ones too.
    select_atoms({1, 2, 3, 4});
    fix_dialog_open(FIX_TORSION);
    FixDialogState stt{0, -1};
    fix_command(FIX_TORSION, stt, dlg, FIX_EDIT);
    // The zig-zag's own 1-2-3-4 torsion, anti.
    EXPECT_EQ(headless::control_text(dlg, FIX_VALUE), "180");
    headless::set_control_text(dlg, FIX_VALUE, "-60");
    headless::clear();
    fix_command(FIX_TORSION, stt, dlg, FIX_CHANGE);
    EXPECT_EQ(headless::count("error"), 0);
    EXPECT_EQ(fixtor.start[0], -60);
    EXPECT_EQ(fixtor.target[0], -60);
}

TEST_F(FixTables, DeleteMovesTheLaterEntriesDown)
{
    const int quads[3][4] = {{1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}};
    for (int e = 0; e < 3; ++e) {
        select_atoms({quads[e][0], quads[e][1], quads[e][2], quads[e][3]});
        fix_dialog_open(FIX_TORSION);
        fixtor.start[e] = fixtor.target[e] = 10 * (e + 1);
        fixtor.end[e] = 100 + e;
        fixtor.step[e] = 5 + e;
    }
    ASSERT_EQ(fixtor.count, 3);
    FixDialogState st{0, -1};
    EXPECT_EQ(fix_command(FIX_TORSION, st, dlg, FIX_DELETE), 1);
    ASSERT_EQ(fixtor.count, 2);
    EXPECT_EQ(fixtor.a[0], 2);
    EXPECT_EQ(fixtor.start[0], 20);
    EXPECT_EQ(fixtor.target[0], 20);
    EXPECT_EQ(fixtor.a[1], 3);
    EXPECT_EQ(fixtor.target[1], 30);
    EXPECT_EQ(fixtor.a[2], 0);
    EXPECT_EQ(fixtor.start[2], 0);
    // The driver's end and step stay with their index.
    EXPECT_EQ(fixtor.end[0], 100);
    EXPECT_EQ(fixtor.step[1], 6);
    EXPECT_EQ(fix_rows(FIX_TORSION).size(), 2u);

    // Distances move every field; the freed entry is zeroed.
    select_atoms({1, 2});
    fix_dialog_open(FIX_DISTANCE);
    select_atoms({3, 5});
    fix_dialog_open(FIX_DISTANCE);
    fixdist.r0[1] = 2.0f;
    FixDialogState sd{0, -1};
    fix_command(FIX_DISTANCE, sd, dlg, FIX_DELETE);
    ASSERT_EQ(fixdist.count, 1);
    EXPECT_EQ(fixdist.a[0], 3);
    EXPECT_EQ(fixdist.b[0], 5);
    EXPECT_FLOAT_EQ(fixdist.r0[0], 2.0f);
    EXPECT_EQ(fixdist.a[1], 0);
    EXPECT_FLOAT_EQ(fixdist.k[1], 0.0f);
    // No row pending: nothing deleted.
    EXPECT_EQ(fix_command(FIX_DISTANCE, sd, dlg, FIX_DELETE), 0);
    EXPECT_EQ(fixdist.count, 1);

    fix_torsion_close();
    EXPECT_EQ(fixtor.count, 0);
}

// The restraints the dialogs add go into the energy of the next calculation.
class FixEnergy : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        ASSERT_EQ(read_sdf_under_mmff94("calc/water8.sdf"), 1);
        show_status(type_atoms());
        ffchoice.ffsel = FF_MMFF94;
        headless::clear();
        headless::clear_controls();
        reset_restraints();
    }
    void TearDown() override
    {
        end_calculation();
        reset_restraints();
        StateTest::TearDown();
    }
    double energy()
    {
        end_calculation();
        EXPECT_EQ(run_setup(), 1);
        return terms_energy();
    }
    // Sets the entry's target and force constant through the dialog's Change.
    void change(FixKind kind, const char* value, const char* force)
    {
        FixDialogState st{fix_count(kind) - 1, -1};
        fix_command(kind, st, dlg, FIX_EDIT);
        headless::set_control_text(dlg, FIX_VALUE, value);
        if (force != nullptr)
            headless::set_control_text(dlg, FIX_FORCE, force);
        fix_command(kind, st, dlg, FIX_CHANGE);
        ASSERT_EQ(headless::count("error"), 0) << headless::last("error").text;
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    fftest::LogCapture log_;
};

TEST_F(FixEnergy, RestraintsAddHarmonicEnergyFromTheirTarget)
{
    ASSERT_EQ(natom, 24);
    const double free_energy = energy();
    char buf[32];

    // Distance between the oxygens of two waters.
    select_atoms({1, 4});
    ASSERT_EQ(fix_dialog_open(FIX_DISTANCE), 1);
    const double r = std::sqrt(std::pow(atoms[1].x - atoms[4].x, 2) + std::pow(atoms[1].y - atoms[4].y, 2) +
                               std::pow(atoms[1].z - atoms[4].z, 2));
    const auto dist_energy = [&](double dr, const char* k) {
        std::snprintf(buf, sizeof buf, "%.6f", r + dr);
        change(FIX_DISTANCE, buf, k);
        return energy() - free_energy;
    };
    const double at_target = dist_energy(0.0, "100");
    const double e1 = dist_energy(0.1, "100");
    const double e2 = dist_energy(0.2, "100");
    const double e2k = dist_energy(0.2, "200");
    std::printf("[ figure ] distance restraint: %.3g at target, %.6f at 0.1 A, %.6f at 0.2 A kcal/mol\n", at_target,
                e1, e2);
    EXPECT_NEAR(at_target, 0.0, 1e-6);
    EXPECT_GT(e1, 0.01);
    EXPECT_NEAR(e2 / e1, 4.0, 1e-3);
    EXPECT_NEAR(e2k / e2, 2.0, 1e-6);
    change(FIX_DISTANCE, buf, "100");
    fixdist.count = 0;

    // The H-O-H angle of the first water.
    select_atoms({2, 1, 3});
    ASSERT_EQ(fix_dialog_open(FIX_ANGLE), 1);
    // Opened and left as it is, the new restraint holds the angle there is.
    const double a_opened = energy() - free_energy;
    const double theta = std::stod(fix_rows(FIX_ANGLE)[0].substr(21, 7));
    std::snprintf(buf, sizeof buf, "%.3f", theta);
    change(FIX_ANGLE, buf, "5");
    const double a0 = energy() - free_energy;
    std::snprintf(buf, sizeof buf, "%.3f", theta + 10.0);
    change(FIX_ANGLE, buf, "5");
    const double a10 = energy() - free_energy;
    std::snprintf(buf, sizeof buf, "%.3f", theta + 20.0);
    change(FIX_ANGLE, buf, "5");
    const double a20 = energy() - free_energy;
    std::printf("[ figure ] angle restraint: %.3g at target, %.6f at +10 deg, %.6f at +20 deg\n", a0, a10, a20);
    EXPECT_NEAR(a0, 0.0, 1e-4);
    EXPECT_NEAR(a_opened, 0.0, 1e-4);
    EXPECT_GT(a10, 0.001);
    EXPECT_GT(a20, 3.0 * a10);
    fixang.count = 0;

    // A torsion over two waters: the energy grows away from its target.
    select_atoms({2, 1, 4, 5});
    ASSERT_EQ(fix_dialog_open(FIX_TORSION), 1);
    const double t_opened = energy() - free_energy;
    const int phi = static_cast<int>(std::lround(dihedral_angle(2, 1, 4, 5)));
    const auto tor_energy = [&](int target) {
        std::snprintf(buf, sizeof buf, "%d", target);
        change(FIX_TORSION, buf, nullptr);
        return energy() - free_energy;
    };
    const double t0 = tor_energy(phi);
    const double t30 = tor_energy(phi + 30);
    const double t60 = tor_energy(phi - 60);
    std::printf("[ figure ] torsion restraint: %.4f at target, %.4f at 30 deg, %.4f at 60 deg\n", t0, t30, t60);
    EXPECT_LT(std::fabs(t0), 0.05);
    // Opened and left as it is: the torsion the waters have, within the
    // rounding to whole degrees.
    EXPECT_LT(std::fabs(t_opened), 0.05);
    EXPECT_GT(std::fabs(dihedral_angle(2, 1, 4, 5)), 5.0) << "the case would not tell 0 from the torsion";
    EXPECT_GT(t30, 0.1);
    EXPECT_GT(t60, t30);

    // Deleted in the dialog: the energy is the free one again.
    FixDialogState st{0, -1};
    fix_command(FIX_TORSION, st, dlg, FIX_DELETE);
    EXPECT_NEAR(energy(), free_energy, 1e-9);
}

} // namespace
