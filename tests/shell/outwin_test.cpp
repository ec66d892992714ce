// Output window texts, progress lines, status bar and caption.
#include <gtest/gtest.h>

#include "calc/minimize.h"

#include <cstring>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "calc/derived.h"
#include "model/restraints.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "files/changes.h"
#include "files/newstructure.h"
#include "shell/outwin.h"
#include "shell/program.h"
#include "model/toolstate.h"
#include "base/log.h"
#include "support/process_state.h"

namespace {

std::string line(int n)
{
    char buf[128];
    format_output_line(n, buf, sizeof buf);
    return buf;
}

class OutputTexts : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        progress_line = 22;
    }
};

TEST_F(OutputTexts, SummaryLines)
{
    energies.total = 12.3456;
    energies.vdw = 1.0;
    energies.vdw14 = 2.0;
    energies.hb = -0.5;
    energies.qq = -3.25;
    molprops.heatform = -17.891;
    molprops.strain = 3.04;
    shown_calc = ShownCalc{FF_QFX, 1};   // a QFX minimization gave them
    // Benzene in the table; a stale figure of an earlier structure in molprops.
    molprops.molweight = 270.72;
    natom = 12;
    for (int i = 1; i <= natom; ++i) {
        atoms[i] = Atom{};
        atoms[i].atnum = i <= 6 ? 6 : 1;
        atoms[i].type_qfx = i <= 6 ? 2 : 5;
    }
    EXPECT_EQ(line(1), "Steric Energy = 12.346  ");
    EXPECT_EQ(line(2), "Heat Form = -17.89 Strain E = 3.0  ");
    EXPECT_EQ(line(6), "MW =    78.11, ExtMass = 78.0470  ");
    EXPECT_EQ(line(8), "ForceField = QFX");
    EXPECT_EQ(line(15), "VDW        = 2.500   ");
    EXPECT_EQ(line(16), "QQ         = -3.250  ");
    ffterms.use_dipole = 1;
    EXPECT_EQ(line(16), "DPDP       = -3.250  ");
    EXPECT_EQ(line(17), "");
    EXPECT_EQ(line(19), "");
    EXPECT_EQ(line(33), "");
}

