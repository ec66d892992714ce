// The display option dialogs under Wine, in-process: each is opened by its
// menu command, a control is set from a second thread, OK is pressed, and the
// display record and the drawn picture are checked.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <functional>
#include <string>

#include "../resources/resource.h"
#include "analysis/dotsurface.h"
#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/dispopts.h"
#include "graphics/dispopts_dlg.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "shell/commands_win.h"
#include "graphics/display.h"
#include "shell/mainwin_win.h"
#include "shell/settings.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::count_drawn;
using gui::count_hue;
using gui::data_file;
using gui::draw_and_read;
using gui::Frame;
using gui::hue;
using gui::menu_greyed;


// Sent rather than posted, so the driving thread goes on only after the dialog has handled the
// click. The button itself gets no mouse input: the dialog sees the same BN_CLICKED notice a real
// press would give it.
void click(HWND dlg, int id)
{
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Posted, so the caller does not wait for the handler. That suits buttons that end the dialog, and
// it is essential for one that opens a nested modal dialog, where a sent click would not return
// until the nested dialog had closed.
void post_click(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Chooses a list row as a user click would: the selection, then the notice.
void choose_row(HWND dlg, int list, int row)
{
    HWND lb = GetDlgItem(dlg, list);
    // LB_SETCURSEL changes the selection without notifying the parent, so the LBN_SELCHANGE notice
    // has to be sent by hand or the dialog would not react to the new row.
    SendMessageA(lb, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lb));
}

// Reads a row by its zero-based index. LB_GETTEXT is given no buffer size, so a row must fit in
// 127 characters and the terminating null.
std::string list_row(HWND dlg, int list, int row)
{
    char buf[128] = "";
    SendDlgItemMessageA(dlg, list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// Runs a menu command whose modal dialog a second thread drives.
struct Driver {
    const char* caption;
    std::function<void(HWND)> drive;   // sets controls and ends the dialog
    // Written on the driving thread before the drive function starts and read by the test after
    // the thread has been waited for, so it needs no lock.
    bool found = false;

    // Thread entry; static because CreateThread takes a plain function, with the Driver passed as
    // its argument. If no dialog turns up it returns with found still false, which the tests
    // assert on.
    static DWORD WINAPI run(void* self)
    {
        Driver* d = static_cast<Driver*>(self);
        HWND dlg = gui::find_window(GetCurrentProcessId(), "#32770", d->caption, 10000);
        if (dlg == nullptr)
            return 1;
        d->found = true;
        d->drive(dlg);
        return 0;
    }

    // The thread has to start first: SendMessageA returns only when the command handler does, and
    // a modal dialog keeps the handler busy until the thread ends it. The drive function must
    // therefore always close the dialog. The 15 s wait outlasts the 10 s search, so a thread that
    // finds nothing still finishes while this Driver exists.
    void command(int id)
    {
        HANDLE t = CreateThread(nullptr, 0, run, this, 0, nullptr);
        SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        WaitForSingleObject(t, 15000);
        CloseHandle(t);
    }
};

// The main window is opened once and shared by the tests of the suite, while the display settings
// are globals. SetUp therefore puts them in a known state and loads glycine again before each
// test, and TearDown puts back what the dialogs may have changed.
class DispOptsGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window("dispopts"); }
    static void TearDownTestSuite()
    {
        if (gui::close_main_window())
            free_dot_surface();
    }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        // Copied before the radii are filled in below, so that TearDown can restore the whole
        // table.
        saved_vdw = vdwprm;
        gui::reset_display();
        vdwset = VdwSet{1, 1.0f, 0};
        dotset = DotSettings{1, 1, 0.25f, 500, 10, 0};
        elemcolour = elemcolour_default;
        free_dot_surface();
        empty_structure_tables();
        {
            // The closer is confined to this block, so it is gone before a test opens a dialog
            // that its Driver must handle.
            gui::BoxCloser boxes(GetCurrentProcessId());
            ASSERT_EQ(open_named_file(data_file("graphics/glycine.vrx").c_str()), 1);
        }
        // Glycine, C2H5NO2, has ten atoms. The atom table is counted from 1, as the loops here
        // show.
        ASSERT_EQ(natom, 10);
        // Atom types without a positive radius get 1.1 for hydrogen and 1.6 for other elements, so
        // that the spheres and dots of the tests have a size to be drawn with.
        for (int i = 1; i <= natom; ++i)
            if (vdwprm[atoms[i].type].radius <= 0.0f)
                vdwprm[atoms[i].type].radius = atoms[i].atnum == 1 ? 1.1f : 1.6f;
        repaint_view();
    }
    void TearDown() override
    {
        vdwprm = saved_vdw;
        free_dot_surface();
        elemcolour = elemcolour_default;
        dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
        labelmode = LBL_BONDSONLY;
        bgcolor = RGB255{0, 0, 0};
        // The clear colour is state of the GL context, separate from bgcolor, so both have to go
        // back to black.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // The check marks belong to the menu and do not follow from assigning dispset, so they are
        // brought up to date separately.
        check_style_menu(hwnd_main, CMD_STICK);
        check_style_menu(hwnd_main, CMD_DOTS);
    }
    decltype(vdwprm) saved_vdw{};
};

