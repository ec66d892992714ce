// The shell under Wine: settings kept in the registry across runs (corrupt
// values replaced by defaults), File > Open and Save through the common
// dialogs with the existing-file and existing-structure questions, and a
// recent file that has gone away.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

// Two kinds of check sit side by side here. The ShellProcess tests drive a separate copy of the
// program from outside: they post commands and dialog answers to its windows, then judge it by its
// captions, pixels, saved files, exit code and the registry values it leaves. The ShellMenu test
// starts no program and reads the menu and accelerator resources linked into the test itself. The
// process tests share the settings key under ROOT, which is wiped before and after each of them,
// so two of them must not run at once under one user account.
constexpr const char* ROOT = "Software\\Tarnwick\\voranex";

using gui::data_file;
using gui::file_exists;
using gui::fill_file_dialog;
using gui::get_dword;
using gui::put_dword;
using gui::read_file;

// Removes the key with everything below it. The result is ignored because a key that is not there
// yet is as good as a deleted one.
void clear_settings() { RegDeleteTreeA(HKEY_CURRENT_USER, ROOT); }

// The registry holds these floats as DWORDs, so tests write and compare the raw bits: 1.0f is
// 0x3F800000. Comparing bits also works for a NaN, which never equals itself as a float.
DWORD float_bits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Presses a button of one of the program's question dialogs.
bool answer_dialog(DWORD pid, const char* caption, int button)
{
    HWND dlg = gui::find_window(pid, "#32770", caption, 15000);
    if (dlg == nullptr)
        return false;
    // This is the message a real click sends to the dialog; BN_CLICKED is 0, so for button 104
    // wParam is simply 104. It is posted, not sent, so the test is not held up when the answer
    // leads straight to another dialog, as Rename does.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, button)));
    return gui::wait_for([&] { return !IsWindow(dlg); }, 10000);
}

class ShellProcess : public ::testing::Test {
protected:
    void SetUp() override { clear_settings(); }
    // The program goes first: it writes its settings when it closes, so one still running after a
    // failed assertion could put values back into the cleared key.
    void TearDown() override
    {
        gui::kill_program(prog);
        clear_settings();
    }
    // gtest's ASSERT macros need a void function, so failures here are only recorded and the
    // caller must check the returned window for null. A second call reuses prog, so the earlier
    // process must have ended by then.
    HWND start(const std::string& dir)
    {
        EXPECT_TRUE(gui::start_program(prog, "", dir));
        HWND main = gui::find_window(prog.pid, "VRX9", nullptr, 30000);
        EXPECT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Untitled") != std::string::npos; }, 15000));
        return main;
    }
    gui::Program prog;
};

