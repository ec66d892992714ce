// Build > "Build Solvent Box/Solvate" in this process: a small molecule read
// from an SD file, the modal Solvation dialog driven from a second thread
// (water from the program's solv.sst, a number of molecules), OK, the
// report box, and the solvated molecule on screen. The atom count grows by
// whole waters and the solute keeps its atom types and charges.
// Screenshots: solvation_dialog, solvation_report, solvation_water.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "win32/harness.h"
#include "win32/inprocess.h"
#include "base/status.h"

namespace {

using gui::pump;

constexpr int ID_NMOL = 103, ID_DENSITY = 104, ID_EDGE = 106, ID_SOLVENTS = 116;

std::string item_text(HWND dlg, int id)
{
    char buf[300] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

// The Solvation dialog (it has the solvent list) or, with want_list false,
// the report box of the same caption.
HWND find_solvation(bool want_list)
{
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "#32770", "Solvation")) != nullptr)
        if (IsWindowVisible(w) && (GetDlgItem(w, ID_SOLVENTS) != nullptr) == want_list)
            return w;
    return nullptr;
}

// Runs the dialog from this thread while `drive` works it from another.
struct Driver {
    std::function<void()> drive;
    static DWORD WINAPI run(void* self)
    {
        static_cast<Driver*>(self)->drive();
        return 0;
    }
    void open(int command)
    {
        HANDLE t = CreateThread(nullptr, 0, run, this, 0, nullptr);
        SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        WaitForSingleObject(t, 30000);
        CloseHandle(t);
        pump();
    }
};

class SolvationGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (gui::main_window_open())
            return;
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window("solvation"));
    }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        reset_pbcbox();
        // The solvent library of the program directory.
        saved_progdir_ = progdir;
        std::snprintf(progdir, sizeof progdir, "%s", gui::data_file("../../data").c_str());
    }
    void TearDown() override
    {
        std::snprintf(progdir, sizeof progdir, "%s", saved_progdir_.c_str());
        empty_structure_tables();
        reset_pbcbox();
    }
    std::string saved_progdir_;
};

TEST_F(SolvationGui, SolvateWithWaterKeepsTheSolute)
{
    // The first record of the MMFF94 energy fixture, typed as a read does.
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", gui::data_file("forcefield/terms/mmff94_energies.sdf").c_str());
    ASSERT_EQ(read_sdf(1, 0), 1);
    rebuild_bond_list();
    show_status(type_atoms());
    color_atoms();
    fit_view();
    dirty |= REDRAW_ALL;
    redraw_view();
    pump();
    const int solute = natom;
    ASSERT_GT(solute, 3);
    std::vector<int> types, atnums;
    std::vector<double> charges;
    for (int i = 1; i <= solute; ++i) {
        types.push_back(atoms[i].type);
        atnums.push_back(atoms[i].atnum);
        charges.push_back(atoms[i].charge);
    }

    bool found = false, reported = false;
    std::string edge, report;
    Driver d{[&] {
        HWND dlg = nullptr;
        gui::wait_for([&] { return (dlg = find_solvation(true)) != nullptr; }, 10000);
        if (dlg == nullptr)
            return;
        found = true;
        Sleep(100);
        // Water is the library's first record.
        HWND list = GetDlgItem(dlg, ID_SOLVENTS);
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(ID_SOLVENTS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        SetDlgItemTextA(dlg, ID_NMOL, "200");
        edge = item_text(dlg, ID_EDGE);
        Sleep(300);   // let the dialog paint its fields
        gui::screenshot("solvation_dialog");
        SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
        HWND box = nullptr;
        gui::wait_for([&] { return (box = find_solvation(false)) != nullptr; }, 20000);
        if (box == nullptr)
            return;
        Sleep(200);
        for (HWND c = GetWindow(box, GW_CHILD); c != nullptr && report.empty(); c = GetWindow(c, GW_HWNDNEXT))
            if (gui::class_name(c) == "Static")
                report = gui::window_text(c);
        reported = true;
        gui::screenshot("solvation_report");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }};
    d.open(CMD_SOLVATE);
    ASSERT_TRUE(found);
    ASSERT_TRUE(reported);
    std::printf("cell edge %s; report: %s\n", edge.c_str(), report.c_str());
    EXPECT_GT(std::atof(edge.c_str()), 10.0);

    // Waters were added, as many as the report says (each with its
    // hydrogens, and lone pairs when the force field has them).
    int placed = 0, requested = 0, molecules = 0, added = 0;
    const std::size_t at = report.find(" of ");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str(), "%d of %d molecules placed (%d solvent molecules, %d atoms added)", &placed,
                          &requested, &molecules, &added),
              4)
        << report;
    EXPECT_EQ(requested, 200);
    EXPECT_EQ(placed, molecules + 1);
    EXPECT_GT(molecules, 100);
    EXPECT_EQ(natom, solute + added);
    EXPECT_EQ(pbcbox.nmol, placed);
    int oxygens = 0, hydrogens = 0;
    for (int i = solute + 1; i <= natom; ++i) {
        oxygens += atoms[i].atnum == 8;
        hydrogens += atoms[i].atnum == 1;
    }
    EXPECT_EQ(oxygens, molecules);
    EXPECT_EQ(hydrogens, 2 * molecules);

    // The solute keeps its elements, types and charges.
    for (int i = 1; i <= solute; ++i) {
        EXPECT_EQ(atoms[i].atnum, atnums[static_cast<std::size_t>(i - 1)]) << "atom " << i;
        EXPECT_EQ(atoms[i].type, types[static_cast<std::size_t>(i - 1)]) << "atom " << i;
        EXPECT_EQ(atoms[i].charge, charges[static_cast<std::size_t>(i - 1)]) << "atom " << i;
    }
    gui::show_and_shoot("solvation_water");
}

