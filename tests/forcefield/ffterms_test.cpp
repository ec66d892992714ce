// The energy-term switches per force field, refined by the electrostatics
// kind and the H-bond option, and the switches set_ffterms leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forcefield/ffsupport.h"
#include "support/process_state.h"

namespace {

// The switches in their order, with names for the messages.
struct Switch {
    const char* name;
    // A member pointer lets the loops below set and read each switch through its table row, as in
    // t.*s.field.
    int FFTerms::*field;
};
// The tests see only the switches listed here, so a new FFTerms switch needs a row to be covered.
const Switch switches[] = {
    {"use_bond", &FFTerms::use_bond},         {"use_angle", &FFTerms::use_angle},
    {"use_strbnd", &FFTerms::use_strbnd},     {"use_urey", &FFTerms::use_urey},
    {"use_angang", &FFTerms::use_angang},     {"use_oop", &FFTerms::use_oop},
    {"use_improper", &FFTerms::use_improper}, {"use_imptor", &FFTerms::use_imptor},
    {"use_torsion", &FFTerms::use_torsion},   {"use_strtor", &FFTerms::use_strtor},
    {"use_pitors", &FFTerms::use_pitors},     {"use_lj", &FFTerms::use_lj},
    {"use_buck", &FFTerms::use_buck},         {"use_mmffvdw", &FFTerms::use_mmffvdw},
    {"use_bgauss", &FFTerms::use_bgauss},     {"use_charge", &FFTerms::use_charge},
    {"use_mmffqq", &FFTerms::use_mmffqq},     {"use_dipole", &FFTerms::use_dipole},
    {"use_gbsa", &FFTerms::use_gbsa},         {"use_fixdist", &FFTerms::use_fixdist},
    {"use_pi", &FFTerms::use_pi},             {"use_hbond", &FFTerms::use_hbond},
    {"use_coord", &FFTerms::use_coord},       {"use_wilson", &FFTerms::use_wilson},
    {"use_pbc", &FFTerms::use_pbc},           {"use_minimage", &FFTerms::use_minimage},
    {"use_lattice", &FFTerms::use_lattice},   {"use_tordamp", &FFTerms::use_tordamp},
    {"use_ewald", &FFTerms::use_ewald},       {"use_hicoord", &FFTerms::use_hicoord},
};

// The value starts zeroed, so a field without a row in the table stays 0.
FFTerms all_on()
{
    FFTerms t{};
    for (const Switch& s : switches)
        t.*s.field = 1;
    return t;
}

// A case: force field, electrostatics kind, H-bond option, and the names of
// the switches expected on (from a block where every switch was on before).
struct Case {
    const char* label;
    int ff;
    int elec;
    int hbond;
    // Lists only what the force field itself turns on; the switches in kept are added by with_kept
    // before the comparison.
    std::vector<std::string> on;
};

// Switches that set_ffterms must leave at their earlier value. This is not the set that
// clear_ffterms spares: use_gbsa is kept here but cleared there, while use_hicoord is cleared here
// but spared there.
const std::vector<std::string> kept = {"use_gbsa", "use_pbc", "use_minimage", "use_lattice", "use_tordamp",
                                       "use_ewald"};

// Takes its argument by value, so the case's own list is not changed.
std::vector<std::string> with_kept(std::vector<std::string> v)
{
    v.insert(v.end(), kept.begin(), kept.end());
    return v;
}

TEST(SetFFTerms, SwitchesPerForceField)
{
    const vxtest::StateGuard state;
    const std::vector<std::string> qfx = {"use_bond", "use_angle", "use_strbnd", "use_oop", "use_torsion", "use_buck"};
    const std::vector<std::string> mm3 = {"use_bond",  "use_angle",   "use_strbnd", "use_angang",
                                          "use_oop",   "use_torsion", "use_strtor", "use_buck"};
    const std::vector<std::string> mmff = {"use_bond",    "use_angle",  "use_strbnd", "use_torsion",
                                           "use_mmffvdw", "use_mmffqq", "use_wilson"};
    const std::vector<std::string> amber = {"use_bond", "use_angle", "use_imptor", "use_torsion", "use_lj",
                                            "use_charge"};
    // Also works on a copy, so the base lists qfx and mm3 can be extended differently from case to
    // case.
    auto plus = [](std::vector<std::string> v, std::initializer_list<const char*> more) {
        for (const char* m : more)
            v.push_back(m);
        return v;
    };
    // The electrostatics kind chooses between use_charge and use_dipole for QFX and MM3 only;
    // MM2-Test, AMBER and the OPLS sets use charges even with ELEC_DPDP, and MMFF94 has its own
    // use_mmffqq. The H-bond term needs both QFX and an option of exactly 1, so option 2 leaves it
    // off. Codes with an empty list end with just the kept switches on.
    const Case cases[] = {
        {"QFX charges, H-bonds on", FF_QFX, ELEC_QQ, 1, plus(qfx, {"use_charge", "use_hbond"})},
        {"QFX dipoles, H-bonds off", FF_QFX, ELEC_DPDP, 0, plus(qfx, {"use_dipole"})},
        {"QFX H-bond option other than 1", FF_QFX, ELEC_QQ, 2, plus(qfx, {"use_charge"})},
        {"MM2-Test with charges", FF_MM2TEST, ELEC_QQ, 1,
         {"use_bond", "use_angle", "use_strbnd", "use_oop", "use_torsion", "use_lj", "use_charge"}},
        {"MM2-Test with dipoles still charges", FF_MM2TEST, ELEC_DPDP, 1,
         {"use_bond", "use_angle", "use_strbnd", "use_oop", "use_torsion", "use_lj", "use_charge"}},
        {"MM3 charges, never H-bonds", FF_MM3, ELEC_QQ, 1, plus(mm3, {"use_charge"})},
        {"MM3 dipoles", FF_MM3, ELEC_DPDP, 1, plus(mm3, {"use_dipole"})},
        {"MMFF94", FF_MMFF94, ELEC_DPDP, 1, mmff},
        {"AMBER", FF_AMBER, ELEC_DPDP, 1, amber},
        {"OPLS-AA", FF_OPLSAA, ELEC_QQ, 1, amber},
        {"OPLS-UA", FF_OPLSUA, ELEC_DPDP, 1, amber},
        {"CHARMM22: no term", FF_CHARMM22, ELEC_QQ, 1, {}},
        {"other: no term", FF_OTHER, ELEC_QQ, 1, {}},
        {"unknown code: no term", 4, ELEC_QQ, 1, {}},
    };
    for (const Case& c : cases) {
        // Starting each case from all on shows that set_ffterms really clears the terms a force
        // field lacks, and keeps results of the previous case from leaking in.
        ffterms = all_on();
        ffchoice.ffparm = c.ff;
        ffchoice.elecmode = c.elec;
        hbondopt = c.hbond;
        set_ffterms();
        std::vector<std::string> on = with_kept(c.on);
        for (const Switch& s : switches) {
            // Switches missing from the list must be 0, so a term turned on by mistake fails as
            // surely as one left off.
            bool want = std::find(on.begin(), on.end(), s.name) != on.end();
            EXPECT_EQ(ffterms.*s.field, want ? 1 : 0) << c.label << ": " << s.name;
        }
    }
    // Nothing of the user's or the box's is switched on where it was off.
    ffterms = FFTerms{};
    // The electrostatics kind and H-bond option still hold the last case's values, which does not
    // matter because only the kept switches are checked.
    ffchoice.ffparm = FF_QFX;
    set_ffterms();
    for (const std::string& k : kept)
        for (const Switch& s : switches)
            if (k == s.name) {
                // Together with the all-on cases above this shows that a kept switch retains its
                // value both ways, 1 staying 1 and 0 staying 0.
                EXPECT_EQ(ffterms.*s.field, 0) << s.name;
            }
}

TEST(SetFFTerms, ReplacesTheVdwTypeSwitch)
{
    const vxtest::StateGuard state;
    ffterms = FFTerms{};
    // Two van der Waals forms are left on as if from another force field. Choosing MM3 must turn
    // both off and use_buck on, so that one form replaces the others instead of adding to them.
    ffterms.use_lj = 1;
    ffterms.use_bgauss = 1;
    ffchoice.ffparm = FF_MM3;
    set_ffterms();
    EXPECT_EQ(ffterms.use_lj, 0);
    EXPECT_EQ(ffterms.use_bgauss, 0);
    EXPECT_EQ(ffterms.use_buck, 1);
}

// In the order of the switches table, the six entries after use_wilson keep their 1 and everything
// up to and including it becomes 0, use_gbsa and use_fixdist among them.
TEST(ClearFFTerms, ClearsUpToWilsonOnly)
{
    const vxtest::StateGuard state;
    ffterms = all_on();
    clear_ffterms();
    for (const Switch& s : switches) {
        // The name is a const char*, so it is turned into a std::string to compare text rather
        // than pointers.
        bool stays = std::string(s.name) == "use_pbc" || std::string(s.name) == "use_minimage" ||
                     std::string(s.name) == "use_lattice" || std::string(s.name) == "use_tordamp" ||
                     std::string(s.name) == "use_ewald" || std::string(s.name) == "use_hicoord";
        EXPECT_EQ(ffterms.*s.field, stays ? 1 : 0) << s.name;
    }
}

} // namespace