// Greying needs a test of its own: the other tests send WM_COMMAND straight to the window, which
// bypasses the state of the menu item.
TEST_F(DispOptsGui, OptionItemsAreEnabled)
{
    for (int id : {CMD_LABELS, CMD_STEREO_OPTIONS, CMD_CPK_OPTIONS, CMD_DOT_OPTIONS, CMD_BACKGROUND, CMD_ATOM_COLORS,
                   CMD_RIBBON})
        EXPECT_FALSE(menu_greyed(id)) << id;
}

TEST_F(DispOptsGui, CpkHeavyAtomsAtTwoThirds)
{
    const int before = count_drawn(draw_and_read());
    Driver d{"CPK Models", [](HWND dlg) {
                 click(dlg, 103);   // Heavy
                 click(dlg, 107);   // .65
                 gui::screenshot("dispopts_cpk");
                 post_click(dlg, IDOK);
             }};
    d.command(CMD_CPK_OPTIONS);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(vdwset.ivdw, 2);
    EXPECT_FLOAT_EQ(vdwset.radfac, 0.65f);
    EXPECT_EQ(dispset.vdw, 1);
    int heavy = 0;
    for (int i = 1; i <= natom; ++i) {
        // Types 5 and 20 must be left without the CPK flag and the others must carry it. Five of
        // the ten atoms are heavy: two carbons, two oxygens and the nitrogen.
        const bool h = atoms[i].type_qfx == 5 || atoms[i].type_qfx == 20;
        EXPECT_EQ((atoms[i].flags & DF_CPK) != 0, !h) << i;
        heavy += !h;
    }
    EXPECT_EQ(heavy, 5);
    const Frame f = draw_and_read();
    const int after = count_drawn(f);
    std::printf("cpk: drawn %d -> %d\n", before, after);
    EXPECT_GT(after, before * 2);
    gui::show_and_shoot("dispopts_cpk_view");
}

// Use Gasteiger Charges from the menu, then CPK Models coloured by charge:
// the spheres take the charge colours (glycine: both oxygens and the
// nitrogen, below -0.2 e, are green), where colouring by type draws no
// green at all.
TEST_F(DispOptsGui, CpkColouredByGasteigerCharge)
{
    // The first run accepts the dialog as it opens. Finding no green here is what lets the green
    // pixels counted later be put down to the charges.
    Driver by_type{"CPK Models", [](HWND dlg) { post_click(dlg, IDOK); }};
    by_type.command(CMD_CPK_OPTIONS);
    ASSERT_TRUE(by_type.found);
    const Frame f_type = draw_and_read();
    EXPECT_EQ(count_hue(f_type, COL_GREEN), 0);

    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_GASTEIGER, 0), 0);   // Use Gasteiger Charges
    ASSERT_EQ(gasteiger, 1);
    int negative = 0;
    for (int i = 1; i <= natom; ++i) {
        // The stored colour must agree with the charge the command has just assigned; the count
        // below then checks how many atoms came out green.
        EXPECT_EQ(atoms[i].qcolor, charge_colour(atoms[i].charge)) << i;
        negative += atoms[i].qcolor == COL_GREEN;
    }
    EXPECT_EQ(negative, 3);   // both oxygens and the amine nitrogen (-0.32 e)
    EXPECT_EQ(atoms[1].qcolor, COL_GREEN);
    EXPECT_EQ(atoms[4].qcolor, COL_GREEN);
    EXPECT_EQ(atoms[7].qcolor, COL_GREEN);

    Driver by_charge{"CPK Models", [](HWND dlg) {
                         click(dlg, CPK_CHARGE);
                         post_click(dlg, IDOK);
                     }};
    by_charge.command(CMD_CPK_OPTIONS);
    ASSERT_TRUE(by_charge.found);
    EXPECT_EQ(vdwset.icolorby, 2);
    const Frame f = draw_and_read();
    const int green = count_hue(f, COL_GREEN);
    std::printf("cpk by Gasteiger charge: green %d pixels\n", green);
    EXPECT_GT(green, 1000);
    gui::show_and_shoot("cpk_gasteiger_charge");
    // The command is a toggle and TearDown does not reset gasteiger, so it is sent a second time
    // to leave the charges off for later tests.
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_GASTEIGER, 0), 0);   // switched off again
    EXPECT_EQ(gasteiger, 0);
}

