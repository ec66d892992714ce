// The calculation option dialogs run against the headless controls: what
// each button does to the electrostatics, solvation, atom-type and mark
// settings, and that the settings reach the energy of the next calculation
// through the set-up and the energy terms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/elecopts.h"
#include "shell/metalopts.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "calc/typeopts.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

// Nothing reads this int. Its address alone serves as the handle under which the headless controls
// keep the texts and checks.
int dlg_tag;
DlgHandle const dlg = &dlg_tag;

const std::string SUITE_SDF = std::string(VX_TEST_DATA) + "/forcefield/terms/mmff94_energies.sdf";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

// Every test here uses the same dialog handle, so control texts and marks would carry over from
// one test to the next. The fixture clears them after the base set-up and again before the base
// tear-down.
class Options : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear_controls();
    }
    void TearDown() override
    {
        headless::clear_controls();
        StateTest::TearDown();
    }
    std::string text(int id) const { return headless::control_text(dlg, id); }
    int check(int id) const { return headless::control_check(dlg, id); }
};

// ---- Dielectric constant -------------------------------------------------

TEST_F(Options, DielcShowsTheConstantAndDefaultGivesTheFileValueBack)
{
    ffchoice.dielectric = 4.0;
    dielc_init(dlg);
    // The field is written as "%6.2f", so 4.0 takes six characters with two leading blanks. A
    // comparison without the blanks would fail.
    EXPECT_EQ(text(DIELC_EDIT), "  4.00");

    struct Case {
        int ffsel;
        double want;
    };
    // The expected constant follows the selected force field: 1.5 for QFX and MM3, 1.0 for the
    // other three.
    for (const Case c : {Case{FF_QFX, 1.5}, Case{FF_MM3, 1.5}, Case{FF_MMFF94, 1.0}, Case{FF_OPLSAA, 1.0},
                         Case{FF_OPLSUA, 1.0}}) {
        SCOPED_TRACE(c.ffsel);
        ffchoice.ffsel = c.ffsel;
        // Neither 7.0 nor the user flag is a default, so the checks below fail unless the button
        // resets both.
        ffchoice.dielectric = 7.0;
        ffchoice.dielc_user = 1;
        EXPECT_EQ(dielc_command(dlg, DIELC_DEFAULT), OPT_STAY);
        EXPECT_EQ(ffchoice.dielectric, c.want);
        EXPECT_EQ(ffchoice.dielc_user, 0);
        char want[16];
        std::snprintf(want, sizeof want, "%6.2f", c.want);
        EXPECT_EQ(text(DIELC_EDIT), want);
    }
}

