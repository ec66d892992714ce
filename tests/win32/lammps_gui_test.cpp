// LAMMPS files from the window, in-process: File > Save as a LAMMPS data
// file leaves the structure on screen and the chosen force field as they
// were, and the Movie Player plays the frames of a LAMMPS dump.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "files/movieplayer.h"
#include "files/movieplayer_win.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "shell/mainwin_win.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::click_now;
using gui::command_with;

std::string slurp(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class LammpsGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window_with_qfx("lammps"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        saved_ffsel_ = ffchoice.ffsel;
        saved_infmt_ = infmt;
        saved_outfmt_ = outfmt;
    }
    void TearDown() override
    {
        ffchoice.ffsel = saved_ffsel_;
        infmt = saved_infmt_;
        outfmt = saved_outfmt_;
    }
    int saved_ffsel_ = 0, saved_infmt_ = 0, saved_outfmt_ = 0;
};

TEST_F(LammpsGui, SaveWritesUnitedAtomsAndKeepsTheStructure)
{
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        ASSERT_EQ(open_named_file(gui::data_file("forcefield/ethanol.sdf").c_str()), 1);
    }
    ASSERT_EQ(natom, 9);
    ffchoice.ffsel = FF_MMFF94;
    const double x1 = atoms[1].x;
    const std::string path = gui::make_work_dir("lammps_save") + "\\ethanol.in";
    outfmt = FMT_LAMMPS;   // the Save dialog opens on the LAMMPS filter
    // The closer leaves the Save As dialog to the test: closing it itself
    // could press Save before the name is typed, and nothing would be saved.
    gui::BoxCloser boxes(GetCurrentProcessId(), "Save As");
    bool filled = false;
    command_with(CMD_SAVE, [&] { filled = gui::fill_file_dialog(GetCurrentProcessId(), "Save As", path); });
    EXPECT_TRUE(filled);
    // No message box.
    const std::vector<std::string> captions = boxes.captions(), texts = boxes.texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        ADD_FAILURE() << "box \"" << captions[i] << "\": " << texts[i];
    const std::string text = slurp(path);
    EXPECT_NE(text.find("     4 atoms\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("Dihedral Coeffs"), std::string::npos);
    // The window still shows ethanol with its hydrogens, under MMFF94.
    EXPECT_EQ(natom, 9);
    EXPECT_EQ(atoms[1].x, x1);
    EXPECT_EQ(ffchoice.ffsel, FF_MMFF94);
    gui::show_and_shoot("lammps_saved_structure");
}

TEST_F(LammpsGui, MoviePlayerPlaysADump)
{
    infmt = FMT_LAMMPS;   // the Open dialog opens on the LAMMPS dump filter
    command_with(CMD_MOVIE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("formats/lammps/dump.ethyl_acetate"));
    });
    HWND player = static_cast<HWND>(movie_window);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(movieset.nframes, 3);
    char count[16] = "";
    GetDlgItemTextA(player, 101, count, sizeof count);
    EXPECT_EQ(std::string(count), "3");
    EXPECT_EQ(natom, 6);
    gui::show_and_shoot("lammps_dump_frame1");
    click_now(player, 103);   // Play to the last frame
    char frame[16] = "";
    GetDlgItemTextA(player, 105, frame, sizeof frame);
    EXPECT_EQ(std::string(frame), "3");
    EXPECT_EQ(natom, 6);
    click_now(player, IDOK);
    EXPECT_EQ(movie_window, nullptr);
}

} // namespace
