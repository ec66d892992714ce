// The calculation cycle of Single Point: the report in the log, the charge
// colours, and a structure the set-up refuses given back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/minimize.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "files/newstructure.h"
#include "graphics/printtext.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "platform/headless.h"
#include "shell/calcrun.h"
#include "shell/outwin.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "base/status.h"

namespace {

const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

class CalcRun : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        quietflag = 0;
    }

    // Methanol as the QFX Build tool leaves it: hydrogens and the oxygen's
    // lone pairs, typed for QFX.
    static void build_methanol()
    {
        empty_structure_tables();
        std::snprintf(title, sizeof title, "%s", "methanol");
        const int c = makeatom(1, 0.0, 0.0, 0.0, "");
        const int o = makeatom(6, 1.42, 0.0, 0.0, "");
        make_bond(c, o, 1);
        rebuild_bond_list();
        show_status(add_hydrogens());
        show_status(type_atoms());
        headless::clear();
    }

    static int lone_pairs()
    {
        int n = 0;
        for (int i = 1; i <= natom; ++i)
            n += atoms[i].type_qfx == LONE_PAIR;
        return n;
    }

    vxtest::ScratchDir work_{"calcrun"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    fftest::LogCapture log_;
};

TEST_F(CalcRun, SinglePointReportsTheFirstEnergyAndColoursByCharge)
{
    build_methanol();
    ASSERT_GT(lone_pairs(), 0);
    for (int i = 1; i <= natom; ++i)
        atoms[i].qcolor = -1;
    ffchoice.ffsel = FF_MMFF94;
    EXPECT_EQ(run_calculation(JOB_SINGLE_POINT), 1);
    EXPECT_EQ(jobmode, JOB_SINGLE_POINT);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    EXPECT_EQ(lone_pairs(), 0);   // MMFF94 has none
    EXPECT_EQ(natom, 6);
    const std::string log = log_.text();
    char initial[64];
    std::snprintf(initial, sizeof initial, "\nInitial Energy : %f\n", energies.total);
    EXPECT_NE(log.find("\nForce Field: MMFF94\nStructure: methanol\n\n"), std::string::npos);
    EXPECT_NE(log.find(initial), std::string::npos);
    EXPECT_EQ(log.find("Final Energy"), std::string::npos);
    EXPECT_GT(headless::count("refresh"), 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NE(atoms[i].qcolor, -1) << i;
}

// The dipole moment is there before a minimization: a Single Point gives
// the dipole a minimization reports at the same geometry.
TEST_F(CalcRun, SinglePointShowsTheDipoleOfTheStructureAsItStands)
{
    build_methanol();
    ffchoice.ffsel = FF_MMFF94;
    const vxtest::SavedValue<int> keep_method(minmethod);
    minmethod = 3;
    ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1);
    const double minimized = molprops.dipole;
    EXPECT_GT(minimized, 1.0);   // methanol: about 1.7 D
    molprops.dipole = 0.0;
    ffchoice.ffsel = FF_MMFF94;
    ASSERT_EQ(run_calculation(JOB_SINGLE_POINT), 1);
    EXPECT_NEAR(molprops.dipole, minimized, 1e-6);
    char line[64] = "";
    ASSERT_EQ(format_output_line(3, line, sizeof line), 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Dip Moment = %-8.3f", minimized);
    EXPECT_STREQ(line, expected);
}

// The printed page lists the dipole moment when the Output window shows one:
// not for a structure no calculation has seen, the same line after a Single
// Point, none again after an edit.
TEST_F(CalcRun, PrintedPageListsTheDipoleWhenTheOutputWindowShowsIt)
{
    const auto printed = [] {
        for (const PrintLine& l : print_energy_lines())
            if (l.text.rfind("Dip Moment", 0) == 0)
                return l.text;
        return std::string();
    };
    const auto shown = [] {
        char line[64] = "";
        format_output_line(3, line, sizeof line);
        return std::string(line);
    };
    build_methanol();
    ffchoice.ffsel = FF_MMFF94;
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(printed(), "");
    ASSERT_EQ(run_calculation(JOB_SINGLE_POINT), 1);
    ASSERT_EQ(shown().rfind("Dip Moment = ", 0), 0u) << shown();
    EXPECT_EQ(printed(), shown());
    forget_results();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(printed(), "");
}

// Normal Vibrational Modes: the Output window shows the frequencies that
// the report in the log lists, not only the file.
TEST_F(CalcRun, VibrationalModesShowTheirFrequenciesInTheOutputWindow)
{
    build_methanol();
    ffchoice.ffsel = FF_MMFF94;
    std::snprintf(outdir, sizeof outdir, "%s", work_.str().c_str());
    std::snprintf(outname, sizeof outname, "%s", "methanol.vib");
    ASSERT_EQ(run_calculation(JOB_VIBRATIONS), 1);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    char text[64] = "";
    ASSERT_EQ(format_output_line(21, text, sizeof text), 1);
    EXPECT_STREQ(text, "Frequencies (cm-1): 12");   // 3 x 6 atoms less 6
    // The first three as the log lists them.
    const std::string log = log_.text();
    const size_t at = log.find("Fundmental Normal Vibrational Frequencies\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream rows(log.substr(at + 42));
    char expected[64] = "";
    int used = 0;
    for (int k = 0; k < 3; ++k) {
        int number = 0;
        double freq = 0.0;
        std::string rest;
        rows >> number >> freq;
        std::getline(rows, rest);
        used += std::snprintf(expected + used, sizeof expected - used, "%9.1f", freq);
    }
    ASSERT_EQ(format_output_line(22, text, sizeof text), 1);
    EXPECT_STREQ(text, expected);
    // The next calculation takes them away.
    ffchoice.ffsel = FF_MMFF94;
    ASSERT_EQ(run_calculation(JOB_SINGLE_POINT), 1);
    EXPECT_EQ(format_output_line(21, text, sizeof text), 0);
}

// Benzene minimized without pi marks does not come out aromatic: under QFX
// its bonds alternate (1.34/1.48 A), under MM3 and MM2-Test all six are as
// short as double bonds (1.34-1.35 A). The Output window points to Mark > Pi
// Atoms and the log says what happened, in the words for that force field
// (the text vxcalc gives); with the atoms marked, or under MMFF94, nothing
// is said.
TEST_F(CalcRun, AnAromaticRingWithoutPiAtomsIsPointedOut)
{
    const struct {
        int ff;
        bool mark_pi;
        bool said;
        const char* words;   // what the log says became of the bonds
        bool alternate;      // ring bonds 1.34 and 1.48 A, else six equal ones
    } cases[] = {{FF_QFX, false, true, "alternating single and double bonds", true},
                 {FF_MM3, false, true, "as short as double bonds (about 1.34 A)", false},
                 {FF_MM2TEST, false, true, "as short as double bonds (about 1.34 A)", false},
                 {FF_QFX, true, false, "", false},
                 {FF_MMFF94, false, false, "", false}};
    const vxtest::SavedValue<int> keep_method(minmethod);
    minmethod = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ff) + (c.mark_pi ? " pi" : ""));
        empty_structure_tables();
        std::snprintf(title, sizeof title, "%s", "benzene");
        int ring[6];
        for (int k = 0; k < 6; ++k)
            ring[k] = makeatom(2, 1.4 * std::cos(k * std::numbers::pi / 3.0), 1.4 * std::sin(k * std::numbers::pi / 3.0), 0.0, "");
        for (int k = 0; k < 6; ++k)
            make_bond(ring[k], ring[(k + 1) % 6], k % 2 == 0 ? 2 : 1);
        rebuild_bond_list();
        show_status(add_hydrogens());
        show_status(type_atoms());
        if (c.mark_pi)
            mark_pi_atoms(0);
        const size_t from = log_.text().size();
        ffchoice.ffsel = c.ff;
        ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1);
        char text[64] = "";
        EXPECT_EQ(format_output_line(5, text, sizeof text), c.said ? 1 : 0);
        if (c.said)
            EXPECT_STREQ(text, "Aromatic ring w/o pi atoms: Mark > Pi Atoms");
        EXPECT_EQ(log_.text().find("6 atoms of aromatic rings have no pi marks", from) != std::string::npos, c.said);
        if (!c.said)
            continue;
        EXPECT_NE(log_.text().find(aromatic_without_pi_note(6), from), std::string::npos);
        EXPECT_NE(aromatic_without_pi_note(6).find(c.words), std::string::npos);
        double lo = 9.0, hi = 0.0;
        for (int k = 0; k < 6; ++k) {
            const Atom& a = atoms[ring[k]];
            const Atom& b = atoms[ring[(k + 1) % 6]];
            const double r = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        if (c.alternate) {
            EXPECT_NEAR(lo, 1.34, 0.02);
            EXPECT_NEAR(hi, 1.48, 0.02);
        } else {
            EXPECT_LT(hi - lo, 0.01);
            EXPECT_LT(hi, 1.36);
        }
    }
}

