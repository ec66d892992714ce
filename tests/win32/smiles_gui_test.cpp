// SMILES through the program's File > Open and File > Save under Wine: the
// registry's last-used file types (files\openfile, files\savefile = 36)
// select "Smiles" in both dialogs; a .smi file opens as its structure (atoms,
// bonds and orders, checked in the MOL file the program then saves), and the
// SMILES the program saves is its canonical string with the title. In this
// process: File > Open and the structure browser of Analyze > Multi Structure
// File give the whole molecule of a line, hydrogens included, in 3-D, with
// the weight and XLogP the Output window shows for the SD file of the same
// molecule.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "model/atoms.h"
#include "shell/mainwin_win.h"
#include "shell/outwin.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

constexpr const char* ROOT = "Software\\Tarnwick\\voranex";
constexpr int FILE_TYPE_COMBO = 0x470;   // cmb1 of the common file dialogs

// L-2-amino-5-phenylpent-4-enoic acid, (E): a stereocentre with its bracket
// hydrogen, an E double bond and an aromatic ring.
using gui::file_exists;
using gui::put_dword;
using gui::read_file;

constexpr const char* SMILES_IN = "OC(=O)[C@@H](N)C/C=C/c1ccccc1 styrylalanine";
// What the program writes for it: the canonical SMILES (as vx_smiles_tool
// writes it from the same line; the ring as its Kekule structure) and the
// title.
constexpr const char* SMILES_OUT = "N[C@@H](C/C=C/C1=CC=CC=C1)C(=O)O styrylalanine";

// Entry k of the dialog's file type list (the list holds wide strings).
std::string type_label(HWND combo, LRESULT k)
{
    wchar_t wide[256] = L"";
    if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(k), 0) >= 255)
        return "";
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(wide));
    char buf[256] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr);
    return buf;
}

// The file type the dialog shows selected.
std::string selected_type(HWND dlg)
{
    HWND combo = GetDlgItem(dlg, FILE_TYPE_COMBO);
    const LRESULT k = combo == nullptr ? CB_ERR : SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return k == CB_ERR ? "" : type_label(combo, k);
}

// Waits for a file dialog, reads its selected type into *type, optionally
// picks another type (the first whose label begins with choose), types the
// path and presses OK.
bool fill_file_dialog(DWORD pid, const char* caption, const std::string& path, std::string* type,
                      const char* choose = nullptr)
{
    HWND dlg = gui::find_window(pid, "#32770", caption, 15000);
    if (dlg == nullptr)
        return false;
    Sleep(300);
    *type = selected_type(dlg);
    if (choose != nullptr) {
        HWND combo = GetDlgItem(dlg, FILE_TYPE_COMBO);
        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        LRESULT k = 0;
        while (k < count && type_label(combo, k).rfind(choose, 0) != 0)
            ++k;
        if (count == CB_ERR || k == count)
            return false;
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(k), 0);
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(FILE_TYPE_COMBO, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        if (selected_type(dlg).rfind(choose, 0) != 0)
            return false;
        Sleep(200);
    }
    HWND edit = gui::file_name_edit(dlg);
    if (edit == nullptr)
        return false;
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    return gui::wait_for([&] { return !IsWindow(dlg); }, 10000);
}

struct MolFile {
    std::vector<std::string> elements;
    std::vector<std::vector<int>> bonds;   // first, second (1-based), order
};

// The counts line, atom elements and bonds of a V2000 MOL file.
bool parse_mol(const std::string& text, MolFile* m)
{
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 3; ++k)
        std::getline(in, line);
    if (!std::getline(in, line) || line.size() < 6)
        return false;
    const int na = std::stoi(line.substr(0, 3)), nb = std::stoi(line.substr(3, 3));
    for (int k = 0; k < na; ++k) {
        if (!std::getline(in, line) || line.size() < 34)
            return false;
        std::string e = line.substr(31, 3);
        e.erase(std::remove(e.begin(), e.end(), ' '), e.end());
        m->elements.push_back(e);
    }
    for (int k = 0; k < nb; ++k) {
        if (!std::getline(in, line) || line.size() < 9)
            return false;
        std::vector<int> b = {std::stoi(line.substr(0, 3)), std::stoi(line.substr(3, 3)), std::stoi(line.substr(6, 3))};
        if (b[0] > b[1])
            std::swap(b[0], b[1]);
        m->bonds.push_back(b);
    }
    std::sort(m->bonds.begin(), m->bonds.end());
    return true;
}

class SmilesFiles : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, ROOT); }
    void TearDown() override
    {
        gui::kill_program(prog);
        RegDeleteTreeA(HKEY_CURRENT_USER, ROOT);
    }
    gui::Program prog;
};

