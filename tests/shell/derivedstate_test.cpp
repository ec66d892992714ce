// What the window shows belongs to the structure on screen: force-field
// switches there and back give the same molecule and energy, another
// structure takes no restraint or run note of the last, and the status bar
// names the electrostatics and dielectric of the chosen field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "calc/minimize.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "search/multistruct.h"
#include "shell/calcrun.h"
#include "shell/ffchoice.h"
#include "shell/outwin.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace {

const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";
const std::string TEST_DATA = std::string(VX_TEST_DATA);

class DerivedState : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        show_status(load_ff_params(FF_QFX));
        ffchoice.ffsel = FF_QFX;
        quietflag = 0;
    }

    // Record n of a test data file, read as File > Open reads it.
    static void open(const std::string& rel, int n = 1)
    {
        new_structure();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", (TEST_DATA + "/" + rel).c_str());
        infmt = FMT_SDF;
        ASSERT_EQ(read_sdf(n, 0), 1);
        rebuild_bond_list();
        show_status(type_atoms());
        headless::clear();
    }

    // Force Field > ff, then Single Point; the energy shown.
    static double single_point(int ff)
    {
        choose_force_field(ff);
        EXPECT_EQ(run_calculation(JOB_SINGLE_POINT), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        return energies.total;
    }

    static int count_qfx(int type)
    {
        int n = 0;
        for (int i = 1; i <= natom; ++i)
            n += atoms[i].type_qfx == type;
        return n;
    }

    static std::string line(int n)
    {
        char buf[128];
        format_output_line(n, buf, sizeof buf);
        return buf;
    }

    vxtest::ScratchDir work_{"derivedstate"};
};

// A switch of force field there and back gives the molecule it started
// with: the same atoms (no lone pair made up on an OH, the hydrogens the
// united atoms took given back) and the energy of a fresh read under the
// last field. Oracle: vxcalc --ff F --json on the file (build/native/bench):
// ibuprofen QFX 19.4619, ethanol QFX 5.709, MMFF94 4.356.
TEST_F(DerivedState, ForceFieldSwitchesThereAndBackKeepTheMolecule)
{
    const struct {
        const char* file;
        std::vector<int> path;   // fields computed in turn; the last is compared
        int atoms;                // of the file
        double oracle;            // energy of the last field on the fresh file, 0 = none recorded
    } cases[] = {
        {"analysis/ibuprofen.sdf", {FF_QFX, FF_MMFF94, FF_QFX}, 33, 19.4619},
        {"shell/ethanol.sdf", {FF_QFX, FF_OPLSUA, FF_MMFF94}, 9, 4.356},
        {"shell/ethanol.sdf", {FF_QFX, FF_OPLSUA, FF_QFX}, 9, 5.709},
        {"shell/ethanol.sdf", {FF_MMFF94, FF_OPLSUA, FF_MM3, FF_OPLSAA, FF_QFX}, 9, 5.709},
        {"shell/five.sdf", {FF_QFX, FF_OPLSUA, FF_OPLSAA, FF_MMFF94}, 9, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " ending " + std::to_string(c.path.back()));
        ASSERT_NO_FATAL_FAILURE(open(c.file));
        ASSERT_EQ(natom, c.atoms);
        const double fresh = single_point(c.path.back());
        const int fresh_atoms = natom;
        end_calculation();

        ASSERT_NO_FATAL_FAILURE(open(c.file));
        double last = 0.0;
        for (int ff : c.path) {
            last = single_point(ff);
            end_calculation();
            if (ff == FF_OPLSUA) {
                EXPECT_LT(natom, c.atoms);   // united atoms: no hydrogens on carbon
            }
        }
        EXPECT_EQ(natom, fresh_atoms);
        EXPECT_EQ(count_qfx(LONE_PAIR), 0);
        EXPECT_NEAR(last, fresh, 1e-6);
        if (c.oracle != 0.0) {
            EXPECT_NEAR(last, c.oracle, 2e-3);
        }
    }
}

// Minimized under united atoms the skeleton moves: the next field that needs
// hydrogens gets them all back, placed on the new skeleton.
TEST_F(DerivedState, HydrogensComeBackAfterAUnitedAtomMinimization)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    choose_force_field(FF_OPLSUA);
    ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1);
    end_calculation();
    EXPECT_EQ(natom, 4);
    const double e = single_point(FF_MMFF94);
    end_calculation();
    EXPECT_EQ(natom, 9);
    int h = 0;
    for (int i = 1; i <= natom; ++i)
        h += atoms[i].atnum == 1;
    EXPECT_EQ(h, 6);
    // A sound ethanol: within a few kcal/mol of the file's 4.356.
    EXPECT_LT(e, 15.0);
    EXPECT_GT(e, -5.0);
}

