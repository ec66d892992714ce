// The set-up's warnings as the user meets them in the running program: a
// structure opened from the command line, the force field chosen in the
// Force Field menu (and, for the pi case, Mark > Pi Atoms), then Compute >
// Single Point E. Where the field's types do not carry a drawn charge the
// box "Charges" names the atoms; a charge-separated group that the types
// carry as the neutral group it is (nitromethane drawn N+/O-) and a furoxan
// under QFX give no box. A pi system holding an odd number of electrons
// under QFX (phenyl azide: three imine nitrogens of one electron each and a
// benzene ring) gives a "Warning" box. Each box is read back from its window
// while the calculation waits on it; once it is dismissed the calculation
// goes on: its energy reaches voran.out and the Output window.
// The texts and energies are those of
//   build/release/bench/vxcalc --ff mm3|qfx [--pi] --record N --energy FILE
// on the same records (calc/charge_without_type.sdf 1 the sydnone, 2 the
// furoxan; calc/lost_charges.sdf 1; calc/pi/charge_separated.sdf 6 phenyl
// azide, 1 nitrobenzene, with --pi). Screenshots: setupwarn_<case> (the box, or
// setupwarn_<case>_before where there is none) and setupwarn_<case>_after.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

// The record of a multi-record SD file whose first line is `title`,
// written alone as dir\file; "" when the record is not there.
std::string write_record(const std::string& rel, const std::string& title, const std::string& dir,
                         const std::string& file)
{
    const std::string all = gui::read_text(gui::data_file(rel));
    size_t at = 0;
    while (true) {
        at = all.find(title + "\n", at);
        if (at == std::string::npos)
            return "";
        if (at == 0 || all.compare(at - 5, 5, "$$$$\n") == 0)
            break;
        ++at;
    }
    const size_t end = all.find("$$$$", at);
    if (end == std::string::npos)
        return "";
    const std::string path = dir + "\\" + file;
    std::ofstream f(path, std::ios::binary);
    f << all.substr(at, end + 4 - at) << "\n";
    return path;
}

// The single point's first energy in voran.out ("Initial Energy : e"); the
// flag says whether it is there.
bool initial_energy(const std::string& dir, double* e)
{
    const std::string log = gui::read_text(dir + "\\voran.out");
    const size_t at = log.find("\nInitial Energy : ");
    if (at == std::string::npos)
        return false;
    *e = std::atof(log.c_str() + at + 18);
    return true;
}

// One structure through the menus: the field, the pi atoms when asked,
// Compute > Single Point E; the box the set-up shows (or none), and the
// result after it.
struct Case {
    const char* shot;
    const char* data;     // below tests/data
    const char* title;    // the record's first line, shown in the window's caption
    int field;            // Force Field menu command
    bool pi;              // Mark > Pi Atoms, All, before the run
    const char* caption;  // the box the set-up shows; nullptr: none
    std::string text;
    double energy;        // the single point's total, kcal/mol
};

class SetupWarnings : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    void run(const Case& c);
    gui::Program prog;
};

