// A Z-matrix round trip through the file dialogs, in-process: File > Save
// as a MOPAC or a Gaussian input in Z-matrix form (through its set-up
// dialog, modal for MOPAC, modeless for Gaussian), then
// File > Open of the written file. The structure read
// back has the same interatomic distances, and neither file dialog moves the
// process's current folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "formats/qm/qmset.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "shell/mainwin_win.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::click_now;
using gui::command_with;

// Every interatomic distance with its pair of elements, sorted: the Z-matrix
// order may number the atoms differently from the file it came from.
std::vector<std::pair<std::pair<int, int>, double>> distances()
{
    std::vector<std::pair<std::pair<int, int>, double>> d;
    for (int i = 1; i <= natom; ++i)
        for (int j = i + 1; j <= natom; ++j) {
            const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
            d.push_back({{std::min(atoms[i].atnum, atoms[j].atnum), std::max(atoms[i].atnum, atoms[j].atnum)},
                         std::sqrt(dx * dx + dy * dy + dz * dz)});
        }
    std::sort(d.begin(), d.end());
    return d;
}

std::string current_folder()
{
    char buf[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

class ZmatrixGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (gui::main_window_open())
            return;
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window("zmatrix"));
    }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        saved_infmt_ = infmt;
        saved_outfmt_ = outfmt;
        saved_cart_ = mopset.cartesians;
    }
    void TearDown() override
    {
        infmt = saved_infmt_;
        outfmt = saved_outfmt_;
        mopset.cartesians = saved_cart_;
        empty_structure_tables();
    }
    int saved_infmt_ = 0, saved_outfmt_ = 0, saved_cart_ = 0;
};

TEST_F(ZmatrixGui, SaveAndOpenKeepTheDistances)
{
    struct Case {
        int fmt;
        const char* file;
        const char* caption;   // the set-up dialog File > Save opens
        int zmat_box;          // its check box that chooses the coordinate form
        bool zmat_checked;     // the box's state that asks for a Z-matrix
        bool modeless;         // the dialog stays open after the command returns
    };
    const Case cases[] = {
        {FMT_MOPAC_INP, "ethanol_z.inp", "Ampac and Mopac Setup", 130, false, false},
        {FMT_GAUSS_INP, "ethanol_z.gjf", "Gaussian Setup", 17, true, true},
    };
    const std::string dir = gui::make_work_dir("zmatrix_round_trip");
    const std::string start_folder = current_folder();
    ASSERT_NE(start_folder, dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        empty_structure_tables();
        {
            gui::BoxCloser boxes(GetCurrentProcessId());
            ASSERT_EQ(open_named_file(gui::data_file("forcefield/ethanol.sdf").c_str()), 1);
        }
        ASSERT_EQ(natom, 9);
        const auto before = distances();

        const std::string path = dir + "\\" + c.file;
        DeleteFileA(path.c_str());
        outfmt = c.fmt;   // the Save dialog opens on this filter
        bool named = false, setup_seen = false, zmat_asked = false;
        // Asks for the Z-matrix form and presses OK; a modeless dialog is
        // answered on this thread, which owns it, once the command is back.
        auto answer = [&](HWND dlg, bool now) {
            if (dlg == nullptr)
                return;
            setup_seen = true;
            Sleep(200);
            if ((IsDlgButtonChecked(dlg, c.zmat_box) == BST_CHECKED) != c.zmat_checked)
                click_now(dlg, c.zmat_box);
            zmat_asked = (IsDlgButtonChecked(dlg, c.zmat_box) == BST_CHECKED) == c.zmat_checked;
            if (now)
                click_now(dlg, IDOK);
            else
                gui::press(dlg, IDOK);
        };
        command_with(CMD_SAVE, [&] {
            if (!(named = gui::fill_file_dialog(GetCurrentProcessId(), "Save As", path)) || c.modeless)
                return;
            answer(gui::find_window(GetCurrentProcessId(), "#32770", c.caption, 15000), false);
        });
        if (named && c.modeless) {
            HWND dlg = gui::find_window(GetCurrentProcessId(), "#32770", c.caption, 5000);
            answer(dlg, true);
            EXPECT_FALSE(IsWindow(dlg)) << "the set-up dialog closes on OK";
        }
        ASSERT_TRUE(named);
        ASSERT_TRUE(setup_seen);
        ASSERT_TRUE(zmat_asked);
        ASSERT_TRUE(gui::file_exists(path));
        EXPECT_EQ(current_folder(), start_folder) << "after Save As";

        empty_structure_tables();
        infmt = c.fmt;   // the Open dialog opens on this filter
        bool opened = false;
        {
            gui::BoxCloser boxes(GetCurrentProcessId(), "Open");
            command_with(CMD_OPEN, [&] { opened = gui::fill_file_dialog(GetCurrentProcessId(), "Open", path); });
            for (const std::string& t : boxes.texts())
                EXPECT_TRUE(t.empty()) << t;
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(current_folder(), start_folder) << "after Open";
        ASSERT_EQ(natom, 9) << gui::read_text(path);
        const auto after = distances();
        ASSERT_EQ(after.size(), before.size());
        double worst = 0.0;
        for (std::size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(after[k].first, before[k].first) << "pair " << k;
            worst = std::max(worst, std::fabs(after[k].second - before[k].second));
        }
        std::printf("%s: largest distance change %.2e A\n", c.file, worst);
        EXPECT_LT(worst, 1e-4) << gui::read_text(path);
    }
    gui::show_and_shoot("zmatrix_round_trip");
}

} // namespace