// MMFF94 removes the lone pairs before it finds its bond parameters
// missing; the user gets the structure back as it was.
TEST_F(CalcRun, AFailedSetupGivesTheStructureBack)
{
    build_methanol();
    const int n = natom;
    const int pairs = lone_pairs();
    ASSERT_GT(pairs, 0);
    const double x5 = atoms[5].x;
    const int fftyped = ffchoice.fftyped;
    const vxtest::ScratchDir prm("calcrun-prm");
    std::ifstream in(DATA_DIR + "/mmff94.prm");
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("bond ", 0) != 0 && line.rfind("bondbadger ", 0) != 0)   // no row and no rule
            text += line + "\n";
    prm.write("mmff94.prm", text);
    std::snprintf(progdir, sizeof progdir, "%s", prm.str().c_str());
    ffchoice.ffsel = FF_MMFF94;
    EXPECT_EQ(run_calculation(JOB_SINGLE_POINT), 0);
    // The box's first line is the system's own; the rows it lacks follow.
    int boxes = 0;
    for (const headless::Shown& sh : headless::shown())
        boxes += sh.kind == "error" && sh.caption == "Error" &&
                 sh.text.rfind("Parameters missing. See voran.err for information\nBond constants missing for types ", 0) == 0;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(natom, n);
    EXPECT_EQ(lone_pairs(), pairs);
    EXPECT_EQ(atoms[5].x, x5);
    EXPECT_EQ(ffchoice.fftyped, fftyped);
    EXPECT_EQ(energies.total, 9999.0);
    EXPECT_EQ(log_.text().find("Initial Energy"), std::string::npos);
}