TEST_F(Options, DielcOkKeepsOnlyAPositiveNumber)
{
    // One typed text, with the constant and the user flag that must stand after OK.
    struct Case {
        const char* typed;
        double dielectric;
        int user;
    };
    // The constant starts at 1.0 with the flag at 0. Zero, negative numbers, plain text and an
    // empty field must leave both alone, while " 2.5" shows that a leading blank is accepted.
    const Case cases[] = {
        {"4", 4.0, 1},     {" 2.5", 2.5, 1}, {"80.0", 80.0, 1}, {"0", 1.0, 0},
        {"-3", 1.0, 0},    {"abc", 1.0, 0},  {"", 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ffchoice.dielectric = 1.0;
        ffchoice.dielc_user = 0;
        headless::set_control_text(dlg, DIELC_EDIT, c.typed);
        // Button 1 is OK. The command returns a button's number when the dialog is to close and
        // OPT_STAY when it remains open.
        EXPECT_EQ(dielc_command(dlg, 1), 1);
        EXPECT_EQ(ffchoice.dielectric, c.dielectric);
        EXPECT_EQ(ffchoice.dielc_user, c.user);
    }
    // The close box and Escape send Cancel, which this dialog ignores.
    EXPECT_EQ(dielc_command(dlg, 2), OPT_STAY);
}

// ---- Electrostatics kind ---------------------------------------------------

TEST_F(Options, DpdpMarksTheKindAndAClickSwitchesTheTerms)
{
    // A stored 0 and ELEC_DPDP both mark the dipole box, because dpdp_init treats everything tried
    // here except ELEC_QQ as dipoles.
    for (int mode : {int(ELEC_QQ), int(ELEC_DPDP), 0}) {
        SCOPED_TRACE(mode);
        ffchoice.elecmode = mode;
        dpdp_init(dlg);
        EXPECT_EQ(check(DPDP_CHARGES), mode == ELEC_QQ ? 1 : 0);
        EXPECT_EQ(check(DPDP_DIPOLES), mode == ELEC_QQ ? 0 : 1);
    }
    // A click takes effect at once, without OK: it stores the kind, switches both term flags
    // together and moves the mark. The code stored for dipoles is 0, not ELEC_DPDP.
    EXPECT_EQ(dpdp_command(dlg, DPDP_DIPOLES), OPT_STAY);
    EXPECT_EQ(ffchoice.elecmode, 0);
    EXPECT_EQ(ffterms.use_charge, 0);
    EXPECT_EQ(ffterms.use_dipole, 1);
    EXPECT_EQ(check(DPDP_CHARGES), 0);
    EXPECT_EQ(check(DPDP_DIPOLES), 1);
    EXPECT_EQ(dpdp_command(dlg, DPDP_CHARGES), OPT_STAY);
    EXPECT_EQ(ffchoice.elecmode, ELEC_QQ);
    EXPECT_EQ(ffterms.use_charge, 1);
    EXPECT_EQ(ffterms.use_dipole, 0);
    EXPECT_EQ(check(DPDP_CHARGES), 1);
    EXPECT_EQ(check(DPDP_DIPOLES), 0);
    EXPECT_EQ(dpdp_command(dlg, 2), OPT_STAY) << "only OK closes";
    EXPECT_EQ(dpdp_command(dlg, 1), 1);
}

// ---- Solvent model -----------------------------------------------------------

TEST_F(Options, SolvModelOkTurnsGbsaOnAndCancelOff)
{
    gbsa.method = GB_NONE;
    gbsa.solvent_dielectric = 78.3;
    gbsa.internal_dielectric = 1.0;
    solvmodel_init(dlg);
    EXPECT_EQ(check(SOLV_STILL), 0);
    EXPECT_EQ(check(SOLV_HCT), 0);
    EXPECT_EQ(text(SOLV_SOLVENT), " 78.30");
    EXPECT_EQ(text(SOLV_INTERNAL), "  1.00");

    // OK without a method: Still.
    EXPECT_EQ(solvmodel_command(dlg, 1), 1);
    EXPECT_EQ(ffterms.use_gbsa, 1);
    EXPECT_EQ(gbsa.method, GB_STILL);

    // The click alone stores the method and moves the mark. Running solvmodel_init again then
    // shows that the mark is rebuilt from gbsa.method.
    EXPECT_EQ(solvmodel_command(dlg, SOLV_HCT), OPT_STAY);
    EXPECT_EQ(gbsa.method, GB_HCT);
    EXPECT_EQ(check(SOLV_HCT), 1);
    EXPECT_EQ(check(SOLV_STILL), 0);
    solvmodel_init(dlg);
    EXPECT_EQ(check(SOLV_HCT), 1);

    // Cancel does not restore the earlier settings here. It is the way to switch solvation off,
    // and it drops the chosen method as well.
    EXPECT_EQ(solvmodel_command(dlg, 2), 2);
    EXPECT_EQ(ffterms.use_gbsa, 0);
    EXPECT_EQ(gbsa.method, GB_NONE);
}

TEST_F(Options, SolvModelKeepsOnlyDielectricsInRange)
{
    // The two fields are judged separately, so a case may have one value stored and the other
    // refused.
    struct Case {
        const char* solvent;
        const char* internal;
        double want_solvent, want_internal;
    };
    const Case cases[] = {
        {"40", "2", 40.0, 2.0},
        {"1.0", "1.0", 78.3, 1.0},   // a solvent of exactly 1 is refused, an internal of 1 kept
        {"1.01", "0.99", 1.01, 3.0},
        {"abc", "-1", 78.3, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.solvent) + " / " + c.internal);
        // Each case starts from 78.3 and 3.0, and a refused entry shows up as these values
        // unchanged. With "1.01" and "0.99" the solvent becomes 1.01 while the internal constant
        // remains 3.0. Starting the internal one at 3.0 also makes an accepted "1.0" visible.
        gbsa.solvent_dielectric = 78.3;
        gbsa.internal_dielectric = 3.0;
        headless::set_control_text(dlg, SOLV_SOLVENT, c.solvent);
        headless::set_control_text(dlg, SOLV_INTERNAL, c.internal);
        EXPECT_EQ(solvmodel_command(dlg, 1), 1);
        EXPECT_EQ(gbsa.solvent_dielectric, c.want_solvent);
        EXPECT_EQ(gbsa.internal_dielectric, c.want_internal);
    }
}

// ---- The settings in the next calculation ----------------------------------

