// The quantum-chemistry set-up dialogs under Wine: File > Save with each
// input format opens its dialog (found by caption), the dialog shows its
// initial state, its controls change the keywords it shows, and OK writes
// the file with them; Compute > Mopac asks for a missing program, writes the
// input, runs the program (a stand-in that records its arguments) in the
// input's folder with the file name as one argument, and asks to read the
// result. Screenshots of every dialog are kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

constexpr const char* ROOT = "Software\\Tarnwick\\voranex";

// Methanol as an MDL molfile: C1, O2, H3 on O, H4..H6 on C.
constexpr const char* METHANOL_MOL =
    "methanol\r\n  test\r\n\r\n"
    "  6  5  0  0  0  0  0  0  0  0999 V2000\r\n"
    "   -0.0464    0.6629    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "   -0.0464   -0.7580    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    0.8617   -1.0843    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "   -1.0872    0.9876    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    0.4449    1.0741    0.8889 H   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    0.4449    1.0741   -0.8889 H   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "  1  2  1  0\r\n  2  3  1  0\r\n  1  4  1  0\r\n  1  5  1  0\r\n  1  6  1  0\r\nM  END\r\n";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
    }
    return out;
}

// The whole text of a dialog item, however long.
std::string whole_text(HWND dlg, int id)
{
    HWND w = GetDlgItem(dlg, id);
    const int n = GetWindowTextLengthA(w);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(w, &s[0], n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Picks entry k of a drop-down list as the user would (the owner hears the change).
void choose(HWND dlg, int id, int k)
{
    HWND list = GetDlgItem(dlg, id);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(k), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

int chosen(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0)); }

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// Clicks a button and waits until the dialog has handled it.
void click_now(HWND dlg, int id)
{
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

class QmSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, ROOT);
        dir = gui::make_work_dir("qmsetup");
        std::ofstream(dir + "\\methanol.mol", std::ios::binary) << METHANOL_MOL;
    }
    void TearDown() override
    {
        gui::kill_program(prog);
        RegDeleteTreeA(HKEY_CURRENT_USER, ROOT);
    }
    // Starts the program on methanol with the Save dialog's type set to fmt.
    HWND start(int fmt)
    {
        gui::put_dword("files", "savefile", static_cast<DWORD>(fmt));
        HWND main = gui::start_main(prog, "\"" + dir + "\\methanol.mol\"", dir);
        if (main != nullptr)
            gui::wait_for([&] { return gui::window_text(main).find("methanol") != std::string::npos; }, 20000);
        return main;
    }
    // File > Save to name; returns the set-up dialog with this caption.
    HWND save_to(HWND main, const std::string& name, const char* caption)
    {
        gui::send_command(main, CMD_SAVE);
        if (!gui::fill_file_dialog(prog.pid, "Save As", dir + "\\" + name))
            return nullptr;
        return gui::find_window(prog.pid, "#32770", caption, 15000);
    }
    std::string written(const std::string& name)
    {
        gui::wait_for([&] { return gui::file_exists(dir + "\\" + name); }, 10000);
        Sleep(300);
        return gui::read_text(dir + "\\" + name);
    }
    void finish(HWND main)
    {
        gui::send_command(main, CMD_EXIT);
        EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
    }
    std::string dir;
    gui::Program prog;
};

TEST_F(QmSetup, MopacDialogFromSave)
{
    HWND main = start(16);
    ASSERT_NE(main, nullptr);
    HWND dlg = save_to(main, "methanol.inp", "Ampac and Mopac Setup");
    ASSERT_NE(dlg, nullptr);
    Sleep(300);
    gui::screenshot("qm_mopdat_initial");
    EXPECT_TRUE(checked(dlg, 102));   // AM1
    EXPECT_TRUE(checked(dlg, 118));   // Vectors
    EXPECT_EQ(gui::item_text(dlg, 107), "0");
    EXPECT_EQ(gui::item_text(dlg, 109), "1");
    EXPECT_EQ(gui::item_text(dlg, 123), "methanol");
    EXPECT_EQ(gui::item_text(dlg, 125), "AM1 VECTORS ");
    click_now(dlg, 108);   // PM6
    EXPECT_TRUE(checked(dlg, 108));
    EXPECT_FALSE(checked(dlg, 102));
    click_now(dlg, 116);   // FORCE
    click_now(dlg, 130);   // Cartesians
    EXPECT_TRUE(checked(dlg, 130));
    gui::set_item(dlg, 107, "-1");
    gui::set_item(dlg, 109, "2");
    EXPECT_EQ(gui::item_text(dlg, 125), "PM6 Charge=-1 DOUBLET FORCE VECTORS ");
    gui::set_item(dlg, 107, "0");
    gui::set_item(dlg, 109, "1");
    gui::set_item(dlg, 121, "T=10");
    gui::screenshot("qm_mopdat_changed");
    gui::press(dlg, IDOK);
    const std::vector<std::string> l = lines_of(written("methanol.inp"));
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[0], "PM6 FORCE VECTORS T=10");
    EXPECT_EQ(l[1], "methanol");
    EXPECT_EQ(l[3].substr(l[3].size() - 10), "  99  0  0");
    finish(main);
}