// A density that is not physical, typed in the dialog, is refused with the
// message and the dialog stays open for a new one; the structure is untouched.
TEST_F(SolvationGui, UnphysicalDensityIsRefusedAndTheDialogStays)
{
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", gui::data_file("forcefield/terms/mmff94_energies.sdf").c_str());
    ASSERT_EQ(read_sdf(1, 0), 1);
    rebuild_bond_list();
    const int solute = natom;
    ASSERT_GT(solute, 3);

    struct Case {
        const char* typed;
        std::string message;
        bool still_open = false;
    };
    std::vector<Case> cases = {{"0.001", "", false}, {"1e-7", "", false}, {"30", "", false}};
    bool found = false;
    Driver d{[&] {
        HWND dlg = nullptr;
        gui::wait_for([&] { return (dlg = find_solvation(true)) != nullptr; }, 10000);
        if (dlg == nullptr)
            return;
        found = true;
        Sleep(100);
        HWND list = GetDlgItem(dlg, ID_SOLVENTS);
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(ID_SOLVENTS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        SetDlgItemTextA(dlg, ID_NMOL, "20");
        for (Case& c : cases) {
            SetDlgItemTextA(dlg, ID_DENSITY, c.typed);
            gui::press(dlg, IDOK);
            HWND box = nullptr;
            gui::wait_for([&] { return (box = FindWindowExA(nullptr, nullptr, "#32770", "Solv Setup")) != nullptr; },
                          10000);
            if (box == nullptr)
                continue;
            Sleep(200);
            for (HWND ch = GetWindow(box, GW_CHILD); ch != nullptr; ch = GetWindow(ch, GW_HWNDNEXT))
                if (gui::class_name(ch) == "Static" && !gui::window_text(ch).empty())
                    c.message = gui::window_text(ch);
            if (&c == &cases.front())
                gui::screenshot("solvation_density_refused");
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            gui::wait_for([&] { return !IsWindow(box); }, 5000);
            Sleep(100);
            c.still_open = IsWindow(dlg) && IsWindowVisible(dlg);
        }
        gui::press(dlg, IDCANCEL);
    }};
    d.open(CMD_SOLVATE);
    ASSERT_TRUE(found);
    for (const Case& c : cases) {
        EXPECT_EQ(c.message, "The density must lie between 0.01 and 25 g/cm3.") << c.typed;
        EXPECT_TRUE(c.still_open) << c.typed;
    }
    EXPECT_EQ(natom, solute);
}

} // namespace
