// The calculation option dialogs opened from the main menu in this process:
// a driver thread reads what each dialog opened with, clicks and types, and
// closes it; the settings, the structure and the menu show the result.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "harness.h"
#include "inprocess.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "shell/settings.h"
#include "ui/mainwin_win.h"

namespace {

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
// BM_CLICK is sent, not posted, so the dialog has handled the click, including any change it makes
// to other boxes, before this returns. The checks that follow a click can therefore read the
// controls at once.
void click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
std::string item_text(HWND dlg, int id)
{
    // A text longer than 299 characters is cut to fit, and a control that is not there leaves the
    // buffer empty.
    char buf[300] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

// Runs a menu command whose modal dialog a second thread drives.
struct Driver {
    // Window title the dialog is found by; it must match exactly.
    const char* caption;
    // Runs on the second thread and has to close the dialog, because the thread that sent the
    // command is held until then.
    std::function<void(HWND)> drive;
    // Tells that the dialog appeared, not that the drive ran to its end: it is set just before the
    // drive starts.
    bool found = false;

    // Static because CreateThread takes a plain function; the Driver itself comes in through the
    // thread's parameter.
    static DWORD WINAPI run(void* self)
    {
        Driver* d = static_cast<Driver*>(self);
        HWND dlg = nullptr;
        // The window is looked up again on each poll and kept in dlg. One that exists but is not
        // yet visible does not count, as its controls may still be unset.
        gui::wait_for([&] { return (dlg = FindWindowA("#32770", d->caption)) != nullptr && IsWindowVisible(dlg); },
                      10000);
        if (dlg == nullptr)
            return 1;
        Sleep(100);   // WM_INITDIALOG has set the controls
        d->found = true;
        d->drive(dlg);
        return 0;
    }
    // Starts the driver thread before sending the command, since SendMessage returns only after
    // the modal dialog has closed and nothing after it could drive the dialog. The wait at the end
    // keeps the Driver and the caller's locals, which the drive captures by reference, alive and
    // written before the test reads them.
    void command(int id)
    {
        HANDLE t = CreateThread(nullptr, 0, run, this, 0, nullptr);
        SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        // Longer than the 10 seconds the thread may spend looking for the dialog, so a dialog that
        // never shows ends the thread first and leaves found false.
        WaitForSingleObject(t, 15000);
        CloseHandle(t);
    }
};

// One main window serves all the tests of the suite, while the settings and the structure are
// global. SetUp therefore resets the force field choices, the options and the structure tables
// before each test; what else a test changes, such as viewer paths or the input file name, it puts
// back itself.
class CalcOptionsGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window("calcopts"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test sends commands to a
        // window that was not created.
        ASSERT_NE(hwnd_main, nullptr);
        reset_ffchoice();
        reset_ff_options();
        empty_structure_tables();
    }
};

TEST_F(CalcOptionsGui, MenuItemsAreEnabled)
{
    for (int id : {CMD_DIELC, CMD_DPDP, CMD_GBSA, CMD_METAL_COORD, CMD_TS_BOND_ORDERS, CMD_ATOM_TYPES_IO,
                   CMD_MARK_RESET, CMD_RESET_PATHS})
        EXPECT_FALSE(gui::menu_greyed(id)) << id;
}

// Mark > H-Bonds on a water dimer with lone pairs: on, the hydrogen bonded
// to the other water's lone pairs is marked with its partner, the term is
// on and its dashed lines are drawn; off, the marks go and the check too.
TEST_F(CalcOptionsGui, HBondsMarksTheDonorsOfAWaterDimer)
{
    EXPECT_FALSE(gui::menu_greyed(CMD_HBONDS));
    // Two waters along x. H2 at x = 0.957 points at O4 at x = 2.90, 1.94 away, and lies about 1.67
    // from each of the lone pairs LP7 and LP8, which have atomic number 0. host is the number of
    // the atom to bond to, 0 for none; it is smaller than the atom's own number, so the host is
    // already in the table when the bond is made.
    const struct {
        const char* name;
        int atnum, qfx;
        double x, y, z;
        int host;
    } dimer[] = {
        {"O1", 8, 6, 0.0, 0.0, 0.0, 0},       {"H2", 1, 21, 0.957, 0.0, 0.0, 1},
        {"H3", 1, 21, -0.24, 0.927, 0.0, 1},  {"O4", 8, 6, 2.90, 0.0, 0.0, 0},
        {"H5", 1, 21, 3.14, 0.927, 0.0, 4},   {"H6", 1, 21, 3.14, -0.46, 0.80, 4},
        {"LP7", 0, 20, 2.55, -0.25, -0.45, 4}, {"LP8", 0, 20, 2.55, -0.25, 0.45, 4},
    };
    natom = 0;
    for (const auto& a : dimer) {
        // Atoms are numbered from 1, so the count goes up first and then serves as the index.
        const int i = ++natom;
        atoms[i] = Atom{};
        atoms[i].atnum = a.atnum;
        atoms[i].type = atoms[i].type_qfx = a.qfx;
        atoms[i].x = a.x;
        atoms[i].y = a.y;
        atoms[i].z = a.z;
        atoms[i].substr = 1u;
        std::snprintf(atoms[i].name, sizeof atoms[i].name, "%s", a.atnum == 0 ? "Lp" : a.atnum == 1 ? "H" : "O");
        if (a.host != 0)
            make_bond(a.host, i, 1);
    }
    rebuild_bond_list();
    color_atoms();
    fit_view();
    atoms[1].flags |= AF_HBH;   // an old mark on the oxygen goes
    // The command toggles, so the option and its energy term both start off to make the first call
    // the one that turns them on.
    hbondopt = 0;
    ffterms.use_hbond = 0;
    const HMENU menu = GetMenu(hwnd_main);
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_HBONDS, 0), 0);
    gui::pump();
    EXPECT_EQ(hbondopt, 1);
    EXPECT_NE(GetMenuState(menu, CMD_HBONDS, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // All four hydrogens on oxygen are expected to carry the mark, not just H2, which points at
    // the other water.
    for (int h : {2, 3, 5, 6})
        EXPECT_NE(atoms[h].flags & AF_HBH, 0u) << h;
    EXPECT_EQ(atoms[1].flags & AF_HBH, 0u);
    EXPECT_EQ(ffterms.use_hbond, 1);
    gui::show_and_shoot("hbonds_on");

    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_HBONDS, 0), 0);
    gui::pump();
    EXPECT_EQ(hbondopt, 0);
    EXPECT_EQ(GetMenuState(menu, CMD_HBONDS, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Goes over oxygens and lone pairs too, so a mark left on any atom shows up.
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].flags & AF_HBH, 0u) << i;
    gui::show_and_shoot("hbonds_off");
    // The second command left the option at 0; it is set to 1 again by hand, and the dimer is
    // dropped.
    hbondopt = 1;
    natom = 0;
}