class OptionsEnergy : public Options {
protected:
    void SetUp() override
    {
        Options::SetUp();
        // The saved-value members below are constructed before SetUp runs, so they are bound to
        // these globals before the test paths and flags are written over them.
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 1;
        jobmode = JOB_SINGLE_POINT;
    }
    void TearDown() override
    {
        end_calculation();
        Options::TearDown();
    }
    // Record n of the suite fixture, typed as File Open types it.
    static void read_record(int n)
    {
        show_status(load_ff_params(FF_MMFF94));
        // The parameters are loaded before the structure is read, and the tables are emptied in
        // between so that no atoms of an earlier record remain. Typing comes last because it needs
        // the atoms.
        empty_structure_tables();
        // The file name below already holds the full path, so the directory part is left empty.
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", SUITE_SDF.c_str());
        ASSERT_EQ(read_sdf(n, 0), 1);
        show_status(type_atoms());
        headless::clear();
    }
    // One set-up and its energies, the calculation ended again.
    Energies run(int ff)
    {
        // Only the force field is set here. The dielectric, solvation and electrostatics settings
        // stay as the dialogs left them, which is how a test sees their effect on the energies.
        ffchoice.ffsel = ff;
        EXPECT_EQ(run_setup(), 1) << headless::last("error").text;
        // The energies are copied by value before the calculation ends, so that a test can hold
        // the results of several runs side by side although each run writes the same global.
        const Energies e = energies;
        end_calculation();
        return e;
    }

