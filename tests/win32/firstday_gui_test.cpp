// A chemist's first day through the window, run in this process: a drug
// opened from a file, force fields chosen in their menu, Single Point E,
// Analyze > Connolly Surface with its dialog and result box, File > Open and
// Erase over unsaved work, and what the Output window shows after each step.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "analysis/surface.h"
#include "analysis/xlogp.h"
#include "base/filestate.h"
#include "calc/calc.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/rings.h"
#include "edit/palette_win.h"
#include "edit/templates_win.h"
#include "harness.h"
#include "inprocess.h"
#include "model/atoms.h"
#include "search/kqfx.h"
#include "shell/kqfx_dlg.h"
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
}

// One line of the Output window's summary, as the window paints it.
std::string output_line(int n)
{
    char buf[256];
    format_output_line(n, buf, sizeof buf);
    return buf;
}

// The status bar's text as the window shows it.
std::string status_bar_text()
{
    char bar[512] = "";
    SendMessageA(hwnd_status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(bar));
    return bar;
}

// What the Output window drew at its last paint: its paint draws the
// summary lines as format_output_line gives them at that moment, so the
// lines are taken there. A second thread reads them while a message box is up.
struct PaintSpy {
    static WNDPROC before;
    static CRITICAL_SECTION lock;
    static std::string drawn[4];
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == WM_PAINT) {
            EnterCriticalSection(&lock);
            for (int n = 0; n < 4; ++n)
                drawn[n] = output_line(n);
            LeaveCriticalSection(&lock);
        }
        return CallWindowProcA(before, w, m, wp, lp);
    }
    static void install()
    {
        InitializeCriticalSection(&lock);
        before = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd_output, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintSpy::proc)));
    }
    static void remove()
    {
        SetWindowLongPtrA(hwnd_output, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(before));
        DeleteCriticalSection(&lock);
    }
    static std::string line(int n)
    {
        EnterCriticalSection(&lock);
        const std::string t = drawn[n];
        LeaveCriticalSection(&lock);
        return t;
    }
};
WNDPROC PaintSpy::before = nullptr;
CRITICAL_SECTION PaintSpy::lock;
std::string PaintSpy::drawn[4];

// Analyze > Connolly Surface with the kind's radio button and a probe of
// 1.4: the text of the "Area and Volume" box ("" when none came).
std::string connolly_through_menu(int kind_button)
{
    gui::BoxCloser boxes(GetCurrentProcessId(), "Connolly Surface");
    gui::command_with(CMD_CONNOLLY, [&] {
        HWND dlg = nullptr;
        if (!gui::wait_for([&] { return (dlg = FindWindowA("#32770", "Connolly Surface")) != nullptr; }, 5000))
            return;
        gui::press(dlg, kind_button);
        gui::set_item(dlg, 106, "1.4");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
        gui::wait_for([&] { return FindWindowA("#32770", "Connolly Surface") == nullptr; }, 5000);
    });
    gui::wait_for([&] { return !boxes.captions().empty(); }, 10000);
    const std::vector<std::string> caps = boxes.captions(), texts = boxes.texts();
    for (size_t k = 0; k < caps.size(); ++k)
        if (caps[k] == "Area and Volume")
            return texts[k];
    return "";
}

// Ibuprofen, the Connolly Surface command in each of its kinds, under
// MMFF94 after a single point and under QFX chosen after it: the box gives
// the analytic surface of the atoms' spheres, never an empty one (the
// MMFF94 table has no radii, which once gave "Area: 0.000").
TEST(FirstDay, ConnollySurfaceOfADrugThroughTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_connolly"));
    ASSERT_EQ(open_named_file(gui::data_file("analysis/ibuprofen.sdf").c_str()), 1);
    ASSERT_EQ(natom, 33);
    const struct {
        int ff;
        bool single_point;
        int button, kind;
    } steps[] = {
        {CMD_FF_MMFF94, true, 102, SURF_VDW},
        {CMD_FF_MMFF94, false, 103, SURF_ACCESSIBLE},
        {CMD_FF_MMFF94, false, 104, SURF_CONTACT},
        {CMD_FF_QFX, false, 104, SURF_CONTACT},
        {CMD_FF_QFX, true, 102, SURF_VDW},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "ff " << s.ff << " kind " << s.kind << " sp " << s.single_point);
        if (s.single_point) {
            run_under(s.ff, CMD_SINGLE_POINT);
        } else {
            menu(s.ff);
        }
        const std::string box = connolly_through_menu(s.button);
        std::vector<Vec3> c;
        std::vector<double> r;
        double p = 0.0;
        ASSERT_TRUE(surface_spheres(s.kind, 1.4, c, r, p));
        const SurfaceMeasure m = analytic_surface(c, r, p);
        EXPECT_GT(m.area, 150.0);
        EXPECT_GT(m.volume, 150.0);
        char want[200];
        std::snprintf(want, sizeof want, "Area:    %8.3f Square Ang\nVolume:  %8.3f Cubic Ang\n",
                      static_cast<float>(m.area), static_cast<float>(m.volume));
        EXPECT_EQ(box, want);
        std::printf("[ figures  ] ibuprofen %s", box.c_str());
    }
    gui::screenshot("firstday_connolly");
    reset_surface_settings();
    gui::close_main_window();
}

