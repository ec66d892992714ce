// Build > "Build Periodic Box" in this process: the modeless Solvation
// dialog opened from the menu, its cell size, Build Cell, Reset Cell, a
// refused Reset, Relax Cell, Cancel giving the molecule back; then the
// "Periodic Boundary Conditions" switch driven from a second thread.
// Screenshots: pbox_dialog, pbox_built, pbox_pbc_control.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/typing/makeatom.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "shell/pbox_dlg.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::pump;

void click(HWND dlg, int id)
{
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
    pump();
}

std::string item_text(HWND dlg, int id)
{
    char buf[300] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

class PBoxGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (gui::main_window_open())
            return;
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window("pbox"));
    }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        reset_pbcbox();
    }
    void TearDown() override
    {
        if (hwnd_solutebox != nullptr)
            DestroyWindow(hwnd_solutebox);
        empty_structure_tables();
        reset_pbcbox();
    }

    // A water molecule (QFX oxygen 6, hydroxyl hydrogens 21) away from the origin.
    static void water()
    {
        const int o = makeatom(6, 2.0, 1.0, -1.0, "O");
        const int h1 = makeatom(21, 2.757, 1.586, -1.0, "H");
        const int h2 = makeatom(21, 1.243, 1.586, -1.0, "H");
        make_bond(o, h1, 1);
        make_bond(o, h2, 1);
        rebuild_bond_list();
        color_atoms();
        fit_view();
        dirty |= REDRAW_ALL;
        redraw_view();
        pump();
    }
};

TEST_F(PBoxGui, MenuItemIsEnabled) { EXPECT_FALSE(gui::menu_greyed(CMD_PERIODIC_BOX)); }

bool has_text(gui::BoxCloser& boxes, const std::string& text)
{
    for (const std::string& t : boxes.texts())
        if (t == text)
            return true;
    return false;
}

TEST_F(PBoxGui, BuildResetRelaxAndCancel)
{
    water();   // fitting the view has centred it
    const double x1 = atoms[1].x, y2 = atoms[2].y, z3 = atoms[3].z;
    gui::BoxCloser boxes;
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_PERIODIC_BOX, 0), 0);
    pump();
    HWND dlg = FindWindowA("#32770", "Solvation");
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg, hwnd_solutebox);
    // A second command gives the open dialog the focus instead of another one.
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_PERIODIC_BOX, 0), 0);
    pump();
    EXPECT_EQ(hwnd_solutebox, dlg);

    // Opening moves nothing; the dimensions are twice the extents.
    EXPECT_EQ(atoms[1].x, x1);
    EXPECT_EQ(item_text(dlg, 100), "3.028000");   // 1.514 A across in x
    EXPECT_EQ(item_text(dlg, 101), "2.000000");   // 0.586 A counts as 1.0
    EXPECT_EQ(item_text(dlg, 102), "2.000000");
    EXPECT_EQ(item_text(dlg, 104), "1.000000");

    SetDlgItemTextA(dlg, 103, "27");
    click(dlg, 118);   // Calc Cell Size
    const std::string edge_text = item_text(dlg, 106);
    const double edge = std::atof(edge_text.c_str());
    // 27 * 18.015 g/mol at 1 g/cm^3 plus the room of the molecule, 2.114 * 1.6 * 1.6 A^3.
    EXPECT_NEAR(edge, std::cbrt(27 * 18.015 * 1.6611295681063124 + 2.114 * 1.6 * 1.6), 0.001) << edge_text;
    EXPECT_EQ(item_text(dlg, 107), edge_text);
    EXPECT_EQ(natom, 3);   // the cell size alone changes nothing
    gui::screenshot("pbox_dialog");

    click(dlg, 117);   // Build Cell
    EXPECT_GT(pbcbox.nmol, 20);
    EXPECT_EQ(natom, 3 * pbcbox.nmol);
    EXPECT_NEAR(pbcbox.a, edge, 1e-5);
    gui::show_and_shoot("pbox_built");

    click(dlg, 116);   // Reset Cell
    EXPECT_EQ(atoms[natom].molnum, 0);
    int heavy = 0;
    for (int i = 1; i <= natom; ++i)
        heavy += atoms[i].atnum == 8;
    EXPECT_EQ(heavy, 1);
    click(dlg, 116);   // nothing left to reset: refused with a message
    EXPECT_TRUE(gui::wait_for([&] { return has_text(boxes, "There is no box of several molecules to reset."); }, 5000));

    // Reset has given the oxygen back its lone pairs.
    const int per = natom;
    SetDlgItemTextA(dlg, 103, "8");
    click(dlg, 117);   // Build Cell again, from the first copy
    const int built = natom;
    EXPECT_EQ(built, per * pbcbox.nmol);
    std::vector<double> before;
    for (int i = 1; i <= natom; ++i)
        before.insert(before.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    click(dlg, 111);   // Relax Cell: a minimization of the box
    EXPECT_EQ(natom, built);
    double moved = 0.0;
    for (int i = 1; i <= natom; ++i)
        moved = std::max({moved, std::fabs(atoms[i].x - before[3 * (i - 1)]),
                          std::fabs(atoms[i].y - before[3 * (i - 1) + 1]),
                          std::fabs(atoms[i].z - before[3 * (i - 1) + 2])});
    EXPECT_GT(moved, 1e-3);

    click(dlg, IDCANCEL);
    EXPECT_EQ(hwnd_solutebox, nullptr);
    EXPECT_FALSE(IsWindow(dlg));
    ASSERT_EQ(natom, 3);
    EXPECT_NEAR(atoms[1].x, x1, 1e-12);
    EXPECT_NEAR(atoms[2].y, y2, 1e-12);
    EXPECT_NEAR(atoms[3].z, z3, 1e-12);
    EXPECT_EQ(pbcbox.nmol, 0);
    for (const std::string& t : boxes.texts())
        std::printf("box: %s\n", t.c_str());
}