    vxtest::ScratchDir work_{"calcoptions"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    vxtest::SavedValue<int> keep_job_{jobmode};
    fftest::LogCapture log_;
};

// MMFF94's charge energy goes with 1/D; the other terms do not move. Default
// hands the constant back to the parameter file.
TEST_F(OptionsEnergy, DielcScalesTheMmff94ChargeEnergy)
{
    read_record(1);
    const Energies base = run(FF_MMFF94);
    // With a charge energy close to zero the scaling check below would pass whatever the
    // dielectric did.
    ASSERT_GT(std::fabs(base.qq), 0.1);
    // This is read after the first run because the set-up loads the parameter file, and that load
    // sets the constant while no user value is in force.
    const double file_value = ffchoice.dielectric;

    headless::set_control_text(dlg, DIELC_EDIT, "4.0");
    ASSERT_EQ(dielc_command(dlg, 1), 1);
    const Energies four = run(FF_MMFF94);
    EXPECT_EQ(ffchoice.dielectric, 4.0) << "the file no longer sets it";
    // The energy goes as 1/D, so a file value of 1.0 and a typed 4.0 leave a quarter of the charge
    // energy: -8 would become -2. The tolerance is relative to the base energy.
    EXPECT_NEAR(four.qq, base.qq * file_value / 4.0, 1e-9 * std::fabs(base.qq));
    EXPECT_NEAR(four.vdw, base.vdw, 1e-9 * std::fabs(base.vdw) + 1e-12);
    // Taking the charge part off both totals checks all the remaining terms at once.
    EXPECT_NEAR(four.total - four.qq, base.total - base.qq, 1e-8 * std::fabs(base.total));

    // Default clears the user flag, so the parameter file load in the next run sets the constant
    // again.
    ASSERT_EQ(dielc_command(dlg, DIELC_DEFAULT), OPT_STAY);
    const Energies back = run(FF_MMFF94);
    EXPECT_EQ(ffchoice.dielectric, file_value);
    EXPECT_NEAR(back.qq, base.qq, 1e-9 * std::fabs(base.qq));
}

// A dielectric set by the user survives the load of another parameter file.
TEST_F(OptionsEnergy, DielcSetByTheUserOutlivesAParameterFileLoad)
{
    read_record(1);
    ffchoice.ffsel = FF_QFX;
    headless::set_control_text(dlg, DIELC_EDIT, "3");
    ASSERT_EQ(dielc_command(dlg, 1), 1);
    // The file constants of these two force fields are 1.5 and 1.0. Both differ from 3.0, so a
    // load that overwrote the user's value would be noticed in either run.
    run(FF_QFX);
    EXPECT_EQ(ffchoice.dielectric, 3.0);
    run(FF_MMFF94);
    EXPECT_EQ(ffchoice.dielectric, 3.0);
}

// Under QFX the DPDP choice decides which electrostatic terms run.
TEST_F(OptionsEnergy, DpdpChoosesChargesOrBondDipolesForQfx)
{
    read_record(1);
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(dpdp_command(dlg, DPDP_CHARGES), OPT_STAY);
    const Energies charges = run(FF_QFX);
    EXPECT_EQ(ffterms.use_charge, 1);
    EXPECT_EQ(ffterms.use_dipole, 0);

    ASSERT_EQ(dpdp_command(dlg, DPDP_DIPOLES), OPT_STAY);
    const Energies dipoles = run(FF_QFX);
    EXPECT_EQ(ffchoice.elecmode, 0) << "the set-up keeps the dialog's code";
    EXPECT_EQ(ffterms.use_charge, 0);
    EXPECT_EQ(ffterms.use_dipole, 1);
    // The electrostatic energy must change with the kind of term while the bond stretching energy
    // stays put, which shows that the switch reaches nothing else in that term.
    EXPECT_NE(dipoles.qq, charges.qq);
    EXPECT_NEAR(dipoles.str, charges.str, 1e-9 * std::fabs(charges.str) + 1e-12);

    // Going back to charges must give the first energy again, so the dipole run may leave nothing
    // behind that changes a later one.
    ASSERT_EQ(dpdp_command(dlg, DPDP_CHARGES), OPT_STAY);
    const Energies again = run(FF_QFX);
    EXPECT_NEAR(again.qq, charges.qq, 1e-9 * std::fabs(charges.qq) + 1e-12);
}

// GB/SA on adds the solvation term (negative for a polar molecule), off
// takes it away; the other terms do not change. The solvent dielectric and
// the radii scheme change the solvation energy.
TEST_F(OptionsEnergy, SolvModelAddsTheSolvationTerm)
{
    read_record(1);
    const Energies gas = run(FF_MMFF94);
    EXPECT_EQ(gas.solv, 0.0);

    solvmodel_init(dlg);
    ASSERT_EQ(solvmodel_command(dlg, 1), 1);
    const Energies still = run(FF_MMFF94);
    EXPECT_EQ(ffterms.use_gbsa, 1);
    EXPECT_LT(still.solv, -0.1);
    // Solvation is an added term, so the total without it must equal the gas-phase total.
    EXPECT_NEAR(still.total - still.solv, gas.total, 1e-8 * std::fabs(gas.total) + 1e-9);

    ASSERT_EQ(solvmodel_command(dlg, SOLV_HCT), OPT_STAY);
    ASSERT_EQ(solvmodel_command(dlg, 1), 1);
    const Energies hct = run(FF_MMFF94);
    EXPECT_LT(hct.solv, -0.1);
    EXPECT_NE(hct.solv, still.solv);

    // Generalized Born polarization scales with 1/internal - 1/solvent, so a solvent constant as
    // low as 2.0 must give a smaller solvation energy than the run before. The method is still HCT
    // from the click above, and gas.solv is zero, so magnitudes are compared.
    headless::set_control_text(dlg, SOLV_SOLVENT, "2.0");
    ASSERT_EQ(solvmodel_command(dlg, 1), 1);
    const Energies weak = run(FF_MMFF94);
    EXPECT_LT(std::fabs(weak.solv - gas.solv), std::fabs(hct.solv));

    // Cancel switches the term off, and the total must return to the gas-phase value.
    ASSERT_EQ(solvmodel_command(dlg, 2), 2);
    const Energies off = run(FF_MMFF94);
    EXPECT_EQ(off.solv, 0.0);
    EXPECT_NEAR(off.total, gas.total, 1e-9 * std::fabs(gas.total) + 1e-12);
}

// ---- Metal coordination --------------------------------------------------------

class MetalCoord : public Options {
protected:
    // Atom 1 a metal (QFX type 300 or more), atoms 2..6 carbons; atom 6 has
    // a single bond to the metal.
    void build()
    {
        empty_structure_tables();
        natom = 6;
        for (int i = 1; i <= natom; ++i) {
            // The atoms stand in a row one unit apart, so that no two coincide.
            atoms[i].x = i;
            atoms[i].type_qfx = atoms[i].type = i == 1 ? 320 : 1;
            atoms[i].atnum = i == 1 ? 26 : 6;
            // The "Fe" format uses no argument, and printf ignores the surplus one. The carbons
            // become C2 to C6.
            std::snprintf(atoms[i].name, sizeof atoms[i].name, i == 1 ? "Fe" : "C%d", i);
        }
        ASSERT_EQ(make_bond(1, 6, 1), BOND_MADE);
        rebuild_bond_list();
    }
    int order(int a, int b) const
    {
        // Only the neighbour slots of atom a are searched, so a bond entered on one side alone
        // would be found in one direction and not in the other. Tests therefore ask for both
        // order(1, l) and order(l, 1). The result is 0 when there is no bond.
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[a].iat[s] == b)
                return atoms[a].bo[s];
        return 0;
    }
    void select(std::initializer_list<int> picks)
    {
        // The selection counts from 1. Slots after the last pick keep their contents, so a later
        // list in the same test should not be shorter than an earlier one.
        int k = 1;
        for (int a : picks)
            selected[k++] = a;
    }
};

TEST_F(MetalCoord, ChoiceBits)
{
    // Saturated and high spin give the same 0x10, so the bits alone cannot tell these two apart.
    // Low spin is 0x10 + 0x20 + 0x40 and square planar is 0x10 + 0x20 + 0x80.
    EXPECT_EQ(metal_choice_bits(METAL_NONE), 0u);
    EXPECT_EQ(metal_choice_bits(METAL_CHOICE_SATURATED), 0x10u);
    EXPECT_EQ(metal_choice_bits(METAL_CHOICE_HIGH_SPIN), 0x10u);
    EXPECT_EQ(metal_choice_bits(METAL_CHOICE_OVER_18), 0x20u);
    EXPECT_EQ(metal_choice_bits(METAL_CHOICE_LOW_SPIN), 0x70u);
    EXPECT_EQ(metal_choice_bits(METAL_CHOICE_SQUARE_PLANAR), 0xB0u);
}