// 4-acetamidothiophenol with its hydrogens: Force Field > MMFF94, Single
// Point, then only Force Field > QFX. The atoms the file gave keep their
// numbers and places, only lone pairs come, and the QFX single point gives
// what it gives for the file opened under QFX.
TEST(FirstDay, ChoosingQfxKeepsTheHydrogensTheUserHas)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_qfx"));
    const std::string file = gui::data_file("forcefield/acetamidothiophenol.sdf");

    ASSERT_EQ(open_named_file(file.c_str()), 1);
    run_under(CMD_FF_QFX, CMD_SINGLE_POINT);
    const double direct = energies.total;
    const int with_lp = natom;

    new_structure();
    ASSERT_EQ(open_named_file(file.c_str()), 1);
    ASSERT_EQ(natom, 20);
    run_under(CMD_FF_MMFF94, CMD_SINGLE_POINT);
    EXPECT_NEAR(energies.total, -5.229281, 2e-3);   // RDKit MMFF94 on the file
    EXPECT_EQ(output_line(8), "ForceField = MMFF94");
    std::vector<Atom> before;
    for (int i = 1; i <= 20; ++i)
        before.push_back(atoms[i]);
    menu(CMD_FF_QFX);
    EXPECT_EQ(natom, with_lp);
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atoms[i].atnum, before[i - 1].atnum);
        EXPECT_EQ(atoms[i].x, before[i - 1].x);
        EXPECT_EQ(atoms[i].y, before[i - 1].y);
        EXPECT_EQ(atoms[i].z, before[i - 1].z);
    }
    // QFX's file describes lone pairs on sp3 oxygen and nitrogen only: this
    // molecule (carbonyl O, amide N, aryl S) gets none, so QFX can compute it.
    EXPECT_EQ(natom, 20);
    // The MMFF94 figures went with the choice: the summary names the field
    // chosen and shows no energy until a calculation under it.
    EXPECT_EQ(output_line(8), "ForceField = QFX");
    EXPECT_EQ(output_line(1), "");
    run_under(CMD_FF_QFX, CMD_SINGLE_POINT);
    EXPECT_NEAR(energies.total, direct, 1e-6);
    EXPECT_EQ(output_line(8), "ForceField = QFX");
    char steric[64];
    std::snprintf(steric, sizeof steric, "Steric Energy = %-8.3f", energies.total);
    EXPECT_EQ(output_line(1), steric);
    std::printf("[ figures  ] QFX %.3f opened under QFX, %.3f after MMFF94 then QFX\n", direct, energies.total);
    gui::close_main_window();
}

// What the Output window shows belongs to the structure shown and to the
// calculation last run on it: no heat of formation from an earlier run, no
// improper-torsion line of another field, nothing after Erase; Mark >
// H-Bonds and the status bar agree.
TEST(FirstDay, OutputWindowShowsOnlyTheLastCalculationOnTheStructureShown)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_output"));
    ASSERT_EQ(open_named_file(gui::data_file("analysis/ibuprofen.sdf").c_str()), 1);
    run_under(CMD_FF_QFX, CMD_MINIMIZE);
    EXPECT_EQ(output_line(2).rfind("Heat Form = ", 0), 0u) << output_line(2);
    run_under(CMD_FF_MM3, CMD_SINGLE_POINT);
    EXPECT_EQ(output_line(8), "ForceField = MM3");
    EXPECT_EQ(output_line(2), "");   // a single point gives no heat of formation
    run_under(CMD_FF_OPLSAA, CMD_SINGLE_POINT);
    EXPECT_EQ(output_line(8), "ForceField = Oplsaa");
    EXPECT_EQ(output_line(2), "Heat Formation = Not Supported");
    EXPECT_EQ(output_line(17).rfind("Imptor", 0), 0u);
    run_under(CMD_FF_QFX, CMD_SINGLE_POINT);
    EXPECT_EQ(output_line(8), "ForceField = QFX");
    EXPECT_EQ(output_line(17), "");
    EXPECT_EQ(output_line(2), "");

    // Erase, agreed to and the work not saved: nothing of it stays.
    atoms[1].x += 0.5;   // unsaved work
    std::vector<std::string> asked;
    gui::command_with(CMD_ERASE_ALL, [&] {
        for (const char* caption : {"Erase", "Save Changes"}) {
            HWND box = nullptr;
            if (!gui::wait_for([&] { return (box = FindWindowA("#32770", caption)) != nullptr; }, 5000))
                return;
            asked.push_back(caption);
            // Yes to the erase, No (Don't Save) to the save question.
            PostMessageA(box, WM_COMMAND, std::string(caption) == "Erase" ? IDYES : IDNO, 0);
            gui::wait_for([&] { return FindWindowA("#32770", caption) == nullptr; }, 5000);
        }
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"Erase", "Save Changes"}));
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(output_line(1), "");
    EXPECT_EQ(output_line(2), "");
    EXPECT_EQ(output_line(6), "MW =     0.00, ExtMass = 0.0000   ");

    // Mark > H-Bonds: the check mark and the status bar say the same.
    for (int k = 0; k < 2; ++k) {
        menu(CMD_HBONDS);
        const bool ticked = (GetMenuState(GetMenu(hwnd_main), CMD_HBONDS, MF_BYCOMMAND) & MF_CHECKED) != 0;
        char bar[512];
        format_status_bar(bar, sizeof bar);
        EXPECT_NE(std::string(bar).find(ticked ? "HBond: On" : "HBond: Off"), std::string::npos) << bar;
    }
    gui::close_main_window();
}

