// Every value the window shows belongs to the structure on screen, under the
// field chosen, as vxcalc gives it: sequences of commands through the menus
// (open A, compute, switch field, structure or calculation, compute again)
// with the Output window and the status bar read back after each step.
// Oracle figures: build/native/bench/vxcalc --ff FIELD [--pi --minimize
// --heat] FILE on the same files (the commands are given with each table).
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "calc/calc.h"
#include "edit/palette_win.h"
#include "edit/templates_win.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "graphics/view.h"
#include "harness.h"
#include "inprocess.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"
#include "model/restraints.h"
#include "model/toolstate.h"
#include "shell/mainwin_win.h"
#include "shell/outwin.h"
#include "ui/mainwin_win.h"

namespace {

void menu(int id) { SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// A force field chosen and a calculation run, any warning box closed.
void run_under(int ff, int calc)
{
    gui::BoxCloser boxes(GetCurrentProcessId());
    menu(ff);
    menu(calc);
    gui::pump();
}

std::string output_line(int n)
{
    char buf[256];
    format_output_line(n, buf, sizeof buf);
    return buf;
}

std::string status_bar_text()
{
    char bar[512] = "";
    SendMessageA(hwnd_status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(bar));
    return bar;
}

// The total the Output window shows; NAN when it shows none.
double shown_energy()
{
    double e = NAN;
    std::sscanf(output_line(1).c_str(), "Steric Energy = %lf", &e);
    return e;
}

double shown_weight()
{
    double mw = NAN;
    std::sscanf(output_line(6).c_str(), "MW = %lf", &mw);
    return mw;
}

int shown_atoms()
{
    const std::string bar = status_bar_text();
    const size_t at = bar.find("Natom: ");
    return at == std::string::npos ? -1 : std::atoi(bar.c_str() + at + 7);
}

HWND own_dialog(const char* caption, DWORD ms = 10000)
{
    return gui::find_window(GetCurrentProcessId(), "#32770", caption, ms);
}

// Analyze > Multi Structure File on file, the structure browser, record k
// (0-based) picked, the browser closed with OK.
void browse_multi_file(const std::string& file, int k)
{
    infmt = FMT_SDF;   // the type the Open dialog is left at
    gui::command_with(CMD_MULTI_FILE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", file);
        HWND multi = own_dialog("Multiple Structure Analysis");
        if (multi == nullptr)
            return;
        gui::press(multi, 102);
        Sleep(200);
        gui::press(multi, IDOK);
    });
    HWND browser = own_dialog("Structure List", 5000);
    ASSERT_NE(browser, nullptr);
    HWND list = GetDlgItem(browser, 101);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(k), 0);
    SendMessageA(browser, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    gui::click_now(browser, IDOK);
    gui::pump();
}

// Mark > Pi Atoms with "All", as the dialog opens.
void mark_pi_atoms()
{
    gui::command_with(CMD_PI_ATOMS, [] {
        HWND sel = own_dialog("Pi Atom Selection");
        if (sel != nullptr)
            PostMessageA(sel, WM_COMMAND, IDOK, 0);
    });
}

// Compute > Normal Vibrational Modes into workdir\name.
void vibrations(const char* name)
{
    gui::BoxCloser boxes(GetCurrentProcessId(), "Save As");
    gui::command_with(CMD_VIB_MODES, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Save As", std::string(workdir) + "\\" + name);
    });
    gui::pump();
}

class DerivedStateGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window_with_qfx("derivedstate"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        new_structure();
        note_structure_kept();
        gui::BoxCloser boxes(GetCurrentProcessId());
        menu(CMD_FF_QFX);
        open_output_window("Output");
    }
    static void open(const std::string& rel)
    {
        new_structure();
        ASSERT_EQ(open_named_file(gui::data_file(rel).c_str()), 1);
        gui::pump();
    }
};