TEST_F(DispOptsGui, DotsOnAllAtomsWithNewSpacing)
{
    const Frame bare = draw_and_read();
    Driver d{"Dot Surface Display", [](HWND dlg) {
                 // This click is sent, so its handling is complete before the spacing text is
                 // replaced. The new spacing is then taken up by OK.
                 click(dlg, 106);   // All: the dots appear at once
                 SetDlgItemTextA(dlg, 109, "0.40");
                 post_click(dlg, IDOK);
             }};
    d.command(CMD_DOT_OPTIONS);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(dispset.dots, 1);
    EXPECT_FLOAT_EQ(dotset.spacing, 0.4f);
    EXPECT_GT(dotsurf.ndots, 100);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NE(atoms[i].flags & DF_DOTS, 0u) << i;
    EXPECT_NE(GetMenuState(GetMenu(hwnd_main), CMD_DOTS, MF_BYCOMMAND) & MF_CHECKED, 0u);
    const Frame f = draw_and_read();
    std::printf("dots: grey %d -> %d\n", count_hue(bare, COL_GREY), count_hue(f, COL_GREY));
    EXPECT_GT(count_drawn(f), count_drawn(bare) + 500);
}

TEST_F(DispOptsGui, LabelsAtomNumbers)
{
    const int before = count_drawn(draw_and_read());
    // Starts true, so the check for false below can pass only if the drive function ran and found
    // the control disabled.
    bool strain_enabled = true;
    Driver d{"Labels", [&](HWND dlg) {
                 strain_enabled = IsWindowEnabled(GetDlgItem(dlg, 110)) != 0;
                 click(dlg, 104);   // Atom Numbers
                 gui::screenshot("dispopts_labels");
                 post_click(dlg, IDOK);
             }};
    d.command(CMD_LABELS);
    ASSERT_TRUE(d.found);
    EXPECT_FALSE(strain_enabled);
    EXPECT_EQ(labelmode, 'h');
    const int after = count_drawn(draw_and_read());
    std::printf("labels: drawn %d -> %d\n", before, after);
    EXPECT_GT(after, before + 50);
}

TEST_F(DispOptsGui, ChangeCarbonToYellow)
{
    const Frame bare = draw_and_read();
    // The picture must contain cyan carbons to begin with; otherwise finding no cyan after the
    // change would prove nothing.
    ASSERT_GT(count_hue(bare, COL_CYAN), 20);
    std::string first, changed;
    bool chooser = false;
    Driver d{"Change Colors", [&](HWND dlg) {
                 first = list_row(dlg, CHGC_LIST, 0);
                 // Row 5 of the list stands for carbon and matches elemcolour[5], which is checked
                 // at the end.
                 choose_row(dlg, CHGC_LIST, 5);   // carbon
                 // Posted because Change opens a second modal dialog, which this same thread has
                 // to find and answer.
                 post_click(dlg, CHGC_CHANGE);
                 HWND colours = gui::find_window(GetCurrentProcessId(), "#32770", "Colors", 10000);
                 chooser = colours != nullptr;
                 if (colours != nullptr) {
                     // The colour number serves as the row number, so the test relies on the
                     // Colors list being in the order of the COL_ values.
                     choose_row(colours, CHGCOL_LIST, COL_YELLOW);
                     post_click(colours, IDOK);
                     // The row is read back only after the chooser has gone, since the first
                     // dialog cannot show the new colour before its choice is finished.
                     gui::wait_for([&] { return !IsWindow(colours); }, 5000);
                 }
                 changed = list_row(dlg, CHGC_LIST, 5);
                 click(dlg, CHGC_TEST);
                 gui::screenshot("dispopts_changecolor");
                 post_click(dlg, IDOK);
             }};
    d.command(CMD_ATOM_COLORS);
    ASSERT_TRUE(d.found);
    EXPECT_TRUE(chooser);
    EXPECT_EQ(first, "H   Gray");
    EXPECT_EQ(changed, "C   Yellow");
    EXPECT_EQ(elemcolour[5], COL_YELLOW);
    const Frame f = draw_and_read();
    EXPECT_EQ(count_hue(f, COL_CYAN), 0);
    EXPECT_GT(count_hue(f, COL_YELLOW), 20);
    gui::show_and_shoot("dispopts_yellow_carbon");
}

