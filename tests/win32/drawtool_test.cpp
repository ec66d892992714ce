// The drawing tool under Wine, in-process: mouse messages to the main
// window draw atoms where the user clicks and bond them, the hover and the
// click pick the nearer of two overlapping atoms, delete takes atoms and
// bonds, add bond asks before a fourth order, and a click during a running
// job is refused.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/restraints.h"
#include "edit/drawtool.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/pick.h"
#include "graphics/primitives.h"
#include "graphics/queries.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "ui/abort.h"
#include "graphics/display.h"
#include "shell/mainwin_win.h"
#include "graphics/mouse.h"
#include "shell/program.h"
#include "model/toolstate.h"
#include "win32/harness.h"
#include "win32/inprocess.h"
#include "base/status.h"

namespace {

using gui::pump;

int client_height()
{
    RECT r;
    GetClientRect(hwnd_main, &r);
    return r.bottom;
}

// Client position (y down) where the last frame shows a model point.
POINT on_screen(double x, double y, double z)
{
    // The projection counts y from the bottom and mouse messages count it from the top, hence the
    // subtraction. In a client area 600 high, a wy of 200 becomes a y of 400.
    double wx = 0.0, wy = 0.0;
    gui::project_on_frame(x, y, z, &wx, &wy);
    return POINT{static_cast<LONG>(std::lround(wx)), static_cast<LONG>(client_height() - std::lround(wy))};
}

// The projection belongs to the last frame drawn, so after atoms are moved or added in code the
// view must be repainted before this is asked.
POINT atom_on_screen(int i) { return on_screen(atoms[i].x, atoms[i].y, atoms[i].z); }

POINT midpoint_on_screen(int a, int b)
{
    return on_screen((atoms[a].x + atoms[b].x) / 2, (atoms[a].y + atoms[b].y) / 2, (atoms[a].z + atoms[b].z) / 2);
}

// The move comes first, as with a real mouse, so the hover state matches the click. Press and
// release share one point, so nothing is dragged. The messages are sent, so the tool has finished
// its work when this returns.
void lclick(POINT p)
{
    const LPARAM pos = MAKELPARAM(p.x, p.y);
    SendMessageA(hwnd_main, WM_MOUSEMOVE, 0, pos);
    SendMessageA(hwnd_main, WM_LBUTTONDOWN, MK_LBUTTON, pos);
    SendMessageA(hwnd_main, WM_LBUTTONUP, 0, pos);
}

void hover(POINT p) { SendMessageA(hwnd_main, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)); }

