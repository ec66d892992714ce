// The template palettes under Wine, in-process, the way a chemist uses them:
// a ring from the Templates menu, a functional group put in place of a
// hydrogen, amino acids joined into a peptide from the drawing tool's AA
// button, a heterocycle chosen from the list, and 12-base-pair B-DNA and
// Z-DNA double strands typed into the Nucleosides palette. Screenshots: templates_rings,
// templates_fg, templates_peptide, templates_hetero, templates_nucleosides,
// templates_dna, templates_zdna.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "edit/palette_win.h"
#include "edit/templates_win.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/toolstate.h"
#include "shell/mainwin_win.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::pump;

void press(HWND palette, int id)
{
    HWND b = GetDlgItem(palette, id);
    ASSERT_NE(b, nullptr) << id;
    SendMessageA(b, BM_CLICK, 0, 0);
    pump();
}

int count_atnum(int z)
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].type != 0 && atoms[i].atnum == z;
    return n;
}

class TemplatesGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(gui::open_main_window_with_qfx("templates")); }
    static void TearDownTestSuite()
    {
        if (gui::close_main_window())
            clear_parameters();
    }
};

TEST_F(TemplatesGui, AChemistBuildsFromTheTemplatePalettes)
{
    gui::use_main_context();
    gui::reset_display();
    empty_structure_tables();
    fit_view();
    dirty = REDRAW_ALL;
    repaint_view();
    pump();

    // Templates > Rings: benzene on the empty table.
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_RINGS, 0);
    pump();
    ASSERT_TRUE(hwnd_rings != nullptr && IsWindow(hwnd_rings));
    EXPECT_EQ(gui::window_text(hwnd_rings), "Rings");
    EXPECT_EQ(gui::window_text(GetDlgItem(hwnd_rings, 113)), "Ph");
    press(hwnd_rings, 113);
    EXPECT_EQ(natom, 12);
    EXPECT_EQ(count_atnum(6), 6);
    gui::show_and_shoot("templates_rings");
    press(hwnd_rings, IDCANCEL);
    EXPECT_EQ(hwnd_rings, nullptr);

    // Templates > Functional Groups: -CO2H in place of a selected hydrogen.
    int h = 0;
    for (int i = 1; i <= natom && h == 0; ++i)
        if (atoms[i].atnum == 1)
            h = i;
    selected[1] = h;
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_FUNCGROUPS, 0);
    pump();
    ASSERT_TRUE(hwnd_funcgroup != nullptr);
    press(hwnd_funcgroup, 106);
    EXPECT_EQ(count_atnum(6), 7);
    EXPECT_EQ(count_atnum(8), 2);
    EXPECT_EQ(count_atnum(1), 6);
    gui::show_and_shoot("templates_fg");
    press(hwnd_funcgroup, IDCANCEL);

    // The drawing tool's AA button: Ala-Gly-Ser joined as an alpha helix.
    empty_structure_tables();
    SendMessageA(hwnd_main, WM_COMMAND, CMD_DRAW, 0);
    pump();
    ASSERT_TRUE(hwnd_drawtool != nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd_drawtool, CMD_TPL_AMINO)));
    press(hwnd_drawtool, CMD_TPL_AMINO);
    ASSERT_TRUE(hwnd_aminoacids != nullptr && IsWindow(hwnd_aminoacids));
    HWND first = hwnd_aminoacids;
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_AMINO, 0);   // opening again keeps the window
    pump();
    EXPECT_EQ(hwnd_aminoacids, first);
    press(hwnd_aminoacids, 125);   // Connect
    EXPECT_EQ(IsDlgButtonChecked(hwnd_aminoacids, 125), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(hwnd_aminoacids, 126), BST_CHECKED);
    press(hwnd_aminoacids, 1);    // Ala
    press(hwnd_aminoacids, 9);    // Gly
    press(hwnd_aminoacids, 17);   // Ser
    EXPECT_EQ(reslist.count, 3);
    // Ala-Gly-Ser: C8 H15 N3 O5
    EXPECT_EQ(count_atnum(6), 8);
    EXPECT_EQ(count_atnum(7), 3);
    EXPECT_EQ(count_atnum(8), 5);
    EXPECT_EQ(count_atnum(1), 15);
    gui::show_and_shoot("templates_peptide");
    press(hwnd_aminoacids, 1002);
    EXPECT_EQ(hwnd_aminoacids, nullptr);

    // Templates > Heterocycles: pyridine from the list, by its first word.
    empty_structure_tables();
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_HETEROCYCLES, 0);
    pump();
    ASSERT_TRUE(hwnd_strlst != nullptr);
    HWND list = GetDlgItem(hwnd_strlst, 101);
    const int idx = static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>("Pyridine")));
    ASSERT_GE(idx, 0);
    SendMessageA(list, LB_SETCURSEL, idx, 0);
    SendMessageA(hwnd_strlst, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    pump();
    EXPECT_EQ(count_atnum(7), 1);
    EXPECT_EQ(count_atnum(6), 5);
    gui::show_and_shoot("templates_hetero");
    press(hwnd_strlst, IDOK);

    // Nucleosides: a 12-base-pair B-DNA double strand from the typed sequence.
    empty_structure_tables();
    press(hwnd_drawtool, CMD_TPL_NUCLEOTIDES);
    ASSERT_TRUE(hwnd_nucleosides != nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd_nucleosides, 105)));   // U off for DNA
    press(hwnd_nucleosides, 108);   // Connect: B chosen
    EXPECT_EQ(IsDlgButtonChecked(hwnd_nucleosides, 110), BST_CHECKED);
    press(hwnd_nucleosides, 103);   // G with Connect on goes into the sequence
    char text[128] = "";
    GetDlgItemTextA(hwnd_nucleosides, 112, text, sizeof text);
    EXPECT_STREQ(text, "G");
    SetDlgItemTextA(hwnd_nucleosides, 112, "GCGATCGATCGC");
    gui::show_and_shoot("templates_nucleosides");
    press(hwnd_nucleosides, 114);   // Build Double
    EXPECT_EQ(hwnd_nucleosides, nullptr);
    EXPECT_EQ(count_atnum(15), 24);
    int strand2 = 0;
    for (int i = 1; i <= natom; ++i)
        strand2 += (atoms[i].substr & ~1u) != 0;
    EXPECT_GT(strand2, 300);
    // The status bar counts the atoms of the strands just built.
    char bar[512] = "";
    SendMessageA(hwnd_status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(bar));
    EXPECT_NE(std::string(bar).find("Natom: " + std::to_string(natom) + " "), std::string::npos) << bar;
    gui::show_and_shoot("templates_dna");

    // The same path for a left-handed Z-DNA 12-mer: the two strands paired,
    // not run through each other.
    empty_structure_tables();
    press(hwnd_drawtool, CMD_TPL_NUCLEOTIDES);
    ASSERT_TRUE(hwnd_nucleosides != nullptr);
    press(hwnd_nucleosides, 108);   // Connect
    press(hwnd_nucleosides, 111);   // Z
    EXPECT_EQ(IsDlgButtonChecked(hwnd_nucleosides, 111), BST_CHECKED);
    SetDlgItemTextA(hwnd_nucleosides, 112, "CGCGCATGCGCG");
    press(hwnd_nucleosides, 114);   // Build Double
    EXPECT_EQ(hwnd_nucleosides, nullptr);
    EXPECT_EQ(count_atnum(15), 24);
    double closest = 1e9;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 0 || atoms[i].atnum == 0 || (atoms[i].substr & ~1u) != 0)
            continue;
        for (int j = 1; j <= natom; ++j) {
            if (atoms[j].type == 0 || atoms[j].atnum == 0 || (atoms[j].substr & ~1u) == 0)
                continue;
            const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
            closest = std::min(closest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    EXPECT_GT(closest, 1.5);
    gui::show_and_shoot("templates_zdna");
    press(hwnd_drawtool, IDCANCEL);
}

// The Nucleosides palette from the Templates menu before Connect is ticked:
// the helix form can be chosen (it also shapes the nucleosides added one by
// one), and Build Double or Build without a strand to build says what is
// needed instead of doing nothing.
TEST_F(TemplatesGui, NucleosidesSayWhatAStrandNeeds)
{
    empty_structure_tables();
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_TPL_NUCLEOTIDES, 0), 0);
    pump();
    ASSERT_TRUE(hwnd_nucleosides != nullptr);
    for (int id : {109, 110, 111, 113, 114})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd_nucleosides, id))) << id;
    press(hwnd_nucleosides, 111);   // Z, Connect still off
    EXPECT_EQ(IsDlgButtonChecked(hwnd_nucleosides, 111), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(hwnd_nucleosides, 110), BST_UNCHECKED);

    // What a press of Build or Build Double tells, and that it builds nothing.
    auto told = [](int button) {
        std::string text;
        gui::act_with([&] { press(hwnd_nucleosides, button); },
                      [&] {
                          gui::BoxCloser boxes(GetCurrentProcessId());
                          gui::wait_for([&] { return !boxes.texts().empty(); }, 5000);
                          if (!boxes.texts().empty())
                              text = boxes.captions().front() + ": " + boxes.texts().front();
                      });
        return text;
    };
    SetDlgItemTextA(hwnd_nucleosides, 112, "GCGC");
    EXPECT_NE(told(114).find("Nucleosides: Tick Connect and type the sequence"), std::string::npos);
    EXPECT_NE(told(113).find("Nucleosides: Tick Connect and type the sequence"), std::string::npos);
    EXPECT_EQ(natom, 0);
    ASSERT_TRUE(hwnd_nucleosides != nullptr) << "the palette stays for the next try";

    // Connect keeps the form chosen; with no sequence the palette asks for one.
    press(hwnd_nucleosides, 108);
    EXPECT_EQ(IsDlgButtonChecked(hwnd_nucleosides, 111), BST_CHECKED);
    SetDlgItemTextA(hwnd_nucleosides, 112, "");
    gui::show_and_shoot("nucleosides_connect");
    EXPECT_NE(told(114).find("Nucleosides: Type the sequence"), std::string::npos);
    EXPECT_EQ(natom, 0);
    ASSERT_TRUE(hwnd_nucleosides != nullptr);
    press(hwnd_nucleosides, IDCANCEL);
    EXPECT_EQ(hwnd_nucleosides, nullptr);
}

