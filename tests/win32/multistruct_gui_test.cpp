// Analyze > Multi Structure File in the window, in-process: the choice
// dialog (screenshot), the structure browser stepping through the records of
// an SD file and the points of an IRC path (screenshots), a typed set
// extracted to an SD file, and the analysis table from its Query Setup.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "base/log.h"
#include "base/fmtcodes.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "formats/ircpath.h"
#include "graphics/display.h"
#include "model/atoms.h"
#include "search/kqfx.h"
#include "search/multistruct.h"
#include "search/querylist.h"
#include "shell/mainwin_win.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::act_with;
using gui::click_now;
using gui::command_with;

std::string slurp(const std::string& path) { return gui::read_text(path); }

// Records of an SD file's text.
size_t sdf_records(const std::string& text)
{
    size_t n = 0;
    for (size_t p = 0; (p = text.find("$$$$", p)) != std::string::npos; ++p)
        ++n;
    return n;
}

HWND own_dialog(const char* caption, DWORD ms = 10000)
{
    return gui::find_window(GetCurrentProcessId(), "#32770", caption, ms);
}

double distance(int a, int b)
{
    return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                     (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                     (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
}

// Picks entry k of the browser's list as a click would.
void browse_to(HWND browser, int k)
{
    HWND list = GetDlgItem(browser, 101);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(k), 0);
    SendMessageA(browser, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::string list_text(HWND browser, int k)
{
    char buf[128] = "";
    SendDlgItemMessageA(browser, 101, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(buf));
    return buf;
}

class MultiStructGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window_with_qfx("multistruct"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        saved_infmt_ = infmt;
        saved_outfmt_ = outfmt;
        querylist() = KqfxQueries{};
    }
    void TearDown() override
    {
        infmt = saved_infmt_;
        outfmt = saved_outfmt_;
        querylist() = KqfxQueries{};
        qreport = QueryReport{};
    }
    // Multi Structure File on file, with the choice radio pressed in the
    // "Multiple Structure Analysis" dialog, then more driving.
    void start(const std::string& file, int choice, const std::function<void()>& more = [] {})
    {
        command_with(CMD_MULTI_FILE, [&] {
            gui::fill_file_dialog(GetCurrentProcessId(), "Open", file);
            HWND multi = own_dialog("Multiple Structure Analysis");
            if (multi == nullptr)
                return;
            if (choice == 102)
                gui::screenshot("multi_choice");
            gui::press(multi, choice);
            Sleep(200);
            gui::press(multi, IDOK);
            more();
        });
    }
    int saved_infmt_ = 0, saved_outfmt_ = 0;
};

TEST_F(MultiStructGui, BrowserStepsThroughAnSdFile)
{
    infmt = FMT_SDF;
    start(gui::data_file("graphics/conformers.sdf"), 102);
    // The empty view shows the first structure.
    EXPECT_EQ(natom, 18);
    HWND browser = own_dialog("Structure List", 5000);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(SendDlgItemMessageA(browser, 101, LB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(list_text(browser, 0), "Struct: 0");
    EXPECT_EQ(list_text(browser, 4), "Struct: 4");
    // Stepping: each entry reads its record (the conformers differ in the
    // distance between the chain ends).
    double d[5];
    for (int k = 0; k < 5; ++k) {
        browse_to(browser, k);
        ASSERT_EQ(natom, 18) << k;
        EXPECT_EQ(get_struct_index(), k + 1);
        d[k] = distance(1, 4);
    }
    EXPECT_GT(std::fabs(d[0] - d[1]) + std::fabs(d[1] - d[2]) + std::fabs(d[3] - d[4]), 0.1);
    browse_to(browser, 3);
    EXPECT_DOUBLE_EQ(distance(1, 4), d[3]);
    gui::show_and_shoot("multi_browser_sdf_struct4");
    click_now(browser, IDOK);
    EXPECT_FALSE(IsWindow(browser));
}

TEST_F(MultiStructGui, BrowserStepsAlongAnIrcPath)
{
    infmt = FMT_GAUSS_FCHK_IRC;
    start(gui::data_file("formats/qm/irc_path.fchk"), 102);
    ASSERT_GT(natom, 0);
    HWND browser = own_dialog("Structure List", 5000);
    ASSERT_NE(browser, nullptr);
    const int n = static_cast<int>(SendDlgItemMessageA(browser, 101, LB_GETCOUNT, 0, 0));
    ASSERT_GE(n, 3);
    ASSERT_EQ(n, ircdata.npts);
    // Each point of the path in order of the reaction coordinate.
    for (int k = 0; k < n; ++k) {
        browse_to(browser, k);
        ASSERT_EQ(natom, ircdata.natom) << k;
        const std::vector<double>& g = ircdata.geom[static_cast<size_t>(k)];
        EXPECT_NEAR(std::hypot(g[0] - g[3], g[1] - g[4], g[2] - g[5]), distance(1, 2), 1e-4) << k;
        if (k == 0)
            gui::show_and_shoot("multi_browser_irc_first");
    }
    gui::show_and_shoot("multi_browser_irc_last");
    click_now(browser, IDCANCEL);
    EXPECT_FALSE(IsWindow(browser));
}

// A Gaussian output whose run ends with the IRC SUMMARY table: chosen as an
// output, it is browsed as its path, one entry per row of the table
// (points 0 to 6), each entry placing the atoms of its point.
TEST_F(MultiStructGui, BrowserStepsAlongTheIrcPathOfAGaussianOutput)
{
    infmt = FMT_GAUSS_OUT;
    start(gui::data_file("formats/qm/irc_zmat.log"), 102);
    EXPECT_EQ(infmt, FMT_GAUSS_IRC);
    ASSERT_EQ(natom, 5);
    HWND browser = own_dialog("Structure List", 5000);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(SendDlgItemMessageA(browser, 101, LB_GETCOUNT, 0, 0), 7);
    ASSERT_EQ(ircdata.npts, 7);
    EXPECT_EQ(list_text(browser, 0), "Point 0  RC -0.6000  E -114.400000");
    EXPECT_EQ(list_text(browser, 6), "Point 6  RC 0.6000  E -114.400000");
    // The moving hydrogen's O-H distance is the table's R4 of each point.
    for (int k = 0; k < 7; ++k) {
        browse_to(browser, k);
        ASSERT_EQ(natom, 5) << k;
        EXPECT_EQ(get_struct_index(), k + 1);
        EXPECT_EQ(ircdata.curpt, k + 1);
        EXPECT_NEAR(distance(2, 5), ircdata.values[static_cast<size_t>(k)][3], 1e-5) << k;
        if (k == 0)
            gui::show_and_shoot("multi_browser_gaussian_irc_first");
    }
    EXPECT_NEAR(distance(2, 5), 0.97, 1e-5);
    gui::show_and_shoot("multi_browser_gaussian_irc_last");
    click_now(browser, IDCANCEL);
    EXPECT_FALSE(IsWindow(browser));
}

TEST_F(MultiStructGui, ExtractATypedSet)
{
    infmt = FMT_SDF;
    outfmt = FMT_SDF;
    const std::string out = gui::make_work_dir("multi_set") + "\\set.sdf";
    start(gui::data_file("graphics/conformers.sdf"), 104, [&] {
        HWND ce = own_dialog("Compare and Extract");
        if (ce == nullptr)
            return;
        gui::press(ce, 103);
        Sleep(200);
        gui::screenshot("multi_compare_extract");
        gui::press(ce, IDOK);
        HWND set = own_dialog("Extract a Set of Files");
        if (set == nullptr)
            return;
        gui::set_item(set, 101, "4, 2");
        gui::press(set, IDOK);
        gui::fill_file_dialog(GetCurrentProcessId(), "Save As", out);
    });
    EXPECT_EQ(sdf_records(slurp(out)), 2u) << slurp(out);
    // The last structure written stays in the view.
    EXPECT_EQ(natom, 18);
}

TEST_F(MultiStructGui, AnalysisTableFromQuerySetup)
{
    infmt = FMT_SDF;
    KqfxQueries& q = querylist();
    add_distance_query(q, 1, 4);
    add_dihedral_query(q, 1, 2, 3, 4);
    start(gui::data_file("graphics/conformers.sdf"), 103);
    HWND qs = own_dialog("Query Setup", 5000);
    ASSERT_NE(qs, nullptr);
    EXPECT_EQ(gui::item_text(qs, 106), "1");
    EXPECT_EQ(gui::item_text(qs, 108), "1");
    click_now(qs, 110);   // Box Size
    EXPECT_EQ(SendDlgItemMessageA(qs, 110, BM_GETCHECK, 0, 0), BST_CHECKED);
    gui::show_and_shoot("multi_query_setup");
    const std::string out = gui::make_work_dir("multi_table") + "\\table.out";
    gui::BoxCloser boxes(GetCurrentProcessId(), "Save As");
    act_with([&] { click_now(qs, IDOK); },
             [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Save As", out); });
    std::istringstream table(slurp(out));
    std::string line;
    int rows = 0;
    while (std::getline(table, line))
        if (line.rfind("Str:", 0) == 0)
            ++rows;
    EXPECT_EQ(rows, 5) << slurp(out);
    bool told = false;
    for (const std::string& t : boxes.texts())
        told = told || t.find("Analyze data written to table.out file") != std::string::npos;
    EXPECT_TRUE(told);
}

// The KQFX File box of Query Setup over the conformer set of a dihedral
// drive (144 native records): the population report comes first in the
// saved file, then the table of the switched-on box sizes.
TEST_F(MultiStructGui, KqfxFileBoxWritesThePopulationReportBeforeTheTable)
{
    const KqfxSet kept = kqfxset;
    infmt = FMT_VRX;
    add_distance_query(querylist(), 1, 5);
    start(gui::data_file("scans/dipeptide_drive.vrx"), 103);
    HWND qs = own_dialog("Query Setup", 5000);
    ASSERT_NE(qs, nullptr);
    click_now(qs, 112);   // KQFX File
    click_now(qs, 110);   // Box Size
    EXPECT_EQ(SendDlgItemMessageA(qs, 112, BM_GETCHECK, 0, 0), BST_CHECKED);
    gui::show_and_shoot("multi_query_setup_kqfx");
    const std::string out = gui::make_work_dir("multi_kqfx") + "\\kqfx.out";
    gui::BoxCloser boxes(GetCurrentProcessId(), "Save As");
    act_with([&] { click_now(qs, IDOK); },
             [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Save As", out); });
    const std::string text = slurp(out);
    EXPECT_EQ(text.rfind(" KQFX Conformation Search Output Results\n", 0), 0u) << text.substr(0, 200);
    std::istringstream in(text);
    std::string line;
    size_t pops = 0, rows = 0, at = 0, last_pop = 0, first_row = std::string::npos;
    for (; std::getline(in, line); at += line.size() + 1) {
        if (line.rfind("Pop conf", 0) == 0) {
            ++pops;
            last_pop = at;
        }
        if (line.rfind("Str:", 0) == 0 && ++rows == 1)
            first_row = at;
    }
    EXPECT_EQ(pops, 144u);
    EXPECT_EQ(rows, 144u);
    EXPECT_GT(first_row, last_pop);
    kqfxset = kept;
}

TEST_F(MultiStructGui, ExtractByQueryWithAnEditedCutoff)
{
    infmt = FMT_SDF;
    outfmt = FMT_SDF;
    add_distance_query(querylist(), 1, 4);
    start(gui::data_file("graphics/conformers.sdf"), 104, [&] {
        HWND ce = own_dialog("Compare and Extract");
        if (ce == nullptr)
            return;
        gui::press(ce, 102);
        Sleep(200);
        gui::press(ce, IDOK);
    });
    HWND eq = own_dialog("Extract Query", 5000);
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(gui::item_text(eq, 107), "1");
    // The target is the distance in the structure shown.
    EXPECT_NEAR(querylist().target[QROW_DIST][0], distance(1, 4), 1e-4);
    EXPECT_FLOAT_EQ(querylist().tol[QROW_DIST][0], 0.1f);
    // The distance editor: its line, Edit, a cutoff of 0.01 typed, Change.
    std::string line;
    act_with([&] { click_now(eq, 103); },
             [&] {
                 HWND ed = own_dialog("Extract Distances");
                 if (ed == nullptr)
                     return;
                 SendDlgItemMessageA(ed, 100, LB_SETCURSEL, 0, 0);
                 char buf[64] = "";
                 SendDlgItemMessageA(ed, 100, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
                 line = buf;
                 gui::press(ed, 106);
                 Sleep(300);
                 std::string edited = gui::item_text(ed, 110);
                 edited = edited.substr(0, edited.rfind(' ')) + " 0.01";
                 gui::set_item(ed, 110, edited.c_str());
                 gui::press(ed, 112);
                 Sleep(300);
                 gui::screenshot("multi_value_editor");
                 gui::press(ed, IDOK);
             });
    EXPECT_EQ(line.rfind("1 4 ", 0), 0u) << line;
    EXPECT_FLOAT_EQ(querylist().tol[QROW_DIST][0], 0.01f);
    // OK: the Save dialog, then every structure tested; only the first is
    // within 0.01 A of its own distance.
    const std::string out = gui::make_work_dir("multi_query") + "\\found.sdf";
    act_with([&] { click_now(eq, IDOK); },
             [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Save As", out); });
    EXPECT_EQ(sdf_records(slurp(out)), 1u) << slurp(out);
}

// The log of what runs while it lives goes to its own file.
class LogToFile {
public:
    explicit LogToFile(const std::string& path) : path_(path), kept_(outfile)
    {
        outfile = std::fopen(path.c_str(), "w");
    }
    ~LogToFile() { close(); }
    std::string text()
    {
        close();
        return slurp(path_);
    }

private:
    void close()
    {
        if (outfile != kept_) {
            std::fclose(outfile);
            outfile = kept_;
        }
    }
    std::string path_;
    FILE* kept_;
};

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size())
        ++n;
    return n;
}

// The dihedral comparisons' closing box ("Compare"): its message (the
// box's first static with text), then OK. Empty when no box came.
std::string close_results_box()
{
    HWND box = own_dialog("Compare");
    if (box == nullptr)
        return "";
    std::string told;
    for (int tries = 0; tries < 40 && told.empty(); ++tries) {
        for (HWND c = GetWindow(box, GW_CHILD); c != nullptr && told.empty(); c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[32] = "", buf[128] = "";
            GetClassNameA(c, cls, sizeof cls);
            if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(c, buf, sizeof buf) > 0)
                told = buf;
        }
        if (told.empty())
            Sleep(25);
    }
    gui::press(box, IDOK);
    return told;
}

// The RMS comparison of one file: its "Compare" dialog, the cutoff typed
// there governing which pairs are "found", Heavy Atoms chosen.
TEST_F(MultiStructGui, RmsComparisonTakesTheTypedCutoff)
{
    infmt = FMT_SDF;
    const int hbond_kept = hbondopt;
    const int label_kept = labelmode;
    LogToFile log(gui::make_work_dir("multi_rms") + "\\voran.out");
    start(gui::data_file("analysis/conformers100.sdf"), 104, [&] {
        HWND ce = own_dialog("Compare and Extract");
        if (ce == nullptr)
            return;
        gui::press(ce, 100);
        Sleep(200);
        gui::press(ce, IDOK);
    });
    HWND cmp = own_dialog("Compare", 5000);
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(gui::item_text(cmp, 106), "0.25");
    EXPECT_EQ(SendDlgItemMessageA(cmp, 101, BM_GETCHECK, 0, 0), BST_CHECKED);
    click_now(cmp, 102);
    gui::set_item(cmp, 106, "0.50");
    gui::show_and_shoot("multi_compare_rms_dialog");
    click_now(cmp, 107);
    EXPECT_FALSE(IsWindow(cmp));
    EXPECT_FLOAT_EQ(multistate.rmscut, 0.50f);
    const std::string text = log.text();
    // numpy's heavy-atom RMS below 0.50 A (tests/tools/conformer_compare_refs.py):
    // the pairs of the reference file that should be found.
    std::ifstream ref(gui::data_file("analysis/conformers100.ref"));
    std::string line;
    size_t want = 0, near_cut = 0;
    while (std::getline(ref, line)) {
        char tag[16];
        int i, j;
        double v;
        if (std::sscanf(line.c_str(), "%15s %d %d %lf", tag, &i, &j, &v) == 4 && std::string(tag) == "heavy") {
            want += v < 0.50;
            near_cut += std::fabs(v - 0.50) < 1e-4;
        }
    }
    ASSERT_EQ(near_cut, 0u);
    ASSERT_GT(want, 0u);
    EXPECT_EQ(count_of(text, " found, Structure "), want);
    EXPECT_EQ(count_of(text, "Dist: "), 2u * 4950u);
    EXPECT_NE(text.find("\nSorted Distances\n"), std::string::npos);
    // The last structure read stays in view; the switches as they were.
    EXPECT_EQ(natom, 29);
    hbondopt = hbond_kept;
    labelmode = label_kept;
    multistate.compare_by = 0;
}

// The dihedral comparison of one file: the dihedral list edited first,
// then every pair's distance listed and sorted, and the closing box.
TEST_F(MultiStructGui, DihedralComparisonOverTheQueryList)
{
    infmt = FMT_SDF;
    add_dihedral_query(querylist(), 1, 2, 3, 4);
    add_dihedral_query(querylist(), 3, 4, 5, 6);
    LogToFile log(gui::make_work_dir("multi_dihed") + "\\voran.out");
    std::string told;
    start(gui::data_file("graphics/conformers.sdf"), 104, [&] {
        HWND ce = own_dialog("Compare and Extract");
        if (ce == nullptr)
            return;
        gui::press(ce, 104);
        Sleep(200);
        gui::press(ce, IDOK);
        HWND ed = own_dialog("Query Dihedrals");
        if (ed == nullptr)
            return;
        Sleep(200);
        gui::screenshot("multi_compare_dihedral_list");
        gui::press(ed, IDOK);
        told = close_results_box();
    });
    const std::string text = log.text();
    EXPECT_EQ(count_of(text, "Dist: "), 2u * 10u) << text;
    EXPECT_NE(text.find("Dist: 1 2 "), std::string::npos);
    EXPECT_NE(text.find("\nSorted Distances\n"), std::string::npos);
    EXPECT_EQ(told, "Results written to voran.out");
}

// numpy's values of one kind ("heavy", "all" or "dihed") for the pairs of
// the 100 conformers (tests/tools/conformer_compare_refs.py), either order;
// a record against itself is 0.
struct PairRefs {
    std::map<std::pair<int, int>, double> value;
    std::vector<std::array<int, 4>> dihedrals;
    double of(int i, int j) const { return i == j ? 0.0 : value.at({std::min(i, j), std::max(i, j)}); }
};

PairRefs pair_refs(const char* kind)
{
    PairRefs r;
    std::ifstream ref(gui::data_file("analysis/conformers100.ref"));
    std::string line;
    while (std::getline(ref, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "dihedrals") {
            std::array<int, 4> d;
            while (in >> d[0] >> d[1] >> d[2] >> d[3])
                r.dihedrals.push_back(d);
        } else if (tag == kind) {
            int i, j;
            double v;
            in >> i >> j >> v;
            r.value[{i, j}] = v;
        }
    }
    return r;
}

// The first n records of the 100 conformers as an SD file of their own.
void write_conformers(int n, const std::string& path)
{
    std::istringstream in(slurp(gui::data_file("analysis/conformers100.sdf")));
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int k = 0; k < n && std::getline(in, line);) {
        out << line << "\n";
        k += line.rfind("$$$$", 0) == 0;
    }
}

// Two-file runs of Compare and Extract: the first file is the one Multi
// Structure File opened (12 conformers), the second (the first 4, in
// another folder) is asked for after the choice.
class TwoFileCompareGui : public MultiStructGui {
protected:
    void SetUp() override
    {
        MultiStructGui::SetUp();
        first_ = gui::make_work_dir("multi_two_a") + "\\first.sdf";
        second_ = gui::make_work_dir("multi_two_b") + "\\second.sdf";
        write_conformers(12, first_);
        write_conformers(4, second_);
        infmt = FMT_SDF;
    }
    // The choice radio of Compare and Extract, then the second file, then
    // more driving.
    void start_two(int choice, const std::function<void()>& more)
    {
        start(first_, 104, [&] {
            HWND ce = own_dialog("Compare and Extract");
            if (ce == nullptr)
                return;
            gui::press(ce, choice);
            Sleep(200);
            gui::press(ce, IDOK);
            gui::fill_file_dialog(GetCurrentProcessId(), "Open", second_);
            more();
        });
    }
    std::string first_, second_;
};

// The largest gap between numpy's values and the matrix under heading in
// the log (blocks of first-file structures across, second-file structures
// down), which must hold all 12 x 4 pairs.
double matrix_gap(const std::string& text, const std::string& heading, const PairRefs& refs)
{
    std::map<std::pair<int, int>, double> m;
    std::istringstream in(text.substr(text.find(heading) + heading.size()));
    std::string line;
    std::vector<int> cols;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        if (line.rfind("    ", 0) == 0) {
            cols.clear();
            for (int c; row >> c;)
                cols.push_back(c);
            continue;
        }
        int j;
        if (!(row >> j))
            continue;
        double v;
        for (size_t k = 0; k < cols.size() && row >> v; ++k)
            m[{cols[k], j}] = v;
    }
    EXPECT_EQ(m.size(), 48u) << text;
    double worst = m.size() == 48u ? 0.0 : 1e9;
    for (const auto& [ij, v] : m)
        worst = std::max(worst, std::fabs(v - refs.of(ij.first, ij.second)));
    return worst;
}

// RMS over two files by heavy atoms, the cutoff typed as 0.50: the pairs
// "found" are numpy's below 0.50, and the matrix is numpy's Kabsch RMSD.
TEST_F(TwoFileCompareGui, RmsOfTwoFilesTakesTheTypedCutoffAndEqualsNumpy)
{
    const int hbond_kept = hbondopt;
    const int label_kept = labelmode;
    LogToFile log(gui::make_work_dir("multi_two_rms") + "\\voran.out");
    start_two(101, [] {});
    HWND cmp = own_dialog("Compare", 5000);
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(multistate.nfirst, 12);
    EXPECT_EQ(multistate.nsecond, 4);
    EXPECT_EQ(gui::item_text(cmp, 106), "0.25");
    click_now(cmp, 102);
    EXPECT_EQ(SendDlgItemMessageA(cmp, 102, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageA(cmp, 101, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    gui::set_item(cmp, 106, "0.50");
    gui::show_and_shoot("multi_compare_two_files_dialog");
    click_now(cmp, 107);
    EXPECT_FALSE(IsWindow(cmp));
    EXPECT_FLOAT_EQ(multistate.rmscut, 0.50f);
    const std::string text = log.text();
    const PairRefs refs = pair_refs("heavy");
    size_t want = 0;
    for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 4; ++j) {
            ASSERT_GT(std::fabs(refs.of(i, j) - 0.50), 1e-4);
            want += refs.of(i, j) < 0.50;
        }
    EXPECT_GT(want, 4u);   // more than the records against themselves
    EXPECT_EQ(count_of(text, " found, Structure "), want) << text;
    EXPECT_EQ(count_of(text, "Structures: "), 48u - want);
    const double worst = matrix_gap(text, "\nDistance Matrix\n", refs);
    EXPECT_LT(worst, 1e-5);
    std::printf("[ figures  ] two files in the window, heavy atoms: worst |RMS - numpy| over 48 pairs %.2e A\n",
                worst);
    // The last structure of the second file stays in view, drawn; the
    // second file is the input file now.
    EXPECT_EQ(natom, 29);
    EXPECT_GT(gui::count_drawn(gui::draw_and_read()), 100);
    EXPECT_STREQ(inname, "second.sdf");
    gui::show_and_shoot("multi_compare_two_files_after");
    hbondopt = hbond_kept;
    labelmode = label_kept;
    multistate.compare_by2 = 0;
}

// Dihedral distances over two files: the dihedral list edited, then one
// line per pair and the matrix, equal to numpy's folded sum.
TEST_F(TwoFileCompareGui, DihedralDistancesOfTwoFilesEqualNumpy)
{
    const PairRefs refs = pair_refs("dihed");
    ASSERT_EQ(refs.dihedrals.size(), 3u);
    for (const std::array<int, 4>& d : refs.dihedrals)
        add_dihedral_query(querylist(), d[0], d[1], d[2], d[3]);
    LogToFile log(gui::make_work_dir("multi_two_dihed") + "\\voran.out");
    std::string told;
    int listed = -1;
    start_two(105, [&] {
        HWND ed = own_dialog("Query Dihedrals");
        if (ed == nullptr)
            return;
        Sleep(200);
        listed = static_cast<int>(SendDlgItemMessageA(ed, 100, LB_GETCOUNT, 0, 0));
        gui::screenshot("multi_compare_two_files_dihedral_list");
        gui::press(ed, IDOK);
        told = close_results_box();
    });
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(told, "Results written to voran.out");
    const std::string text = log.text();
    std::istringstream in(text);
    std::string line;
    int lines = 0;
    double worst = 0.0;
    while (std::getline(in, line)) {
        int i, j;
        double d;
        if (std::sscanf(line.c_str(), "Str %d %d %lf", &i, &j, &d) != 3)
            continue;
        ++lines;
        worst = std::max(worst, std::fabs(d - refs.of(i, j)));
    }
    EXPECT_EQ(lines, 48) << text;
    worst = std::max(worst, matrix_gap(text, "\nDihedral Distance Matrix\n", refs));
    EXPECT_LT(worst, 1e-3);
    std::printf("[ figures  ] two files in the window: worst |dihedral distance - numpy| over 48 pairs %.2e\n",
                worst);
    EXPECT_EQ(natom, 29);
    EXPECT_GT(gui::count_drawn(gui::draw_and_read()), 100);
}

// Analyze > Dot Map over the conformers of a file: the file is chosen in the
// Open dialog, its structure 1 replaces the structure in view, the dialog
// shows the count, and OK leaves a marker per further conformer where
// RDKit's AlignMol puts its dot atom (tests/tools/dotmap_refs.py).
TEST_F(MultiStructGui, DotMapLeavesAMarkerPerConformer)
{
    // Something else in view first: the map is drawn around the file's first structure.
    const std::string other = gui::data_file("kqfx/butane.sdf");
    const size_t slash = other.find_last_of("\\/");
    std::snprintf(indir, sizeof indir, "%s", other.substr(0, slash).c_str());
    std::snprintf(inname, sizeof inname, "%s", other.substr(slash + 1).c_str());
    infmt = FMT_SDF;
    check_numfile(infmt);
    ASSERT_EQ(read_nth_structure(1), 1);
    ASSERT_NE(natom, 29);
    command_with(CMD_DOT_MAP, [&] {
        EXPECT_TRUE(gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("analysis/conformers100.sdf")));
    });
    HWND dots = own_dialog("Dot Map", 5000);
    ASSERT_NE(dots, nullptr) << natom << " " << inname << " " << infmt;
    ASSERT_EQ(natom, 29);
    EXPECT_STREQ(inname, "conformers100.sdf");
    EXPECT_EQ(gui::item_text(dots, 105), "100 ");
    gui::set_item(dots, 101, "6 7 8 9 10 11 12 13 14");
    gui::set_item(dots, 103, "1");
    gui::show_and_shoot("dotmap_dialog");
    click_now(dots, IDOK);
    EXPECT_FALSE(IsWindow(dots));
    ASSERT_EQ(natom, 29 + 99);
    // Distances of each marker to the atoms in view against those of the
    // reference place to the first conformer's atoms.
    std::ifstream ref(gui::data_file("analysis/dotmap.ref"));
    std::string line;
    std::vector<std::array<double, 3>> base;
    double worst = 0.0;
    int seen = 0;
    while (std::getline(ref, line)) {
        int k;
        double x, y, z;
        if (std::sscanf(line.c_str(), "atom %d %lf %lf %lf", &k, &x, &y, &z) == 4) {
            base.push_back({x, y, z});
            continue;
        }
        if (std::sscanf(line.c_str(), "%d %lf %lf %lf", &k, &x, &y, &z) != 4)
            continue;
        const Atom& m = atoms[29 + k - 1];
        for (size_t j = 0; j < base.size(); ++j) {
            const Atom& a = atoms[j + 1];
            const double got = std::sqrt((m.x - a.x) * (m.x - a.x) + (m.y - a.y) * (m.y - a.y) + (m.z - a.z) * (m.z - a.z));
            const double want = std::sqrt((x - base[j][0]) * (x - base[j][0]) + (y - base[j][1]) * (y - base[j][1]) +
                                          (z - base[j][2]) * (z - base[j][2]));
            worst = std::max(worst, std::fabs(got - want));
        }
        ++seen;
    }
    EXPECT_EQ(seen, 99);
    EXPECT_LT(worst, 1e-3);
    gui::show_and_shoot("dotmap_cloud");
}

// Analyze > Dot Map on a file with one structure: refused with the
// program's message, no dialog, the structure in view untouched.
TEST_F(MultiStructGui, DotMapRefusesAFileWithOneStructure)
{
    const std::string file = gui::data_file("analysis/conformers100.sdf");
    const size_t slash = file.find_last_of("\\/");
    std::snprintf(indir, sizeof indir, "%s", file.substr(0, slash).c_str());
    std::snprintf(inname, sizeof inname, "%s", file.substr(slash + 1).c_str());
    infmt = FMT_SDF;
    check_numfile(infmt);
    ASSERT_EQ(read_nth_structure(1), 1);
    ASSERT_EQ(natom, 29);
    std::string caption, text;
    {
        // The closer lives until the command has returned: a box that comes
        // after the driver has finished is still answered.
        gui::BoxCloser boxes(GetCurrentProcessId(), "Open");
        command_with(CMD_DOT_MAP, [&] {
            EXPECT_TRUE(gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("kqfx/butane.sdf")));
        });
        gui::wait_for([&] { return !boxes.captions().empty(); }, 5000);
        if (!boxes.captions().empty()) {
            caption = boxes.captions().front();
            text = boxes.texts().front();
        }
    }
    EXPECT_EQ(caption, "ERROR");
    EXPECT_NE(text.find("This file does not appear to contain mulitple structures!"), std::string::npos) << text;
    EXPECT_EQ(own_dialog("Dot Map", 500), nullptr);
    EXPECT_EQ(natom, 29);
}

// Butane read as File > Open reads it and kept as saved: the structure that
// the tests below then change.
bool read_butane()
{
    const std::string other = gui::data_file("kqfx/butane.sdf");
    const size_t slash = other.find_last_of("\\/");
    std::snprintf(indir, sizeof indir, "%s", other.substr(0, slash).c_str());
    std::snprintf(inname, sizeof inname, "%s", other.substr(slash + 1).c_str());
    infmt = FMT_SDF;
    check_numfile(infmt);
    if (read_nth_structure(1) != 1)
        return false;
    note_structure_kept();
    return true;
}

// Analyze > Dot Map over a changed structure offers to save it first: Cancel
// keeps it and makes no map; Don't Save goes on to the map.
TEST_F(MultiStructGui, DotMapOffersToSaveAChangedStructure)
{
    ASSERT_TRUE(read_butane());
    const int before = natom;
    atoms[1].x += 0.5;   // an edit: the shape has changed
    ASSERT_TRUE(structure_changed());
    for (const int answer : {IDCANCEL, IDNO}) {
        std::string caption;
        command_with(CMD_DOT_MAP, [&] {
            EXPECT_TRUE(gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("analysis/conformers100.sdf")));
            HWND ask = gui::find_window(GetCurrentProcessId(), "#32770", "Save Changes", 10000);
            if (ask == nullptr)
                return;
            caption = "Save Changes";
            PostMessageA(ask, WM_COMMAND, answer, 0);
        });
        EXPECT_EQ(caption, "Save Changes") << answer;
        HWND dots = own_dialog("Dot Map", answer == IDCANCEL ? 500 : 5000);
        if (answer == IDCANCEL) {
            EXPECT_EQ(dots, nullptr);
            EXPECT_EQ(natom, before);
            EXPECT_TRUE(structure_changed());
        } else {
            ASSERT_NE(dots, nullptr);
            EXPECT_EQ(natom, 29);
            click_now(dots, IDCANCEL);
        }
    }
}

// Analyze > Multi Structure File with a changed structure in view: the file
// opens without touching it, and picking a record in the Structure List
// offers to save the changes first. Cancel keeps the structure; Don't Save
// reads the record; a structure as read is replaced without a question.
TEST_F(MultiStructGui, BrowserOffersToSaveAChangedStructure)
{
    ASSERT_TRUE(read_butane());
    const int before = natom;
    atoms[1].x += 0.5;   // an edit (a minimization moves atoms the same way)
    ASSERT_TRUE(structure_changed());
    start(gui::data_file("graphics/conformers.sdf"), 102);
    EXPECT_EQ(natom, before) << "opening the file leaves the structure in view";
    HWND browser = own_dialog("Structure List", 5000);
    ASSERT_NE(browser, nullptr);
    for (const int answer : {IDCANCEL, IDNO}) {
        std::string caption;
        act_with([&] { browse_to(browser, 2); }, [&] {
            HWND ask = own_dialog("Save Changes", 10000);
            if (ask == nullptr)
                return;
            caption = gui::window_text(ask);
            PostMessageA(ask, WM_COMMAND, answer, 0);
        });
        EXPECT_EQ(caption, "Save Changes") << answer;
        if (answer == IDCANCEL) {
            EXPECT_EQ(natom, before);
            EXPECT_TRUE(structure_changed());
        } else {
            EXPECT_EQ(natom, 18);
            EXPECT_EQ(get_struct_index(), 3);
            EXPECT_FALSE(structure_changed());
        }
    }
    std::string asked;
    act_with([&] { browse_to(browser, 4); }, [&] {
        HWND ask = own_dialog("Save Changes", 1500);
        if (ask != nullptr) {
            asked = "Save Changes";
            PostMessageA(ask, WM_COMMAND, IDCANCEL, 0);
        }
    });
    EXPECT_EQ(asked, "") << "a structure as read holds nothing to save";
    EXPECT_EQ(get_struct_index(), 5);
    gui::show_and_shoot("multi_browser_after_save_question");
    click_now(browser, IDOK);
}

} // namespace