// The ribbon dialog is reached only from code while ribbons are not drawn:
// it sets the record, and its close box turns the ribbon off again. A
// ribbon needs residues (without them the view turns it off): a DNA strand.
TEST_F(DispOptsGui, RibbonRecordAndCloseBox)
{
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        ASSERT_EQ(open_named_file(data_file("graphics/dna_strand.pdb").c_str()), 1);
    }
    ASSERT_GT(reslist.count, 0);
    // What each way of closing must leave behind: OK gives ribbon 1 and stick 0, the close box
    // gives ribbon 0 and stick 1.
    struct Run {
        bool close_box;
        int ribbon, stick;
    } runs[] = {{false, 1, 0}, {true, 0, 1}};
    for (const Run& r : runs) {
        // Set again for each pass, so the second cannot succeed on values left by the first.
        ribset = RibSet{1, 0};
        bool both_on = false;
        Driver d{"Ribbon Information", [&](HWND dlg) {
                     both_on = IsDlgButtonChecked(dlg, RIB_BOTH) == BST_CHECKED &&
                               IsDlgButtonChecked(dlg, RIB_ACYCLIC) == BST_CHECKED;
                     click(dlg, RIB_ONLY);
                     click(dlg, RIB_DNA);
                     click(dlg, RIB_SWAPCO);
                     if (r.close_box)
                         PostMessageA(dlg, WM_CLOSE, 0, 0);
                     else
                         post_click(dlg, IDOK);
                 }};
        // Driver::command cannot be used because the dialog is opened by a direct call. The order
        // is the same: the thread first, then the call that blocks until the dialog is closed.
        HANDLE t = CreateThread(nullptr, 0, Driver::run, &d, 0, nullptr);
        open_ribinfo_dialog();
        WaitForSingleObject(t, 15000);
        CloseHandle(t);
        ASSERT_TRUE(d.found);
        EXPECT_TRUE(both_on);
        EXPECT_EQ(dispset.ribbon, r.ribbon) << r.close_box;
        EXPECT_EQ(dispset.stick, r.stick) << r.close_box;
        // These two are expected on both passes: the close box switches the ribbon off but keeps
        // the choices already made in the dialog.
        EXPECT_EQ(ribset.chaintype, 2);
        EXPECT_EQ(ribset.swapco, 1);
    }
}

TEST_F(DispOptsGui, StereoDirection)
{
    stereoset.stereo_inout = 0;
    bool out_checked = false;
    Driver d{"Stereo Options", [&](HWND dlg) {
                 out_checked = IsDlgButtonChecked(dlg, 101) == BST_CHECKED;
                 click(dlg, 102);
                 post_click(dlg, IDOK);
             }};
    d.command(CMD_STEREO_OPTIONS);
    ASSERT_TRUE(d.found);
    EXPECT_TRUE(out_checked);
    EXPECT_EQ(stereoset.stereo_inout, 1);
    // TearDown leaves stereoset alone, so the test puts the direction back itself.
    stereoset.stereo_inout = 0;
}

TEST_F(DispOptsGui, BackgroundChooserCancelKeepsTheColourAndRedraws)
{
    bgcolor = RGB255{0, 0, 160};   // as the registry might hold it, not yet in GL
    Driver d{"Color", [](HWND dlg) { post_click(dlg, IDCANCEL); }};
    d.command(CMD_BACKGROUND);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(bgcolor.r, 0);
    EXPECT_EQ(bgcolor.g, 0);
    EXPECT_EQ(bgcolor.b, 160);
    const Frame f = draw_and_read();
    // A pixel at the corner, away from the molecule, shows the background. Blue is the third byte;
    // the tolerance of 2 allows for rounding in the frame buffer.
    const unsigned char* corner = f.at(1, 1);
    EXPECT_NEAR(corner[2], 160, 2);
    EXPECT_LT(corner[0], 3);
}

} // namespace