TEST_F(QmSetup, GaussianAndOniomDialogsFromSave)
{
    HWND main = start(19);
    ASSERT_NE(main, nullptr);
    HWND dlg = save_to(main, "methanol.gjf", "Gaussian Setup");
    ASSERT_NE(dlg, nullptr);
    Sleep(300);
    gui::screenshot("qm_gausdat_initial");
    EXPECT_EQ(gui::item_text(dlg, 24), "# HF/3-21G ");
    EXPECT_EQ(gui::item_text(dlg, 37), "ONIOM OFF");
    EXPECT_EQ(gui::item_text(dlg, 10), "0");
    EXPECT_EQ(gui::item_text(dlg, 12), "1");
    EXPECT_EQ(gui::item_text(dlg, 21), "1.0");
    EXPECT_EQ(gui::item_text(dlg, 25), "methanol");
    EXPECT_EQ(chosen(dlg, 4), 0);
    choose(dlg, 4, 1);   // B3LYP
    choose(dlg, 5, 2);   // 6-31G
    choose(dlg, 7, 1);   // d
    click_now(dlg, 15);  // Optimize
    click_now(dlg, 16);  // Frequencies
    EXPECT_EQ(gui::item_text(dlg, 24), "# B3LYP/6-31G(d) Opt Freq ");
    click_now(dlg, 28);  // QST2
    EXPECT_TRUE(checked(dlg, 26));
    EXPECT_EQ(gui::item_text(dlg, 24), "# B3LYP/6-31G(d) Opt=QST2 Freq ");
    click_now(dlg, 26);  // clears the transition-state group
    EXPECT_FALSE(checked(dlg, 28));
    gui::screenshot("qm_gausdat_changed");

    click_now(dlg, 36);
    HWND oniom = gui::find_window(prog.pid, "#32770", "ONIOM Setup", 10000);
    ASSERT_NE(oniom, nullptr);
    Sleep(300);
    EXPECT_EQ(gui::item_text(dlg, 37), "ONIOM ON");   // the layers are in use from the moment it opens
    EXPECT_EQ(gui::item_text(oniom, 34), "1");
    EXPECT_EQ(gui::item_text(oniom, 31), "0");
    choose(oniom, 24, 1);   // low layer AMBER
    EXPECT_EQ(gui::item_text(oniom, 30), " # ONIOM(HF/3-21G : PM3 : AMBER ) Opt Freq ");
    gui::set_item(oniom, 10, "1 2");
    gui::set_item(oniom, 20, "3");
    gui::screenshot("qm_oniom");
    click_now(oniom, IDOK);
    EXPECT_FALSE(IsWindow(oniom));
    EXPECT_EQ(gui::item_text(dlg, 37), "ONIOM ON");
    EXPECT_EQ(gui::item_text(dlg, 24), " # ONIOM(HF/3-21G : PM3 : AMBER ) Opt Freq ");
    gui::press(dlg, IDOK);
    const std::vector<std::string> l = lines_of(written("methanol.gjf"));
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], " # ONIOM(HF/3-21G : PM3 : AMBER ) Opt Freq ");
    EXPECT_EQ(l[4], "  0   1   0   1   0   1");
    EXPECT_EQ(l[5].substr(l[5].size() - 2), " H");
    EXPECT_EQ(l[6].substr(l[6].size() - 2), " H");
    EXPECT_EQ(l[7].substr(l[7].size() - 10), "M  H-HA  2");
    EXPECT_EQ(l[8].substr(l[8].size() - 10), "L  H-HA  1");
    finish(main);
}

struct OtherDialog {
    int fmt;
    const char* file;
    const char* caption;
    int list, entry;           // one list choice made in the dialog
    const char* first_line;    // what the file then starts with
};

TEST_F(QmSetup, OtherProgramDialogsFromSave)
{
    const OtherDialog cases[] = {
        {26, "methanol", "Games Setup", 103, 2, " $CONTRL SCFTYP=RHF DFTTYP=B3LYP COORD=CART $END"},
        {28, "methanol.hnd", "Hondo Setup", 102, 1, " $CNTRL RUNFLG=0, NOPROP=1 $END"},
        {32, "methanol.in", "Adf Setup", 103, 1, "ATOMS"},
        {34, "methanol.inp", "PQS Setup", 113, 0, "Text= "},
        {35, "methanol.in", "Q-Chem Setup", 101, 1, "$rem "},
    };
    for (const OtherDialog& c : cases) {
        HWND main = start(c.fmt);
        ASSERT_NE(main, nullptr);
        HWND dlg = save_to(main, c.file, c.caption);
        ASSERT_NE(dlg, nullptr) << c.caption;
        Sleep(300);
        gui::screenshot(std::string("qm_") + std::to_string(c.fmt) + "_initial");
        choose(dlg, c.list, c.entry);
        EXPECT_EQ(chosen(dlg, c.list), c.entry) << c.caption;
        gui::press(dlg, IDOK);
        const std::vector<std::string> l = lines_of(written(c.file));
        ASSERT_FALSE(l.empty()) << c.caption;
        EXPECT_EQ(l[0], c.first_line) << c.caption;
        if (c.fmt == 35) {
            EXPECT_EQ(l[1], "  JOBTYPE OPT ");
        }
        finish(main);
        std::remove((dir + "\\" + c.file).c_str());
    }
}