// File > Open over unsaved work: after Delete Current the program offers to
// save it; Cancel keeps everything as it was, Don't Save opens the file.
TEST(FirstDay, OpenOverUnsavedWorkOffersToSaveIt)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_open"));
    ASSERT_EQ(open_named_file(gui::data_file("analysis/ibuprofen.sdf").c_str()), 1);
    atoms[2].y += 0.7;   // unsaved work
    const double moved = atoms[2].y;
    const std::string other = gui::data_file("forcefield/acetamidothiophenol.sdf");
    for (int answer : {IDCANCEL, IDNO}) {
        SCOPED_TRACE(answer);
        bool asked = false;
        gui::command_with(CMD_OPEN, [&] {
            if (!gui::fill_file_dialog(GetCurrentProcessId(), "Open", other))
                return;
            HWND dlg = nullptr;
            if (!gui::wait_for([&] { return (dlg = FindWindowA("#32770", "Structure Exists")) != nullptr; }, 5000))
                return;
            gui::screenshot("firstday_keep_or_delete");
            // Delete Current.
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 103)));
            HWND box = nullptr;
            if (!gui::wait_for([&] { return (box = FindWindowA("#32770", "Save Changes")) != nullptr; }, 5000))
                return;
            asked = true;
            gui::screenshot("firstday_save_changes");
            PostMessageA(box, WM_COMMAND, answer, 0);
        });
        EXPECT_TRUE(asked);
        if (answer == IDCANCEL) {
            EXPECT_EQ(natom, 33);
            EXPECT_EQ(atoms[2].y, moved);
            EXPECT_EQ(structure_changed(), 1);
        } else {
            EXPECT_EQ(natom, 20);
        }
    }
    gui::close_main_window();
}

// The XLogP line of the Output window is a property of the molecule: the
// same after a single point under QFX, MM3 and MMFF94 (MM3's pi marks once
// gave another value). Beside it, RDKit's Crippen logP of the same files
// (Chem.Crippen.MolLogP, RDKit 2022.09) and the measured logP, for the
// report: XLogP is another method, so only a loose agreement is asked.
TEST(FirstDay, XlogpDoesNotDependOnTheForceField)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_xlogp"));
    const struct {
        const char* name;
        double crippen, measured;
    } drugs[] = {
        {"paracetamol", 1.3506, 0.46}, {"aspirin", 1.3101, 1.19},   {"caffeine", 0.0619, -0.07},
        {"nicotine", 1.8483, 1.17},    {"diazepam", 3.1538, 2.82},  {"lidocaine", 2.5837, 2.44},
        {"naproxen", 3.0365, 3.18},    {"phenacetin", 2.0437, 1.58}, {"ibuprofen", 3.0732, 3.97},
    };
    double worst_crippen = 0.0, sum_abs = 0.0;
    int given = 0, not_given = 0;
    for (const auto& d : drugs) {
        SCOPED_TRACE(d.name);
        new_structure();
        ASSERT_EQ(open_named_file(gui::data_file(std::string("analysis/drugs/") + d.name + ".sdf").c_str()), 1);
        std::string first;
        for (int ff : {CMD_FF_QFX, CMD_FF_MM3, CMD_FF_MMFF94, CMD_FF_QFX}) {
            run_under(ff, CMD_SINGLE_POINT);
            const std::string line = output_line(4);
            EXPECT_EQ(line.rfind("XLogP = ", 0), 0u) << line;
            if (first.empty())
                first = line;
            EXPECT_EQ(line, first) << "force field command " << ff;
        }
        std::printf("[ figures  ] %-12s %s\n", d.name, first.c_str());
        if (first.find("n/a") != std::string::npos) {
            ++not_given;
            continue;
        }
        const double value = std::atof(first.c_str() + 8);
        EXPECT_NEAR(value, d.crippen, 1.5);
        ++given;
        worst_crippen = std::max(worst_crippen, std::fabs(value - d.crippen));
        sum_abs += std::fabs(value - d.measured);
        std::printf("[ figures  ] %-12s XLogP %7.3f  Crippen %7.3f  measured %6.2f\n", d.name, value, d.crippen,
                    d.measured);
    }
    std::printf("[ figures  ] XLogP: worst |XLogP - Crippen| %.2f, mean |XLogP - measured| %.2f over %d drugs; "
                "%d not given\n",
                worst_crippen, given > 0 ? sum_abs / given : 0.0, given, not_given);
    EXPECT_GE(given, 5);
    gui::close_main_window();
}

