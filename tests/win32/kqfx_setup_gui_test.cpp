// Compute > KQFX Search in the running program on n-butane: the result file
// is chosen first and names the job; the set-up dialog "Interface to KQFX"
// opens with its defaults; Run Kqfx with nothing
// to turn is refused, saying where bonds are chosen, and the dialog stays;
// the bond dialog lists the C2-C3 bond, Select All takes it and the dialog
// opened again shows it chosen; the options dialog refuses a zero
// temperature and keeps its OK; the comparison dialog refuses "Specific
// non-volatile atoms" without atoms; the ring dialog of an acyclic molecule
// lists no ring; an empty job name is refused; then Run Kqfx runs the
// search to its end and leaves the sorted results and the population report
// in the folder of the chosen file.
// Edit > Select All before the bond dialog picks no bonds to search.
// Screenshots: kqfx_setup, kqfx_refused_without_bonds, kqfx_bonds,
// kqfx_options, kqfx_compare, kqfx_rings, kqfx_refused_without_name,
// kqfx_end_box, kqfx_after_search, kqfx_select_all_bonds.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

bool exists(const std::string& path) { return gui::file_exists(path); }

using gui::item_text;
using gui::press;
using gui::set_item;

bool checked(HWND dlg, int id) { return SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

int list_count(HWND dlg, int id) { return static_cast<int>(SendMessageA(GetDlgItem(dlg, id), LB_GETCOUNT, 0, 0)); }

std::string list_row(HWND dlg, int id, int row)
{
    char buf[256] = {};
    SendMessageA(GetDlgItem(dlg, id), LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// The process's visible dialog with this caption.
HWND wait_dialog(DWORD pid, const char* caption, DWORD ms = 10000)
{
    return gui::find_window(pid, "#32770", caption, ms);
}

// The text of a message box, then closed with OK.
std::string close_box(HWND box)
{
    std::string text;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        text += gui::window_text(c) + "|";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    gui::wait_for([&] { return !IsWindow(box); }, 5000);
    return text;
}

// The energies in the titles of a sorted result file ("{VRX n energy hf").
std::vector<double> titled_energies(const std::string& text)
{
    std::vector<double> out;
    size_t p = 0;
    while ((p = text.find("{VRX", p)) != std::string::npos) {
        int n = 0;
        double e = 0.0;
        if (std::sscanf(text.c_str() + p + 4, "%d %lf", &n, &e) == 2)
            out.push_back(e);
        ++p;
    }
    return out;
}

class KqfxSetupGui : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(KqfxSetupGui, AChemistSetsUpButaneAndRunsTheSearch)
{
    const std::string dir = gui::make_work_dir("kqfxsetup");
    const std::string copy = dir + "\\butane.sdf";
    ASSERT_TRUE(CopyFileA(gui::data_file("kqfx/butane.sdf").c_str(), copy.c_str(), FALSE));
    HWND main = gui::start_main(prog, "\"" + copy + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("butane") != std::string::npos; }, 15000))
        << gui::window_text(main);
    gui::send_command(main, CMD_FF_MMFF94);

    // The menu item is available and opens the set-up dialog with its defaults.
    // (The program's menu resource: another process's menu cannot be read.)
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "VRX9");
    ASSERT_NE(menu, nullptr);
    const UINT state = GetMenuState(menu, CMD_KQFX_SEARCH, MF_BYCOMMAND);
    DestroyMenu(menu);
    ASSERT_NE(state, static_cast<UINT>(-1));
    EXPECT_EQ(state & MF_GRAYED, 0u) << "Compute > KQFX Search is enabled";
    // The search first asks for its result file: its folder takes the job's
    // files and its name names the job.
    const std::string runs = gui::make_work_dir("kqfxsetup_runs");
    gui::send_command(main, CMD_KQFX_SEARCH);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", runs + "\\bjob.vrx"));
    HWND dlg = wait_dialog(prog.pid, "Interface to KQFX");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 103) == "3.500000"; }, 5000)) << item_text(dlg, 103);
    EXPECT_EQ(item_text(dlg, 121), "3.000000");
    EXPECT_EQ(item_text(dlg, 131), "KQFX Conf Search");
    EXPECT_TRUE(checked(dlg, 114));
    EXPECT_FALSE(checked(dlg, 112));
    EXPECT_EQ(item_text(dlg, 101), "bjob");
    gui::screenshot("kqfx_setup");

    // Nothing to turn with torsion moves: refused, the dialog stays; the
    // line under the system's own says where the bonds are chosen.
    press(dlg, 110);
    HWND box = wait_dialog(prog.pid, "KQFX Setup");
    ASSERT_NE(box, nullptr);
    Sleep(300);
    gui::screenshot("kqfx_refused_without_bonds");
    const std::string refusal_text = close_box(box);
    EXPECT_NE(refusal_text.find("You must have at least one bond or ring to search in KQFX!"), std::string::npos);
    EXPECT_NE(refusal_text.find("Setup Bonds, then Select All, searches every rotatable bond"), std::string::npos)
        << refusal_text;
    EXPECT_TRUE(IsWindowVisible(dlg)) << "the set-up dialog stays open after a refusal";

    // Bonds: the found list has the central bond; Select All takes it.
    press(dlg, 109);
    HWND bonds = wait_dialog(prog.pid, "KQFX Bond Setup");
    ASSERT_NE(bonds, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 100) >= 1; }, 5000));
    EXPECT_EQ(list_count(bonds, 101), 0);
    press(bonds, 105);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 101) == list_count(bonds, 100); }, 5000));
    EXPECT_EQ(list_row(bonds, 101, 0), list_row(bonds, 100, 0));
    gui::screenshot("kqfx_bonds");
    press(bonds, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(bonds); }, 5000));
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 108) == "1"; }, 5000)) << item_text(dlg, 108);
    // Opened again before the run, the bond dialog shows the bond chosen.
    press(dlg, 109);
    bonds = wait_dialog(prog.pid, "KQFX Bond Setup");
    ASSERT_NE(bonds, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 100) >= 1; }, 5000));
    EXPECT_EQ(list_count(bonds, 101), 1);
    EXPECT_EQ(list_row(bonds, 101, 0), list_row(bonds, 100, 0));
    press(bonds, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(bonds); }, 5000));
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 108) == "1"; }, 5000)) << item_text(dlg, 108);

    // Options: a zero temperature is refused; then a cap on the minimizations.
    press(dlg, 117);
    HWND opts = wait_dialog(prog.pid, "Advance KQFX Options");
    ASSERT_NE(opts, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(opts, 111) == "300.000000"; }, 5000));
    EXPECT_EQ(item_text(opts, 130), "No");
    EXPECT_TRUE(checked(opts, 134)) << "MMFF94 chosen";
    EXPECT_TRUE(checked(opts, 102));
    Sleep(500);
    gui::screenshot("kqfx_options");
    set_item(opts, 111, "0");
    press(opts, IDOK);
    box = wait_dialog(prog.pid, "KQFX Options");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(close_box(box).find("The Boltzmann temperature must be above 0 K."), std::string::npos);
    EXPECT_TRUE(IsWindowVisible(opts));
    set_item(opts, 111, "300");
    set_item(opts, 128, "200");
    press(opts, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(opts); }, 5000));

    // Comparison: specific atoms without any atom is refused; the default kept.
    press(dlg, 115);
    HWND comp = wait_dialog(prog.pid, "KQFX Compare");
    ASSERT_NE(comp, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return checked(comp, 100); }, 5000));
    EXPECT_TRUE(checked(comp, 110));
    EXPECT_TRUE(checked(comp, 114));
    press(comp, 105);
    ASSERT_TRUE(gui::wait_for([&] { return checked(comp, 105); }, 5000));
    gui::screenshot("kqfx_compare");
    press(comp, IDOK);
    // The dialog itself has this caption too: the box is the other window.
    HWND refusal = nullptr;
    gui::wait_for([&] {
        for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == prog.pid && w != comp && IsWindowVisible(w) && gui::window_text(w) == "KQFX Compare")
                refusal = w;
        }
        return refusal != nullptr;
    }, 10000);
    ASSERT_NE(refusal, nullptr);
    EXPECT_NE(close_box(refusal).find("Enter the numbers of the atoms to compare."), std::string::npos);
    EXPECT_TRUE(IsWindowVisible(comp));
    press(comp, 100);
    ASSERT_TRUE(gui::wait_for([&] { return checked(comp, 100); }, 5000));
    press(comp, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(comp); }, 5000));

    // Rings: butane has none to list.
    press(dlg, 106);
    HWND rings = wait_dialog(prog.pid, "Setup Rings for KQFX");
    ASSERT_NE(rings, nullptr);
    Sleep(300);
    EXPECT_EQ(list_count(rings, 100), 0);
    gui::screenshot("kqfx_rings");
    press(rings, IDCANCEL);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(rings); }, 5000));
    EXPECT_EQ(item_text(dlg, 105), "0");

    // A job without a name is refused: its files would have no name.
    set_item(dlg, 101, "");
    press(dlg, 110);
    box = wait_dialog(prog.pid, "KQFX Setup");
    ASSERT_NE(box, nullptr);
    Sleep(300);
    gui::screenshot("kqfx_refused_without_name");
    EXPECT_NE(close_box(box).find("Enter a job name: it names the files of the search"), std::string::npos);
    EXPECT_FALSE(exists(runs + "\\.vrx"));
    EXPECT_FALSE(exists(runs + "\\.rst"));
    EXPECT_TRUE(IsWindowVisible(dlg));
    set_item(dlg, 101, "bjob");

    // Run: the progress window, then the end message.
    press(dlg, 110);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 10000)) << "Run Kqfx closes the set-up dialog";
    HWND done = wait_dialog(prog.pid, "KQFX Run", 300000);
    ASSERT_NE(done, nullptr) << "the search did not end";
    Sleep(500);
    gui::screenshot("kqfx_end_box");
    EXPECT_NE(close_box(done).find("Kqfx job bjob is finished."), std::string::npos);
    Sleep(1500);
    gui::screenshot("kqfx_after_search");
    // The molecule keeps its name: no conformer title in the caption.
    EXPECT_NE(gui::window_text(main).find("butane"), std::string::npos) << gui::window_text(main);
    EXPECT_TRUE(exists(runs + "\\bjob1.vrx"));
    EXPECT_TRUE(exists(runs + "\\bjob2.vrx"));
    EXPECT_TRUE(exists(runs + "\\bjob.pkm"));
    EXPECT_FALSE(exists(runs + "\\bjob.tmp"));
    EXPECT_FALSE(exists(dir + "\\bjob1.vrx")) << "nothing goes to the last save folder";
    const std::string pkm = gui::read_text(runs + "\\bjob.pkm");
    EXPECT_NE(pkm.find(" KQFX Conformation Search Output Results\n"), std::string::npos) << pkm;
    EXPECT_NE(pkm.find("Pop conf     1 = "), std::string::npos) << pkm;
    EXPECT_NE(pkm.find("Entropy of mixing is: "), std::string::npos) << pkm;
    std::printf("[ figures  ] population report of the search:\n%s", pkm.c_str());

    // Run 2nd cycle on the first cycle's result, chosen in the Open dialog,
    // with a window of 0.5 kcal/mol typed in its box: the names come from
    // the chosen file (bjob1 -> bjob12.vrx, bjob12.pkm; the work files
    // bjob11.tmp and bjob11.rms are gone at the end), and only conformers
    // within 0.5 of the lowest are kept, sorted by energy.
    const std::vector<double> first = titled_energies(gui::read_text(runs + "\\bjob1.vrx"));
    ASSERT_GE(first.size(), 2u) << "the first cycle kept the anti and gauche forms";
    gui::send_command(main, CMD_KQFX_SEARCH);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", runs + "\\bjob.vrx"));
    dlg = wait_dialog(prog.pid, "Interface to KQFX");
    ASSERT_NE(dlg, nullptr);
    set_item(dlg, 121, "0.5");
    press(dlg, 122);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Open", runs + "\\bjob1.vrx")) << "no choice of the first result";
    done = wait_dialog(prog.pid, "KQFX Run", 300000);
    ASSERT_NE(done, nullptr) << "the second cycle did not end";
    EXPECT_NE(close_box(done).find("Kqfx job bjob1 is finished."), std::string::npos);
    Sleep(1500);
    gui::screenshot("kqfx_second_cycle");
    EXPECT_TRUE(exists(runs + "\\bjob12.pkm"));
    EXPECT_FALSE(exists(runs + "\\bjob11.tmp"));
    EXPECT_FALSE(exists(runs + "\\bjob11.rms"));
    const std::vector<double> second = titled_energies(gui::read_text(runs + "\\bjob12.vrx"));
    ASSERT_FALSE(second.empty());
    std::printf("[ figures  ] first cycle %zu conformers (%.3f .. %.3f), second cycle with 0.5: %zu\n", first.size(),
                first.front(), first.back(), second.size());
    for (size_t k = 1; k < second.size(); ++k)
        EXPECT_LE(second[k - 1], second[k]) << "sorted by energy";
    EXPECT_LT(second.back() - second.front(), 0.5) << "the box's window, not the default 3.0";
    size_t within = 0;
    for (double e : first)
        within += e - first.front() < 0.5 - 0.05;
    EXPECT_LE(second.size(), within);
    const std::string pkm2 = gui::read_text(runs + "\\bjob12.pkm");
    EXPECT_NE(pkm2.find(" KQFX Conformation Search Output Results\n"), std::string::npos) << pkm2;
}

} // namespace

