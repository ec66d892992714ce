// A chemist builds a molecule from scratch with the mouse, in-process under
// Wine: the palette that opens with the main window, the periodic-table and
// metals palettes, drawing and raising a bond order in the view, an element
// change, hydrogens, Set Atom Type (a refused type first), the atom-type
// list, a substructure made and joined to the rest, epimer, enantiomer
// through its dialog, and Save and Open through the file dialogs. Screenshots:
// palette_tools, palette_ptbox, palette_drawn, palette_atomlist, palette_joined.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "edit/buildcmds_dlg.h"
#include "edit/palette_win.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "graphics/primitives.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/toolstate.h"
#include "shell/mainwin_win.h"
#include "ui/redraw.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::pump;

int client_height()
{
    RECT r;
    GetClientRect(hwnd_main, &r);
    return r.bottom;
}

POINT atom_on_screen(int i)
{
    gui::draw_and_read();
    double wx = 0.0, wy = 0.0;
    gui::project_on_frame(atoms[i].x, atoms[i].y, atoms[i].z, &wx, &wy);
    return POINT{static_cast<LONG>(std::lround(wx)), static_cast<LONG>(client_height() - std::lround(wy))};
}

POINT bond_on_screen(int a, int b)
{
    const POINT pa = atom_on_screen(a), pb = atom_on_screen(b);
    return POINT{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
}

void lclick(POINT p)
{
    const LPARAM pos = MAKELPARAM(p.x, p.y);
    SendMessageA(hwnd_main, WM_MOUSEMOVE, 0, pos);
    SendMessageA(hwnd_main, WM_LBUTTONDOWN, MK_LBUTTON, pos);
    SendMessageA(hwnd_main, WM_LBUTTONUP, 0, pos);
}

// Presses a palette button as the mouse does.
void press(HWND palette, int id)
{
    HWND b = GetDlgItem(palette, id);
    ASSERT_NE(b, nullptr) << id;
    SendMessageA(b, BM_CLICK, 0, 0);
    pump();
}

int order(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

int count_atnum(int z)
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].atnum == z;
    return n;
}

int neighbour_of(int a, int atnum)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] != 0 && atoms[atoms[a].iat[k]].atnum == atnum)
            return atoms[a].iat[k];
    return 0;
}

