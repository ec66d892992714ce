// The QFX Pi Calc Options and Pi Atom Selection dialogs run in this
// process: a driver thread reads the checks the dialog opened with, clicks
// radios, types the multiplicity and closes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "calc/calc.h"
#include "shell/piopts_dlg.h"
#include "harness.h"
#include "inprocess.h"
#include "model/atoms.h"

namespace {

// Polls for up to five seconds, since the driver thread can get here before the dialog exists.
// #32770 is the window class of standard dialogs and message boxes, so the caption tells them
// apart.
HWND wait_dialog(const char* caption)
{
    HWND w = nullptr;
    gui::wait_for([&] { return (w = FindWindowA("#32770", caption)) != nullptr && IsWindowVisible(w); }, 5000);
    return w;
}

// SendMessage returns only after the dialog's thread has handled the click, so its effects can be
// read on the next line.
void click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

TEST(QfxPiCalcOptions, RadiosActAtOnceOkChecksTheMultiplicityCancelRestores)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("qfxopt"));
    pistuf.scf = 1;
    pistuf.huckel = 0;
    pistuf.planar = 1;
    pistuf.mult = 1;
    // Atoms are numbered from 1, so slots 1 to 3 are filled and slot 0 is left alone.
    natom = 3;   // three pi atoms
    for (int i = 1; i <= 3; ++i) {
        atoms[i] = Atom{};
        atoms[i].flags = AF_PI;
    }
    // The driver only records what it sees in these locals; the test thread checks them after
    // join, when no write can still be running.
    bool opened = false, mult_one = false, uhf_at_click = false, stayed_open = false, error_shown = false;
    int scf_at_click = 0, mult_stored = 0;
    // The driver has to start before the dialog opens, because the opening call does not return
    // until the dialog is closed.
    std::thread driver([&] {
        HWND dlg = wait_dialog("QFX Pi Calc Options");
        if (dlg == nullptr)
            return;
        char text[16] = {};
        GetDlgItemTextA(dlg, 103, text, sizeof text);
        mult_one = std::string(text) == "1";
        // Expected from the values set above: scf 1 checks 101, huckel 0 checks 106 and planar 1
        // checks 109, each with its partner clear.
        opened = checked(dlg, 101) && !checked(dlg, 102) && checked(dlg, 106) && !checked(dlg, 105) &&
                 checked(dlg, 109) && !checked(dlg, 108);
        click(dlg, 102);   // UHF
        // Read before OK is pressed, so a 2 here shows that the radio itself wrote the setting.
        scf_at_click = pistuf.scf;
        uhf_at_click = checked(dlg, 102) && !checked(dlg, 101);
        click(dlg, 105);   // Huckel
        click(dlg, 108);   // Non Planar
        SetDlgItemTextA(dlg, 103, "3");
        gui::screenshot("qfx_pi_calc_options");
        // Three pi atoms cannot take a triplet: OK shows the error box (the
        // dialog procedure waits in it, so the click is posted).
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        HWND box = wait_dialog("Error");
        error_shown = box != nullptr;
        if (box != nullptr)
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        // The error box must be gone before the multiplicity is read and Cancel is clicked.
        gui::wait_for([&] { return FindWindowA("#32770", "Error") == nullptr; }, 5000);
        mult_stored = pistuf.mult;
        stayed_open = IsWindow(dlg) && IsWindowVisible(dlg);
        click(dlg, IDCANCEL);
    });
    open_qfx_options_dialog();
    driver.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(mult_one);
    EXPECT_EQ(scf_at_click, 2);
    EXPECT_TRUE(uhf_at_click);
    EXPECT_TRUE(error_shown);
    EXPECT_EQ(mult_stored, 3);
    EXPECT_TRUE(stayed_open);
    // Cancel must undo the radio clicks and also the multiplicity of 3 that the refused OK had
    // already stored.
    EXPECT_EQ(pistuf.scf, 1);
    EXPECT_EQ(pistuf.huckel, 0);
    EXPECT_EQ(pistuf.planar, 1);
    EXPECT_EQ(pistuf.mult, 1);
    natom = 0;
    gui::close_main_window();
}

TEST(PiAtomSelection, OpensOnAllAndCancelKeepsTheMarks)
{
    ASSERT_NO_FATAL_FAILURE(gui::open_main_window("piselect"));
    natom = 2;
    atoms[1] = Atom{};
    atoms[2] = Atom{};
    // Only atom 1 is marked, so a lost mark and an added one would both show after Cancel.
    atoms[1].flags = AF_PI;
    bool all_on = false, selected_after_click = false;
    std::thread driver([&] {
        HWND dlg = wait_dialog("Pi Atom Selection");
        if (dlg == nullptr)
            return;
        all_on = checked(dlg, 101) && !checked(dlg, 102);
        click(dlg, 102);
        selected_after_click = checked(dlg, 102) && !checked(dlg, 101);
        gui::screenshot("pi_atom_selection");
        click(dlg, IDCANCEL);
    });
    open_pi_select_dialog();
    driver.join();
    EXPECT_TRUE(all_on);
    EXPECT_TRUE(selected_after_click);
    EXPECT_EQ(atoms[1].flags & AF_PI, static_cast<unsigned>(AF_PI));
    EXPECT_EQ(atoms[2].flags & AF_PI, 0u);
    // The atom count is global to the process, so it is zeroed before the window closes.
    natom = 0;
    gui::close_main_window();
}

} // namespace
