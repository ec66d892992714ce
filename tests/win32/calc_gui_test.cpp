// Compute > Single Point E in the running program: a suite molecule opened
// from the command line, the force field chosen in its menu, the energy in
// the Output window (screenshots) and the report in voran.out.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

using gui::read_file;

class SinglePointProcess : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(SinglePointProcess, EnergyInTheOutputWindowAndTheLog)
{
    const std::string dir = gui::make_work_dir("singlepoint");
    gui::BoxCloser boxes;
    HWND main = gui::start_main(prog, "\"" + gui::data_file("forcefield/terms/mmff94_energies.sdf") + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("AGLYSL01") != std::string::npos; }, 15000))
        << gui::window_text(main);
    HWND output = gui::find_window(prog.pid, "Output", "Output", 10000);
    ASSERT_NE(output, nullptr);

    const struct {
        int menu;
        const char* shot;
        const char* line;
    } runs[] = {{CMD_FF_MMFF94, "singlepoint_mmff94", "\nForce Field: MMFF94\n"},
                {CMD_FF_QFX, "singlepoint_qfx", "\nForce Field: QFX\n"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.shot);
        gui::send_command(main, r.menu);
        gui::send_command(main, CMD_SINGLE_POINT);
        // A warning box of missing parameters is closed by the box closer;
        // the Output window repaints after it.
        Sleep(4000);
        gui::Shot shot = gui::screenshot(r.shot);
        ASSERT_TRUE(shot.ok());
        RECT orc;
        GetWindowRect(output, &orc);
        // The summary lines: white text on black down the Output window.
        RECT text{orc.left, orc.top + 20, orc.right, orc.top + 360};
        EXPECT_GT(shot.count(text, RGB(255, 255, 255), 40), 400);
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
    for (const std::string& c : boxes.captions())
        EXPECT_NE(c, "Error");
    for (const std::string& t : boxes.texts())
        std::printf("box: %s\n", t.c_str());
    std::printf("voran.err:\n%s\n", read_file(dir + "\\voran.err").c_str());

    std::string log;
    for (char ch : read_file(dir + "\\voran.out"))
        if (ch != '\r')
            log += ch;
    size_t at = 0;
    for (const auto& r : runs) {
        at = log.find(r.line, at);
        ASSERT_NE(at, std::string::npos) << r.line << log;
        EXPECT_EQ(log.find("Structure: AGLYSL01", at), at + std::string(r.line).size()) << log.substr(at, 200);
        EXPECT_NE(log.find("\nInitial Energy : ", at), std::string::npos);
        ++at;
    }
}

// Compute > Minimize on the same molecule under MMFF94: the final block of
// the report in voran.out, its energy no higher than the first, and the
// Output window showing the minimized structure's energy (screenshot).
TEST_F(SinglePointProcess, MinimizeWritesTheFinalEnergy)
{
    const std::string dir = gui::make_work_dir("minimize");
    gui::BoxCloser boxes;
    HWND main = gui::start_main(prog, "\"" + gui::data_file("forcefield/terms/mmff94_energies.sdf") + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("AGLYSL01") != std::string::npos; }, 15000));
    gui::send_command(main, CMD_FF_MMFF94);
    gui::send_command(main, CMD_MINIMIZE);
    Sleep(4000);
    gui::Shot shot = gui::screenshot("minimize_mmff94");
    ASSERT_TRUE(shot.ok());
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
    for (const std::string& c : boxes.captions())
        EXPECT_NE(c, "Error");
    std::string log;
    for (char ch : read_file(dir + "\\voran.out"))
        if (ch != '\r')
            log += ch;
    const size_t initial = log.find("\nInitial Energy : ");
    const size_t final_energy = log.find("\nFinal Energy : ");
    ASSERT_NE(initial, std::string::npos) << log;
    ASSERT_NE(final_energy, std::string::npos) << log;
    EXPECT_LE(std::atof(log.c_str() + final_energy + 16), std::atof(log.c_str() + initial + 18) + 1e-6);
}

} // namespace