// The dipole line stands only for a dipole of the structure shown: none
// before a calculation (a freshly read structure showed "Dip Moment =
// 0.000"), the value once one is computed or read, none after an edit.
TEST_F(OutputTexts, DipoleLineOnlyForADipoleOfTheStructureShown)
{
    const struct {
        int computed;
        double dipole;
        const char* want;
    } cases[] = {
        {0, 0.0, ""},
        {0, 1.85, ""},
        {1, 0.0, "Dip Moment = 0.000   "},
        {1, 1.6993, "Dip Moment = 1.699   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dipole);
        molprops.dipole = c.dipole;
        shown_calc = ShownCalc{FF_MMFF94, 0, c.computed};
        EXPECT_EQ(line(3), c.want);
    }
    forget_results();
    EXPECT_EQ(line(3), "");
}

// An edit that changes the atoms (a template added, atoms pasted or
// deleted, a bond turned) leaves none of the figures computed before: no
// energy lines, heat of formation, dipole, unconverged-minimization note or
// frequencies; the molecular weight is the edited structure's.
TEST_F(OutputTexts, AnEditLeavesNoFigureOfTheStructureBefore)
{
    ffchoice.ffsel = FF_QFX;
    natom = 2;
    for (int i = 1; i <= natom; ++i) {
        atoms[i] = Atom{};
        atoms[i].atnum = 6;
    }
    energies.total = -4.567;
    energies.bnd = 1.25;
    energies.tor = 0.5;
    molprops.heatform = -20.5;
    molprops.strain = 2.0;
    molprops.dipole = 1.2;
    shown_calc = ShownCalc{FF_QFX, 1, 1};
    note_minimization_end(false, 0.05234, 0.01, MIN_STOP_LIMIT);
    note_vibrations({1000.0, 2000.0});
    const int lines[] = {0, 1, 2, 3, 7, 11, 14, 21};
    for (int n : lines)
        ASSERT_NE(line(n), "") << n;
    forget_results();
    // What stays: XLogP and the weight, computed from the atoms at every
    // paint, and the field of the next calculation.
    for (int n = 0; n <= 33; ++n)
        if (n != 4 && n != 6 && n != 8)
            EXPECT_EQ(line(n), "") << n;
    EXPECT_EQ(line(8), "ForceField = QFX");
    EXPECT_EQ(line(6), "MW =    24.02, ExtMass = 24.0000  ");
}

// A minimization that stopped short of convergence says so, with the
// gradient it reached, until the next run or the next structure.
TEST_F(OutputTexts, AMinimizationThatStoppedShortSaysSo)
{
    EXPECT_EQ(line(7), "");
    note_minimization_end(false, 0.05234, 0.01);
    EXPECT_EQ(line(7), "NOT converged: Grms = 0.0523 (target 0.01)");
    // Why it stopped, and what to do, on the first line.
    const struct {
        int stop;
        const char* text;
    } why[] = {{MIN_STOP_LIMIT, "Iteration limit reached: Minimize again"},
               {MIN_STOP_UNCHANGING, "Energy stopped falling: Minimize again"},
               {MIN_STOP_ESCAPE, "Stopped by Escape: Minimize again"},
               {MIN_STOP_NO_DECREASE, "Far from a minimum: check the structure"},
               {MIN_STOP_RUNAWAY, "Energy fell without bound"},
               {MIN_STOP_AT_CUTOFF, "Held by a pair at the 10 A vdW cut-off"}};
    for (const auto& w : why) {
        note_minimization_end(false, 0.05234, 0.01, w.stop);
        EXPECT_EQ(line(0), w.text);
        EXPECT_EQ(line(7), "NOT converged: Grms = 0.0523 (target 0.01)");
    }
    note_minimization_end(true, 0.008, 0.01);
    EXPECT_EQ(line(7), "");
    EXPECT_EQ(line(0), "");
    note_minimization_end(false, 1.5, 0.01);
    derived_changed(Change::STRUCTURE);   // another structure read
    EXPECT_EQ(line(7), "");
    // A calculation that starts forgets it too.
    note_minimization_end(false, 1.5, 0.01);
    derived_changed(Change::CALCULATION);
    EXPECT_EQ(line(7), "");
}

// After a vibrational analysis the frequencies stand on lines 21 to 32,
// three a line; what does not fit is counted; the next structure read or
// calculation takes them away.
TEST_F(OutputTexts, FrequenciesOfTheLastVibrationalAnalysis)
{
    for (int n = 21; n <= 32; ++n)
        EXPECT_EQ(line(n), "") << n;
    note_vibrations({-35.26, 1033.46, 1345.0, 2950.12});
    EXPECT_EQ(line(21), "Frequencies (cm-1): 4");
    EXPECT_EQ(line(22), "    -35.3   1033.5   1345.0");
    EXPECT_EQ(line(23), "   2950.1");
    EXPECT_EQ(line(24), "");
    shown_calc = ShownCalc{FF_MMFF94, 0};   // the analysis's calculation
    EXPECT_EQ(line(20), "Energies in Kcal/mol");
    std::vector<double> many;
    for (int k = 1; k <= 40; ++k)
        many.push_back(100.0 * k);
    note_vibrations(many);
    EXPECT_EQ(line(21), "Frequencies (cm-1): 40");
    EXPECT_EQ(line(31), "   2800.0   2900.0   3000.0");
    EXPECT_EQ(line(32), "10 more in voran.out");
    EXPECT_EQ(line(33), "");
    derived_changed(Change::STRUCTURE);
    EXPECT_EQ(line(21), "");
    note_vibrations(many);
    note_vibrations({});
    EXPECT_EQ(line(22), "");
}

// The molecular weight is that of the structure in the table now: after a
// read, an edit or New, not the figure of the last minimization.
TEST_F(OutputTexts, MolecularWeightFollowsTheStructure)
{
    molprops.molweight = 270.72;
    molprops.exactmass = 270.0560;
    const struct {
        std::vector<int> atnums;
        const char* text;
    } cases[] = {
        {{}, "MW =     0.00, ExtMass = 0.0000   "},
        {{8, 1, 1}, "MW =    18.02, ExtMass = 18.0106  "},
        {{6, 8, 1, 1, 1, 1}, "MW =    32.04, ExtMass = 32.0262  "},
    };
    for (const auto& c : cases) {
        natom = static_cast<int>(c.atnums.size());
        for (int i = 1; i <= natom; ++i) {
            atoms[i] = Atom{};
            atoms[i].atnum = c.atnums[static_cast<size_t>(i - 1)];
            atoms[i].type_qfx = 1;
        }
        EXPECT_EQ(line(6), c.text);
    }
}

TEST_F(OutputTexts, LinesThatDependOnTheForceField)
{
    struct Case {
        int ff;
        const char* ffline;
        const char* line2;
        const char* line17;
        const char* line18;
    } cases[] = {
        {FF_QFX, "ForceField = QFX", "Heat Form = 0.00   Strain E = 0.0  ", "", ""},
        {FF_MM3, "ForceField = MM3", "Heat Form = 0.00   Strain E = 0.0  ", "AA         = 0.000   ",
         "StrTor     = 0.000   "},
        {FF_MMFF94, "ForceField = MMFF94", "Heat Formation = Not Supported", "", ""},
        {FF_AMBER, "ForceField = Amber", "Heat Formation = Not Supported", "Imptor     = 0.000   ", ""},
        {FF_OPLSAA, "ForceField = Oplsaa", "Heat Formation = Not Supported", "Imptor     = 0.000   ", ""},
        {FF_OPLSUA, "ForceField = OplsUA", "Heat Formation = Not Supported", "", ""},
        {FF_OTHER, "ForceField = Unknown", "Heat Formation = Not Supported", "", ""},
    };
    for (const Case& c : cases) {
        ffchoice.ffsel = c.ff;
        ffchoice.ffparm = c.ff;
        shown_calc = ShownCalc{c.ff, 1};
        EXPECT_EQ(line(8), c.ffline);
        EXPECT_EQ(line(2), c.line2);
        EXPECT_EQ(line(17), c.line17);
        EXPECT_EQ(line(18), c.line18);
    }
}

// The lines name the calculation shown, not the force field chosen since:
// the figures of a QFX run stay QFX's when MMFF94 is chosen afterwards; a
// run without a heat of formation shows none, not an earlier run's; with no
// calculation on the structure there are no energy lines of any field.
TEST_F(OutputTexts, LinesBelongToTheCalculationShown)
{
    molprops.heatform = -17.891;
    molprops.strain = 3.04;
    struct Case {
        const char* what;
        ShownCalc shown;
        int chosen;
        const char* ffline;
        const char* line2;
        const char* line17;
    } cases[] = {
        {"QFX minimized, MMFF94 chosen since", {FF_QFX, 1}, FF_MMFF94, "ForceField = QFX",
         "Heat Form = -17.89 Strain E = 3.0  ", ""},
        {"MM3 single point after a QFX minimization", {FF_MM3, 0}, FF_MM3, "ForceField = MM3", "",
         "AA         = 0.000   "},
        {"QFX single point after OPLS-AA", {FF_QFX, 0}, FF_OPLSAA, "ForceField = QFX", "", ""},
        {"OPLS-AA single point, QFX chosen since", {FF_OPLSAA, 0}, FF_QFX, "ForceField = Oplsaa",
         "Heat Formation = Not Supported", "Imptor     = 0.000   "},
        {"nothing run on this structure", {0, 0}, FF_MMFF94, "ForceField = MMFF94", "", ""},
    };
    for (const Case& c : cases) {
        shown_calc = c.shown;
        ffchoice.ffsel = c.chosen;
        ffchoice.ffparm = c.chosen;
        EXPECT_EQ(line(8), c.ffline) << c.what;
        EXPECT_EQ(line(2), c.line2) << c.what;
        EXPECT_EQ(line(17), c.line17) << c.what;
    }
    // A new structure forgets the calculation and its heat and strain.
    clear_molprops();
    EXPECT_EQ(shown_calc.ff, 0);
    EXPECT_EQ(molprops.strain, 0.0);
}

TEST_F(OutputTexts, SolvationAndDriverLines)
{
    shown_calc = ShownCalc{FF_QFX, 0};   // a calculation gave the terms
    ffterms.use_gbsa = 1;
    energies.solv = -4.5;
    EXPECT_EQ(line(19), "Esolv      = -4.500  ");
    fixtor.count = 2;
    fixtor.target[0] = 60;
    fixtor.target[1] = -120;
    EXPECT_EQ(line(33), "Dihed Driver: 60 - -120");
}

TEST_F(OutputTexts, ProgressBlocksWrapAfterEleven)
{
    ProgressLine p = next_progress_line(5, 1.5, -10.0);
    EXPECT_EQ(p.refresh, 1);
    EXPECT_STREQ(p.header, "Iter Grms Energy");
    EXPECT_EQ(p.line, 22);
    EXPECT_STREQ(p.text, "   5 1.500  -10.000");
    int last = 22;
    for (int step = 6; step <= 15; ++step) {
        p = next_progress_line(step, 1.0, 0.0);
        EXPECT_EQ(p.refresh, 0);
        EXPECT_EQ(p.line, ++last);
    }
    EXPECT_EQ(last, 32);
    // The twelfth line repaints the summary and starts on grid line 23.
    p = next_progress_line(16, 0.00005, 1.0);
    EXPECT_EQ(p.refresh, 1);
    EXPECT_STREQ(p.header, "Iter MovX1000 Energy");
    EXPECT_EQ(p.line, 23);
    EXPECT_STREQ(p.text, "  16 0.050    1.000");
}

TEST_F(OutputTexts, ProgressValuesAreClamped)
{
    next_progress_line(5, 1.0, 0.0);
    EXPECT_STREQ(next_progress_line(6, 150.0, 2.0).text, "   6 99.000    2.000");
    dynset.running = 1;
    ProgressLine p = next_progress_line(5, 300.0, -5.0);
    EXPECT_STREQ(p.header, "Time Temp Pot_E");
    EXPECT_STREQ(p.text, "    5 300.0   -5.000");
}

TEST_F(OutputTexts, StatusBar)
{
    char buf[512];
    natom = 12;
    toolstate.hydrogens = 1;
    hbondopt = 1;
    ffchoice.dielectric = 1.5;
    ffchoice.elecmode = ELEC_QQ;
    printlevel = 0;
    addconst = 0;
    format_status_bar(buf, sizeof buf);
    EXPECT_STREQ(buf, "Force Field: QFX    Hydrogens: On    Natom: 12     HBond: On   Dielc:  1.5   Electstat: q-q   "
                      "Print: min  Const: Std");
    ffchoice.ffsel = FF_AMBER;
    toolstate.hydrogens = 0;
    hbondopt = 0;
    ffterms.use_hbond = 1;   // the switch (Mark > H-Bonds) is what the bar shows
    ffchoice.elecmode = ELEC_DPDP;
    printlevel = 1;
    addconst = 1;
    format_status_bar(buf, sizeof buf);
    // AMBER computes with charges whatever QFX's electrostatics choice is.
    EXPECT_STREQ(buf, "Force Field: AMBER    Hydrogens: Off    Natom: 12     HBond: Off   Dielc:  1.5   Electstat: "
                      "q-q   Print: full  Const: Add");
}

TEST_F(OutputTexts, TitleOfFortyCharacters)
{
    std::snprintf(title, sizeof title, "%s", std::string(40, 'T').c_str());
    char buf[256];
    format_title(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "VORANEX v 9.30     " + std::string(40, 'T'));
}

} // namespace