TEST_F(SmilesFiles, OpenAndSaveWithTheSmilesType)
{
    const std::string dir = gui::make_work_dir("smiles_files");
    {
        std::ofstream f(dir + "\\styryl.smi", std::ios::binary);
        f << SMILES_IN << "\r\n";
    }
    put_dword("files", "openfile", 36);
    put_dword("files", "savefile", 36);
    ASSERT_TRUE(gui::start_program(prog, "", dir));
    HWND main = gui::find_window(prog.pid, "VRX9", nullptr, 30000);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Untitled") != std::string::npos; }, 15000));

    std::string type;
    gui::send_command(main, CMD_OPEN);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Open", dir + "\\styryl.smi", &type));
    EXPECT_EQ(type.rfind("Smiles", 0), 0u) << type;
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("styrylalanine") != std::string::npos; }, 20000))
        << gui::window_text(main);
    Sleep(500);
    gui::Shot shot = gui::screenshot("smiles_opened");
    EXPECT_TRUE(shot.ok());

    gui::send_command(main, CMD_SAVE);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Save As", dir + "\\written.smi", &type));
    EXPECT_EQ(type.rfind("Smiles", 0), 0u) << type;
    ASSERT_TRUE(gui::wait_for([&] { return file_exists(dir + "\\written.smi"); }, 10000));
    Sleep(300);
    std::string written = read_file(dir + "\\written.smi");
    while (!written.empty() && (written.back() == '\n' || written.back() == '\r'))
        written.pop_back();
    EXPECT_EQ(written, SMILES_OUT);

    // The structure as the program holds it, through its MOL writer: the 14
    // heavy atoms in SMILES order, then the 13 hydrogens atom by atom (the
    // stereocentre's among them), the bonds with their orders (the ring as a
    // Kekule structure).
    gui::send_command(main, CMD_SAVE);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Save As", dir + "\\written.mol", &type, "MOL  "));
    ASSERT_TRUE(gui::wait_for([&] { return file_exists(dir + "\\written.mol"); }, 10000));
    Sleep(300);
    MolFile mol;
    ASSERT_TRUE(parse_mol(read_file(dir + "\\written.mol"), &mol)) << read_file(dir + "\\written.mol");
    std::vector<std::string> elements = {"O", "C", "O", "C", "N", "C", "C", "C", "C", "C", "C", "C", "C", "C"};
    elements.resize(27, "H");
    EXPECT_EQ(mol.elements, elements);
    // Hydrogens 15..27 on O1, C4 (the bracket's), N5 twice, C6 twice, C7, C8
    // and the five ring CH.
    const int h_on[] = {1, 4, 5, 5, 6, 6, 7, 8, 10, 11, 12, 13, 14};
    std::vector<std::vector<int>> want = {{1, 2, 1},  {2, 3, 2},  {2, 4, 1},   {4, 5, 1},   {4, 6, 1},
                                          {6, 7, 1},  {7, 8, 2},  {8, 9, 1},   {9, 10, 0},  {9, 14, 0},
                                          {10, 11, 0}, {11, 12, 0}, {12, 13, 0}, {13, 14, 0}};
    for (int h = 15; h <= 27; ++h)
        want.push_back({h_on[h - 15], h, 1});
    std::sort(want.begin(), want.end());
    ASSERT_EQ(mol.bonds.size(), want.size());
    int ring_doubles = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(mol.bonds[k][0], want[k][0]) << k;
        EXPECT_EQ(mol.bonds[k][1], want[k][1]) << k;
        if (want[k][2] != 0)
            EXPECT_EQ(mol.bonds[k][2], want[k][2]) << k;
        else
            ring_doubles += mol.bonds[k][2] == 2 ? 1 : 0;
    }
    EXPECT_EQ(ring_doubles, 3);

    gui::send_command(main, CMD_EXIT);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

// One line of the Output window's summary, as the window paints it.
std::string output_line(int n)
{
    char buf[256];
    format_output_line(n, buf, sizeof buf);
    return buf;
}

// Atoms of each element in the table: hydrogens and the others.
int hydrogens()
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].atnum == 1;
    return n;
}

// The largest departure (degrees) from 109.5 of the angles at atoms with
// four neighbours: small for a 3-D structure, up to 70 for a flat one.
double worst_tetrahedral()
{
    double worst = 0.0;
    for (int i = 1; i <= natom; ++i) {
        std::vector<int> nb;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] > 0)
                nb.push_back(atoms[i].iat[s]);
        if (nb.size() != 4)
            continue;
        for (size_t a = 0; a < 4; ++a)
            for (size_t b = a + 1; b < 4; ++b) {
                const Atom &c = atoms[i], &p = atoms[nb[a]], &q = atoms[nb[b]];
                const double ux = p.x - c.x, uy = p.y - c.y, uz = p.z - c.z;
                const double wx = q.x - c.x, wy = q.y - c.y, wz = q.z - c.z;
                const double cosv = (ux * wx + uy * wy + uz * wz) /
                                    std::sqrt((ux * ux + uy * uy + uz * uz) * (wx * wx + wy * wy + wz * wz));
                worst = std::max(worst, std::fabs(std::acos(cosv) * 180.0 / 3.141592653589793 - 109.5));
            }
    }
    return worst;
}

class SmilesOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window_with_qfx("smiles_open"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        dir_ = gui::make_work_dir("smiles_open_files");
    }
    // File > Open through the menu and the Open dialog, into an empty view.
    void open_through_menu(const std::string& path)
    {
        empty_structure_tables();
        gui::command_with(CMD_OPEN, [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Open", path); });
        gui::pump();
    }
    std::string write(const char* name, const std::string& text)
    {
        const std::string path = dir_ + "\\" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir_;
};

// Ibuprofen as a SMILES line: 33 atoms (its 18 hydrogens among them), the
// weight 206.28 and an XLogP value in the Output window, the same line as
// the SD file of the molecule gives, and tetrahedral carbons in 3-D.
TEST_F(SmilesOpen, FileOpenGivesTheWholeMoleculeWithHydrogensIn3D)
{
    open_through_menu(gui::data_file("analysis/drugs/ibuprofen.sdf"));
    ASSERT_EQ(natom, 33);
    const std::string sdf_xlogp = output_line(4), sdf_mw = output_line(6);

    open_through_menu(write("ibuprofen.smi", "CC(C)Cc1ccc(cc1)C(C)C(=O)O ibuprofen\r\n"));
    EXPECT_EQ(natom, 33);
    EXPECT_EQ(hydrogens(), 18);
    const std::string bar = gui::window_text(hwnd_status);
    EXPECT_NE(bar.find("Natom: 33 "), std::string::npos) << bar;
    EXPECT_NE(bar.find("Hydrogens: On"), std::string::npos) << bar;
    EXPECT_NE(gui::window_text(hwnd_main).find("ibuprofen"), std::string::npos) << gui::window_text(hwnd_main);
    EXPECT_EQ(output_line(6).rfind("MW =   206.28,", 0), 0u) << output_line(6);
    EXPECT_EQ(output_line(6), sdf_mw);
    EXPECT_EQ(output_line(4).find("n/a"), std::string::npos) << output_line(4);
    EXPECT_EQ(output_line(4), sdf_xlogp);
    EXPECT_LT(worst_tetrahedral(), 10.0);
    std::printf("[ figures  ] ibuprofen.smi: natom %d, %s, %s, worst tetrahedral angle off by %.1f degrees\n", natom,
                output_line(6).c_str(), output_line(4).c_str(), worst_tetrahedral());
    gui::show_and_shoot("smiles_open_ibuprofen");
}

// Picks entry k of the structure browser's list as a click would.
void browse_to(HWND browser, int k)
{
    HWND list = GetDlgItem(browser, 101);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(k), 0);
    SendMessageA(browser, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Analyze > Multi Structure File on a SMILES file, the structure browser
// stepping through its lines: each line shows its whole molecule.
TEST_F(SmilesOpen, StructureBrowserShowsEachLineWithItsHydrogens)
{
    const std::string path = write("two.smi", "CCO ethanol\r\nCC(C)Cc1ccc(cc1)C(C)C(=O)O ibuprofen\r\n");
    gui::command_with(CMD_MULTI_FILE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", path);
        HWND multi = gui::find_window(GetCurrentProcessId(), "#32770", "Multiple Structure Analysis", 10000);
        if (multi == nullptr)
            return;
        gui::press(multi, 102);   // Browse
        Sleep(200);
        gui::press(multi, IDOK);
    });
    HWND browser = gui::find_window(GetCurrentProcessId(), "#32770", "Structure List", 5000);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(SendDlgItemMessageA(browser, 101, LB_GETCOUNT, 0, 0), 2);
    const struct {
        int natom, hydrogens;
    } want[] = {{9, 6}, {33, 18}};
    for (int k : {1, 0, 1}) {
        SCOPED_TRACE(k);
        browse_to(browser, k);
        EXPECT_EQ(natom, want[k].natom);
        EXPECT_EQ(hydrogens(), want[k].hydrogens);
        EXPECT_LT(worst_tetrahedral(), 10.0);
        EXPECT_EQ(output_line(4).find("n/a"), std::string::npos) << output_line(4);
    }
    gui::show_and_shoot("smiles_browser_ibuprofen");
    gui::click_now(browser, IDOK);
    EXPECT_FALSE(IsWindow(browser));
}

} // namespace