// Templates > Amino Acids with Connect, Ala then Gly, and a Single Point
// under QFX, MM3 and MMFF94: the dipeptide sets up under each field (no
// "Parameters missing": QFX puts no lone pair on the carbonyl oxygens,
// whose bond to a lone pair its file does not have).
TEST(FirstDay, AlaGlyFromTheTemplatePaletteComputesUnderEveryField)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_alagly"));
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_AMINO, 0);
    gui::pump();
    ASSERT_TRUE(hwnd_aminoacids != nullptr && IsWindow(hwnd_aminoacids));
    auto press = [](int id) {
        SendMessageA(GetDlgItem(hwnd_aminoacids, id), BM_CLICK, 0, 0);
        gui::pump();
    };
    press(125);   // Connect
    press(1);     // Ala
    press(9);     // Gly
    press(1002);
    ASSERT_EQ(reslist.count, 2);
    for (int ff : {CMD_FF_QFX, CMD_FF_MM3, CMD_FF_MMFF94, CMD_FF_QFX}) {
        SCOPED_TRACE(ff);
        gui::BoxCloser boxes(GetCurrentProcessId());
        menu(ff);
        menu(CMD_SINGLE_POINT);
        for (const std::string& t : boxes.texts())
            EXPECT_EQ(t.find("Parameters missing"), std::string::npos) << t;
        EXPECT_LT(energies.total, 9000.0);
        EXPECT_NE(shown_calc.ff, 0);
        std::printf("[ figures  ] Ala-Gly single point %s: %.3f kcal/mol\n", output_line(8).c_str(), energies.total);
    }
    gui::close_main_window();
}

// Templates > Amino Acids with Connect, Ala, Gly, Phe and Arg, Force Field >
// QFX, Single Point and Minimize: an energy shown after the single point and
// no "Parameters missing" (arginine's imine nitrogen, with the lone pair QFX
// draws on it, was once typed as an ammonium nitrogen); Minimize ends
// converged (no "NOT converged" line and no reason to go on on the Output
// window's first line) at a lower energy. Then the same under MM3 and
// MMFF94. Screenshot: firstday_alaglyphe.
TEST(FirstDay, AlaGlyPheArgFromThePaletteMinimizesToConvergence)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_alaglyphe"));
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_AMINO, 0);
    gui::pump();
    ASSERT_TRUE(hwnd_aminoacids != nullptr && IsWindow(hwnd_aminoacids));
    auto press = [](int id) {
        SendMessageA(GetDlgItem(hwnd_aminoacids, id), BM_CLICK, 0, 0);
        gui::pump();
    };
    press(125);   // Connect
    press(1);     // Ala
    press(9);     // Gly
    press(15);    // Phe
    press(2);     // Arg
    press(1002);
    ASSERT_EQ(reslist.count, 4);
    for (int ff : {CMD_FF_QFX, CMD_FF_MM3, CMD_FF_MMFF94}) {
        SCOPED_TRACE(ff);
        gui::BoxCloser boxes(GetCurrentProcessId());
        menu(ff);
        menu(CMD_SINGLE_POINT);
        for (const std::string& t : boxes.texts())
            EXPECT_EQ(t.find("Parameters missing"), std::string::npos) << t;
        const std::string single = output_line(1);
        ASSERT_EQ(single.rfind("Steric Energy = ", 0), 0u) << single;
        const double start = std::atof(single.c_str() + 16);
        EXPECT_LT(start, 9000.0);
        menu(CMD_MINIMIZE);
        gui::pump();
        for (const std::string& t : boxes.texts())
            EXPECT_EQ(t.find("Parameters missing"), std::string::npos) << t;
        const std::string minimized = output_line(1);
        ASSERT_EQ(minimized.rfind("Steric Energy = ", 0), 0u) << minimized;
        const double end = std::atof(minimized.c_str() + 16);
        EXPECT_NE(output_line(7).rfind("NOT converged", 0), 0u);   // no "NOT converged: Grms = ..."
        EXPECT_EQ(output_line(0), "");   // no reason it stopped short
        EXPECT_LT(end, start);
        std::printf("[ figures  ] Ala-Gly-Phe-Arg %s: single point %.3f, minimized %.3f kcal/mol\n",
                    output_line(8).c_str(), start, end);
        if (ff == CMD_FF_QFX)
            gui::screenshot("firstday_alaglyphe");
    }
    gui::close_main_window();
}

// Escape pressed to close a menu or a dialog, then Compute > Minimize: the
// run is not stopped by that earlier key (the key state keeps a press until
// it is next asked, and the run asks at its first step).
TEST(FirstDay, EscapeThatClosedAMenuDoesNotStopTheNextMinimize)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_escape"));
    ASSERT_EQ(open_named_file(gui::data_file("forcefield/acetamidothiophenol.sdf").c_str()), 1);
    menu(CMD_FF_QFX);
    keybd_event(VK_ESCAPE, 0, 0, 0);
    Sleep(30);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    gui::pump();
    Sleep(200);
    run_under(CMD_FF_QFX, CMD_MINIMIZE);
    gui::pump();
    EXPECT_EQ(output_line(0).find("Escape"), std::string::npos) << output_line(0);
    EXPECT_NE(output_line(7).rfind("NOT converged", 0), 0u);   // no "NOT converged: Grms = ..."
    std::printf("[ figures  ] after Escape: %s / %s\n", output_line(0).c_str(), output_line(1).c_str());
    gui::screenshot("firstday_escape");
    gui::close_main_window();
}