TEST_F(MetalCoord, NoSelectionOrNoMetalIsReported)
{
    build();
    EXPECT_EQ(find_selected_metal(), 0);
    EXPECT_EQ(fftest::count_shown("error", "You must select at least one atom for metal coordination.",
                                  "Metal Coordination Setup"),
              1);
    select({2, 3});
    EXPECT_EQ(find_selected_metal(), 0);
    EXPECT_EQ(fftest::count_shown("error", "Could not find a metal atom in the atoms selected.",
                                  "Metal Coordination Setup"),
              1);
    // The metal is the second pick here, so the search must go through the whole selection and not
    // look at its first atom only.
    select({3, 1, 2});
    EXPECT_EQ(find_selected_metal(), 1);
}

TEST_F(MetalCoord, SquarePlanarMetalWithFourLigands)
{
    build();
    atoms[1].flags = AF_METAL3;   // an old state goes
    // Atom 6 is left out on purpose. It already has a real bond to the metal and must come through
    // without a coordination mark.
    select({2, 1, 3, 4, 5});
    const int metal = find_selected_metal();
    ASSERT_EQ(metal, 1);
    metal_init(dlg, metal);
    EXPECT_EQ(text(METAL_NAME), "Fe");
    EXPECT_EQ(text(METAL_CHARGE), "");
    // The second click replaces the first, since only one choice can hold at a time.
    EXPECT_EQ(metal_command(dlg, METAL_LOW_SPIN), OPT_STAY);
    EXPECT_EQ(metal_command(dlg, METAL_SQUARE_PLANAR), OPT_STAY);
    EXPECT_EQ(check(METAL_SQUARE_PLANAR), 1);
    EXPECT_EQ(check(METAL_LOW_SPIN), 0);
    headless::set_control_text(dlg, METAL_CHARGE, "2");
    EXPECT_EQ(metal_command(dlg, 1), 1);
    EXPECT_EQ(atoms[1].charge, 2.0);
    // The dialog only records the choice and, on OK, the charge. Marks and bonds are made by this
    // separate call, which is given the choice read back through metal_choice().
    apply_metal_coordination(metal, metal_choice());

    // The mask 0xF8 takes in the coordination mark and the choice bits 0x10 to 0x80, and leaves
    // other flags out of the comparison.
    EXPECT_EQ(atoms[1].flags & 0xF8u, AF_COORD | 0xB0u);
    for (int l = 2; l <= 5; ++l) {
        // Order 9 stands for a coordinated bond, as against the ordinary single bond to atom 6.
        EXPECT_EQ(order(1, l), 9) << l;
        EXPECT_EQ(order(l, 1), 9) << l;
        EXPECT_NE(atoms[l].flags & AF_COORD, 0u) << l;
    }
    EXPECT_EQ(atoms[6].flags & AF_COORD, 0u);
    // Four coordinated bonds and the real one from atom 1 to atom 6 make five.
    EXPECT_EQ(nbond, 5);
}

// Cancel leaves the charge; the marks and bonds are made all the same. A
// second use over the same selection takes the coordinated bonds away and
// never touches a real bond to the metal.
TEST_F(MetalCoord, CancelKeepsTheChargeAndASecondUseUndoesOnlyCoordinatedBonds)
{
    build();
    atoms[1].charge = 0.25;
    // Atom 6 is selected this time although it is already bonded to the metal, so both kinds of
    // bond meet in one call.
    select({1, 2, 6});
    metal_init(dlg, 1);
    headless::set_control_text(dlg, METAL_CHARGE, "3");
    EXPECT_EQ(metal_command(dlg, 2), 2);
    EXPECT_EQ(atoms[1].charge, 0.25);
    apply_metal_coordination(1, metal_choice());
    EXPECT_EQ(atoms[1].flags & 0xF8u, static_cast<unsigned>(AF_COORD));
    EXPECT_EQ(order(1, 2), 9);
    EXPECT_EQ(order(1, 6), 1) << "the real bond is not a coordinated one";

    metal_init(dlg, 1);
    EXPECT_EQ(metal_choice(), METAL_NONE) << "no choice carried over";
    // The same call makes coordinated bonds the first time and removes them the second time. The
    // bond from 1 to 2 goes from order 9 to none, and the one from 1 to 6 stays at 1.
    apply_metal_coordination(1, METAL_NONE);
    EXPECT_EQ(order(1, 2), 0);
    EXPECT_EQ(order(1, 6), 1);
    EXPECT_NE(atoms[2].flags & AF_COORD, 0u) << "the ligand keeps its mark";
}