void SetupWarnings::run(const Case& c)
{
    SCOPED_TRACE(c.shot);
    const std::string dir = gui::make_work_dir(std::string("setupwarn_") + c.shot);
    const std::string file = write_record(c.data, c.title, dir, "molecule.sdf");
    ASSERT_FALSE(file.empty());
    HWND main = gui::start_main(prog, "\"" + file + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find(c.title) != std::string::npos; }, 15000))
        << gui::window_text(main);
    HWND output = gui::find_window(prog.pid, "Output", "Output", 10000);
    ASSERT_NE(output, nullptr);
    gui::send_command(main, c.field);
    if (c.pi) {
        gui::send_command(main, CMD_PI_ATOMS);
        HWND sel = gui::find_window(prog.pid, "#32770", "Pi Atom Selection", 10000);
        ASSERT_NE(sel, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(sel, 101), BST_CHECKED) << "All";
        PostMessageA(sel, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(sel); }, 5000));
    }
    // The Output window's text (white on black), counted before the
    // result and after it: the single point adds at least the dipole's
    // line, which the set-up's own energy, shown while a box waits,
    // does not have.
    auto output_text = [&](const gui::Shot& shot) {
        RECT orc;
        GetWindowRect(output, &orc);
        return shot.count(orc, RGB(255, 255, 255), 40);
    };
    int before = 0;
    if (c.caption == nullptr) {
        Sleep(1000);
        before = output_text(gui::screenshot(std::string("setupwarn_") + c.shot + "_before"));
    }

    // Any other box (missing parameters) is closed and recorded; the
    // expected one is left for the test to read and dismiss.
    gui::BoxCloser others(prog.pid, c.caption != nullptr ? c.caption : "");
    gui::send_command(main, CMD_SINGLE_POINT);
    double e = 0.0;
    if (c.caption != nullptr) {
        HWND box = gui::find_window(prog.pid, "#32770", c.caption, 20000);
        ASSERT_NE(box, nullptr) << "no box \"" << c.caption << "\"";
        const std::string text = gui::box_message(box, 2000);
        EXPECT_EQ(text, c.text);
        Sleep(500);
        before = output_text(gui::screenshot(std::string("setupwarn_") + c.shot));
        // The calculation waits on the box: no energy yet.
        EXPECT_FALSE(initial_energy(dir, &e)) << "the energy came before the box was dismissed";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(box); }, 5000));
        // Said once: no second box of the caption.
        HWND again = nullptr;
        gui::wait_for([&] {
            again = gui::find_window(prog.pid, "#32770", c.caption, 0);
            double unused;
            return again != nullptr || initial_energy(dir, &unused);
        }, 30000);
        if (again != nullptr) {
            ADD_FAILURE() << "a second box \"" << c.caption << "\": " << gui::box_message(again, 2000);
            PostMessageA(again, WM_COMMAND, IDOK, 0);
        }
    }
    ASSERT_TRUE(gui::wait_for([&] { return initial_energy(dir, &e); }, 30000))
        << "the single point did not run: " << gui::read_text(dir + "\\voran.out");
    // The pi cycles end a step earlier or later between this build and
    // vxcalc's (nitrobenzene: QQ 1.0302 here, 1.0236 there).
    EXPECT_NEAR(e, c.energy, c.pi ? 0.01 : 1e-3);
    Sleep(1000);
    const int after = output_text(gui::screenshot(std::string("setupwarn_") + c.shot + "_after"));
    EXPECT_GT(after, before + 100) << "the Output window shows no new result";
    std::printf("%s: single point %.6f kcal/mol; Output window text pixels %d before, %d after\n", c.shot, e,
                before, after);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
    // Nothing else that names lost charges or an odd count, and no error.
    const std::vector<std::string> captions = others.captions(), texts = others.texts();
    for (size_t k = 0; k < captions.size(); ++k) {
        const std::string& cap = captions[k];
        const std::string& text = texts[k];
        std::printf("%s: other box \"%s\": %s\n", c.shot, cap.c_str(), text.c_str());
        EXPECT_NE(cap, "Error") << text;
        EXPECT_NE(cap, "Charges") << text;
        EXPECT_EQ(text.find("no charged atom type"), std::string::npos) << text;
        EXPECT_EQ(text.find("an odd number"), std::string::npos) << text;
    }
}

TEST_F(SetupWarnings, ChargesTheFieldDoesNotCarryAreNamedInABox)
{
    const std::string tail = ", and the electrostatic energy leaves the difference out.";
    const Case cases[] = {
        // A sydnone's ring N- is typed as an amine nitrogen.
        {"sydnone_mm3", "calc/charge_without_type.sdf", "WEHI-0057925", CMD_FF_MM3, false, "Charges",
         "MM3 has no charged atom type for N 6 (drawn -1): its charges add up to +1 where the structure is "
         "drawn with 0" + tail,
         112.457337},
        {"sydnone_qfx", "calc/charge_without_type.sdf", "WEHI-0057925", CMD_FF_QFX, false, "Charges",
         "QFX has no charged atom type for N 6 (drawn -1): its charges add up to +1 where the structure is "
         "drawn with 0" + tail,
         34.3635891},
        // A furoxan's N-oxide O-: lost under MM3, carried under QFX.
        {"furoxan_mm3", "calc/charge_without_type.sdf", "WEHI-0057067", CMD_FF_MM3, false, "Charges",
         "MM3 has no charged atom type for O 12 (drawn -1): its charges add up to +1 where the structure is "
         "drawn with 0" + tail,
         91.030333},
        {"furoxan_qfx", "calc/charge_without_type.sdf", "WEHI-0057067", CMD_FF_QFX, false, nullptr, "", 85.8828902},
        // Nitromethane drawn N+(=O)O-: the nitro types carry the pair.
        {"nitromethane_mm3", "calc/lost_charges.sdf", "nitromethane", CMD_FF_MM3, false, nullptr, "", 15.7485382},
        {"nitromethane_qfx", "calc/lost_charges.sdf", "nitromethane", CMD_FF_QFX, false, nullptr, "", 14.5960491},
    };
    for (const Case& c : cases) {
        run(c);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(SetupWarnings, AnOddPiElectronCountIsNamedInABox)
{
    const Case cases[] = {
        {"phenyl_azide_qfx_pi", "calc/pi/charge_separated.sdf", "phenyl azide", CMD_FF_QFX, true, "Warning",
         "The pi system of atom 1 (9 pi atoms) holds 9 pi electrons, an odd number: the closed-shell pi "
         "calculation places them in pairs, so its pi charges do not match the structure's charge.",
         201.289875},
        // Nitrobenzene's ring holds six: nothing to say.
        {"nitrobenzene_qfx_pi", "calc/pi/charge_separated.sdf", "nitrobenzene", CMD_FF_QFX, true, nullptr, "",
         2.56829458},
    };
    for (const Case& c : cases) {
        run(c);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