// The H-C-C-H torsion of a decalin's two bridgeheads (the carbons with three
// carbon neighbours): about 60 degrees cis, 180 trans.
double bridgehead_torsion()
{
    std::vector<int> heads;
    for (int i = 1; i <= natom; ++i) {
        int c = 0;
        for (int k = 0; k < MAXIAT; ++k)
            c += atoms[i].iat[k] > 0 && atoms[atoms[i].iat[k]].atnum == 6;
        if (atoms[i].atnum == 6 && c == 3)
            heads.push_back(i);
    }
    if (heads.size() != 2)
        return 999.0;
    int h[2] = {0, 0};
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[heads[e]].iat[k] > 0 && atoms[atoms[heads[e]].iat[k]].atnum == 1)
                h[e] = atoms[heads[e]].iat[k];
    auto v = [](int a, int b) {
        return std::array<double, 3>{atoms[b].x - atoms[a].x, atoms[b].y - atoms[a].y, atoms[b].z - atoms[a].z};
    };
    auto cross = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
        return std::array<double, 3>{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    };
    auto dot = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
        return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
    };
    const auto b1 = v(h[0], heads[0]), b2 = v(heads[0], heads[1]), b3 = v(heads[1], h[1]);
    const auto n1 = cross(b1, b2), n2 = cross(b2, b3);
    const double len = std::sqrt(dot(b2, b2));
    return std::atan2(dot(cross(n1, n2), b2) / len, dot(n1, n2)) * 180.0 / 3.14159265358979323846;
}

