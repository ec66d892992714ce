// The Rotate Bond dialog run inside the test process (scroll bar, dihedral
// text, substructure masks after Exit and after the close box, the message
// without four atoms), and Copy and Paste through the accelerators and
// through the menu commands of the running program.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "edit/clipboard.h"
#include "edit/newrot_dlg.h"
#include "build/rotbond.h"
#include "formats/qfx_types.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "shell/mainwin_win.h"
#include "shell/program.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::data_file;

// Butane C1..C4 (anti) with its hydrogens, in QFX types.
void build_butane()
{
    const double c[4][3] = {{-1.9, 0.6, 0.0}, {-0.6, -0.2, 0.0}, {0.6, 0.6, 0.0}, {1.9, -0.2, 0.0}};
    for (const auto& p : c)
        makeatom_fftype(1, FF_QFX, p[0], p[1], p[2], "");
    for (int k = 1; k < 4; ++k)
        make_bond(k, k + 1, 1);
    const int hosts[] = {1, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    const double h[10][3] = {{-2.7, 0.0, 0.0},  {-1.9, 1.3, 0.9},  {-1.9, 1.3, -0.9}, {-0.6, -0.9, 0.9},
                             {-0.6, -0.9, -0.9}, {0.6, 1.3, 0.9},   {0.6, 1.3, -0.9},  {2.7, 0.4, 0.0},
                             {1.9, -0.9, 0.9},   {1.9, -0.9, -0.9}};
    for (int k = 0; k < 10; ++k)
        make_bond(hosts[k], makeatom_fftype(5, FF_QFX, h[k][0], h[k][1], h[k][2], ""), 1);
    rebuild_bond_list();
}

struct DialogState {
    std::string atoms[4];
    std::vector<std::string> dihedrals;   // the text of 107 after each step
    std::vector<int> thumbs;              // the scroll position after each step
    bool found = false;
};

double text_value(const std::string& s) { return std::atof(s.c_str()); }

class RotbondGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window("rotbond"); }
    // The window goes, so that other suites can start the program code afresh.
    static void TearDownTestSuite()
    {
        if (!gui::close_main_window())
            return;
        clear_parameters();
        clear_clipboard();
    }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        empty_structure_tables();
        testqfx::load();
        build_butane();
        fit_view();
        // Substructures 0 and 2 in use, with members of each; slot 1 is the spare one.
        substr.used[2] = 1;
        for (int i = 1; i <= natom; ++i) {
            atoms[i].substr = i % 3 == 0 ? (1u << 2) : (i % 3 == 1 ? 1u : (1u | (1u << 2)));
            masks.push_back(atoms[i].substr);
        }
        masks.insert(masks.begin(), 0u);
        for (int k = 1; k <= 4; ++k)
            selected[k] = k;
    }
    void expect_masks_kept()
    {
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].substr, masks[i]) << "atom " << i;
    }
    std::vector<uint32_t> masks;
};

// Runs the dialog on this thread while another thread drives it: the
// scroll actions, then the way it is closed.
struct Driver {
    std::vector<std::pair<int, int>> scrolls;   // (SB_* code, thumb position)
    bool close_box = false;
    DialogState state;

    static DWORD WINAPI run(void* self)
    {
        Driver* d = static_cast<Driver*>(self);
        HWND dlg = gui::find_window(GetCurrentProcessId(), "#32770", "Rotate Bond", 10000);
        if (dlg == nullptr)
            return 1;
        d->state.found = true;
        for (int k = 0; k < 4; ++k)
            d->state.atoms[k] = gui::window_text(GetDlgItem(dlg, NEWROT_ATOM1 + k));
        HWND bar = GetDlgItem(dlg, NEWROT_SCROLL);
        d->state.dihedrals.push_back(gui::window_text(GetDlgItem(dlg, NEWROT_DIHEDRAL)));
        d->state.thumbs.push_back(GetScrollPos(bar, SB_CTL));
        for (const auto& [code, pos] : d->scrolls) {
            SendMessageA(dlg, WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar));
            SendMessageA(dlg, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
            d->state.dihedrals.push_back(gui::window_text(GetDlgItem(dlg, NEWROT_DIHEDRAL)));
            d->state.thumbs.push_back(GetScrollPos(bar, SB_CTL));
        }
        gui::screenshot(d->close_box ? "rotbond_close" : "rotbond_exit");
        if (d->close_box)
            PostMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
        return 0;
    }

    void open_and_drive()
    {
        HANDLE t = CreateThread(nullptr, 0, run, this, 0, nullptr);
        open_rotbond_dialog();   // returns when the driver has closed it
        WaitForSingleObject(t, 10000);
        CloseHandle(t);
    }
};

TEST_F(RotbondGui, ScrollTurnsTheBondAndExitKeepsTheMasks)
{
    rotbond(1, 2, 3, 4, 60.0);
    Driver d;
    d.scrolls = {{SB_PAGERIGHT, 0}, {SB_LINELEFT, 0}, {SB_THUMBPOSITION, 350}, {SB_PAGERIGHT, 0}, {SB_LINELEFT, 0}};
    d.open_and_drive();

    ASSERT_TRUE(d.state.found);
    EXPECT_EQ(d.state.atoms[0], "1");
    EXPECT_EQ(d.state.atoms[1], "2");
    EXPECT_EQ(d.state.atoms[2], "3");
    EXPECT_EQ(d.state.atoms[3], "4");
    // 60, +15, -2, thumb 350, +15 wraps to 5, -2.
    const double angles[] = {60, 75, 73, 350, 5, 3};
    ASSERT_EQ(d.state.dihedrals.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        // The dialog shows the dihedral with "%f"; 350 is the same as -10.
        const double want = angles[k] > 180 ? angles[k] - 360 : angles[k];
        EXPECT_NEAR(text_value(d.state.dihedrals[k]), want, 1e-6) << d.state.dihedrals[k];
        EXPECT_EQ(d.state.thumbs[k], static_cast<int>(angles[k])) << k;
    }
    EXPECT_NEAR(measure_dihedral(1, 2, 3, 4), 3.0, 1e-9);
    EXPECT_FALSE(IsWindow(gui::find_window(GetCurrentProcessId(), "#32770", "Rotate Bond", 0)));
    expect_masks_kept();
}