// Force Field switches there and back give the molecule the file holds and
// the energy of that molecule under the field shown: no lone pair made up on
// ibuprofen's OH, ethanol's hydrogens back after the united atoms.
// vxcalc --ff qfx analysis/ibuprofen.sdf: 19.462; --ff mmff94 and --ff qfx
// shell/ethanol.sdf: 4.356 and 5.709 (9 atoms, MW 46.07).
TEST_F(DerivedStateGui, ForceFieldSwitchesKeepTheMoleculeAndItsEnergy)
{
    const struct {
        const char* file;
        std::vector<int> path;
        int atoms;
        double energy;   // of the last field, on the file as read
        double mw;
    } cases[] = {
        {"analysis/ibuprofen.sdf", {CMD_FF_QFX, CMD_FF_MMFF94, CMD_FF_QFX}, 33, 19.462, 206.28},
        {"shell/ethanol.sdf", {CMD_FF_QFX, CMD_FF_OPLSUA, CMD_FF_MMFF94}, 9, 4.356, 46.07},
        {"shell/ethanol.sdf", {CMD_FF_QFX, CMD_FF_OPLSUA, CMD_FF_MMFF94, CMD_FF_QFX}, 9, 5.709, 46.07},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + std::to_string(c.path.size()) + " steps");
        ASSERT_NO_FATAL_FAILURE(open(c.file));
        ASSERT_EQ(natom, c.atoms);
        std::string figures;
        for (int ff : c.path) {
            run_under(ff, CMD_SINGLE_POINT);
            char step[96];
            std::snprintf(step, sizeof step, " %.3f (%d atoms)", shown_energy(), shown_atoms());
            figures += step;
            if (ff == CMD_FF_OPLSUA) {
                EXPECT_LT(shown_atoms(), c.atoms);   // united atoms, as the field has them
            }
        }
        EXPECT_EQ(shown_atoms(), c.atoms);
        EXPECT_EQ(natom, c.atoms);
        int lone_pairs = 0;
        for (int i = 1; i <= natom; ++i)
            lone_pairs += atoms[i].type_qfx == LONE_PAIR;
        EXPECT_EQ(lone_pairs, 0);
        EXPECT_NEAR(shown_energy(), c.energy, 0.0015) << output_line(1);
        EXPECT_NEAR(shown_weight(), c.mw, 0.006) << output_line(6);
        std::printf("[ figures  ] %s:%s\n", c.file, figures.c_str());
    }
    gui::show_and_shoot("derived_field_switch_ethanol");
}

// File > Open of a file that cannot be read, after Force Field > OPLS-UA
// took ethanol's hydrogens on carbon: the window keeps the united-atom
// ethanol and its energy, and Force Field > MMFF94 then gets the hydrogens
// back (9 atoms, vxcalc --ff mmff94 shell/ethanol.sdf: 4.356); the record of
// the hydrogens taken was lost with the failed read.
TEST_F(DerivedStateGui, AFailedOpenKeepsTheHydrogensTheUnitedAtomsTook)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    run_under(CMD_FF_OPLSUA, CMD_SINGLE_POINT);
    ASSERT_EQ(shown_atoms(), 4);
    const double ua = shown_energy();
    const std::string bad = std::string(workdir) + "\\bad_bond.sdf";
    {
        FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("bad\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                   "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "  1  7  1  0\nM  END\n$$$$\n",
                   f);
        std::fclose(f);
    }
    infmt = FMT_SDF;
    std::vector<std::string> seen;
    gui::command_with(CMD_OPEN, [&] {
        if (!gui::fill_file_dialog(GetCurrentProcessId(), "Open", bad))
            return;
        // Delete Current, Yes to erasing, Don't Save, and OK to the refusal.
        const DWORD end = GetTickCount() + 8000;
        bool refused = false;
        while (!refused && GetTickCount() < end) {
            if (HWND d = FindWindowA("#32770", "Structure Exists")) {
                seen.push_back("Structure Exists");
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 103)));
            } else if (HWND e = FindWindowA("#32770", "Erase")) {
                seen.push_back("Erase");
                SendMessageA(e, WM_COMMAND, IDYES, 0);
            } else if (HWND c = FindWindowA("#32770", "Save Changes")) {
                seen.push_back("Save Changes");
                SendMessageA(c, WM_COMMAND, IDNO, 0);
            } else if (HWND r = gui::find_window(GetCurrentProcessId(), "#32770", nullptr, 10)) {
                // The refusal, whatever its caption; the Open dialog may still be closing.
                const std::string caption = gui::window_text(r);
                if (caption != "Open" && IsWindowVisible(r)) {
                    std::string text;
                    for (HWND k = GetWindow(r, GW_CHILD); k != nullptr; k = GetWindow(k, GW_HWNDNEXT))
                        text += gui::window_text(k) + "|";
                    seen.push_back("refused: " + caption + ": " + text);
                    gui::screenshot("derived_failed_open");
                    PostMessageA(r, WM_COMMAND, IDOK, 0);
                    refused = true;
                }
            }
            Sleep(100);
        }
    });
    gui::pump();
    std::string steps;
    for (const std::string& w : seen)
        steps += w + "; ";
    EXPECT_NE(steps.find("refused: "), std::string::npos) << "the read was refused: " << steps;
    std::printf("[ figures  ] the failed Open: %s\n", steps.c_str());
    EXPECT_EQ(shown_atoms(), 4) << steps;
    EXPECT_NEAR(shown_energy(), ua, 1e-9) << output_line(1);
    run_under(CMD_FF_MMFF94, CMD_SINGLE_POINT);
    std::printf("[ figures  ] ethanol: OPLS-UA %.3f (4 atoms), failed Open, MMFF94 %.3f (%d atoms)\n", ua,
                shown_energy(), shown_atoms());
    EXPECT_EQ(shown_atoms(), 9);
    EXPECT_NEAR(shown_energy(), 4.356, 0.0015) << output_line(1);
    DeleteFileA(bad.c_str());
}

