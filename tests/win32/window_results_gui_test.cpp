// Results and settings as the window shows them, run in this process: a
// distance, angle or torsion restraint from Mark > Fix Distance, Fix Angle
// or Fix Torsions holds the value the atoms have, a heat of formation that
// lacks increments carries the log's caution in the Output window, the
// status bar says hydrogens are on when the structure opened has them, View
// > CPK Surface draws spheres under every force field, atom labels show over
// tubes, TS Bond Orders says when there is nothing to set and result boxes
// carry the information icon. Screenshots: results_fix_distance,
// results_fix_angle, results_fix_torsion, results_hf_caution,
// results_cpk_mmff94, results_tube_labels.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "files/changes.h"
#include "harness.h"
#include "inprocess.h"
#include "graphics/display.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "model/colours.h"
#include "model/restraints.h"
#include "shell/outwin.h"
#include "ui/mainwin_win.h"

namespace {

void menu(int id) { SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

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

// Angle a-b-c at b in degrees.
double angle_deg(int a, int b, int c)
{
    const double u[3] = {atoms[a].x - atoms[b].x, atoms[a].y - atoms[b].y, atoms[a].z - atoms[b].z};
    const double v[3] = {atoms[c].x - atoms[b].x, atoms[c].y - atoms[b].y, atoms[c].z - atoms[b].z};
    const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return std::acos(uv / std::sqrt(uu * vv)) * 180.0 / 3.14159265358979323846;
}

double distance(int a, int b)
{
    return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                     (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                     (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
}

class WindowResults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window_with_qfx("results"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        note_structure_kept();
    }
    // File > Open on an empty table.
    void open(const std::string& rel)
    {
        const std::string file = gui::data_file(rel);
        gui::command_with(CMD_OPEN, [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Open", file); });
        gui::pump();
    }
};

// Mark > Fix Distance on imidazole's two nitrogens: the new restraint shows
// and holds their distance (2.2 A), so OK and Compute > Minimize keep the
// ring as it is instead of pulling the nitrogens onto each other.
TEST_F(WindowResults, FixDistanceHoldsTheDistanceTheAtomsHave)
{
    open("shell/imidazole.sdf");
    ASSERT_EQ(natom, 9);
    menu(CMD_FF_QFX);
    int n3 = 0, n5 = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 7)
            (n3 == 0 ? n3 : n5) = i;
    ASSERT_GT(n5, 0);
    const double before = distance(n3, n5);
    ASSERT_NEAR(before, 2.2, 0.1);
    selected.fill(0);
    selected[1] = n3;
    selected[2] = n5;
    std::string list, fix_at;
    gui::command_with(CMD_FIX_DISTANCE, [&] {
        HWND dlg = gui::find_window(GetCurrentProcessId(), "#32770", "Fix Distances", 10000);
        if (dlg == nullptr)
            return;
        Sleep(200);
        char line[128] = "";
        SendDlgItemMessageA(dlg, 100, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
        list = line;
        // Edit shows the entry's target in the Fix At field.
        SendDlgItemMessageA(dlg, 100, LB_SETCURSEL, 0, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 100)));
        gui::press(dlg, 106);
        Sleep(200);
        fix_at = gui::item_text(dlg, 110);
        gui::screenshot("results_fix_distance");
        gui::press(dlg, IDOK);
    });
    ASSERT_EQ(fixdist.count, 1);
    char want[32];
    std::snprintf(want, sizeof want, "%7.3f", before);
    EXPECT_EQ(fix_at, want);
    // "a b Dist FixAt Force": the target is the current distance.
    EXPECT_NE(list.find(std::string(want) + " " + want), std::string::npos) << list;
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        menu(CMD_MINIMIZE);
    }
    EXPECT_NEAR(distance(n3, n5), before, 0.1);
    EXPECT_LT(energies.total, 100.0) << "a restraint fighting the ring";
    fixdist.count = 0;
}

// Mark > Fix Angle and Fix Torsions on butane's carbons: like a distance,
// the new restraint shows and holds the angle or torsion the atoms have
// (the torsion in whole degrees), so OK and Compute > Minimize keep the
// chain's shape instead of folding C-C-C onto a line or eclipsing the chain.
TEST_F(WindowResults, FixAngleAndTorsionHoldTheValueTheAtomsHave)
{
    const struct {
        int command;
        const char* caption;
        std::vector<int> atoms;
        const char* shot;
    } cases[] = {
        {CMD_FIX_ANGLE, "Fix Angles", {1, 2, 3}, "results_fix_angle"},
        {CMD_FIX_TORSIONS, "Fix Torsions", {1, 2, 3, 4}, "results_fix_torsion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        empty_structure_tables();
        note_structure_kept();
        open("kqfx/butane.sdf");
        ASSERT_EQ(natom, 14);
        menu(CMD_FF_MMFF94);
        const bool torsion = c.atoms.size() == 4;
        const auto value = [&] {
            return torsion ? dihedral_angle(1, 2, 3, 4) : angle_deg(1, 2, 3);
        };
        const double before = value();
        ASSERT_GT(std::fabs(before), 50.0);
        selected.fill(0);
        for (size_t k = 0; k < c.atoms.size(); ++k)
            selected[k + 1] = c.atoms[k];
        std::string list, fix_at;
        gui::command_with(c.command, [&] {
            HWND dlg = gui::find_window(GetCurrentProcessId(), "#32770", c.caption, 10000);
            if (dlg == nullptr)
                return;
            Sleep(200);
            char line[128] = "";
            SendDlgItemMessageA(dlg, 100, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
            list = line;
            SendDlgItemMessageA(dlg, 100, LB_SETCURSEL, 0, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 100)));
            gui::press(dlg, 106);
            Sleep(200);
            fix_at = gui::item_text(dlg, 110);
            gui::screenshot(c.shot);
            gui::press(dlg, IDOK);
        });
        char want[32];
        if (torsion) {
            ASSERT_EQ(fixtor.count, 1);
            std::snprintf(want, sizeof want, "%d", static_cast<int>(std::lround(before)));
            EXPECT_EQ(fix_at, want);
            // "a b c d Angle FixAt"
            char row_end[64];
            std::snprintf(row_end, sizeof row_end, "%7.3f %6s", before, want);
            EXPECT_NE(list.find(row_end), std::string::npos) << list;
        } else {
            ASSERT_EQ(fixang.count, 1);
            std::snprintf(want, sizeof want, "%7.3f", before);
            EXPECT_EQ(fix_at, want);
            // "a b c Angle FixAt Force": the target is the current angle.
            EXPECT_NE(list.find(std::string(want) + " " + want), std::string::npos) << list;
        }
        {
            gui::BoxCloser boxes(GetCurrentProcessId());
            menu(CMD_MINIMIZE);
        }
        std::printf("[ figures  ] %s: %.3f before, %.3f after Minimize under MMFF94\n", c.caption, before, value());
        EXPECT_NEAR(value(), before, torsion ? 5.0 : 2.0);
        EXPECT_LT(energies.total, 20.0) << "a restraint fighting the chain";
        fixang.count = 0;
        fixtor.count = 0;
    }
}

// Compute > Minimize under QFX: bromoethane's C-Br bond has no
// heat-of-formation increments, so voran.out ends its report with the
// caution, and the Output window carries it under the heat of formation;
// ethanol, whose increments all exist, shows none.
TEST_F(WindowResults, HeatOfFormationCarriesTheLogsCaution)
{
    const struct {
        const char* file;
        bool caution;
    } cases[] = {{"shell/bromoethane.sdf", true}, {"forcefield/ethanol.sdf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        empty_structure_tables();
        note_structure_kept();
        open(c.file);
        ASSERT_GT(natom, 0);
        menu(CMD_FF_QFX);
        {
            gui::BoxCloser boxes(GetCurrentProcessId());
            menu(CMD_MINIMIZE);
        }
        gui::pump();
        EXPECT_EQ(output_line(2).rfind("Heat Form = ", 0), 0u) << output_line(2);
        EXPECT_EQ(molprops.hfmissing, c.caution ? 1 : 0);
        if (c.caution) {
            EXPECT_EQ(output_line(7), "CAUTION - delta hf is not correct");
            gui::show_and_shoot("results_hf_caution");
        } else {
            EXPECT_EQ(output_line(7).find("CAUTION"), std::string::npos) << output_line(7);
        }
    }
    std::fflush(outfile);
    const std::string log = gui::read_text(std::string(workdir) + "\\voran.out");
    EXPECT_NE(log.find("CAUTION - delta hf is not correct because of missing parameters"), std::string::npos);
}

// File > Open of a structure drawn with its hydrogens: the status bar says
// "Hydrogens: On", as the view shows them.
TEST_F(WindowResults, StatusBarSaysHydrogensOnForAStructureWithThem)
{
    open("forcefield/ethanol.sdf");
    ASSERT_EQ(natom, 9);
    gui::pump();
    const std::string bar = status_bar_text();
    EXPECT_NE(bar.find("Hydrogens: On"), std::string::npos) << bar;
    EXPECT_NE(bar.find("Natom: 9"), std::string::npos) << bar;
}

// View > CPK Surface under MMFF94, whose van der Waals rows give no radius:
// the atoms are spheres of their element's radius, not the tubes alone.
TEST_F(WindowResults, CpkSurfaceDrawsSpheresUnderEveryForceField)
{
    open("forcefield/ethanol.sdf");
    ASSERT_EQ(natom, 9);
    menu(CMD_FF_MMFF94);
    menu(CMD_TUBES);
    const int tubes = gui::count_drawn(gui::draw_and_read());
    menu(CMD_CPK);
    for (int i = 1; i <= natom; ++i)
        EXPECT_GT(atoms[i].vdwrad, 0.9f) << "atom " << i;
    const int cpk = gui::count_drawn(gui::draw_and_read());
    EXPECT_GT(cpk, 2 * tubes) << "spheres cover far more than tubes";
    gui::show_and_shoot("results_cpk_mmff94");
    menu(CMD_STICK);
}

// Tubular Bonds with atom numbers shown: the numbers are written over the
// tubes (white label pixels appear), not hidden inside them.
TEST_F(WindowResults, AtomLabelsShowOverTubes)
{
    open("forcefield/ethanol.sdf");
    ASSERT_EQ(natom, 9);
    menu(CMD_TUBES);
    labelmode = LBL_BONDSONLY;
    const int plain = gui::count_hue(gui::draw_and_read(), COL_WHITE);
    labelmode = LBL_NUMBER;
    const int labelled = gui::count_hue(gui::draw_and_read(), COL_WHITE);
    gui::show_and_shoot("results_tube_labels");
    labelmode = LBL_BONDSONLY;
    menu(CMD_STICK);
    EXPECT_GT(labelled, plain + 9 * 10) << "nine numbers of at least ten pixels each";
}

// Mark > TS Bond Orders on a structure without transition-state bonds: a
// box says so, instead of a dialog with no row to fill in.
TEST_F(WindowResults, TsBondOrdersSaysWhenThereIsNothingToSet)
{
    open("forcefield/ethanol.sdf");
    ASSERT_EQ(natom, 9);
    std::string text;
    bool rows = true;
    gui::command_with(CMD_TS_BOND_ORDERS, [&] {
        HWND w = gui::find_window(GetCurrentProcessId(), "#32770", "TS Bond Orders", 10000);
        if (w == nullptr)
            return;
        Sleep(200);
        rows = GetDlgItem(w, 106) != nullptr;
        for (HWND c = GetWindow(w, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
            text += gui::window_text(c) + "|";
        gui::screenshot("results_ts_bond_orders");
        PostMessageA(w, WM_COMMAND, rows ? IDCANCEL : IDOK, 0);
    });
    EXPECT_FALSE(rows) << "the row dialog opened";
    EXPECT_NE(text.find("no transition-state bonds"), std::string::npos) << text;
}

// The icon a message box shows: "information", "warning" or "" (none found).
std::string box_icon(HWND box)
{
    const HICON info = LoadIconA(nullptr, MAKEINTRESOURCEA(32516)), warn = LoadIconA(nullptr, MAKEINTRESOURCEA(32515));
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            continue;
        const auto icon = reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0));
        if (icon == info)
            return "information";
        if (icon == warn)
            return "warning";
    }
    return "";
}

// Analyze > Connolly Surface: the box with the area and volume is a result,
// shown with the information icon, not the warning one.
TEST_F(WindowResults, ResultBoxesCarryTheInformationIcon)
{
    open("forcefield/ethanol.sdf");
    ASSERT_EQ(natom, 9);
    std::string icon, text;
    gui::command_with(CMD_CONNOLLY, [&] {
        HWND dlg = gui::find_window(GetCurrentProcessId(), "#32770", "Connolly Surface", 5000);
        if (dlg == nullptr)
            return;
        gui::press(dlg, 102);
        gui::set_item(dlg, 106, "1.4");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
        HWND box = gui::find_window(GetCurrentProcessId(), "#32770", "Area and Volume", 20000);
        if (box == nullptr)
            return;
        Sleep(300);
        icon = box_icon(box);
        for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
            text += gui::window_text(c);
        gui::screenshot("results_info_icon");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_NE(text.find("Area:"), std::string::npos) << text;
    EXPECT_EQ(icon, "information");
}

} // namespace