// Templates > Transition States, O-Sn2 and then C-Sn2 in a new window, and
// under QFX, MM3 and MMFF94 Single Point and Minimize: no error box (QFX
// once filled the bare methyl and the hydroxide with hydrogens that lay on
// top of each other, and the single point said the energy overflowed), the
// atoms the palette drew and no more, and Minimize ends converged below the
// start. Screenshot: firstday_osn2.
TEST(FirstDay, Sn2TemplatesComputeUnderEveryField)
{
    for (int button : {107, 108}) {
        SCOPED_TRACE(button);
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_sn2"));
        SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_TS, 0);
        gui::pump();
        ASSERT_TRUE(hwnd_transstate != nullptr && IsWindow(hwnd_transstate));
        SendMessageA(GetDlgItem(hwnd_transstate, button), BM_CLICK, 0, 0);
        gui::pump();
        ASSERT_EQ(natom, 7);
        for (int ff : {CMD_FF_QFX, CMD_FF_MM3, CMD_FF_MMFF94}) {
            SCOPED_TRACE(ff);
            gui::BoxCloser boxes(GetCurrentProcessId());
            menu(ff);
            menu(CMD_SINGLE_POINT);
            EXPECT_TRUE(boxes.texts().empty()) << (boxes.texts().empty() ? "" : boxes.texts()[0]);
            int drawn = 0;
            for (int i = 1; i <= natom; ++i)
                drawn += atoms[i].atnum != 0 ? 1 : 0;
            EXPECT_EQ(drawn, 7);
            const std::string single = output_line(1);
            ASSERT_EQ(single.rfind("Steric Energy = ", 0), 0u) << single;
            const double start = std::atof(single.c_str() + 16);
            menu(CMD_MINIMIZE);
            gui::pump();
            EXPECT_TRUE(boxes.texts().empty()) << (boxes.texts().empty() ? "" : boxes.texts()[0]);
            const std::string minimized = output_line(1);
            ASSERT_EQ(minimized.rfind("Steric Energy = ", 0), 0u) << minimized;
            const double end = std::atof(minimized.c_str() + 16);
            EXPECT_NE(output_line(7).rfind("NOT converged", 0), 0u);
            EXPECT_EQ(output_line(0), "");
            EXPECT_LT(end, start);
            std::printf("[ figures  ] %s %s: single point %.3f, minimized %.3f kcal/mol\n",
                        button == 107 ? "O-Sn2" : "C-Sn2", output_line(8).c_str(), start, end);
            if (button == 107 && ff == CMD_FF_QFX)
                gui::screenshot("firstday_osn2");
        }
        gui::close_main_window();
    }
}

// Templates > Organometallics, ferrocene and then 9-BBN in a new window:
// Force Field > MMFF94 and MM3, Single Point and Minimize are refused before
// any energy (MMFF94 once drew ferrocene's iron through its rings without
// bound), and the box names the atoms, the field and the one that covers
// them under the system's own first line; Force Field > QFX then computes
// and minimizes. Screenshot: firstday_ferrocene_mmff.
TEST(FirstDay, MetalAndBoronTemplatesAreRefusedByNameWhereAFieldLacksThem)
{
    struct Step {
        int button;
        int ff;
        const char* first;   // the system's own line
        const char* why;     // the explanation under it
    };
    const Step steps[] = {
        {107, CMD_FF_MMFF94, "Parameters missing. See voran.err for information",
         "MMFF94 has no parameters for the metal atom Fe 1 and its bonds: it holds metals only as free ions. QFX "
         "covers it: choose Force Field > QFX."},
        {107, CMD_FF_MM3, "Parameters missing. See voran.err for information",
         "MM3 has no parameters for the metal atom Fe 1 and its bonds: it holds metals only as free ions. QFX "
         "covers it: choose Force Field > QFX."},
        {116, CMD_FF_MMFF94, "Error setting atom types in FField: 7 1 0 5",
         "MMFF94 has no atom type for B 1. QFX and MM3 have types for it: choose one of them in the Force Field "
         "menu."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_metal"));
        SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_ORGANOMETALLIC, 0);
        gui::pump();
        ASSERT_TRUE(hwnd_orgmet != nullptr && IsWindow(hwnd_orgmet));
        SendMessageA(GetDlgItem(hwnd_orgmet, s.button), BM_CLICK, 0, 0);
        gui::pump();
        ASSERT_GT(natom, 0);
        for (int calc : {CMD_SINGLE_POINT, CMD_MINIMIZE}) {
            gui::BoxCloser boxes(GetCurrentProcessId());
            menu(s.ff);
            menu(calc);
            gui::pump();
            ASSERT_EQ(boxes.texts().size(), 1u);
            EXPECT_EQ(boxes.texts()[0], std::string(s.first) + "\n" + s.why);
            EXPECT_EQ(output_line(1), "Steric Energy = 9999.000");   // the failure mark, no energy
            if (s.button == 107 && s.ff == CMD_FF_MMFF94 && calc == CMD_MINIMIZE)
                gui::screenshot("firstday_ferrocene_mmff");
        }
        gui::BoxCloser boxes(GetCurrentProcessId());
        menu(CMD_FF_QFX);
        menu(CMD_MINIMIZE);
        gui::pump();
        EXPECT_TRUE(boxes.texts().empty()) << (boxes.texts().empty() ? "" : boxes.texts()[0]);
        EXPECT_NE(output_line(7).rfind("NOT converged", 0), 0u);
        const std::string minimized = output_line(1);
        ASSERT_EQ(minimized.rfind("Steric Energy = ", 0), 0u) << minimized;
        std::printf("[ figures  ] orgmet %d under QFX after the refusal: %s\n", s.button - 100, minimized.c_str());
        gui::close_main_window();
    }
}