TEST_F(PBoxGui, OkKeepsTheBox)
{
    water();
    gui::BoxCloser boxes;   // the box may hold fewer than asked for
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_PERIODIC_BOX, 0), 0);
    pump();
    HWND dlg = hwnd_solutebox;
    ASSERT_NE(dlg, nullptr);
    SetDlgItemTextA(dlg, 103, "8");
    click(dlg, 117);
    const int n = natom;
    EXPECT_GT(n, 3);
    click(dlg, IDOK);
    EXPECT_EQ(hwnd_solutebox, nullptr);
    EXPECT_EQ(natom, n);
    EXPECT_GT(pbcbox.nmol, 1);
}

// The modal switch, driven by a second thread while this one runs it.
struct Driver {
    std::function<void(HWND)> drive;
    bool found = false;
    static DWORD WINAPI run(void* self)
    {
        Driver* d = static_cast<Driver*>(self);
        HWND dlg = nullptr;
        gui::wait_for(
            [&] {
                return (dlg = FindWindowA("#32770", "Periodic Boundary Conditions")) != nullptr && IsWindowVisible(dlg);
            },
            10000);
        if (dlg == nullptr)
            return 1;
        Sleep(100);
        d->found = true;
        d->drive(dlg);
        return 0;
    }
    void open()
    {
        HANDLE t = CreateThread(nullptr, 0, run, this, 0, nullptr);
        open_pbc_control_dialog();
        WaitForSingleObject(t, 15000);
        CloseHandle(t);
    }
};

TEST_F(PBoxGui, PbcSwitch)
{
    water();
    const double x1 = atoms[1].x;
    bool ticked = true;
    std::string edge, mass;
    Driver cancel{[&](HWND dlg) {
        ticked = IsDlgButtonChecked(dlg, 110) == BST_CHECKED;
        edge = item_text(dlg, 106);
        mass = item_text(dlg, 103);
        SendMessageA(GetDlgItem(dlg, 110), BM_CLICK, 0, 0);
        gui::screenshot("pbox_pbc_control");
        SendMessageA(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
    }};
    cancel.open();
    ASSERT_TRUE(cancel.found);
    EXPECT_FALSE(ticked);
    EXPECT_NEAR(std::atof(mass.c_str()), 18.015, 0.001);
    EXPECT_NEAR(std::atof(edge.c_str()), 1.514 + 0.6, 1e-5);   // the longest padded extent
    EXPECT_EQ(pbcbox.nmol, 0);                                 // Cancel: nothing changed
    EXPECT_EQ(atoms[1].x, x1);

    Driver on{[&](HWND dlg) {
        SendMessageA(GetDlgItem(dlg, 110), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    }};
    on.open();
    EXPECT_EQ(pbcbox.nmol, 1);
    EXPECT_NEAR(pbcbox.a, 2.114, 1e-9);

    Driver off{[&](HWND dlg) {
        ticked = IsDlgButtonChecked(dlg, 110) == BST_CHECKED;
        SendMessageA(GetDlgItem(dlg, 110), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    }};
    off.open();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(pbcbox.nmol, 0);
    EXPECT_EQ(ffterms.use_pbc, 0);
}

} // namespace