double distance(int a, int b)
{
    return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                     (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                     (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
}

// Sign of the triple product of a centre's first three neighbours.
int handedness(int c)
{
    double v[3][3];
    for (int k = 0; k < 3; ++k) {
        const Atom& n = atoms[atoms[c].iat[k]];
        v[k][0] = n.x - atoms[c].x;
        v[k][1] = n.y - atoms[c].y;
        v[k][2] = n.z - atoms[c].z;
    }
    const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                       v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                       v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    return det > 0 ? 1 : -1;
}

// Runs fn on a dialog of this process with the caption, from a helper thread,
// while the test thread sits in the dialog's modal loop.
class DialogDriver {
public:
    DialogDriver(const char* caption, std::function<void(HWND)> fn)
        : thread_([this, caption, fn] {
              HWND dlg = gui::find_window(GetCurrentProcessId(), "#32770", caption, 15000);
              if (dlg == nullptr)
                  return;
              Sleep(200);
              fn(dlg);
              found_ = true;
          })
    {
    }
    ~DialogDriver()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool found()
    {
        if (thread_.joinable())
            thread_.join();
        return found_;
    }

private:
    std::atomic<bool> found_{false};
    std::thread thread_;
};

void post_button(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

BOOL CALLBACK find_edit(HWND w, LPARAM out)
{
    char cls[32];
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit") == 0) {
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
    }
    return TRUE;
}

struct Search {
    const char* caption;
    HWND not_this, found;
};

BOOL CALLBACK find_other(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<Search*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (w != s->not_this && pid == GetCurrentProcessId() && IsWindowVisible(w) && gui::class_name(w) == "#32770" &&
        gui::window_text(w) == s->caption) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// A dialog of this process with the caption other than not_this (a message
// box over a dialog of the same caption), nullptr when none.
HWND other_dialog(const char* caption, HWND not_this)
{
    Search s{caption, not_this, nullptr};
    EnumWindows(find_other, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Types a path into a file dialog's name field and presses OK.
void fill_file_dialog(HWND dlg, const std::string& path)
{
    HWND edit = nullptr;
    EnumChildWindows(dlg, find_edit, reinterpret_cast<LPARAM>(&edit));
    if (edit != nullptr)
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    post_button(dlg, IDOK);
}

class PaletteGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("palette")); }
    static void TearDownTestSuite()
    {
        toolmode = 0;
        if (gui::close_main_window())
            clear_parameters();
    }
};

TEST_F(PaletteGui, AChemistDrawsJoinsFlipsSavesAndReopens)
{
    gui::use_main_context();
    gui::reset_display();
    empty_structure_tables();
    fit_view();
    dirty = REDRAW_ALL;
    repaint_view();

    // The palette opened with the main window, at its client's top-left corner.
    pump();
    ASSERT_TRUE(hwnd_drawtool != nullptr && IsWindow(hwnd_drawtool));
    EXPECT_EQ(gui::window_text(hwnd_drawtool), "Tools");
    RECT pr;
    GetWindowRect(hwnd_drawtool, &pr);
    POINT corner = {1, 1};
    ClientToScreen(hwnd_main, &corner);
    EXPECT_EQ(pr.left, corner.x);
    EXPECT_EQ(pr.top, corner.y);
    // Draw again focuses the same palette instead of opening a second one.
    HWND first = hwnd_drawtool;
    SendMessageA(hwnd_main, WM_COMMAND, CMD_DRAW, 0);
    EXPECT_EQ(hwnd_drawtool, first);
    gui::show_and_shoot("palette_tools");

    // Periodic table and metals.
    press(hwnd_drawtool, 151);
    ASSERT_TRUE(hwnd_ptbox != nullptr && IsWindow(hwnd_ptbox));
    EXPECT_EQ(gui::window_text(hwnd_ptbox), "Periodic Table");
    EXPECT_EQ(toolmode, TOOL_ELEMENT);
    EXPECT_EQ(toolstate.drawtype, 1);
    press(hwnd_ptbox, 112);   // "Cl"
    EXPECT_EQ(toolstate.drawtype, 12);
    press(hwnd_drawtool, 152);
    ASSERT_TRUE(hwnd_metalbox != nullptr && IsWindow(hwnd_metalbox));
    EXPECT_EQ(gui::window_text(hwnd_metalbox), "Metals");
    EXPECT_EQ(gui::window_text(GetDlgItem(hwnd_metalbox, 1026)), "Fe");
    press(hwnd_metalbox, 152);   // "Other.." changes nothing
    EXPECT_EQ(toolstate.drawtype, 12);
    press(hwnd_metalbox, 1026);
    EXPECT_EQ(toolmode, TOOL_ELEMENT);
    EXPECT_NE(toolstate.drawtype, 12);
    gui::show_and_shoot("palette_ptbox");
    press(hwnd_metalbox, IDCANCEL);
    EXPECT_EQ(hwnd_metalbox, nullptr);

    // Draw a chain of four carbons and a branch on the second.
    press(hwnd_drawtool, 102);
    EXPECT_EQ(toolmode, TOOL_DRAW);
    RECT r;
    GetClientRect(hwnd_main, &r);
    const int cx = r.right / 2 + 60, cy = r.bottom / 2;
    for (POINT p : {POINT{cx - 150, cy + 40}, POINT{cx - 50, cy - 20}, POINT{cx + 50, cy + 40},
                    POINT{cx + 150, cy - 20}})
        lclick(p);
    ASSERT_EQ(natom, 4);
    press(hwnd_drawtool, 102);   // a new start: no anchor
    lclick(atom_on_screen(2));
    lclick(POINT{cx - 50, cy - 130});
    ASSERT_EQ(natom, 5);
    EXPECT_EQ(order(2, 5), 1);

    // The end bond raised to a double bond, the branch made an oxygen.
    press(hwnd_drawtool, 111);
    lclick(bond_on_screen(3, 4));
    EXPECT_EQ(order(3, 4), 2);
    press(hwnd_drawtool, 151);
    press(hwnd_ptbox, 104);   // "O"
    EXPECT_EQ(toolstate.drawtype, 6);
    lclick(atom_on_screen(5));
    EXPECT_EQ(atoms[5].atnum, 8);
    press(hwnd_ptbox, IDCANCEL);
    EXPECT_EQ(hwnd_ptbox, nullptr);

    // Hydrogens; the drawn coordinates are scaled to standard lengths.
    press(hwnd_drawtool, 109);
    EXPECT_EQ(toolstate.hydrogens, 1);
    EXPECT_EQ(count_atnum(1), 8);   // but-3-en-2-ol, C4H8O
    EXPECT_EQ(toolstate.rescale, 0);
    EXPECT_NEAR(distance(1, 2), 1.53, 0.15);
    gui::show_and_shoot("palette_drawn");

    // Set Atom Type with no atom selected says so and opens nothing.
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        for (int k = 0; k <= natom; ++k)
            selected[k] = 0;
        SendMessageA(hwnd_main, WM_COMMAND, CMD_SET_ATOM_TYPE, 0);
        ASSERT_EQ(boxes.captions().size(), 1u);
        EXPECT_EQ(boxes.captions()[0], "Information");
        EXPECT_EQ(boxes.texts()[0], "You must select an atom first");
    }

    // Set Atom Type on the carbinol carbon's MM3 column: a type MM3 does
    // not have is refused with a message and the dialog stays; then 1.
    const int mm3_before = atoms[2].type_mm3;
    selected[1] = 2;
    std::string refused_text;
    {
        DialogDriver d("Set Atom Type", [&](HWND dlg) {
            SetDlgItemTextA(dlg, 105, "998");
            post_button(dlg, IDOK);
            HWND box = nullptr;
            gui::wait_for([&] {
                box = other_dialog("Set Atom Type", dlg);
                return box != nullptr;
            }, 10000);
            if (box != nullptr) {
                for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                    if (gui::class_name(c) == "Static" && !gui::window_text(c).empty())
                        refused_text = gui::window_text(c);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                gui::wait_for([&] { return !IsWindow(box); }, 10000);
            }
            SetDlgItemTextA(dlg, 105, "22");
            post_button(dlg, IDOK);
        });
        SendMessageA(hwnd_main, WM_COMMAND, CMD_SET_ATOM_TYPE, 0);
        EXPECT_TRUE(d.found());
    }
    EXPECT_EQ(refused_text.rfind("998 is not a MM3 atom type.", 0), 0u) << refused_text;
    EXPECT_NE(mm3_before, 22);
    EXPECT_EQ(atoms[2].type_mm3, 22);
    EXPECT_TRUE(atoms[2].flags & DF_MARK);
    EXPECT_EQ(ffchoice.ffparm, FF_QFX);
    selected[1] = 0;

    // The atom-type list: picking the line of QFX type 6 draws with it.
    SendMessageA(hwnd_main, WM_COMMAND, CMD_LIST_ATOM_TYPES, 0);
    pump();
    ASSERT_TRUE(hwnd_atomlist != nullptr && IsWindow(hwnd_atomlist));
    EXPECT_EQ(gui::window_text(hwnd_atomlist), "Atom Type List");
    HWND list = GetDlgItem(hwnd_atomlist, 101);
    const int lines = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    EXPECT_GT(lines, 100);
    const int line6 = static_cast<int>(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>("6 ")));
    ASSERT_GE(line6, 0);
    SendMessageA(list, LB_SETCURSEL, line6, 0);
    SendMessageA(hwnd_atomlist, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(toolmode, TOOL_ELEMENT);
    EXPECT_EQ(toolstate.drawtype, 6);
    gui::show_and_shoot("palette_atomlist");
    press(hwnd_atomlist, IDOK);
    EXPECT_EQ(hwnd_atomlist, nullptr);

    // A second fragment, ethane, drawn apart, made a substructure and joined
    // at its hydrogen to a hydrogen of the vinyl end.
    // Hydrogens off while drawing on: those on carbon go, the hydroxyl one
    // (QFX type 21, not a type-5 hydrogen) stays.
    press(hwnd_drawtool, 109);
    EXPECT_EQ(count_atnum(1), 1);
    press(hwnd_drawtool, 102);
    lclick(POINT{cx + 100, cy + 150});
    lclick(POINT{cx + 200, cy + 150});
    ASSERT_EQ(count_atnum(6) + count_atnum(8), 7);
    const int e1 = natom - 1;
    press(hwnd_drawtool, 109);   // hydrogens on again
    ASSERT_EQ(count_atnum(1), 14);
    selected[1] = e1;
    {
        DialogDriver d("SubStructure Name", [](HWND dlg) {
            SetDlgItemTextA(dlg, 102, "ethyl");
            post_button(dlg, IDOK);
        });
        SendMessageA(hwnd_main, WM_COMMAND, CMD_SUBSTR_CREATE, 0);
        EXPECT_TRUE(d.found());
    }
    EXPECT_EQ(substr.used[1], 1);
    EXPECT_STREQ(substr.name[1], "ethyl");
    selected[1] = neighbour_of(e1, 1);
    selected[2] = neighbour_of(4, 1);
    SendMessageA(hwnd_main, WM_COMMAND, CMD_SUBSTR_CONNECT, 0);
    pump();
    EXPECT_EQ(count_atnum(6), 6);
    EXPECT_EQ(count_atnum(1), 12);   // hex-4-en-3-ol... C6H12O
    int joined = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 6 && neighbour_of(i, 6) != 0)
            ++joined;
    EXPECT_EQ(joined, 6);   // every carbon bonded to another: one molecule
    gui::show_and_shoot("palette_joined");

    // Epimer at the carbinol carbon: its hydrogen and oxygen change places.
    int centre = 0;
    for (int i = 1; i <= natom && centre == 0; ++i)
        if (atoms[i].atnum == 6 && neighbour_of(i, 8) != 0)
            centre = i;
    ASSERT_NE(centre, 0);
    const int h = neighbour_of(centre, 1), o = neighbour_of(centre, 8);
    ASSERT_NE(h, 0);
    const int hand = handedness(centre);
    selected[1] = centre;
    selected[2] = h;
    selected[3] = o;
    const double co = distance(centre, o);
    SendMessageA(hwnd_main, WM_COMMAND, CMD_EPIMER, 0);
    EXPECT_EQ(handedness(centre), -hand);
    EXPECT_NEAR(distance(centre, o), co, 1e-9);

    // Enantiomer through Y: the centre turns back.
    {
        DialogDriver d("Enantiomer", [](HWND dlg) {
            post_button(dlg, 102);
            Sleep(200);
            post_button(dlg, IDOK);
        });
        SendMessageA(hwnd_main, WM_COMMAND, CMD_ENANTIOMER, 0);
        EXPECT_TRUE(d.found());
    }
    EXPECT_EQ(handedness(centre), hand);

    // Save through the Save dialog and open it again in place.
    const std::string dir = gui::make_work_dir("palette_save");
    const std::string path = dir + "\\drawn.vrx";
    const int saved_natom = natom;
    const double cx0 = atoms[centre].x, cy0 = atoms[centre].y;
    // The dialogs open on the last type used, which earlier tests in this
    // process may have changed: save and open as native files.
    infmt = outfmt = FMT_VRX;
    {
        DialogDriver d("Save As", [&](HWND dlg) { fill_file_dialog(dlg, path); });
        SendMessageA(hwnd_main, WM_COMMAND, CMD_SAVE, 0);
        EXPECT_TRUE(d.found());
    }
    ASSERT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    atoms[centre].x += 5.0;   // the reopened file must bring the saved coordinates back
    {
        DialogDriver d("Open", [&](HWND dlg) {
            fill_file_dialog(dlg, path);
            HWND q = gui::find_window(GetCurrentProcessId(), "#32770", "Structure Exists", 10000);
            if (q != nullptr)
                post_button(q, 103);
            // Delete Current over the moved atom: the program offers to save
            // that change first; Don't Save discards it.
            HWND save = gui::find_window(GetCurrentProcessId(), "#32770", "Save Changes", 10000);
            if (save != nullptr)
                PostMessageA(save, WM_COMMAND, IDNO, 0);
        });
        SendMessageA(hwnd_main, WM_COMMAND, CMD_OPEN, 0);
        EXPECT_TRUE(d.found());
    }
    pump();
    EXPECT_EQ(natom, saved_natom);
    EXPECT_NEAR(atoms[centre].x, cx0, 1e-3);
    EXPECT_NEAR(atoms[centre].y, cy0, 1e-3);
    EXPECT_EQ(handedness(centre), hand);

    // Cancel closes the palette and leaves the selection mode.
    press(hwnd_drawtool, IDCANCEL);
    EXPECT_EQ(hwnd_drawtool, nullptr);
    EXPECT_EQ(toolmode, TOOL_SELATOM);
}

} // namespace