// ---- Transition-state bond orders ------------------------------------------

class TsBonds : public Options {
protected:
    // Atoms of the given active types, bonded as listed.
    void build(std::initializer_list<int> types, std::initializer_list<std::pair<int, int>> bonds)
    {
        empty_structure_tables();
        for (int t : types) {
            // Atoms are numbered from 1 in the order of the type list, and the bond pairs refer to
            // these numbers.
            ++natom;
            atoms[natom].type = atoms[natom].type_qfx = t;
            atoms[natom].atnum = 6;
        }
        for (auto [a, b] : bonds)
            ASSERT_EQ(make_bond(a, b, 1), BOND_MADE);
        rebuild_bond_list();
    }
};

TEST_F(TsBonds, RowsFoundInTheStructure)
{
    struct Case {
        const char* what;
        std::vector<int> types;
        std::vector<std::pair<int, int>> bonds;
        // Expected rows, in the order found. A row is an index into tsbonds.
        std::vector<int> rows;
    };
    // Rows come out in the order of the atoms, not sorted by number. For types 49, 45, 1 bonded in
    // a chain, the bond 1-2 is C*-H* and gives row 3, then the bond 2-3 is C-H* and gives row 2.
    // Each bond counts once although both of its atoms list it, and bonds such as C-C* give no
    // row.
    const Case cases[] = {
        {"C*-C* from the lower atom", {1, 49, 49}, {{1, 2}, {2, 3}}, {0}},
        {"C% to I% and O#", {52, 54, 53}, {{1, 2}, {1, 3}}, {8, 9}},
        {"C-H* seen from the H*", {1, 45}, {{1, 2}}, {2}},
        {"C*-H* before C-H*", {49, 45, 1}, {{1, 2}, {2, 3}}, {3, 2}},
        {"C#-C# and C#-O#", {50, 50, 53}, {{1, 2}, {2, 3}}, {1, 6}},
        {"B#-O#", {43, 53}, {{1, 2}}, {11}},
        {"no TS atoms", {1, 1}, {{1, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_structure_tables();
        for (int t : c.types) {
            ++natom;
            atoms[natom].type = t;
        }
        for (auto [a, b] : c.bonds)
            ASSERT_EQ(make_bond(a, b, 1), BOND_MADE);
        int rows[3];
        const int n = find_ts_rows(rows);
        // This has to stop the test on a mismatch, because the loop below indexes both lists up to
        // n.
        ASSERT_EQ(n, static_cast<int>(c.rows.size()));
        for (int r = 0; r < n; ++r)
            EXPECT_EQ(rows[r], c.rows[r]) << r;
        EXPECT_EQ(headless::count("error"), 0);
    }
}

TEST_F(TsBonds, AFourthRowIsReportedAndDropped)
{
    // C% bonded to two I% and two O#.
    build({52, 54, 54, 53, 53}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}});
    // Three slots are enough because find_ts_rows stores at most three rows. Bonds of the same
    // kind each take a slot of their own: four bonds of only two kinds still fill all three and
    // overflow.
    int rows[3];
    EXPECT_EQ(find_ts_rows(rows), 3);
    EXPECT_EQ(rows[0], 8);
    EXPECT_EQ(rows[2], 9);
    EXPECT_EQ(fftest::count_shown("error", "Too many TS Bonds", "TS Setup"), 1);
}

TEST_F(TsBonds, DialogStoresOrdersInRangeAndShowsThemAgain)
{
    build({52, 54, 53}, {{1, 2}, {1, 3}});
    // A stored order of zero is shown as an empty field, any other as six decimals, so the two
    // rows cover both cases.
    tsbonds[8] = 0.0f;
    tsbonds[9] = 0.75f;
    ts_bondorder_init(dlg);
    EXPECT_EQ(text(TS_LABEL1), "C% - I%");
    // The label is the fixed name of the row. It reads O# first although the atoms were bonded
    // from C% to O#.
    EXPECT_EQ(text(TS_LABEL1 + 1), "O# - C%");
    EXPECT_EQ(text(TS_LABEL1 + 2), "");
    EXPECT_EQ(text(TS_EDIT1), "");
    EXPECT_EQ(text(TS_EDIT1 + 1), "0.750000");

    headless::set_control_text(dlg, TS_EDIT1, "0.5");
    headless::set_control_text(dlg, TS_EDIT1 + 1, "0.3");
    EXPECT_EQ(ts_bondorder_command(dlg, 2), 2);
    EXPECT_EQ(tsbonds[8], 0.0f) << "Cancel stores nothing";
    EXPECT_EQ(tsbonds[9], 0.75f);

    struct Case {
        const char* typed;
        float stored;
    };
    // The upper limit 1.0 is itself accepted. Unlike the dielectric fields, a refused entry does
    // not keep the old value but stores 0: "1.2" follows a stored 0.5 and leaves 0.0. The entry
    // 0.00005 is positive but too small to be kept.
    for (const Case c : {Case{"0.5", 0.5f}, Case{"1.2", 0.0f}, Case{"1.0", 1.0f}, Case{"0.00005", 0.0f},
                         Case{"-0.5", 0.0f}, Case{"half", 0.0f}}) {
        SCOPED_TRACE(c.typed);
        ts_bondorder_init(dlg);
        headless::set_control_text(dlg, TS_EDIT1, c.typed);
        EXPECT_EQ(ts_bondorder_command(dlg, 1), 1);
        EXPECT_EQ(tsbonds[8], c.stored);
        // The second field still holds the "0.750000" written by the init, and OK must bring it
        // back as the same number.
        EXPECT_EQ(tsbonds[9], 0.75f);
    }
    ts_bondorder_init(dlg);
    headless::set_control_text(dlg, TS_EDIT1, "0.5");
    ASSERT_EQ(ts_bondorder_command(dlg, 1), 1);
    ts_bondorder_init(dlg);
    EXPECT_EQ(text(TS_EDIT1), "0.500000");
    // The list leaves out 8 and 9, the two rows on show. The other rows must not be written by OK.
    for (int e : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14})
        EXPECT_EQ(tsbonds[e], 0.0f) << e;
}