// Templates > Amino Acids with Connect, Ala, Acet and NME: the capped
// alanine starts near its minimum under each field (the join once left the
// new amide bonds 1.51 and 1.85 A long at the amine's angle, and the Single
// Point showed 45.8 kcal/mol under QFX, 100.5 under MM3 and 63.3 under
// MMFF94 against minima of -3.6, -3.8 and -17.7), and Minimize converges.
TEST(FirstDay, CappedAlanineFromThePaletteStartsNearItsMinimum)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_acetalanme"));
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_AMINO, 0);
    gui::pump();
    ASSERT_TRUE(hwnd_aminoacids != nullptr && IsWindow(hwnd_aminoacids));
    for (int id : {125, 1, 43, 45}) {   // Connect, Ala, Acet, NME
        SendMessageA(GetDlgItem(hwnd_aminoacids, id), BM_CLICK, 0, 0);
        gui::pump();
    }
    SendMessageA(GetDlgItem(hwnd_aminoacids, 1002), BM_CLICK, 0, 0);
    gui::pump();
    const struct {
        int ff;
        double below;
    } fields[] = {{CMD_FF_QFX, 15.0}, {CMD_FF_MM3, 25.0}, {CMD_FF_MMFF94, 10.0}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.ff);
        gui::BoxCloser boxes(GetCurrentProcessId());
        menu(f.ff);
        menu(CMD_SINGLE_POINT);
        EXPECT_TRUE(boxes.texts().empty()) << (boxes.texts().empty() ? "" : boxes.texts()[0]);
        const std::string single = output_line(1);
        ASSERT_EQ(single.rfind("Steric Energy = ", 0), 0u) << single;
        const double start = std::atof(single.c_str() + 16);
        if (f.ff == CMD_FF_QFX)
            EXPECT_LT(start, f.below);   // the later fields start from the minimized structure
        menu(CMD_MINIMIZE);
        gui::pump();
        EXPECT_NE(output_line(7).rfind("NOT converged", 0), 0u);
        const double end = std::atof(output_line(1).c_str() + 16);
        EXPECT_LE(end, start + 1e-6);
        std::printf("[ figures  ] Acet-Ala-NME %s: single point %.3f, minimized %.3f kcal/mol\n",
                    output_line(8).c_str(), start, end);
        if (f.ff == CMD_FF_QFX)
            gui::screenshot("firstday_acetalanme");
    }
    gui::close_main_window();
}

// Templates > Amino Acids with Connect, Ala then Gly, then File > Save typed
// as alagly.pdb in the Save As dialog: the file holds the dipeptide as
// ATOM records of ALA 1 and GLY 2 of chain A with their atom names (N, CA,
// C, O, CB, HA2, ...), not HETATM records of an unknown residue.
// Screenshot: firstday_alagly_pdb.
TEST(FirstDay, AlaGlyFromThePaletteIsSavedAsItsResidues)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_alagly_pdb"));
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_AMINO, 0);
    gui::pump();
    ASSERT_TRUE(hwnd_aminoacids != nullptr && IsWindow(hwnd_aminoacids));
    for (int id : {125, 1, 9}) {   // Connect, Ala, Gly
        SendMessageA(GetDlgItem(hwnd_aminoacids, id), BM_CLICK, 0, 0);
        gui::pump();
    }
    SendMessageA(GetDlgItem(hwnd_aminoacids, 1002), BM_CLICK, 0, 0);
    gui::pump();
    const std::string path = gui::make_work_dir("firstday_alagly_pdb") + "\\alagly.pdb";
    DeleteFileA(path.c_str());
    {
        gui::BoxCloser boxes(GetCurrentProcessId(), "Save As");
        bool filled = false;
        gui::command_with(CMD_SAVE, [&] { filled = gui::fill_file_dialog(GetCurrentProcessId(), "Save As", path); });
        EXPECT_TRUE(filled);
        const std::vector<std::string> captions = boxes.captions(), texts = boxes.texts();
        for (std::size_t i = 0; i < texts.size(); ++i)
            ADD_FAILURE() << "box \"" << captions[i] << "\": " << texts[i];
    }
    const std::string text = gui::read_file(path);
    ASSERT_EQ(text.rfind("HEADER", 0), 0u) << text.substr(0, 200);
    EXPECT_EQ(text.find("\nHETATM"), std::string::npos) << text;
    EXPECT_EQ(text.find("UNK"), std::string::npos) << text;
    // Columns 13-27 of the records: atom name, residue name, chain, number.
    std::vector<std::string> fields;
    for (size_t at = text.find("\nATOM  "); at != std::string::npos; at = text.find("\nATOM  ", at + 1))
        fields.push_back(text.substr(at + 13, 14));
    for (const char* want : {" N   ALA A   1", " CA  ALA A   1", " C   ALA A   1", " O   ALA A   1",
                             " CB  ALA A   1", " HA  ALA A   1", " N   GLY A   2", " CA  GLY A   2",
                             " C   GLY A   2", " O   GLY A   2", " OXT GLY A   2", " HA2 GLY A   2"})
        EXPECT_NE(std::find(fields.begin(), fields.end(), want), fields.end()) << want << "\n" << text;
    int real_atoms = 0;   // lone pairs are not written
    for (int i = 1; i <= natom; ++i)
        real_atoms += atoms[i].type != 0 && atoms[i].atnum >= 1 ? 1 : 0;
    EXPECT_EQ(fields.size(), static_cast<size_t>(real_atoms));
    gui::show_and_shoot("firstday_alagly_pdb");
    gui::close_main_window();
}