// A file that fails to read after a switch to united atoms gives back the
// structure as it was, and with it the record of the hydrogens the united
// atoms took: the next field that needs hydrogens gets them back (9 atoms,
// the 4.356 of a fresh ethanol under MMFF94, vxcalc --ff mmff94 on the file),
// and the Output window still shows the united-atom energy meanwhile.
TEST_F(DerivedState, AFailedReadKeepsTheHydrogensTheUnitedAtomsTook)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    const double ua = single_point(FF_OPLSUA);
    end_calculation();
    ASSERT_EQ(natom, 4);
    const std::string energy_line = line(1);
    // An SD file whose bond names an atom it does not have.
    const std::string bad = work_.str() + "/bad.sdf";
    {
        FILE* f = std::fopen(bad.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("bad\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                   "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "  1  7  1  0\nM  END\n$$$$\n",
                   f);
        std::fclose(f);
    }
    headless::script_answers({1});
    EXPECT_EQ(open_named_file(bad.c_str()), 0);
    EXPECT_GE(headless::count("error"), 1);
    ASSERT_EQ(natom, 4) << "the united-atom ethanol is given back";
    EXPECT_DOUBLE_EQ(energies.total, ua);
    EXPECT_EQ(line(1), energy_line);
    headless::clear();
    const double e = single_point(FF_MMFF94);
    end_calculation();
    EXPECT_EQ(natom, 9) << "the hydrogens the united atoms took are back";
    EXPECT_NEAR(e, 4.356, 2e-3);
}

// The dihedral driver's entry and its Output line belong to the structure it
// ran on: another one picked from a multi-structure file has neither, and
// minimizes as it would fresh. A conformer of the same molecule keeps it.
// Oracle: vxcalc --ff qfx --pi --minimize on five.sdf record 3: -2.650.
TEST_F(DerivedState, AnotherStructureTakesNoRestraintOfTheLast)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/five.sdf", 1));   // ethanol
    fixtor.count = 1;
    fixtor.a[0] = 9;
    fixtor.b[0] = 3;
    fixtor.c[0] = 2;
    fixtor.d[0] = 1;
    fixtor.start[0] = fixtor.target[0] = 210;
    fixtor.end[0] = 180;
    fixtor.step[0] = 30;
    fixdist.count = 1;
    fixdist.a[0] = 1;
    fixdist.b[0] = 2;
    fixdist.r0[0] = 0.0f;
    fixdist.k[0] = 100.0f;
    EXPECT_EQ(line(33), "Dihed Driver: 210 - 0");

    // The same molecule again (a conformer): its restraints stay.
    check_numfile(FMT_SDF);
    ASSERT_EQ(read_structure_for(MT_BROWSER, 1), 1);
    EXPECT_EQ(fixtor.count, 1);

    ASSERT_EQ(read_structure_for(MT_BROWSER, 3), 1);   // benzene
    ASSERT_EQ(natom, 12);
    EXPECT_EQ(fixtor.count, 0);
    EXPECT_EQ(fixdist.count, 0);
    EXPECT_EQ(line(33), "");
    mark_pi_atoms(0);
    choose_force_field(FF_QFX);
    ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1);
    end_calculation();
    EXPECT_NEAR(energies.total, -2.650, 0.01);
}

// Before any calculation the panel shows no result; a field chosen after a
// calculation leaves none of the last field's figures; the status bar names
// the electrostatics and dielectric the next calculation takes.
TEST_F(DerivedState, PanelAndStatusBarFollowTheChosenField)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/five.sdf", 2));   // acetone
    for (int n : {1, 10, 11, 14, 16, 20})
        EXPECT_EQ(line(n), "") << n;
    single_point(FF_MM3);
    end_calculation();
    EXPECT_NE(line(1), "");
    char bar[256];
    format_status_bar(bar, sizeof bar);
    EXPECT_NE(std::string(bar).find("Dielc:  1.5   Electstat: DP-DP"), std::string::npos) << bar;
    const struct {
        int ff;
        const char* shown;
    } cases[] = {{FF_MMFF94, "Dielc:  1.0   Electstat: q-q"},
                 {FF_OPLSAA, "Dielc:  1.0   Electstat: q-q"},
                 {FF_MM3, "Dielc:  1.5   Electstat: DP-DP"},
                 {FF_QFX, "Dielc:  1.5   Electstat: q-q"},
                 {FF_AMBER, "Dielc:  1.0   Electstat: q-q"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ff);
        choose_force_field(c.ff);
        format_status_bar(bar, sizeof bar);
        EXPECT_NE(std::string(bar).find(c.shown), std::string::npos) << bar;
        EXPECT_EQ(line(1), "");
        EXPECT_EQ(line(2), "");
        EXPECT_EQ(line(3), "");
    }
}

} // namespace