// The dihedral driver's restraint, its "d1" marks and its Output line stay
// with the structure it ran on: benzene picked afterwards from Analyze >
// Multi Structure File minimizes under QFX with pi atoms as it does fresh.
// vxcalc --ff qfx --pi --minimize --heat shell/five.sdf (record 3): -2.650, Hf 16.16.
TEST_F(DerivedStateGui, DriverRestraintStaysWithItsStructure)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    run_under(CMD_FF_MMFF94, CMD_SINGLE_POINT);
    // H-C-C-O picked, then Compute > Dihedral Driver from -180 to 180 by 120.
    selected[1] = 4;
    selected[2] = 1;
    selected[3] = 2;
    selected[4] = 3;
    const std::string drive = std::string(workdir) + "\\drive.vrx";
    gui::command_with(CMD_DIHED_DRIVER, [&] {
        HWND dlg = own_dialog("Dihedral Driver");
        if (dlg == nullptr)
            return;
        gui::set_item(dlg, 105, "-180");
        gui::set_item(dlg, 106, "180");
        gui::set_item(dlg, 107, "120");
        gui::press(dlg, IDOK);
        gui::fill_file_dialog(GetCurrentProcessId(), "Save As", drive);
    });
    gui::pump();
    ASSERT_EQ(fixtor.count, 1);
    EXPECT_EQ(output_line(33).rfind("Dihed Driver: ", 0), 0u) << output_line(33);
    if (HWND plot = FindWindowA("Plt1Ang", nullptr))
        SendMessageA(plot, WM_COMMAND, CMD_PLOT_EXIT, 0);
    gui::pump();
    // The driven structure as saved: no question of unsaved work comes in between.
    note_structure_kept();

    browse_multi_file(gui::data_file("shell/five.sdf"), 2);
    ASSERT_EQ(natom, 12);   // benzene
    EXPECT_EQ(fixtor.count, 0);
    EXPECT_EQ(fixdist.count, 0);
    EXPECT_EQ(output_line(33), "");
    EXPECT_EQ(output_line(1), "");
    mark_pi_atoms();
    run_under(CMD_FF_QFX, CMD_MINIMIZE);
    EXPECT_NEAR(shown_energy(), -2.650, 0.002) << output_line(1);
    double hf = NAN;
    std::sscanf(output_line(2).c_str(), "Heat Form = %lf", &hf);
    EXPECT_NEAR(hf, 16.16, 0.01) << output_line(2);
    EXPECT_EQ(output_line(33), "");
    std::printf("[ figures  ] benzene after a drive on ethanol: %s, %s\n", output_line(1).c_str(),
                output_line(2).c_str());
    gui::show_and_shoot("derived_benzene_after_drive");
}