// File > Open of a PDB ligand without element columns: each atom's element
// is read from where its name stands (" NBF" from column 14 is a nitrogen,
// "CL1 " from column 13 a chlorine, "ZN  " zinc), as RDKit 2022.09.3 reads
// the same lines (Chem.MolFromPDBBlock, sanitize=False: Cl, C, N, Zn). The
// Output window's molecular weight is that of ClCH2N + Zn, 12.011 + 14.007 +
// 35.453 + 65.38 = 126.85 without hydrogens (with niobium for the nitrogen
// and carbon for the chlorine it was 182.3).
TEST(FirstDay, APdbLigandIsReadWithTheElementsItsNameColumnsGive)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_pdb_elements"));
    const std::string file = gui::make_work_dir("firstday_pdb_elements_files") + "\\ligand.pdb";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("HETATM    1 CL1  LIG A   1       0.000   0.000   0.000  1.00  0.00\n"
               "HETATM    2  C1  LIG A   1       1.770   0.000   0.000  1.00  0.00\n"
               "HETATM    3  NBF LIG A   1       2.250   1.380   0.000  1.00  0.00\n"
               "HETATM    4 ZN    ZN A   2       8.000   0.000   0.000  1.00  0.00\n"
               "END\n",
               f);
    std::fclose(f);
    {
        gui::BoxCloser boxes(GetCurrentProcessId(), "Open");
        gui::command_with(CMD_OPEN, [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Open", file); });
        gui::pump();
        const std::vector<std::string> captions = boxes.captions(), texts = boxes.texts();
        for (std::size_t i = 0; i < texts.size(); ++i)
            ADD_FAILURE() << "box \"" << captions[i] << "\": " << texts[i];
    }
    ASSERT_EQ(natom, 4);
    const int want[] = {17, 6, 7, 30};
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].atnum, want[i - 1]) << "atom " << i;
    const std::string mw = output_line(6);
    ASSERT_EQ(mw.rfind("MW = ", 0), 0u) << mw;
    EXPECT_NEAR(std::atof(mw.c_str() + 5), 126.85, 0.05) << mw;
    std::printf("[ figures  ] ligand.pdb: %s\n", mw.c_str());
    gui::show_and_shoot("firstday_pdb_elements");
    gui::close_main_window();
}