// QFX on acetamide with its bond rows gone: the set-up fails after it has
// refilled hydrogens and lone pairs; every coordinate of every atom comes
// back bit for bit.
TEST_F(CalcRun, AFailedQfxSetupLeavesEveryCoordinateAsItWas)
{
    empty_structure_tables();
    std::snprintf(title, sizeof title, "%s", "acetamide");
    const int c1 = makeatom(1, -1.35, 0.21, 0.03, "");
    const int c2 = makeatom(3, 0.11, -0.17, -0.02, "");
    const int o = makeatom(7, 0.47, -1.33, 0.05, "");
    const int n = makeatom(9, 0.98, 0.86, 0.07, "");
    make_bond(c1, c2, 1);
    make_bond(c2, o, 2);
    make_bond(c2, n, 1);
    rebuild_bond_list();
    show_status(add_hydrogens());
    show_status(type_atoms());
    headless::clear();
    const int count = natom;
    std::vector<std::array<double, 3>> xyz;
    for (int i = 1; i <= natom; ++i)
        xyz.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
    const vxtest::ScratchDir prm("calcrun-qfx");
    std::ifstream in(DATA_DIR + "/qfxconst.prm");
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("bond ", 0) != 0)
            text += line + "\n";
    prm.write("qfxconst.prm", text);
    std::snprintf(progdir, sizeof progdir, "%s", prm.str().c_str());
    clear_parameters();
    ffchoice.ffsel = FF_QFX;
    ffchoice.fftyped = 0;   // the set-up reloads the QFX file and retypes
    EXPECT_EQ(run_calculation(JOB_SINGLE_POINT), 0);
    EXPECT_GE(headless::count("error"), 1);
    ASSERT_EQ(natom, count);
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].x, xyz[static_cast<size_t>(i - 1)][0]) << i;
        EXPECT_EQ(atoms[i].y, xyz[static_cast<size_t>(i - 1)][1]) << i;
        EXPECT_EQ(atoms[i].z, xyz[static_cast<size_t>(i - 1)][2]) << i;
    }
}

} // namespace

namespace {

// Minimize: methanol built with a stretched C-O bond comes down to a lower
// energy with a small gradient, the atoms hold the minimized structure and
// the log carries the final block.
TEST_F(CalcRun, MinimizeLowersTheEnergyAndWritesTheFinalReport)
{
    build_methanol();
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 8)
            atoms[i].x += 0.3;
    ffchoice.ffsel = FF_MMFF94;
    const vxtest::SavedValue<int> keep_method(minmethod);
    minmethod = 3;
    EXPECT_EQ(run_calculation(JOB_MINIMIZE), 1);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    const double final_total = energies.total;
    ffchoice.ffsel = FF_MMFF94;
    ASSERT_EQ(run_calculation(JOB_SINGLE_POINT), 1);
    EXPECT_NEAR(energies.total, final_total, 1e-6);   // the atoms hold the minimized structure
    const std::string log = log_.text();
    const size_t initial = log.find("\nInitial Energy : ");
    ASSERT_NE(initial, std::string::npos);
    const double start = std::atof(log.c_str() + initial + 18);
    EXPECT_LT(final_total, start - 1.0);
    EXPECT_NE(log.find("Final Energy"), std::string::npos);
    EXPECT_NE(log.find("Minimization converged: gradient RMS "), std::string::npos);
    EXPECT_GT(molprops.molweight, 32.0);   // the properties of the minimized structure
    EXPECT_GT(molprops.dipole, 0.5);
    EXPECT_TRUE(std::filesystem::exists(work_.file("voran.bak")));
}

} // namespace