// Templates > Rings: "c-Decalin" builds cis-decalin and "t-Decalin"
// trans-decalin, with their hydrogens, which the status bar reports
// (screenshots templates_c_decalin, templates_t_decalin).
TEST_F(TemplatesGui, DecalinButtonsBuildTheirNamedIsomers)
{
    gui::use_main_context();
    gui::reset_display();
    SendMessageA(hwnd_main, WM_COMMAND, CMD_TPL_RINGS, 0);
    pump();
    ASSERT_TRUE(hwnd_rings != nullptr && IsWindow(hwnd_rings));
    const struct {
        int id;
        const char* text;
        double lo, hi;   // |H-C-C-H| at the ring fusion
        const char* shot;
    } cases[] = {{126, "c-Decalin", 40.0, 80.0, "templates_c_decalin"},
                 {127, "t-Decalin", 165.0, 180.0, "templates_t_decalin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        empty_structure_tables();
        toolstate.hydrogens = 0;   // as on an empty table after the tool took them off
        ASSERT_EQ(gui::window_text(GetDlgItem(hwnd_rings, c.id)), c.text);
        press(hwnd_rings, c.id);
        ASSERT_EQ(natom, 28);
        char bar[512] = "";
        SendMessageA(hwnd_status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(bar));
        EXPECT_NE(std::string(bar).find("Hydrogens: On"), std::string::npos) << bar;
        const double t = std::fabs(bridgehead_torsion());
        EXPECT_GE(t, c.lo);
        EXPECT_LE(t, c.hi);
        gui::show_and_shoot(c.shot);
    }
    press(hwnd_rings, IDCANCEL);
}

} // namespace