namespace {

// A list row read as wide text (the list box of another process).
std::string wide_row(HWND dlg, int id, int row)
{
    wchar_t wide[256] = L"";
    SendMessageW(GetDlgItem(dlg, id), LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(wide));
    char buf[256] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr);
    return buf;
}

// Edit > Select All before Compute > KQFX Search > Setup Bonds: the whole
// structure selected is no bond picked, so the bonds to search stay empty
// (they listed butane's 1-2 and 3-4, the bonds to the methyl groups, beside
// the one rotatable bond 2-3 found); Select All in the dialog takes 2-3.
TEST_F(KqfxSetupGui, SelectAllOfTheStructurePicksNoBondsToSearch)
{
    const std::string dir = gui::make_work_dir("kqfxselectall");
    const std::string copy = dir + "\\butane.sdf";
    ASSERT_TRUE(CopyFileA(gui::data_file("kqfx/butane.sdf").c_str(), copy.c_str(), FALSE));
    HWND main = gui::start_main(prog, "\"" + copy + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("butane") != std::string::npos; }, 15000));
    gui::send_command(main, CMD_FF_MMFF94);
    gui::send_command(main, CMD_SELECT_ALL);
    Sleep(300);
    gui::send_command(main, CMD_KQFX_SEARCH);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", dir + "\\sjob.vrx"));
    HWND dlg = wait_dialog(prog.pid, "Interface to KQFX");
    ASSERT_NE(dlg, nullptr);
    Sleep(300);
    press(dlg, 109);
    HWND bonds = wait_dialog(prog.pid, "KQFX Bond Setup");
    ASSERT_NE(bonds, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 100) == 1; }, 5000));
    Sleep(300);
    gui::screenshot("kqfx_select_all_bonds");
    EXPECT_EQ(wide_row(bonds, 100, 0), "2 3   120");
    EXPECT_EQ(list_count(bonds, 101), 0) << wide_row(bonds, 101, 0) << " / " << wide_row(bonds, 101, 1);
    press(bonds, 105);
    ASSERT_TRUE(gui::wait_for([&] { return list_count(bonds, 101) == 1; }, 5000));
    EXPECT_EQ(wide_row(bonds, 101, 0), "2 3   120");
    press(bonds, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(bonds); }, 5000));
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 108) == "1"; }, 5000)) << item_text(dlg, 108);
    PostMessageA(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 5000));
    gui::send_command(main, CMD_EXIT);
    gui::wait_exit(prog, 20000);
}

} // namespace