// ---- Atom-type schemes ---------------------------------------------------------

TEST_F(Options, AtomTypeColumnsMarkTheCurrentCodes)
{
    const int codes[5] = {FF_QFX, FF_MM3, FF_MMFF94, FF_OPLSAA, FF_AMBER};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(atomtype_row_code(r), codes[r]);

    ffchoice.filetypes = FF_MMFF94;
    ffchoice.fftyped = FF_OPLSUA;   // not offered: no box marked
    atomtype_init(dlg);
    for (int r = 0; r < 5; ++r) {
        // Row 2 is MMFF94 in the code list above, so it alone is marked in the input column.
        EXPECT_EQ(check(ATYPE_IN_FIRST + r), r == 2 ? 1 : 0) << r;
        EXPECT_EQ(check(ATYPE_OUT_FIRST + r), 0) << r;
    }
    // A click stores the code of its row at once: row 4 of the output column is FF_AMBER. In the
    // input column the mark then moves from row 2 to row 1.
    EXPECT_EQ(atomtype_command(dlg, ATYPE_OUT_FIRST + 4), OPT_STAY);
    EXPECT_EQ(ffchoice.fftyped, FF_AMBER);
    EXPECT_EQ(check(ATYPE_OUT_FIRST + 4), 1);
    EXPECT_EQ(atomtype_command(dlg, ATYPE_IN_FIRST + 1), OPT_STAY);
    EXPECT_EQ(ffchoice.filetypes, FF_MM3);
    EXPECT_EQ(check(ATYPE_IN_FIRST + 1), 1);
    EXPECT_EQ(check(ATYPE_IN_FIRST + 2), 0);
    EXPECT_EQ(atomtype_command(dlg, 2), OPT_STAY) << "close box and Escape do nothing";
    EXPECT_EQ(atomtype_command(dlg, 1), 1);
}

// ---- Mark reset --------------------------------------------------------------------

class MarkReset : public Options {
protected:
    // Three atoms with every mark and a restraint of each kind.
    void build()
    {
        empty_structure_tables();
        natom = 3;
        for (int i = 1; i <= natom; ++i) {
            atoms[i].atnum = 6;
            atoms[i].charge = 0.1 * i;
            atoms[i].flags = AF_PI | AF_HBH | DF_MARK;
            // The value 0x6 has bits 1 and 2 set, which puts each atom in substructures 1 and 2,
            // the two marked as used below.
            atoms[i].substr = 0x6;
        }
        substr.used[1] = substr.used[2] = 1;
        // Bond 1-2 is a coordinated one and bond 2-3 an ordinary one, so that a reset of
        // coordination has one bond to remove and one to leave.
        ASSERT_EQ(make_bond(1, 2, 9), BOND_MADE);
        atoms[1].flags |= AF_COORD | AF_METAL1;
        atoms[2].flags |= AF_COORD;
        ASSERT_EQ(make_bond(2, 3, 1), BOND_MADE);
        rebuild_bond_list();
        // Counts of one are enough for the restraints, since state() looks at the counts and not
        // at the entries.
        fixdist.count = 1;
        fixang.count = 1;
        fixtor.count = 1;
        fixtor.a[0] = 1;
    }
    struct State {
        bool pi, hbond, coord, fixmark, substr, fixdist, fixang, fixtor, charge;
    };
    State state() const
    {
        // Coordination is judged by the bond count: it falls from 2 to 1 when the coordinated bond
        // goes. The charge is read from atom 2, which build() sets to 0.2.
        return State{(atoms[1].flags & AF_PI) != 0,    (atoms[1].flags & AF_HBH) != 0,
                     nbond == 2,                       (atoms[1].flags & DF_MARK) != 0,
                     atoms[1].substr == 0x6,           fixdist.count == 1,
                     fixang.count == 1,                fixtor.count == 1,
                     atoms[2].charge != 0.0};
    }
};