TEST_F(RotbondGui, CloseBoxKeepsTheMasks)
{
    Driver d;
    d.close_box = true;
    d.scrolls = {{SB_LEFT, 0}, {SB_RIGHT, 0}, {SB_PAGELEFT, 0}};
    d.open_and_drive();
    ASSERT_TRUE(d.state.found);
    ASSERT_EQ(d.state.dihedrals.size(), 4u);
    EXPECT_NEAR(std::fabs(text_value(d.state.dihedrals[0])), 180.0, 1e-6);
    EXPECT_NEAR(text_value(d.state.dihedrals[1]), 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(text_value(d.state.dihedrals[2])), 0.0, 1e-6);   // 360
    EXPECT_NEAR(text_value(d.state.dihedrals[3]), -15.0, 1e-6);            // 345
    EXPECT_EQ(d.state.thumbs[3], 345);
    expect_masks_kept();
}

// Ctrl+C and Ctrl+V through the program's accelerator table reach Copy and
// Paste in the main window procedure.
TEST_F(RotbondGui, AcceleratorsCopyAndPaste)
{
    HACCEL acc = LoadAcceleratorsA(hinst, "VRXWIN");
    ASSERT_NE(acc, nullptr);
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    auto press = [&](int vk) {
        MSG msg{hwnd_main, WM_KEYDOWN, static_cast<WPARAM>(vk), 1, 0, {0, 0}};
        return TranslateAcceleratorA(hwnd_main, acc, &msg);
    };
    const int before = natom;
    EXPECT_NE(press('C'), 0);
    EXPECT_EQ(clipboard.count, 4);
    EXPECT_NE(press('V'), 0);
    EXPECT_EQ(natom, before + 4);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(selected[k], before + k);
    EXPECT_EQ(selected[5], 0);
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    clear_clipboard();
}

struct BoxText {
    std::string caption, text;
};

DWORD WINAPI answer_box(void* out)
{
    auto* r = static_cast<BoxText*>(out);
    HWND box = gui::find_window(GetCurrentProcessId(), "#32770", "Rotbond Setup", 10000);
    if (box == nullptr)
        return 1;
    Sleep(200);
    r->caption = gui::window_text(box);
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        if (gui::class_name(c) == "Static" && !gui::window_text(c).empty())
            r->text = gui::window_text(c);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return 0;
}

TEST_F(RotbondGui, WithoutFourAtomsTheDialogSaysSoAndCloses)
{
    selected[3] = 0;
    const std::vector<double> before{atoms[1].x, atoms[1].y, atoms[1].z};
    BoxText box;
    HANDLE t = CreateThread(nullptr, 0, answer_box, &box, 0, nullptr);
    open_rotbond_dialog();   // the message first, then the dialog ends by itself
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    EXPECT_EQ(box.caption, "Rotbond Setup");
    EXPECT_EQ(box.text, "You must select four atoms first");
    EXPECT_EQ(gui::find_window(GetCurrentProcessId(), "#32770", "Rotate Bond", 0), nullptr);
    EXPECT_EQ((std::vector<double>{atoms[1].x, atoms[1].y, atoms[1].z}), before);
    expect_masks_kept();
}

// Copy and Paste as the user reaches them: the program started on a file,
// Select All, Copy, Paste twice; the status bar counts the atoms.
TEST(ClipboardProcess, CopyAndPasteThroughTheMenu)
{
    const std::string dir = gui::make_work_dir("clipboard");
    gui::Program prog;
    HWND main = gui::start_main(prog, "\"" + data_file("graphics/glycine.vrx") + "\"", dir);
    ASSERT_NE(main, nullptr);
    HWND status = gui::find_child(main, "msctls_statusbar32");
    ASSERT_NE(status, nullptr);
    auto natom_is = [&](int n) {
        const std::string want = "Natom: " + std::to_string(n) + " ";
        return gui::wait_for([&] { return gui::window_text(status).find(want) != std::string::npos; }, 10000);
    };
    EXPECT_TRUE(natom_is(10)) << gui::window_text(status);

    // Paste before anything was copied changes nothing.
    gui::send_command(main, CMD_PASTE);
    gui::send_command(main, CMD_SELECT_ALL);
    gui::send_command(main, CMD_COPY);
    gui::send_command(main, CMD_PASTE);
    EXPECT_TRUE(natom_is(20)) << gui::window_text(status);
    gui::send_command(main, CMD_PASTE);
    EXPECT_TRUE(natom_is(30)) << gui::window_text(status);
    // A copy of the pasted (selected) atoms only.
    gui::send_command(main, CMD_COPY);
    gui::send_command(main, CMD_PASTE);
    EXPECT_TRUE(natom_is(40)) << gui::window_text(status);

    gui::kill_program(prog);

    // Both items are offered in the menu (the resource this test links is the program's).
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "VRX9");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuState(menu, CMD_COPY, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, CMD_PASTE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    DestroyMenu(menu);
}

} // namespace
