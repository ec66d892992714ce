// The pi option dialogs' behaviour through the headless dialog controls:
// what each shows when it opens and what each control does to the options
// and the pi marks.
#include <gtest/gtest.h>

#include "calc/calc.h"
#include "shell/piopts.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "support/process_state.h"

namespace {

int dlg_tag;
DlgHandle const DLG = &dlg_tag;

class PiOptionDialogs : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear_controls();
        headless::clear();
    }
    void TearDown() override
    {
        headless::clear_controls();
        StateTest::TearDown();
    }
    // n carbons in a chain, the first m of them with a pi mark.
    static void chain(int n, int m)
    {
        natom = n;
        for (int i = 1; i <= n; ++i) {
            atoms[i] = Atom{};
            atoms[i].type = atoms[i].type_qfx = 1;
            atoms[i].atnum = 6;
            if (i <= m)
                atoms[i].flags |= AF_PI;
        }
    }
    static int checked(int id) { return headless::control_check(DLG, id); }
};

TEST_F(PiOptionDialogs, QfxOptionsShowTheCurrentOptionsAndMultiplicityOne)
{
    struct Case {
        int scf, huckel, planar, mult;
    } cases[] = {{1, 0, 1, 1}, {2, 1, 0, 3}, {2, 0, 5, 2}};
    for (const Case& c : cases) {
        pistuf.scf = c.scf;
        pistuf.huckel = c.huckel;
        pistuf.planar = c.planar;
        pistuf.mult = c.mult;
        qfxopt_init(DLG);
        EXPECT_EQ(checked(QFXOPT_RHF), c.scf == 1);
        EXPECT_EQ(checked(QFXOPT_UHF), c.scf != 1);
        EXPECT_EQ(checked(QFXOPT_HUCKEL), c.huckel == 1);
        EXPECT_EQ(checked(QFXOPT_FULLSCF), c.huckel != 1);
        EXPECT_EQ(checked(QFXOPT_PLANAR), c.planar == 1);
        EXPECT_EQ(checked(QFXOPT_NONPLANAR), c.planar != 1);
        EXPECT_EQ(headless::control_text(DLG, QFXOPT_MULT), "1");
        EXPECT_EQ(pistuf.mult, c.mult);   // opening changes nothing
    }
}

TEST_F(PiOptionDialogs, RadiosChangeTheOptionsAtOnce)
{
    const struct {
        int id;
        int PiOptions::*field;
        int value;
    } cases[] = {
        {QFXOPT_UHF, &PiOptions::scf, 2},       {QFXOPT_RHF, &PiOptions::scf, 1},
        {QFXOPT_HUCKEL, &PiOptions::huckel, 1}, {QFXOPT_FULLSCF, &PiOptions::huckel, 0},
        {QFXOPT_NONPLANAR, &PiOptions::planar, 0}, {QFXOPT_PLANAR, &PiOptions::planar, 1},
    };
    qfxopt_init(DLG);
    for (const auto& c : cases) {
        EXPECT_EQ(qfxopt_command(DLG, c.id), DLG_STAY);
        EXPECT_EQ(pistuf.*c.field, c.value) << c.id;
        EXPECT_EQ(checked(c.id), 1) << c.id;
    }
}