TEST_F(MarkReset, OkClearsWhatTheFirstMarkedChoiceNames)
{
    // The choices marked before OK, and which of the marks and restraints must still be there
    // afterwards.
    struct Case {
        std::vector<int> marked;
        State left;
    };
    //                                pi     hbond  coord  fixmark substr dist   ang    tor    charge
    const Case cases[] = {
        {{}, {true, true, true, true, true, true, true, true, true}},
        {{RESET_ALL}, {false, false, false, false, false, false, false, false, true}},
        {{RESET_HBOND, RESET_PI}, {false, true, true, true, true, true, true, true, true}},
        {{RESET_HBOND}, {true, false, true, true, true, true, true, true, true}},
        {{RESET_COORD}, {true, true, false, true, true, true, true, true, true}},
        {{RESET_FIXANG, RESET_FIXDIST}, {true, true, true, true, true, false, true, true, true}},
        {{RESET_FIXANG}, {true, true, true, true, true, true, false, true, true}},
        {{RESET_FIXTOR}, {true, true, true, true, true, true, true, false, true}},
        {{RESET_DRIVER}, {true, true, true, true, true, true, true, false, true}},
        {{RESET_CHARGE, RESET_DRIVER}, {true, true, true, true, true, true, true, true, false}},
        {{RESET_SUBSTR}, {true, true, true, true, false, true, true, true, true}},
        {{RESET_FIXTYPE}, {true, true, true, false, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked.empty() ? 0 : c.marked[0]);
        // OK changes the structure itself, so each case needs a fresh one, and reset_init drops
        // the choices of the case before.
        build();
        reset_init(dlg);
        for (int id : c.marked) {
            EXPECT_EQ(reset_command(dlg, id), OPT_STAY);
            EXPECT_EQ(check(id), 1);
        }
        EXPECT_EQ(reset_command(dlg, 1), 1);
        const State s = state();
        EXPECT_EQ(s.pi, c.left.pi);
        EXPECT_EQ(s.hbond, c.left.hbond);
        EXPECT_EQ(s.coord, c.left.coord);
        EXPECT_EQ(s.fixmark, c.left.fixmark);
        EXPECT_EQ(s.substr, c.left.substr);
        EXPECT_EQ(s.fixdist, c.left.fixdist);
        EXPECT_EQ(s.fixang, c.left.fixang);
        EXPECT_EQ(s.fixtor, c.left.fixtor);
        EXPECT_EQ(s.charge, c.left.charge);
    }
    // The coordinated-bond reset also takes the metal bits.
    build();
    reset_init(dlg);
    reset_command(dlg, RESET_COORD);
    reset_command(dlg, 1);
    EXPECT_EQ(atoms[1].flags & 0xF8u, 0u);
    // The ordinary bond between atoms 2 and 3 is the one that remains.
    EXPECT_EQ(nbond, 1);
}

TEST_F(MarkReset, ASecondClickUnmarksAndCancelClearsNothing)
{
    build();
    reset_init(dlg);
    reset_command(dlg, RESET_PI);
    EXPECT_EQ(reset_command(dlg, RESET_PI), OPT_STAY);
    EXPECT_EQ(check(RESET_PI), 0);
    // Pi comes before hydrogen bonds when both are marked. Hydrogen bonds being cleared therefore
    // shows that the second click really withdrew the pi choice.
    reset_command(dlg, RESET_HBOND);
    EXPECT_EQ(reset_command(dlg, 1), 1);
    EXPECT_TRUE(state().pi);
    EXPECT_FALSE(state().hbond);

    build();
    reset_init(dlg);
    reset_command(dlg, RESET_ALL);
    EXPECT_EQ(reset_command(dlg, 2), 2);
    EXPECT_TRUE(state().pi && state().coord && state().fixdist && state().fixtor);
    // The choices of a closed dialog are gone: OK in a fresh one clears nothing.
    reset_init(dlg);
    EXPECT_EQ(check(RESET_ALL), 0);
    reset_command(dlg, 1);
    EXPECT_TRUE(state().pi && state().coord && state().fixdist && state().fixtor);
}

} // namespace