// Searches the neighbour slots of atom a and returns the order stored beside b, or 0 when the two
// are not bonded.
int order(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

// Answers Yes to the message boxes of this process with the caption given,
// recording their texts.
class YesAnswerer {
public:
    explicit YesAnswerer(const char* caption) : caption_(caption)
    {
        thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
    }
    // Raises the stop flag and waits for the thread to leave its loop, since the thread works on
    // this object's members. One pass with a box takes at most about 1.3 s of sleeping, well
    // within the 5 s wait.
    ~YesAnswerer()
    {
        InterlockedExchange(&stop_, 1);
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    int answered() const { return answered_; }
    std::string text() const { return text_; }

private:
    static DWORD WINAPI run(void* self)
    {
        auto* a = static_cast<YesAnswerer*>(self);
        while (!a->stop_) {
            HWND box = FindWindowA("#32770", a->caption_);
            if (box != nullptr) {
                std::string text;
                // The box can be found before its controls exist, so the search is repeated up to
                // 40 times, 25 ms apart, or about a second. A Static control without text, as an
                // icon may be, is passed over.
                for (int tries = 0; tries < 40 && text.empty(); ++tries) {
                    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr && text.empty();
                         c = GetWindow(c, GW_HWNDNEXT))
                        if (gui::class_name(c) == "Static")
                            text = gui::window_text(c);
                    if (text.empty())
                        Sleep(25);
                }
                // Stored before Yes is posted, so the text is already in place when the box closes
                // and the test thread runs on.
                a->text_ = text;
                PostMessageA(box, WM_COMMAND, IDYES, 0);
                InterlockedIncrement(&a->answered_);
                // Gives the box time to close, so the next pass does not find it again and count
                // it twice.
                Sleep(300);
            }
            Sleep(30);
        }
        return 0;
    }
    const char* caption_;
    HANDLE thread_ = nullptr;
    volatile LONG stop_ = 0;
    volatile LONG answered_ = 0;
    std::string text_;
};

// The tests share one main window and drive it through global state: toolmode chooses what a click
// does, toolstate holds the anchor atom, and the last painted frame decides where atoms are. SetUp
// clears these and paints an empty view, so each test begins without atoms.
class DrawToolGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Another suite may have left the window open; then it is used as it is and the set-up
        // below is skipped.
        if (gui::main_window_open())
            return;
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window("drawtool"));
        // The program's own parameter file, as start-up loads it.
        ::testing::internal::CaptureStdout();
        clear_parameters();
        show_status(read_parameter(gui::data_file("../../data/qfxconst.prm").c_str()));
        ::testing::internal::GetCapturedStdout();
        lptype = 20;
    }
    static void TearDownTestSuite()
    {
        toolmode = 0;
        if (gui::close_main_window())
            clear_parameters();
    }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        // The tests compare QFX atom types, so they make sense only with this force field chosen.
        ASSERT_EQ(ffchoice.ffparm, FF_QFX);
        gui::reset_display();
        hideh = 0;
        // An anchor left by an earlier test would make the next drawn atom bond to an atom that no
        // longer exists.
        toolstate = ToolState{0, 1, 0, 0, 0, 0, 1.0f};
        clear_queries();
        bond_marks = BondMarks{};
        centroids = Centroids{};
        empty_structure_tables();
        reset_dials();
        fit_view();
        dirty = REDRAW_ALL;
        // The repaint gives the first click a current frame, even though there are no atoms yet.
        repaint_view();
    }
    void TearDown() override
    {
        // Other suites send left-button releases too.
        toolmode = 0;
        set_rubber_line(0);
        empty_structure_tables();
    }
    // Atoms made and bonded in code, then fitted and shown.
    static void show_structure()
    {
        rebuild_bond_list();
        color_atoms();
        fit_view();
        dirty = REDRAW_ALL;
        repaint_view();
    }
    // Returns the index of the new atom in the atom table, which the tests use for bonding and for
    // finding it on screen.
    static int atom(const char* symbol, double x, double y, double z)
    {
        return makeatom(0, x, y, z, symbol);
    }
};

TEST_F(DrawToolGui, ClicksDrawAtomsWhereTheyAreMadeAndBondThem)
{
    toolmode = TOOL_DRAW;
    RECT r;
    GetClientRect(hwnd_main, &r);
    const int cx = r.right / 2, cy = r.bottom / 2;
    // Four corners of a ring, more than 100 pixels apart, so that each click falls on empty space
    // and not on an atom already drawn.
    const POINT clicks[] = {{cx - 100, cy + 60}, {cx + 30, cy + 60}, {cx + 95, cy - 55}, {cx - 35, cy - 170}};
    for (int k = 0; k < 4; ++k) {
        lclick(clicks[k]);
        ASSERT_EQ(natom, k + 1);
        // The atom lies where the frame shows the click.
        const POINT p = atom_on_screen(k + 1);
        // One pixel of slack, because both the click and the projected position are whole pixels.
        EXPECT_LE(std::abs(p.x - clicks[k].x), 1) << "atom " << k + 1;
        EXPECT_LE(std::abs(p.y - clicks[k].y), 1) << "atom " << k + 1;
        EXPECT_EQ(atoms[k + 1].type_qfx, 1);
        EXPECT_EQ(atoms[k + 1].atnum, 6);
        // The first atom has no anchor to bond to; each later one must be singly bonded to the
        // atom before it.
        if (k > 0) {
            EXPECT_EQ(order(k, k + 1), 1);
        }
    }
    EXPECT_EQ(toolstate.anchor, 4);
    // Back on the first atom: the ring closes, no new atom.
    lclick(atom_on_screen(1));
    EXPECT_EQ(natom, 4);
    EXPECT_EQ(order(4, 1), 1);
    // Three bonds from drawing the chain and one from closing the ring.
    EXPECT_EQ(nbond, 4);
    EXPECT_EQ(toolstate.anchor, 1);
    // Once more on atom 2 from atom 1: a double bond.
    lclick(atom_on_screen(2));
    EXPECT_EQ(order(1, 2), 2);

    // Hovering highlights the atom under the mouse, and clears it again.
    hover(atom_on_screen(3));
    EXPECT_EQ(hilite.atom, 3);
    // A point near the window corner, where nothing is drawn.
    hover(POINT{5, 5});
    EXPECT_EQ(hilite.atom, 0);
    hover(atom_on_screen(3));
    gui::show_and_shoot("drawtool_ring");
}