TEST_F(CalcOptionsGui, DielcEscapeDoesNothingAndOkKeepsTheValue)
{
    ffchoice.dielectric = 1.0;
    std::string shown, after_escape;
    bool open_after_escape = false;
    Driver d{"Dielectric Constant", [&](HWND dlg) {
                 shown = item_text(dlg, 101);
                 // IDCANCEL is what Windows sends a dialog when Escape is pressed. This dialog has
                 // to stay open on it, which is read right after the call, before OK closes the
                 // window for good.
                 SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
                 open_after_escape = IsWindow(dlg) != 0;
                 SetDlgItemTextA(dlg, 101, "4.5");
                 gui::screenshot("dielc");
                 click(dlg, IDOK);
             }};
    d.command(CMD_DIELC);
    ASSERT_TRUE(d.found);
    // The value is shown six characters wide with two decimals, hence the two leading blanks for
    // 1.0.
    EXPECT_EQ(shown, "  1.00");
    EXPECT_TRUE(open_after_escape);
    EXPECT_EQ(ffchoice.dielectric, 4.5);
    // A value confirmed with OK is also flagged as the user's own.
    EXPECT_EQ(ffchoice.dielc_user, 1);

    ffchoice.ffsel = FF_QFX;
    // With QFX selected, button 102 puts 1.50 in the field without closing the dialog, and OK then
    // stores it over the 4.5 of the first run. shown still holds "  1.00" from that run, so the
    // check on it also fails if this dialog never opens.
    Driver def{"Dielectric Constant", [&](HWND dlg) {
                   click(dlg, 102);
                   shown = item_text(dlg, 101);
                   click(dlg, IDOK);
               }};
    def.command(CMD_DIELC);
    EXPECT_EQ(shown, "  1.50");
    EXPECT_EQ(ffchoice.dielectric, 1.5);
}