// Every edit through the window that changes the atoms, after a QFX
// Minimize whose energy, heat of formation and dipole the Output window
// shows: none of them stays beside the edited structure (a template added
// to a molecule once left the old energies beside the new atom count), and
// the status bar counts the atoms now there.
TEST(FirstDay, AnEditLeavesNoFigureOfTheStructureBefore)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_edits"));
    auto press_in = [](HWND& palette, int open_command, int id) {
        menu(open_command);
        gui::pump();
        ASSERT_TRUE(palette != nullptr && IsWindow(palette));
        SendMessageA(GetDlgItem(palette, id), BM_CLICK, 0, 0);
        gui::pump();
        DestroyWindow(palette);
        gui::pump();
    };
    const struct {
        const char* path;
        std::function<void()> edit;
    } paths[] = {
        {"Templates > Amino Acids > Ala", [&] { press_in(hwnd_aminoacids, CMD_TPL_AMINO, 1); }},
        {"Templates > Rings > C6", [&] { press_in(hwnd_rings, CMD_TPL_RINGS, 102); }},
        {"Edit > Select All, Copy, Paste",
         [] {
             menu(CMD_SELECT_ALL);
             menu(CMD_COPY);
             menu(CMD_PASTE);
         }},
        {"Edit > Delete of the atom picked last",
         [] {
             selected[1] = natom;
             menu(CMD_DELETE_SELECTED);
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        new_structure();
        ASSERT_EQ(open_named_file(gui::data_file("forcefield/acetamidothiophenol.sdf").c_str()), 1);
        open_output_window("Output");
        run_under(CMD_FF_QFX, CMD_MINIMIZE);
        ASSERT_EQ(output_line(2).rfind("Heat Form = ", 0), 0u) << output_line(2);
        ASSERT_EQ(output_line(3).rfind("Dip Moment = ", 0), 0u) << output_line(3);
        ASSERT_NE(output_line(1), "");
        const int before = natom;
        {
            gui::BoxCloser boxes(GetCurrentProcessId());
            p.edit();
            gui::pump();
        }
        EXPECT_NE(natom, before);
        EXPECT_EQ(output_line(1), "");
        EXPECT_EQ(output_line(2), "");
        EXPECT_EQ(output_line(3), "");
        EXPECT_NE(output_line(7).rfind("NOT converged", 0), 0u);
        EXPECT_NE(status_bar_text().find("Natom: " + std::to_string(natom) + " "), std::string::npos)
            << status_bar_text();
        std::printf("[ figures  ] %s: %d -> %d atoms, %s\n", p.path, before, natom, output_line(1).c_str());
    }
    gui::show_and_shoot("firstday_edit_forgets");
    gui::close_main_window();
}

// File > Open of a SMILES file: no calculation has run, so the Output window
// shows no dipole moment (it once showed "Dip Moment = 0.000"); a Single
// Point then shows the dipole it computed.
TEST(FirstDay, ASmilesFileOpenedShowsNoDipoleUntilOneIsComputed)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_smiles_dipole"));
    const std::string dir = gui::make_work_dir("firstday_smiles_dipole_files");
    const std::string file = dir + "\\ethanol.smi";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("CCO ethanol\n", f);
    std::fclose(f);
    // A structure with a computed dipole first: the file replaces it.
    ASSERT_EQ(open_named_file(gui::data_file("forcefield/acetamidothiophenol.sdf").c_str()), 1);
    run_under(CMD_FF_MMFF94, CMD_SINGLE_POINT);
    ASSERT_EQ(output_line(3).rfind("Dip Moment = ", 0), 0u) << output_line(3);
    new_structure();
    {
        // File > Open, the file typed into its dialog.
        gui::BoxCloser boxes(GetCurrentProcessId(), "Open");
        gui::command_with(CMD_OPEN, [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Open", file); });
        gui::pump();
        EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
    }
    ASSERT_GE(natom, 3);
    EXPECT_EQ(output_line(3), "");
    EXPECT_EQ(output_line(2), "");
    run_under(CMD_FF_MMFF94, CMD_SINGLE_POINT);
    const std::string dip = output_line(3);
    ASSERT_EQ(dip.rfind("Dip Moment = ", 0), 0u) << dip;
    // Ethanol: about 1.7 D (1.69 measured in the gas phase); MMFF94's charges give the same order.
    EXPECT_GT(std::atof(dip.c_str() + 13), 0.8);
    EXPECT_LT(std::atof(dip.c_str() + 13), 2.8);
    std::printf("[ figures  ] ethanol from SMILES, MMFF94 single point: %s\n", dip.c_str());
    gui::close_main_window();
}

// A KQFX search of n-butane under QFX ends with the "Kqfx job ... is
// finished" box: behind it the Output window already shows the structure the
// search left, not the heat of formation and strain energy of the structure
// it started from (once shown until OK was pressed); after OK the lowest
// conformer is minimized and its figures shown.
TEST(FirstDay, SearchEndBoxStandsBeforeNoFigureOfTheStartingStructure)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("firstday_kqfx_end"));
    ASSERT_EQ(open_named_file(gui::data_file("kqfx/butane.sdf").c_str()), 1);
    open_output_window("Output");
    ASSERT_NE(hwnd_output, nullptr);
    run_under(CMD_FF_QFX, CMD_MINIMIZE);
    const std::string start_heat = output_line(2);
    ASSERT_EQ(start_heat.rfind("Heat Form = ", 0), 0u) << start_heat;

    // The search as the set-up dialog leaves it with the rotatable bond chosen.
    const std::string runs = gui::make_work_dir("firstday_kqfx_end_runs");
    std::snprintf(outdir, sizeof outdir, "%s", runs.c_str());
    std::snprintf(outname, sizeof outname, "bend.vrx");
    set_kqfx_defaults();
    kqfxset.max = 40;
    kqfxset.min = 20;
    kqfxset.dup = 20;
    ASSERT_TRUE(find_bond_setup().ok());
    ASSERT_GE(rotbonds.nrotbond, 1);
    for (int k = 0; k < rotbonds.nrotbond; ++k)
        kqfxset.Bond[static_cast<std::size_t>(kqfxset.NumBonds++)] = {rotbonds.a[k], rotbonds.b[k],
                                                                      rotbonds.rotstep[k]};
    PaintSpy::install();
    const std::string name = title;
    const KqfxOutcome out = run_kqfx_search();
    ASSERT_NE(out.message.find("Kqfx job bend is finished."), std::string::npos) << out.message;
    std::string behind[4], box_text;
    gui::act_with([&] { show_search_outcome(out, name); },
                  [&] {
                      HWND box = nullptr;
                      if (!gui::wait_for([&] { return (box = FindWindowA("#32770", "KQFX Run")) != nullptr; },
                                         20000))
                          return;
                      Sleep(700);   // what the window paints while the box waits
                      for (int n = 0; n < 4; ++n)
                          behind[n] = PaintSpy::line(n);
                      gui::screenshot("firstday_kqfx_end_box");
                      PostMessageA(box, WM_COMMAND, IDOK, 0);
                  });
    PaintSpy::remove();
    // The molecule keeps its name; the conformer titles stay in the files.
    EXPECT_EQ(std::string(title), name);
    std::printf("[ figures  ] behind the end box: '%s' '%s' '%s'; after OK: '%s' '%s'\n", behind[1].c_str(),
                behind[2].c_str(), behind[3].c_str(), output_line(1).c_str(), output_line(2).c_str());
    // No heat of formation or dipole that is not the lowest conformer's own;
    // its steric energy is the one its file carries.
    EXPECT_EQ(behind[2], "") << "the starting structure's " << start_heat;
    EXPECT_EQ(behind[3], "");
    EXPECT_EQ(behind[1].rfind("Steric Energy = ", 0), 0u) << behind[1];
    // After OK: the lowest conformer minimized, its own heat of formation.
    EXPECT_EQ(output_line(2).rfind("Heat Form = ", 0), 0u) << output_line(2);
    gui::close_main_window();
}

} // namespace