TEST_F(DrawToolGui, TheNearerOfTwoOverlappingAtomsIsPicked)
{
    // A carbon behind an oxygen, almost in line with the viewer, and two
    // atoms further out to give the view its extent.
    const int back = atom("C", 0.0, 0.0, -1.0);
    // The larger z is nearer the viewer, so the oxygen at 1.0 lies in front of the carbon at -1.0.
    const int front = atom("O", 0.12, 0.05, 1.0);
    atom("N", 2.5, 1.5, 0.0);
    atom("N", -2.5, -1.5, 0.0);
    show_structure();
    const POINT pb = atom_on_screen(back), pf = atom_on_screen(front);
    ASSERT_LT(std::abs(pb.x - pf.x) + std::abs(pb.y - pf.y), 20) << "the two atoms should overlap on screen";
    const POINT between{(pb.x + pf.x) / 2, (pb.y + pf.y) / 2};

    int out[4];
    // The pick functions count y from the top of the square drawing region, so its offset in the
    // window is taken off. With an offset of 190, a client y of 300 becomes 110.
    EXPECT_EQ(pick_atom(0, between.x, between.y - viewstate.square_y0, out), PICKED_ATOM);
    EXPECT_EQ(out[0], front);
    EXPECT_EQ(pick_atom_or_bond(2, between.x, between.y - viewstate.square_y0, out), PICKED_ATOM);
    EXPECT_EQ(out[0], front);

    toolmode = TOOL_IN;
    hover(between);
    EXPECT_EQ(hilite.atom, front);
    gui::show_and_shoot("drawtool_overlap");
    const double zf = atoms[front].z, zb = atoms[back].z;
    lclick(between);
    // The tool moves the picked atom 0.33 away from the viewer. The atom behind must keep exactly
    // the same z, which shows that the click reached one atom only.
    EXPECT_NEAR(atoms[front].z, zf - 0.33, 1e-9);
    EXPECT_EQ(atoms[back].z, zb);

    // Turned round, the carbon is in front.
    for (int i = 1; i <= natom; ++i) {
        // Changing the sign of both x and z is a half turn about the y axis. It takes the carbon
        // to z = 1.0 and the oxygen to -1.0 while they still overlap.
        atoms[i].z = -atoms[i].z;
        atoms[i].x = -atoms[i].x;
    }
    show_structure();
    const POINT pb2 = atom_on_screen(back), pf2 = atom_on_screen(front);
    EXPECT_EQ(pick_atom(0, (pb2.x + pf2.x) / 2, (pb2.y + pf2.y) / 2 - viewstate.square_y0, out), PICKED_ATOM);
    EXPECT_EQ(out[0], back);
}