// The frequency table stands only until the next calculation or structure:
// a Minimize (whose progress lines would be written over it) and a
// structure picked from a file take it away.
TEST_F(DerivedStateGui, FrequencyTableGoesWithTheNextCalculationOrStructure)
{
    const struct {
        const char* what;
        std::function<void()> next;
    } steps[] = {
        {"Compute > Minimize", [] { run_under(CMD_FF_MMFF94, CMD_MINIMIZE); }},
        {"Multi Structure File, acetone", [] { browse_multi_file(gui::data_file("shell/five.sdf"), 1); }},
    };
    int k = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string vib = "ethanol" + std::to_string(++k) + ".vib";
        ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
        {
            gui::BoxCloser boxes(GetCurrentProcessId());
            menu(CMD_FF_MMFF94);
        }
        vibrations(vib.c_str());
        ASSERT_EQ(output_line(21), "Frequencies (cm-1): 21");
        note_structure_kept();
        s.next();
        for (int n = 21; n <= 32; ++n)
            EXPECT_EQ(output_line(n), "") << n;
    }
}

// The Del tool: the atom goes and so do the energy, the dipole and the old
// weight; the status bar counts the atoms left.
TEST_F(DerivedStateGui, DeletingAnAtomLeavesNoFigureOfTheStructureBefore)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    run_under(CMD_FF_MMFF94, CMD_MINIMIZE);
    ASSERT_FALSE(std::isnan(shown_energy()));
    ASSERT_EQ(output_line(3).rfind("Dip Moment = ", 0), 0u);
    const double mw_before = shown_weight();
    gui::draw_and_read();
    double wx = 0.0, wy = 0.0;
    gui::project_on_frame(atoms[9].x, atoms[9].y, atoms[9].z, &wx, &wy);   // the OH hydrogen
    RECT r;
    GetClientRect(hwnd_main, &r);
    const LPARAM pos = MAKELPARAM(static_cast<int>(std::lround(wx)), static_cast<int>(r.bottom - std::lround(wy)));
    const int tool_before = toolmode;
    toolmode = TOOL_DELETE;
    SendMessageA(hwnd_main, WM_MOUSEMOVE, 0, pos);
    SendMessageA(hwnd_main, WM_LBUTTONDOWN, MK_LBUTTON, pos);
    SendMessageA(hwnd_main, WM_LBUTTONUP, 0, pos);
    gui::pump();
    toolmode = tool_before;
    ASSERT_EQ(natom, 8);
    EXPECT_EQ(output_line(1), "");
    EXPECT_EQ(output_line(3), "");
    EXPECT_NEAR(shown_weight(), mw_before - 1.008, 0.01) << output_line(6);
    EXPECT_EQ(shown_atoms(), 8);
    gui::show_and_shoot("derived_after_delete");
}

// The status bar names the electrostatics and the dielectric constant of
// the field chosen, whatever field ran before; the panel shows no energy of
// another field.
TEST_F(DerivedStateGui, StatusBarFollowsTheFieldChosen)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    run_under(CMD_FF_MM3, CMD_SINGLE_POINT);
    EXPECT_NE(status_bar_text().find("Dielc:  1.5   Electstat: DP-DP"), std::string::npos) << status_bar_text();
    const struct {
        int ff;
        const char* shown;
    } cases[] = {{CMD_FF_MMFF94, "Dielc:  1.0   Electstat: q-q"},
                 {CMD_FF_OPLSAA, "Dielc:  1.0   Electstat: q-q"},
                 {CMD_FF_MM3, "Dielc:  1.5   Electstat: DP-DP"},
                 {CMD_FF_OPLSUA, "Dielc:  1.0   Electstat: q-q"},
                 {CMD_FF_QFX, "Dielc:  1.5   Electstat: q-q"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        {
            gui::BoxCloser boxes(GetCurrentProcessId());
            menu(c.ff);
            gui::pump();
        }
        EXPECT_NE(status_bar_text().find(c.shown), std::string::npos) << status_bar_text();
        EXPECT_EQ(output_line(1), "");
        EXPECT_EQ(output_line(2), "");
    }
}