TEST_F(CalcOptionsGui, DpdpBoxesExcludeEachOther)
{
    // Starting from charges makes box 101 the one checked on opening, so the click on 102 has
    // something to clear.
    ffchoice.elecmode = ELEC_QQ;
    bool opened_qq = false, dipole_only = false;
    Driver d{"Electrostatic or Dipole-Dipole", [&](HWND dlg) {
                 opened_qq = checked(dlg, 101) && !checked(dlg, 102);
                 click(dlg, 102);
                 dipole_only = checked(dlg, 102) && !checked(dlg, 101);
                 gui::screenshot("dpdp");
                 click(dlg, IDOK);
             }};
    d.command(CMD_DPDP);
    ASSERT_TRUE(d.found);
    EXPECT_TRUE(opened_qq);
    EXPECT_TRUE(dipole_only);
    // Choosing dipoles shows in two places: the charge mode drops to 0 and the separate dipole
    // term goes on.
    EXPECT_EQ(ffchoice.elecmode, 0);
    EXPECT_EQ(ffterms.use_dipole, 1);
}

TEST_F(CalcOptionsGui, SolventModelChecksTheMenuItem)
{
    const HMENU menu = GetMenu(hwnd_main);
    std::string solvent;
    bool hct_only = false;
    Driver on{"Solvent Model", [&](HWND dlg) {
                  solvent = item_text(dlg, 105);
                  // Picking 102 must clear 101, and OK then stores the choice as GB_HCT.
                  click(dlg, 102);
                  hct_only = checked(dlg, 102) && !checked(dlg, 101);
                  SetDlgItemTextA(dlg, 105, "40");
                  gui::screenshot("solvent_model");
                  click(dlg, IDOK);
              }};
    on.command(CMD_GBSA);
    ASSERT_TRUE(on.found);
    EXPECT_EQ(solvent, " 78.30");
    EXPECT_TRUE(hct_only);
    EXPECT_EQ(ffterms.use_gbsa, 1);
    EXPECT_EQ(gbsa.method, GB_HCT);
    EXPECT_EQ(gbsa.solvent_dielectric, 40.0);
    EXPECT_NE(GetMenuState(menu, CMD_GBSA, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Closing the window is not a cancel that keeps the settings: it turns the solvent term off
    // and unchecks the menu item. This needs the first run, which left both on.
    Driver off{"Solvent Model", [&](HWND dlg) { SendMessageA(dlg, WM_CLOSE, 0, 0); }};
    off.command(CMD_GBSA);
    EXPECT_EQ(ffterms.use_gbsa, 0);
    EXPECT_EQ(GetMenuState(menu, CMD_GBSA, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(CalcOptionsGui, MetalCoordJoinsTheSelectedLigands)
{
    natom = 3;
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = i;
        atoms[i].atnum = i == 1 ? 26 : 6;
        atoms[i].type = atoms[i].type_qfx = i == 1 ? 320 : 1;
        // Names come out as Fe, C2 and C3; the "Fe" format has no place for the number, and the
        // extra argument is ignored.
        std::snprintf(atoms[i].name, sizeof atoms[i].name, i == 1 ? "Fe" : "C%d", i);
    }
    // The iron, atom 1, is put second in the selection on purpose of the check on its name: the
    // dialog has to pick the metal out by what it is, not by its place in the list.
    selected[1] = 2;
    selected[2] = 1;
    selected[3] = 3;
    std::string name;
    Driver d{"Metal Information", [&](HWND dlg) {
                 name = item_text(dlg, 102);
                 click(dlg, 108);
                 SetDlgItemTextA(dlg, 104, "2");
                 gui::screenshot("metal_information");
                 click(dlg, IDOK);
             }};
    d.command(CMD_METAL_COORD);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(name, "Fe");
    EXPECT_EQ(atoms[1].charge, 2.0);
    // The mask leaves out the bits outside 0xF8, so other flags on the atom do not affect the
    // comparison.
    EXPECT_EQ(atoms[1].flags & 0xF8u, AF_COORD | 0xB0u);
    EXPECT_EQ(atoms[1].bo[0], 9);
    // One bond from the iron to each of the two selected carbons; the table had none before.
    EXPECT_EQ(nbond, 2);
}

TEST_F(CalcOptionsGui, TsBondOrdersShowTheRowsFound)
{
    natom = 3;
    // Atom i gets types[i - 1], so atom 1 has type 52, atom 2 type 54 and atom 3 type 53. The
    // bonds 1-2 and 1-3 below then give two pairs, which fill two rows of the dialog and leave the
    // third blank.
    const int types[3] = {52, 54, 53};
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = i;
        atoms[i].atnum = 6;
        atoms[i].type = atoms[i].type_qfx = types[i - 1];
    }
    ASSERT_EQ(make_bond(1, 2, 1), BOND_MADE);
    ASSERT_EQ(make_bond(1, 3, 1), BOND_MADE);
    // Orders left by earlier work are cleared, so the values read after OK come from this dialog.
    clear_ts_bonds();
    std::string l1, l2, l3;
    Driver d{"TS Bond Orders", [&](HWND dlg) {
                 l1 = item_text(dlg, 103);
                 l2 = item_text(dlg, 104);
                 l3 = item_text(dlg, 105);
                 SetDlgItemTextA(dlg, 106, "0.5");
                 SetDlgItemTextA(dlg, 107, "1.2");
                 gui::screenshot("ts_bond_orders");
                 click(dlg, IDOK);
             }};
    d.command(CMD_TS_BOND_ORDERS);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(l1, "C% - I%");
    EXPECT_EQ(l2, "O# - C%");
    EXPECT_EQ(l3, "");
    EXPECT_EQ(tsbonds[8], 0.5f);
    // The 1.2 typed in the second field is not kept: its slot reads 0, while the 0.5 beside it is
    // stored. Both 0.5 and 0 are exact as floats, so plain equality is enough.
    EXPECT_EQ(tsbonds[9], 0.0f);
}

TEST_F(CalcOptionsGui, AtomTypesAndResetAndPaths)
{
    // The file types and the typing force field are set differently, so the dialog must show each
    // in its own group: 105 for the first, 113 for the second.
    ffchoice.filetypes = FF_QFX;
    ffchoice.fftyped = FF_MMFF94;
    bool opened = false, escape_kept = false;
    Driver types{"Set Input/Output Atom Types", [&](HWND dlg) {
                     opened = checked(dlg, 105) && checked(dlg, 113) && !checked(dlg, 111);
                     click(dlg, 115);
                     // Escape comes after the click on 115, so this also shows that the new choice
                     // survives it until OK stores it.
                     SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
                     escape_kept = IsWindow(dlg) != 0;
                     gui::screenshot("atom_types");
                     click(dlg, IDOK);
                 }};
    types.command(CMD_ATOM_TYPES_IO);
    ASSERT_TRUE(types.found);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(escape_kept);
    EXPECT_EQ(ffchoice.fftyped, FF_AMBER);

    natom = 2;
    // Both atoms carry two kinds of mark, so the test can tell a reset of the pi marks alone from
    // one that wipes all the flags.
    atoms[1].flags = atoms[2].flags = AF_PI | AF_HBH;
    Driver reset{"Reset", [&](HWND dlg) {
                     click(dlg, 103);
                     click(dlg, 102);
                     gui::screenshot("reset");
                     click(dlg, IDOK);
                 }};
    reset.command(CMD_MARK_RESET);
    ASSERT_TRUE(reset.found);
    EXPECT_EQ(atoms[1].flags & AF_PI, 0u);
    EXPECT_NE(atoms[1].flags & AF_HBH, 0u);

    // A copy of the whole structure, put back at the end, so the invented paths do not stay for
    // later tests.
    const ExePaths keep = exepaths;
    std::snprintf(exepaths.gaussian, EXEPATH_CHARS, "%s", "C:\\g09\\g09.exe");
    std::snprintf(exepaths.oscivue, EXEPATH_CHARS, "%s", "C:\\ov\\oscivue.exe");
    std::string gaussian;
    Driver paths{"Reset Paths", [&](HWND dlg) {
                     gaussian = item_text(dlg, 101);
                     gui::screenshot("reset_paths");
                     // The dialog is then closed with WM_CLOSE and not OK, and the path is still
                     // expected to be gone. The second path has to come through unchanged.
                     click(dlg, 106);
                     SendMessageA(dlg, WM_CLOSE, 0, 0);
                 }};
    paths.command(CMD_RESET_PATHS);
    ASSERT_TRUE(paths.found);
    EXPECT_EQ(gaussian, "C:\\g09\\g09.exe");
    EXPECT_STREQ(exepaths.gaussian, "");
    EXPECT_STREQ(exepaths.oscivue, "C:\\ov\\oscivue.exe");
    exepaths = keep;
}

// A missing viewer asks for the program; the chosen path is remembered and
// the structure file the user read keeps its name.
TEST_F(CalcOptionsGui, ChoosingAViewerKeepsTheInputFileName)
{
    const std::string dir = gui::make_work_dir("viewer");
    const std::string viewer = dir + "\\viewer.exe";
    // Not a program: starting it fails without a word; the path is what counts.
    FILE* f = std::fopen(viewer.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a program\n", f);
    std::fclose(f);
    const ExePaths keep = exepaths;
    // Whole buffers are saved and restored, sized after the originals, so their contents return
    // byte for byte.
    char keep_dir[sizeof indir], keep_name[sizeof inname];
    std::memcpy(keep_dir, indir, sizeof indir);
    std::memcpy(keep_name, inname, sizeof inname);
    // The folder "missing" is never created in the work directory, so the viewer cannot be found
    // whatever is installed on the machine.
    std::snprintf(exepaths.lumivue, EXEPATH_CHARS, "%s\\missing\\lumivue.exe", dir.c_str());
    std::snprintf(indir, sizeof indir, "%s", "C:\\structures");
    std::snprintf(inname, sizeof inname, "%s", "glycine.vrx");
    bool filled = false;
    // Two windows come one after the other here: the Driver finds the message box by its caption,
    // and only after its OK does the file dialog open, which the same thread then fills in.
    Driver choose{"ERROR", [&](HWND box) {
                      SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                      filled = gui::fill_file_dialog(GetCurrentProcessId(), "Open", viewer);
                  }};
    choose.command(CMD_ORBITALS);
    ASSERT_TRUE(choose.found);
    EXPECT_TRUE(filled);
    EXPECT_STREQ(indir, "C:\\structures");
    EXPECT_STREQ(inname, "glycine.vrx");
    std::string chosen = exepaths.lumivue;
    // Only the file name is looked for, so the spelling of the directory does not matter.
    EXPECT_NE(chosen.find("viewer.exe"), std::string::npos) << chosen;
    exepaths = keep;
    std::memcpy(indir, keep_dir, sizeof indir);
    std::memcpy(inname, keep_name, sizeof inname);
}

// Options > Added Constants: the parameter file chosen is remembered for the
// next set-up, and the structure file the user read keeps its name, so that
// later commands (Dot Map, MOPAC, the viewers) still act on the structure.
TEST_F(CalcOptionsGui, AddedConstantsKeepTheStructureFileName)
{
    const std::string dir = gui::make_work_dir("addconst");
    const std::string prm = dir + "\\extra.prm";
    FILE* f = std::fopen(prm.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("bonds\n", f);
    std::fclose(f);
    char keep_dir[sizeof indir], keep_name[sizeof inname];
    std::memcpy(keep_dir, indir, sizeof indir);
    std::memcpy(keep_name, inname, sizeof inname);
    std::snprintf(indir, sizeof indir, "%s", "C:\\structures");
    std::snprintf(inname, sizeof inname, "%s", "glycine.vrx");
    bool filled = false;
    gui::command_with(CMD_ADDED_CONSTANTS, [&] { filled = gui::fill_file_dialog(GetCurrentProcessId(), "Open", prm); });
    EXPECT_TRUE(filled);
    EXPECT_EQ(addconst, 1);
    EXPECT_STREQ(addconst_name, "extra.prm");
    // Windows paths do not depend on case, and the directory may come back from the file dialog
    // spelled differently from how it was made.
    EXPECT_EQ(_stricmp(dir.c_str(), addconst_dir), 0) << addconst_dir << " for " << dir;
    EXPECT_EQ(GetMenuState(GetMenu(hwnd_main), CMD_ADDED_CONSTANTS, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_STREQ(indir, "C:\\structures");
    EXPECT_STREQ(inname, "glycine.vrx");
    // The flag, the stored names and the check in the menu are cleared together so that they agree
    // again.
    addconst = 0;
    addconst_dir[0] = addconst_name[0] = '\0';
    CheckMenuItem(GetMenu(hwnd_main), CMD_ADDED_CONSTANTS, MF_BYCOMMAND | MF_UNCHECKED);
    std::memcpy(indir, keep_dir, sizeof indir);
    std::memcpy(inname, keep_name, sizeof inname);
}

// Processes whose image is this file, by their windows of a class.
struct ImageWindows {
    std::string image;
    std::vector<DWORD> pids;
};

// Called by EnumWindows for each top-level window; it returns TRUE in every case so that the
// search goes on to the last one. A process may own several windows, so its id is added only if it
// is not yet in the list.
BOOL CALLBACK windows_of_image(HWND w, LPARAM out)
{
    auto* f = reinterpret_cast<ImageWindows*>(out);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // Some processes cannot be opened from here; their windows are passed over.
    if (h == nullptr)
        return TRUE;
    char path[MAX_PATH] = "";
    // Goes in as the size of the buffer and comes back as the length of the path, so it is set
    // anew for each window.
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameA(h, 0, path, &size) && _stricmp(path, f->image.c_str()) == 0 &&
        std::find(f->pids.begin(), f->pids.end(), pid) == f->pids.end())
        f->pids.push_back(pid);
    CloseHandle(h);
    return TRUE;
}

// Polls until a pass over the windows finds at least one process, or until ms milliseconds are
// over, in which case the list is empty. A program counts only once it has a window.
std::vector<DWORD> started_from(const std::string& image, DWORD ms)
{
    ImageWindows f{image, {}};
    gui::wait_for([&] {
        EnumWindows(windows_of_image, reinterpret_cast<LPARAM>(&f));
        return !f.pids.empty();
    }, ms);
    return f.pids;
}

void end_processes(const std::vector<DWORD>& pids)
{
    // A process that has already ended cannot be opened and is skipped. SYNCHRONIZE is asked for
    // because the wait below needs it; waiting makes sure the process is gone before the next
    // search for the same image.
    for (DWORD pid : pids)
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
}

// Compute > Vibrations: with the viewer missing, the program says so, asks
// for it and starts the program chosen (a copy of Notepad stands in for it);
// the next time it starts it from the remembered path without asking.
TEST_F(CalcOptionsGui, VibrationsStartsTheViewerChosen)
{
    char sys[MAX_PATH] = "";
    ASSERT_GT(GetSystemDirectoryA(sys, MAX_PATH), 0u);
    const std::string dir = gui::make_work_dir("oscivue");
    const std::string viewer = dir + "\\oscivue.exe";
    // The copy has a path of its own, so the search by image does not take a Notepad the user has
    // open for the one started here. FALSE lets it overwrite a copy from an earlier run.
    ASSERT_TRUE(CopyFileA((std::string(sys) + "\\notepad.exe").c_str(), viewer.c_str(), FALSE));
    const ExePaths keep = exepaths;
    std::snprintf(exepaths.oscivue, EXEPATH_CHARS, "%s\\missing\\oscivue.exe", dir.c_str());
    std::string told;
    bool filled = false;
    Driver choose{"ERROR", [&](HWND box) {
                      // The text is read before OK destroys the box. Static controls without text,
                      // such as the one for the icon, are skipped.
                      for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                          if (gui::class_name(c) == "Static" && !gui::window_text(c).empty())
                              told = gui::window_text(c);
                      SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                      filled = gui::fill_file_dialog(GetCurrentProcessId(), "Open", viewer);
                  }};
    choose.command(CMD_VIBRATIONS);
    ASSERT_TRUE(choose.found) << "no message about the missing viewer";
    EXPECT_EQ(told, "Oscivue.exe was not found in VORANEX directory. Please check installation.");
    EXPECT_TRUE(filled);
    EXPECT_EQ(_stricmp(exepaths.oscivue, viewer.c_str()), 0) << exepaths.oscivue;
    std::vector<DWORD> first = started_from(viewer, 15000);
    EXPECT_EQ(first.size(), 1u) << "the chosen viewer was not started";
    gui::screenshot("vibrations_viewer");
    // Must come before the second command: a first viewer still running would be found again and
    // pass for a new start.
    end_processes(first);

    // Again: started from the remembered path, no message.
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_VIBRATIONS, 0), 0);
    // The command has returned by now, and the path chosen the first time exists, so no message
    // may be up.
    EXPECT_EQ(FindWindowA("#32770", "ERROR"), nullptr);
    std::vector<DWORD> second = started_from(viewer, 15000);
    EXPECT_EQ(second.size(), 1u);
    end_processes(second);
    exepaths = keep;
}

} // namespace