TEST_F(DrawToolGui, WheelZoomedAtomsArePickedWhereTheyAreShown)
{
    atom("C", -2.0, 0.0, 0.0);
    const int b = atom("O", 1.5, 1.0, 0.0);
    show_structure();
    const POINT before = atom_on_screen(b);
    // With the nine below this makes ten notches of 120, which together must bring the zoom to
    // 2.0.
    SendMessageA(hwnd_main, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    for (int k = 0; k < 9; ++k)
        SendMessageA(hwnd_main, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    ASSERT_NEAR(zoom, 2.0f, 1e-5f);
    const POINT after = atom_on_screen(b);
    // The atom must have moved well away from its old place, or the pick there could still hit it
    // and the two checks below would not tell the positions apart.
    ASSERT_GT(std::abs(after.x - before.x) + std::abs(after.y - before.y), 50);
    int out[4];
    EXPECT_EQ(pick_atom(0, after.x, after.y - viewstate.square_y0, out), PICKED_ATOM);
    EXPECT_EQ(out[0], b);
    EXPECT_EQ(pick_atom(0, before.x, before.y - viewstate.square_y0, out), PICKED_NOTHING);
    toolmode = TOOL_OUT;
    const double z = atoms[b].z;
    lclick(after);
    // The step is 0.33 in model units, the same at double zoom.
    EXPECT_NEAR(atoms[b].z, z + 0.33, 1e-9);
    // TearDown does not reset the zoom, so it is put back here.
    zoom = 1.0f;
}

TEST_F(DrawToolGui, DeleteTakesAtomsAndBonds)
{
    const int a = atom("C", -1.5, 0.0, 0.0);
    const int b = atom("C", 0.0, 0.0, 0.0);
    const int c = atom("O", 1.3, 0.6, 0.0);
    make_bond(a, b, 1);
    make_bond(b, c, 2);
    show_structure();
    toolmode = TOOL_DELETE;

    // The middle of the double bond: the bond, one order lower.
    hover(midpoint_on_screen(b, c));
    EXPECT_EQ(hilite.is_bond, 1);
    EXPECT_EQ(hilite.bond_a, b);
    EXPECT_EQ(hilite.bond_b, c);
    lclick(midpoint_on_screen(b, c));
    EXPECT_EQ(natom, 3);
    // Each click lowers the order by one: the double bond goes from 2 to 1 and then to 0, where it
    // disappears. The bond counted afterwards is the one between a and b.
    EXPECT_EQ(order(b, c), 1);
    lclick(midpoint_on_screen(b, c));
    EXPECT_EQ(order(b, c), 0);
    EXPECT_EQ(nbond, 1);

    // An atom: gone, the table compacted.
    lclick(atom_on_screen(a));
    // With entry 1 deleted, the carbon moves from 2 to 1 and the oxygen from 3 to 2. The indices
    // in a, b and c are out of date from here on, so the checks use the new numbers.
    EXPECT_EQ(natom, 2);
    EXPECT_EQ(atoms[1].atnum, 6);
    EXPECT_EQ(atoms[2].atnum, 8);
    EXPECT_EQ(nbond, 0);
    // Empty space: nothing.
    lclick(POINT{5, 5});
    EXPECT_EQ(natom, 2);
    gui::show_and_shoot("drawtool_deleted");
}

TEST_F(DrawToolGui, AddBondAsksBeforeAFourthOrder)
{
    const int a = atom("C", -0.6, 0.0, 0.0);
    const int b = atom("C", 0.6, 0.0, 0.0);
    make_bond(a, b, 3);
    show_structure();
    toolmode = TOOL_ADDBOND;
    {
        // Must exist before the click, because lclick does not return while the question is open.
        YesAnswerer yes("Continue");
        lclick(midpoint_on_screen(a, b));
        EXPECT_EQ(yes.answered(), 1);
        EXPECT_EQ(yes.text(), "Bond order will exceed 3.\n Are you sure you want to do this?\n");
    }
    EXPECT_EQ(order(a, b), 4);
}

TEST_F(DrawToolGui, QueryPointsLabelAndElementChange)
{
    const int a = atom("C", -1.0, 0.0, 0.0);
    const int b = atom("C", 0.5, 0.0, 0.0);
    make_bond(a, b, 1);
    show_structure();
    viewqueries.count = 0;
    viewqueries.show = 1;
    toolmode = TOOL_QUERY;
    lclick(atom_on_screen(a));
    lclick(atom_on_screen(b));
    const POINT label = on_screen(-0.3, 1.2, 0.0);
    // After two atoms have been clicked, the third click sets the place of the label and completes
    // the query.
    lclick(label);
    EXPECT_EQ(viewqueries.count, 1);
    EXPECT_EQ(viewqueries.pts[0][0], a);
    EXPECT_EQ(viewqueries.pts[0][1], b);
    // The click was rounded to a whole pixel, so the model position comes back only approximately.
    EXPECT_NEAR(viewqueries.labx[0], -0.3, 0.05);
    EXPECT_NEAR(viewqueries.laby[0], 1.2, 0.05);
    int index = -1;
    EXPECT_EQ(pick_query_at(label.x, label.y - viewstate.square_y0, &index), 1);
    EXPECT_EQ(index, 0);

    // The periodic-table palette's N, then a click on atom b.
    choose_palette_element(103);
    lclick(atom_on_screen(b));
    EXPECT_EQ(atoms[b].atnum, 7);
    EXPECT_EQ(atoms[b].color, COL_BLUE);
    gui::show_and_shoot("drawtool_query_element");
}

TEST_F(DrawToolGui, ClickDuringAJobIsRefused)
{
    toolmode = TOOL_DRAW;
    RECT r;
    GetClientRect(hwnd_main, &r);
    {
        // The job lasts as long as this block. The same click is repeated once it has ended and
        // must then draw, which shows that the running job was the reason for the refusal.
        JobScope job;
        lclick(POINT{r.right / 2, r.bottom / 2});
    }
    EXPECT_EQ(natom, 0);
    lclick(POINT{r.right / 2, r.bottom / 2});
    EXPECT_EQ(natom, 1);
}

TEST_F(DrawToolGui, ClicksLandUnderTheCursorAfterTheWindowChangesShape)
{
    // A window taller than wide centres the square drawing region
    // vertically; clicks must follow the new region, not the first one.
    RECT before;
    GetWindowRect(hwnd_main, &before);
    const int shapes[][2] = {{520, 900}, {900, 520}};
    for (const auto& shape : shapes) {
        SetWindowPos(hwnd_main, nullptr, 0, 0, shape[0], shape[1], SWP_NOZORDER | SWP_NOMOVE);
        // Lets the window handle what the resize has queued before the view is painted in the new
        // shape.
        pump();
        empty_structure_tables();
        // The table has just been emptied, so an anchor from the previous shape would point at a
        // missing atom.
        toolstate.anchor = 0;
        dirty = REDRAW_ALL;
        repaint_view();
        // Set in each pass, because the previous one ended with the delete tool.
        toolmode = TOOL_DRAW;
        RECT r;
        GetClientRect(hwnd_main, &r);
        const POINT clicks[] = {{r.right / 2 - 80, r.bottom / 2 + 120}, {r.right / 2 + 60, r.bottom / 2 - 90}};
        for (int k = 0; k < 2; ++k) {
            lclick(clicks[k]);
            ASSERT_EQ(natom, k + 1) << shape[0] << "x" << shape[1];
            const POINT p = atom_on_screen(k + 1);
            EXPECT_LE(std::abs(p.x - clicks[k].x), 1) << shape[0] << "x" << shape[1] << " atom " << k + 1;
            EXPECT_LE(std::abs(p.y - clicks[k].y), 1) << shape[0] << "x" << shape[1] << " atom " << k + 1;
        }
        // The atom just drawn is picked where it is shown.
        toolmode = TOOL_DELETE;
        lclick(atom_on_screen(2));
        EXPECT_EQ(natom, 1) << shape[0] << "x" << shape[1];
    }
    // Later tests share this window. GetWindowRect gave the outer size, which is also what
    // SetWindowPos expects, so the differences restore it exactly.
    SetWindowPos(hwnd_main, nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
                 SWP_NOZORDER | SWP_NOMOVE);
    pump();
}

} // namespace