TEST_F(QmSetup, MopacCommandRunsTheProgram)
{
    HWND main = start(16);
    ASSERT_NE(main, nullptr);
    std::string standin = gui::program_path();
    standin = standin.substr(0, standin.rfind('\\') + 1) + "mopac_standin.exe";
    // The stand-in lingers 90 s after writing its results, as a MOPAC
    // process may: the command must notice the end of the job instead.
    std::ofstream(dir + "\\standin.linger") << "90 s\n";
    gui::send_command(main, CMD_MOPAC);
    // No program remembered, none on the PATH or in the install folders:
    // the message says where the program looked, then the program is asked for.
    HWND box = gui::find_window(prog.pid, "#32770", "ERROR", 10000);
    ASSERT_NE(box, nullptr);
    const std::string said = whole_text(box, 0xFFFF);
    EXPECT_NE(said.find("Looked for mopac.exe and MOPAC2016.exe in: "), std::string::npos) << said;
    EXPECT_NE(said.find("MOPAC\\bin"), std::string::npos) << said;
    EXPECT_NE(said.find("choose the MOPAC program (mopac.exe)"), std::string::npos) << said;
    gui::screenshot("qm_mopac_not_found");
    gui::press(box, IDOK);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Choose the MOPAC program (mopac.exe)", standin));
    // A name with a blank stays one argument.
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", dir + "\\job 1.inp"));
    HWND dlg = gui::find_window(prog.pid, "#32770", "Ampac and Mopac Setup", 15000);
    ASSERT_NE(dlg, nullptr);
    const DWORD started = GetTickCount();
    gui::press(dlg, IDOK);
    HWND question = gui::find_window(prog.pid, "#32770", "Read File", 30000);
    ASSERT_NE(question, nullptr);
    EXPECT_LT(GetTickCount() - started, 30000u);   // not the stand-in's 90 s
    const std::string asked = whole_text(question, 0xFFFF);
    EXPECT_NE(asked.find("Heat of formation: -51.89873 kcal/mol"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Read MOPAC file and update geometry?"), std::string::npos) << asked;
    gui::screenshot("qm_mopac_read_question");
    const std::vector<std::string> log = lines_of(gui::read_text(dir + "\\standin.log"));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "argc=2");
    EXPECT_EQ(log[2], "arg1=job 1.inp");
    // MOPAC 22's names: the whole input name with .arc and .out appended.
    EXPECT_TRUE(gui::file_exists(dir + "\\job 1.inp.arc"));
    EXPECT_TRUE(gui::file_exists(dir + "\\job 1.inp.out"));
    // Yes: the archive MOPAC wrote is offered in the Open dialog and read.
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    EXPECT_TRUE(gui::wait_for([&] { return !IsWindow(question); }, 5000));
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Open", dir + "\\job 1.inp.arc"));
    EXPECT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("methanol") != std::string::npos; }, 10000))
        << gui::window_text(main);
    EXPECT_EQ(gui::find_window(prog.pid, "#32770", "ERROR", 500), nullptr);
    gui::screenshot("qm_mopac_read_back");

    // Run again, Yes to the question, then Cancel in the Open dialog: the
    // structure sent to MOPAC stays in the window.
    gui::send_command(main, CMD_MOPAC);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", dir + "\\job 2.inp"));
    dlg = gui::find_window(prog.pid, "#32770", "Ampac and Mopac Setup", 15000);
    ASSERT_NE(dlg, nullptr);
    gui::press(dlg, IDOK);
    // The first run timed the end's detection; this one only waits for it,
    // with room for a machine busy with other tests.
    question = gui::find_window(prog.pid, "#32770", "Read File", 60000);
    ASSERT_NE(question, nullptr);
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    HWND open = gui::find_window(prog.pid, "#32770", "Open", 10000);
    ASSERT_NE(open, nullptr);
    PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(gui::wait_for([&] { return !IsWindow(open); }, 5000));
    Sleep(500);
    EXPECT_NE(gui::window_text(main).find("methanol"), std::string::npos) << gui::window_text(main);
    gui::screenshot("qm_mopac_open_cancelled");
    finish(main);
}

} // namespace