// The note on aromatic rings minimized without pi marks is benzene's: the
// next structure (acetone) does not carry it. Before any calculation the
// panel shows no energy and no components.
TEST_F(DerivedStateGui, NotesAndEnergiesBelongToTheStructureShown)
{
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    note_structure_kept();
    browse_multi_file(gui::data_file("shell/five.sdf"), 2);   // benzene
    run_under(CMD_FF_QFX, CMD_MINIMIZE);
    ASSERT_EQ(output_line(5), "Aromatic ring w/o pi atoms: Mark > Pi Atoms");
    note_structure_kept();
    browse_multi_file(gui::data_file("shell/five.sdf"), 1);   // acetone
    ASSERT_EQ(natom, 10);
    EXPECT_EQ(output_line(5), "");
    for (int n : {1, 2, 3, 9, 10, 11, 12, 13, 14, 15, 16, 20})
        EXPECT_EQ(output_line(n), "") << n;
    EXPECT_EQ(output_line(8), "ForceField = QFX");
    gui::show_and_shoot("derived_acetone_before_calculation");
    run_under(CMD_FF_QFX, CMD_SINGLE_POINT);
    EXPECT_FALSE(std::isnan(shown_energy()));
    EXPECT_EQ(output_line(5), "");
}

// A file saved after Erase and a new drawing carries the new structure's
// names only: no substructure name of a search result read before it.
TEST_F(DerivedStateGui, FileSavedAfterEraseCarriesNoEarlierName)
{
    // A search result as the conformer search writes it: the structure's
    // title carries its number, energy and heat of formation.
    ASSERT_NO_FATAL_FAILURE(open("shell/ethanol.sdf"));
    std::snprintf(title, sizeof title, "%i %9.3f %9.3f", 1, -2.650, 16.160);
    std::snprintf(outdir, sizeof outdir, "%s", workdir);
    std::snprintf(outname, sizeof outname, "%s", "result.vrx");
    set_append_flag(0);
    ASSERT_EQ(VRXFOUT(1), 1);
    new_structure();
    infmt = FMT_VRX;
    ASSERT_EQ(open_named_file((std::string(workdir) + "\\result.vrx").c_str()), 1);
    ASSERT_EQ(natom, 9);
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        note_structure_kept();
        gui::command_with(CMD_ERASE_ALL, [] {
            HWND box = own_dialog("Erase", 5000);
            if (box != nullptr)
                PostMessageA(box, WM_COMMAND, IDYES, 0);
        });
    }
    ASSERT_EQ(natom, 0);
    // Two clicks of the Draw tool: a new structure, drawn.
    const int tool_before = toolmode;
    toolmode = TOOL_DRAW;
    RECT r;
    GetClientRect(hwnd_main, &r);
    for (POINT p : {POINT{r.right / 2 - 100, r.bottom / 2 + 60}, POINT{r.right / 2 + 30, r.bottom / 2 + 60}}) {
        const LPARAM pos = MAKELPARAM(p.x, p.y);
        SendMessageA(hwnd_main, WM_MOUSEMOVE, 0, pos);
        SendMessageA(hwnd_main, WM_LBUTTONDOWN, MK_LBUTTON, pos);
        SendMessageA(hwnd_main, WM_LBUTTONUP, 0, pos);
        gui::pump();
    }
    toolmode = tool_before;
    ASSERT_GT(natom, 0);
    const std::string saved = std::string(workdir) + "\\drawn.vrx";
    outfmt = FMT_VRX;
    std::snprintf(outdir, sizeof outdir, "%s", workdir);
    std::snprintf(outname, sizeof outname, "%s", "drawn.vrx");
    {
        gui::BoxCloser boxes(GetCurrentProcessId(), "Save As");
        gui::command_with(CMD_SAVE, [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Save As", saved); });
    }
    const std::string text = gui::read_text(saved);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("-2.650"), std::string::npos) << text.substr(0, 300);
    EXPECT_EQ(text.find("16.160"), std::string::npos);
}

} // namespace