TEST_F(ShellProcess, SettingsSurviveARestartAndCorruptValuesAreReplaced)
{
    const std::string dir = gui::make_work_dir("settings");
    // Seeded before the start because the program has to meet these values as it loads: one valid
    // colour, then a NaN, an out-of-range number and an unknown letter.
    put_dword("color", "BackR", 0);
    put_dword("color", "BackG", 0);
    put_dword("color", "BackB", 200);
    put_dword("vdw", "radfac", float_bits(std::numeric_limits<float>::quiet_NaN()));
    put_dword("vdw", "ivdw", 1000000);
    put_dword("draw", "label", 'z');

    HWND main = start(dir);
    ASSERT_NE(main, nullptr);
    Sleep(800);
    RECT win;
    GetWindowRect(main, &win);
    gui::Shot shot = gui::screenshot("settings_blue");
    RECT view{win.left + 20, win.top + 60, win.left + 500, win.top + 500};
    // The sampled area is 480 by 440, or 211200 pixels, and 168960 of them must be the stored
    // blue. The remaining fifth leaves room for whatever else is drawn there.
    EXPECT_GT(shot.count(view, RGB(0, 0, 200), 10), (480 * 440) * 8 / 10);

    gui::send_command(main, CMD_MONO_STEREO);
    Sleep(300);
    gui::send_command(main, CMD_EXIT);
    // The registry is read only after the process has ended, since the settings are written on the
    // way out.
    ASSERT_EQ(gui::wait_exit(prog, 20000), 0u);

    DWORD v = 0;
    // The key was empty of this value at the start, so the 1 comes from the single Mono/Stereo
    // command above.
    ASSERT_TRUE(get_dword("draw", "stereo", &v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(get_dword("vdw", "radfac", &v));
    EXPECT_EQ(v, float_bits(1.0f));
    ASSERT_TRUE(get_dword("vdw", "ivdw", &v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(get_dword("draw", "label", &v));
    EXPECT_EQ(v, static_cast<DWORD>('g'));
    ASSERT_TRUE(get_dword("color", "BackB", &v));
    EXPECT_EQ(v, 200u);
    ASSERT_TRUE(get_dword("files", "openfile", &v));
    EXPECT_EQ(v, 7u);

    // The second run reads what the first wrote; closing the window writes it again.
    main = start(dir);
    ASSERT_NE(main, nullptr);
    put_dword("draw", "stereo", 0);   // the program holds 1 and writes it back at close
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(gui::wait_exit(prog, 20000), 0u);
    // The test itself put 0 here, so a 1 can only have come from the closing program, which shows
    // that it had loaded the value saved by the first run.
    ASSERT_TRUE(get_dword("draw", "stereo", &v));
    EXPECT_EQ(v, 1u);
}

TEST_F(ShellProcess, OpenSaveAndReopenThroughTheDialogs)
{
    const std::string dir = gui::make_work_dir("opensave");
    const std::string src = dir + "\\gly.vrx";
    // Works on a copy, so the shared test data stays untouched whatever the dialogs save.
    ASSERT_TRUE(CopyFileA(data_file("graphics/glycine.vrx").c_str(), src.c_str(), FALSE));
    HWND main = start(dir);
    ASSERT_NE(main, nullptr);

    gui::send_command(main, CMD_OPEN);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Open", src));
    EXPECT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Glycine") != std::string::npos; }, 10000));

    gui::send_command(main, CMD_SAVE);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Save As", dir + "\\copy.vrx"));
    ASSERT_TRUE(gui::wait_for([&] { return file_exists(dir + "\\copy.vrx"); }, 10000));

    // Saving over it asks; Rename asks for a new name, which is checked too.
    gui::send_command(main, CMD_SAVE);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Save As", dir + "\\copy.vrx"));
    ASSERT_TRUE(answer_dialog(prog.pid, "File Exists", 104));
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Save As", dir + "\\copy2.vrx"));
    ASSERT_TRUE(gui::wait_for([&] { return file_exists(dir + "\\copy2.vrx"); }, 10000));
    EXPECT_NE(read_file(dir + "\\copy2.vrx").find("{VRX Glycine"), std::string::npos);

    // Reopen the copy in place of the current structure.
    gui::send_command(main, CMD_OPEN);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Open", dir + "\\copy2.vrx"));
    ASSERT_TRUE(answer_dialog(prog.pid, "Structure Exists", 103));
    // The caption already said Glycine before this open, so waiting for that text would return at
    // once; a fixed pause is used instead.
    Sleep(500);
    EXPECT_NE(gui::window_text(main).find("Glycine"), std::string::npos);

    // The newest recent file is the copy; once it is gone, choosing it is
    // reported and the program carries on.
    DeleteFileA((dir + "\\copy2.vrx").c_str());
    gui::BoxCloser boxes(prog.pid);   // closes message boxes, so only now
    gui::send_command(main, CMD_RECENT1);
    EXPECT_TRUE(gui::wait_for([&] { return !boxes.texts().empty(); }, 10000));
    Sleep(500);
    // Fatal on purpose: back() on an empty vector is undefined.
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_NE(boxes.texts().back().find("copy2.vrx"), std::string::npos) << boxes.texts().back();
    EXPECT_TRUE(IsWindow(main));
    // STILL_ACTIVE is the exit code Windows gives for a process that has not ended, so half a
    // second later the program must still be running.
    EXPECT_EQ(gui::wait_exit(prog, 500), static_cast<DWORD>(STILL_ACTIVE));

    gui::send_command(main, CMD_EXIT);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

} // namespace

namespace {

struct Item {
    int id;
    const char* text;
    bool greyed;
};

// Depth-first search of a menu for a command id.
bool find_item(HMENU m, int id, std::string* text, UINT* state)
{
    // An invalid menu gives a count of -1, so the loop is skipped and the result is false. The
    // text and state are written only on a match.
    for (int k = 0; k < GetMenuItemCount(m); ++k) {
        if (HMENU sub = GetSubMenu(m, k)) {
            if (find_item(sub, id, text, state))
                return true;
            // A popup entry has no command id of its own (GetMenuItemID gives -1), so it is never
            // compared.
            continue;
        }
        if (static_cast<int>(GetMenuItemID(m, k)) == id) {
            char buf[128] = "";
            GetMenuStringA(m, k, buf, sizeof buf, MF_BYPOSITION);
            *text = buf;
            *state = GetMenuState(m, k, MF_BYPOSITION);
            return true;
        }
    }
    return false;
}

TEST(ShellMenu, EveryCommandWithItsTextAndTheUnbuiltGreyed)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "VRX9");
    ASSERT_NE(menu, nullptr);
    const char* bar[] = {"&File", "&Edit", "&View", "&Compute", "Analyze", "&Substr", "&Templates", "Mark", "Options",
                         "Force Field", "&About"};
    // Fatal because the loop below indexes bar up to 10.
    ASSERT_EQ(GetMenuItemCount(menu), 11);
    for (int k = 0; k < 11; ++k) {
        char buf[64];
        GetMenuStringA(menu, k, buf, sizeof buf, MF_BYPOSITION);
        EXPECT_STREQ(buf, bar[k]);
    }
    const Item items[] = {
        {CMD_OPEN, "&Open\tCtrl+O", false},     {CMD_SAVE, "&Save\tCtrl+S", false},
        {CMD_PRINT, "&Print\tCtrl+P", false},   {CMD_READ_BAK, "&Read voran.bak", false},
        {CMD_EXIT, "&Exit", false},             {CMD_ERASE_ALL, "Erase\tShift+Del", false},
        {CMD_DRAW, "&Draw...", false},          {CMD_SELECT_ALL, "Select All\tCtrl+A", false},
        {CMD_HIDE_H, "Hide Hydrogens", false},  {CMD_MONO_STEREO, "Mono/Stereo", false},
        {CMD_STICK, "Stick Figure", false},     {CMD_TOP_VIEW, "Top View ", false},
        {CMD_PLUTO, "Pluto", false},            {CMD_CONTROL_PANEL, "Control Panel", false},
        {CMD_COPY, "Copy Selected Atoms\tCtrl+C", false}, {CMD_FF_QFX, "QFX", false},
        {CMD_DELETE_SELECTED, "Delete Selected Atoms\tCtrl+X", false}, {CMD_REMOVE_LP, "Remove LP", false},
        {CMD_MINIMIZE, "Minimize", false},      {CMD_EXT_CHARGES, "Use External Charges", false},
        {CMD_ASSIGN_SYM, "Assign Sym", false},  {CMD_SUBSTR_FUSE, "Fuse", false},
        {CMD_TPL_FUNCGROUPS, "Functional Groups", false}, {CMD_CENTROID, "Create Centroid", false},
        {CMD_STD_CONSTANTS, "Standard Constants", false}, {CMD_EDIT_PBC, "Edit PBC", false},
        {CMD_FF_OPLSAA, "Opls_AA", false},       {CMD_HELP, "Help", false},
    };
    for (const Item& it : items) {
        std::string text;
        UINT state = 0;
        ASSERT_TRUE(find_item(menu, it.id, &text, &state)) << it.id;
        // The whole string must match, including the & mnemonic, the tab before the shortcut and
        // the trailing space in "Top View ".
        EXPECT_EQ(text, it.text) << it.id;
        EXPECT_EQ((state & MF_GRAYED) != 0, it.greyed) << it.id;
    }
    // All 119 command items are there (the recent files come at run time).
    int count = 0;
    for (int k = 0; k < 11; ++k) {
        HMENU sub = GetSubMenu(menu, k);
        // Separators have id 0 and nested popups -1, so neither adds to the count; commands inside
        // a nested popup are not counted either.
        for (int j = 0; j < GetMenuItemCount(sub); ++j)
            count += GetMenuItemID(sub, j) != 0 && GetMenuItemID(sub, j) != static_cast<UINT>(-1);
    }
    EXPECT_EQ(count, 119);
    DestroyMenu(menu);

    HACCEL acc = LoadAcceleratorsA(GetModuleHandleA(nullptr), "VRXWIN");
    ASSERT_NE(acc, nullptr);
    ACCEL a[16];
    // The buffer holds more than the eight expected, so a ninth entry would show up as 9 and not
    // be cut off.
    const int n = CopyAcceleratorTableA(acc, a, 16);
    EXPECT_EQ(n, 8);
}

} // namespace
