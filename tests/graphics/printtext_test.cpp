// The printed page's energy listing by force field and parameter set, and
// which hydrogen bonds the page draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "calc/calc.h"
#include "forcefield/ffield.h"
#include "graphics/molecule_support.h"
#include "graphics/printtext.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/toolstate.h"
#include "support/process_state.h"

namespace {

using graphics_test::add_atom;

class PrintText : public vxtest::StateTest {};

std::string text_at(const std::vector<PrintLine>& lines, int row)
{
    for (const PrintLine& l : lines)
        if (l.row == row)
            return l.text;
    return "<none>";
}

TEST_F(PrintText, EnergyListingFollowsForceFieldAndParameterSet)
{
    energies.total = 12.3456;
    energies.str = 12345.0;   // printed as 9999.0
    energies.bnd = 1.5;
    energies.vdw = 1.0;
    energies.vdw14 = 2.0;
    energies.hb = -0.5;
    energies.qq = -3.25;
    molprops.dipole = 2.5;
    molprops.heatform = -20.126;
    molprops.strain = 4.26;
    ffchoice.dielectric = 1.5;
    struct Case {
        int ffsel, ffparm, elecmode, hydrogens, addc, level;
        const char *total, *qq, *hf, *ff;
    } cases[] = {
        {FF_MM3, FF_MM3, ELEC_DPDP, 1, 0, 0, "MM3 Energy = 12.346  ", "DPDP       = -3.250  ", "Hf = -20.13 SE = 4.3  ",
         "Force Field: MM3"},
        {FF_QFX, FF_QFX, ELEC_QQ, 1, 1, 1, "QFX Energy = 12.346  ", "QQ         = -3.250  ", "Hf = -20.13 SE = 4.3  ",
         "Force Field: QFX"},
        {FF_MMFF94, FF_MMFF94, ELEC_QQ, 1, 0, 0, "MMFF94 Energy = 12.346  ", "QQ         = -3.250  ", nullptr,
         "Force Field: MMFF94"},
        {FF_MMFF94, FF_MMFF94, ELEC_QQ, 0, 0, 0, "MMFF94 Energy = 12.346  ", "QQ         = -3.250  ", nullptr,
         "Force Field: NOH"},
        {FF_AMBER, FF_AMBER, ELEC_QQ, 1, 0, 0, "AMBER Energy = 12.346  ", "QQ         = -3.250  ", nullptr,
         "Force Field: AMBER"},
        {FF_OPLSUA, FF_OPLSUA, ELEC_QQ, 1, 0, 0, "MM Energy = 12.346  ", "QQ         = -3.250  ", nullptr,
         "Force Field: OPLSUA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        ffchoice.ffsel = c.ffsel;
        ffchoice.ffparm = c.ffparm;
        ffchoice.elecmode = c.elecmode;
        toolstate.hydrogens = c.hydrogens;
        addconst = c.addc;
        printlevel = c.level;
        shown_calc = ShownCalc{c.ffparm, 1, 1};   // a calculation of the structure shown gave both
        const std::vector<PrintLine> l = print_energy_lines();
        EXPECT_EQ(text_at(l, 0), c.total);
        EXPECT_EQ(text_at(l, 1), "Str        = 9999.000");
        EXPECT_EQ(text_at(l, 2), "Bnd        = 1.500   ");
        EXPECT_EQ(text_at(l, 6), "VDW        = 2.500   ");
        EXPECT_EQ(text_at(l, 7), c.qq);
        EXPECT_EQ(text_at(l, 10), "Dip Moment = 2.500   ");
        // The heat of formation only for QFX and MM3; the settings ten rows
        // below the last energy line.
        const int last = c.hf != nullptr ? 11 : 10;
        EXPECT_EQ(text_at(l, 11), c.hf != nullptr ? c.hf : "<none>");
        EXPECT_EQ(text_at(l, last + 10), "Dielc: 1.500   ");
        EXPECT_EQ(text_at(l, last + 11), c.addc ? "Const: Add" : "Const: Std");
        EXPECT_EQ(text_at(l, last + 12), c.level ? "Print: Full" : "Print: Min");
        EXPECT_EQ(text_at(l, last + 13), c.ff);
        EXPECT_EQ(static_cast<int>(l.size()), last + 5);
    }
}

// The dipole line stands only for a dipole computed for (or read with) the
// structure shown, as in the Output window: a structure no calculation has
// seen has none (not one of 0, nor the last structure's); its row stays
// empty and every other line keeps its row.
TEST_F(PrintText, DipoleLineOnlyForADipoleOfTheStructureShown)
{
    ffchoice.ffsel = FF_QFX;
    ffchoice.ffparm = FF_QFX;
    ffchoice.dielectric = 1.5;
    toolstate.hydrogens = 1;
    molprops.heatform = -20.126;
    molprops.strain = 4.26;
    const struct {
        int computed;
        double dipole;
        const char* want;
    } cases[] = {
        {0, 0.0, "<none>"},
        {0, 1.85, "<none>"},
        {1, 0.0, "Dip Moment = 0.000   "},
        {1, 1.6993, "Dip Moment = 1.699   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dipole);
        molprops.dipole = c.dipole;
        shown_calc = ShownCalc{FF_QFX, 1, c.computed};
        const std::vector<PrintLine> l = print_energy_lines();
        EXPECT_EQ(text_at(l, 10), c.want);
        EXPECT_EQ(text_at(l, 9), "StrTor     = 0.000   ");
        EXPECT_EQ(text_at(l, 11), "Hf = -20.13 SE = 4.3  ");
        EXPECT_EQ(text_at(l, 21), "Dielc: 1.500   ");
        EXPECT_EQ(text_at(l, 24), "Force Field: QFX");
        EXPECT_EQ(static_cast<int>(l.size()), c.computed ? 16 : 15);
    }
}

// The heat of formation follows the Output window too: only once a
// calculation of the structure shown gave one (before, the page printed
// "Hf = 0.00 SE = 0.0" whenever QFX or MM3 parameters were loaded); the
// settings below keep their rows either way.
TEST_F(PrintText, HeatOfFormationLineOnlyWhenACalculationGaveOne)
{
    ffchoice.ffsel = FF_MM3;
    ffchoice.ffparm = FF_MM3;
    ffchoice.dielectric = 1.5;
    molprops.heatform = -20.126;
    molprops.strain = 4.26;
    const struct {
        ShownCalc shown;
        const char* want;
    } cases[] = {
        {ShownCalc{0, 0, 0}, "<none>"},
        {ShownCalc{FF_MM3, 0, 1}, "<none>"},
        {ShownCalc{FF_MM3, 1, 1}, "Hf = -20.13 SE = 4.3  "},
        {ShownCalc{FF_QFX, 1, 0}, "Hf = -20.13 SE = 4.3  "},
    };
    for (const auto& c : cases) {
        shown_calc = c.shown;
        const std::vector<PrintLine> l = print_energy_lines();
        EXPECT_EQ(text_at(l, 11), c.want);
        EXPECT_EQ(text_at(l, 21), "Dielc: 1.500   ");
    }
}

TEST_F(PrintText, HydrogenBondsNeedALaterLonePairOnAnotherAtomWithin225)
{
    // Water dimer in the QFX scheme: donor O1-H2 (type 21), acceptor O3 with
    // its lone pairs 4 and 5; a second donor hydrogen 7 on O6, whose lone
    // pair partners (4, 5) are numbered before it; a far lone pair 9 on O8.
    const int o1 = add_atom(0.0, 0.0, 0.0, 8, 6);
    const int h2 = add_atom(0.96, 0.0, 0.0, 1, 21);
    const int o3 = add_atom(2.9, 0.0, 0.0, 8, 6);
    const int lp4 = add_atom(2.6, 0.3, 0.0, 0, 20);
    const int lp5 = add_atom(2.6, -0.3, 0.0, 0, 20);
    const int o6 = add_atom(4.0, 2.0, 0.0, 8, 6);
    const int h7 = add_atom(3.5, 1.2, 0.0, 1, 21);
    const int o8 = add_atom(20.0, 0.0, 0.0, 8, 6);
    const int lp9 = add_atom(19.7, 0.0, 0.0, 0, 20);
    make_bond(o1, h2, 1);
    make_bond(o3, lp4, 1);
    make_bond(o3, lp5, 1);
    make_bond(o6, h7, 1);
    make_bond(o8, lp9, 1);
    const std::vector<std::pair<int, int>> pairs = print_hbond_pairs();
    // H2 to O3 once per lone pair; H7 (1.39 A from O3) has no later lone pair
    // near; the far lone pair gives nothing.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(h2, o3));
    EXPECT_EQ(pairs[1], std::make_pair(h2, o3));
    // A hydrogen that is not a donor type draws nothing.
    atoms[h2].type_qfx = 5;
    EXPECT_TRUE(print_hbond_pairs().empty());
    // Past 2.25 A nothing either.
    atoms[h2].type_qfx = 21;
    atoms[o3].x = 0.96 + 2.26;
    EXPECT_TRUE(print_hbond_pairs().empty());
}

} // namespace