// OK with the multiplicity box: more than 1 is stored; the check against
// the pi atoms keeps the dialog open with the error box.
TEST_F(PiOptionDialogs, OkChecksTheMultiplicityAgainstThePiAtoms)
{
    const struct {
        int npi;
        const char* entered;
        int mult_before;
        int mult_after;
        bool closes;
    } cases[] = {
        {5, "3", 1, 3, true},    // five pi atoms take a triplet
        {3, "3", 1, 3, false},   // three do not; mult stays stored
        {5, "1", 2, 2, true},    // 1 or less keeps the earlier value
        {5, "0", 4, 4, true},
        {2, "", 1, 1, true},     // an empty box reads 0
        {1, "1", 1, 1, false},   // one pi atom is not more than 1
        {0, "2", 1, 2, true},    // no pi system: nothing to check against
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entered) + " with " + std::to_string(c.npi) + " pi atoms");
        headless::clear();
        chain(6, c.npi);
        pistuf.mult = c.mult_before;
        qfxopt_init(DLG);
        headless::set_control_text(DLG, QFXOPT_MULT, c.entered);
        EXPECT_EQ(qfxopt_command(DLG, DLG_OK), c.closes ? DLG_CLOSE : DLG_STAY);
        EXPECT_EQ(pistuf.mult, c.mult_after);
        if (c.closes) {
            EXPECT_EQ(headless::count("error"), 0);
        } else {
            ASSERT_EQ(headless::count("error"), 1);
            EXPECT_EQ(headless::last("error").text, " Multiplicity is to large for this pi system");
            EXPECT_EQ(headless::last("error").caption, "Error");
        }
    }
}

TEST_F(PiOptionDialogs, CancelRestoresTheDefaults)
{
    chain(4, 4);
    qfxopt_init(DLG);
    qfxopt_command(DLG, QFXOPT_UHF);
    qfxopt_command(DLG, QFXOPT_HUCKEL);
    qfxopt_command(DLG, QFXOPT_NONPLANAR);
    headless::set_control_text(DLG, QFXOPT_MULT, "3");
    ASSERT_EQ(qfxopt_command(DLG, DLG_OK), DLG_CLOSE);
    ASSERT_EQ(pistuf.mult, 3);
    qfxopt_init(DLG);
    EXPECT_EQ(qfxopt_command(DLG, DLG_CANCEL), DLG_CLOSE);
    EXPECT_EQ(pistuf.scf, 1);
    EXPECT_EQ(pistuf.huckel, 0);
    EXPECT_EQ(pistuf.planar, 1);
    EXPECT_EQ(pistuf.mult, 1);
    EXPECT_EQ(checked(QFXOPT_RHF), 1);
    EXPECT_EQ(checked(QFXOPT_UHF), 0);
    EXPECT_EQ(checked(QFXOPT_FULLSCF), 1);
    EXPECT_EQ(checked(QFXOPT_PLANAR), 1);
    EXPECT_EQ(checked(QFXOPT_NONPLANAR), 0);
}

TEST_F(PiOptionDialogs, PiSelectStartsOnAllEveryTime)
{
    PiSelectDialog d;
    piselect_init(DLG, d);
    EXPECT_EQ(checked(PISEL_ALL), 1);
    EXPECT_EQ(piselect_command(DLG, d, PISEL_SELECTED), DLG_STAY);
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(checked(PISEL_SELECTED), 1);
    EXPECT_EQ(checked(PISEL_ALL), 0);
    EXPECT_EQ(piselect_command(DLG, d, DLG_CANCEL), DLG_CLOSE);
    piselect_init(DLG, d);
    EXPECT_EQ(d.mode, 0);
    EXPECT_EQ(checked(PISEL_ALL), 1);
    EXPECT_EQ(checked(PISEL_SELECTED), 0);
}

// Cancel leaves the marks; "Selected" with nothing selected leaves them too.
TEST_F(PiOptionDialogs, PiSelectCancelAndEmptySelectionKeepTheMarks)
{
    chain(4, 2);
    PiSelectDialog d;
    piselect_init(DLG, d);
    piselect_command(DLG, d, PISEL_ALL);
    EXPECT_EQ(piselect_command(DLG, d, DLG_CANCEL), DLG_CLOSE);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ((atoms[i].flags & AF_PI) != 0, i <= 2) << i;
    piselect_init(DLG, d);
    piselect_command(DLG, d, PISEL_SELECTED);
    EXPECT_EQ(piselect_command(DLG, d, DLG_OK), DLG_CLOSE);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ((atoms[i].flags & AF_PI) != 0, i <= 2) << i;
}

} // namespace