namespace {

// Normal Vibrational Modes: minimize, then the modes into the vibration
// file outdir\outname and the frequencies in the log, then the final block.
TEST_F(CalcRun, VibrationsMinimizeThenWriteTheVibrationFile)
{
    build_methanol();
    ffchoice.ffsel = FF_MMFF94;
    const vxtest::SavedValue<decltype(outdir)> keep_outdir(outdir);
    const vxtest::SavedValue<decltype(outname)> keep_outname(outname);
    std::snprintf(outdir, sizeof outdir, "%s", work_.str().c_str());
    std::snprintf(outname, sizeof outname, "%s", "methanol.vib");
    EXPECT_EQ(run_calculation(JOB_VIBRATIONS), 1);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    std::ifstream vib(work_.file("methanol.vib"));
    ASSERT_TRUE(vib.good());
    std::stringstream text;
    text << vib.rdbuf();
    EXPECT_GT(text.str().size(), 100u);
    const std::string log = log_.text();
    const size_t final_energy = log.find("Final Energy");
    ASSERT_NE(final_energy, std::string::npos);
    const size_t analysis = log.find("Normal Mode Vibrational Analysis");
    ASSERT_NE(analysis, std::string::npos);
    EXPECT_LT(analysis, final_energy);   // the final block closes the report
    EXPECT_NE(log.find("Symmetry Point Group: Cs"), std::string::npos);   // staggered methanol
}

} // namespace

namespace {

// Water built straight (180 degrees) or folded (0 degrees): the bend has
// its energy and force there, so Minimize bends it to the water minimum.
TEST_F(CalcRun, StraightOrFoldedWaterMinimizesToItsBentMinimum)
{
    const vxtest::SavedValue<int> keep_method(minmethod);
    for (double h2x : {-0.96, 1.6}) {
        SCOPED_TRACE(h2x < 0 ? "180 degrees" : "0 degrees");
        empty_structure_tables();
        const int o = makeatom(0, 0.0, 0.0, 0.0, "O");
        const int h1 = makeatom(0, 0.96, 0.0, 0.0, "H");
        const int h2 = makeatom(0, h2x, 0.0, 0.0, "H");
        make_bond(o, h1, 1);
        make_bond(o, h2, 1);
        rebuild_bond_list();
        show_status(type_atoms());
        headless::clear();
        ffchoice.ffsel = FF_MMFF94;
        minmethod = 3;
        ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1) << headless::last("error").text;
        const double ux = atoms[h1].x - atoms[o].x, uy = atoms[h1].y - atoms[o].y, uz = atoms[h1].z - atoms[o].z;
        const double vx = atoms[h2].x - atoms[o].x, vy = atoms[h2].y - atoms[o].y, vz = atoms[h2].z - atoms[o].z;
        const double angle = std::acos((ux * vx + uy * vy + uz * vz) /
                                       std::sqrt((ux * ux + uy * uy + uz * uz) * (vx * vx + vy * vy + vz * vz))) *
                             180.0 / 3.141592653589793;
        EXPECT_NEAR(angle, 103.98, 1.0);   // MMFF94's water angle
    }
    EXPECT_NE(log_.text().find("Minimization converged"), std::string::npos);
}

// Two bonded atoms 1e29 Angstrom apart: the energy would overflow any
// meaning; the set-up refuses the geometry, the calculation fails with a
// message naming the atom and the structure is kept.
TEST_F(CalcRun, AnAtomBeyondAnyMoleculeIsAFailedCalculation)
{
    empty_structure_tables();
    const int a = makeatom(0, 0.0, 0.0, 0.0, "C");
    const int b = makeatom(0, 1e29, 0.0, 0.0, "C");
    make_bond(a, b, 1);
    rebuild_bond_list();
    show_status(type_atoms());
    headless::clear();
    ffchoice.ffsel = FF_MMFF94;
    for (int job : {JOB_SINGLE_POINT, JOB_MINIMIZE}) {
        EXPECT_EQ(run_calculation(job), 0);
        EXPECT_NE(headless::last("error").text.find("Atom 2 lies"), std::string::npos) << headless::last("error").text;
        EXPECT_NE(headless::last("error").text.find("The calculation failed"), std::string::npos);
        EXPECT_EQ(atoms[b].x, 1e29);
        EXPECT_EQ(log_.text().find("Final Energy"), std::string::npos);
    }
}

} // namespace
