// Compute > Single Point E in the running program: a suite molecule opened
// from the command line, the force field chosen in its menu, the energy in
// the Output window (screenshots) and the report in voran.out.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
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

// Compute > Minimize under QFX on nitromethane opened from the command line:
// the nitro group minimizes planar. The atoms of voran.bak, which the
// minimization writes: the nitrogen has QFX type 72, the angles round it
// sum to 360 deg and O-N-O is near the gas-phase 125.3 deg (typed as an
// ammonium nitrogen it was pyramidal, 330 deg and 108.5 deg). Screenshot of
// the minimized molecule.
TEST_F(SinglePointProcess, NitroGroupMinimizesPlanar)
{
    const std::string dir = gui::make_work_dir("nitro");
    gui::BoxCloser boxes;
    HWND main = gui::start_main(prog, "\"" + gui::data_file("forcefield/nitro_set.sdf") + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("nitromethane") != std::string::npos; }, 15000))
        << gui::window_text(main);
    gui::send_command(main, CMD_FF_QFX);
    gui::send_command(main, CMD_MINIMIZE);
    ASSERT_TRUE(gui::wait_for(
        [&] { return read_file(dir + "\\voran.out").find("\nFinal Energy : ") != std::string::npos; }, 30000));
    Sleep(1000);
    gui::Shot shot = gui::screenshot("minimize_nitromethane_qfx");
    EXPECT_TRUE(shot.ok());
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
    for (const std::string& c : boxes.captions())
        EXPECT_NE(c, "Error");

    // "AT number type x y z B partner order ..." lines of the native file.
    struct At {
        int type = 0;
        double x = 0, y = 0, z = 0;
        std::vector<int> partners;
    };
    std::vector<At> at(1);
    std::istringstream in(read_file(dir + "\\voran.bak"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("AT ", 0) != 0)
            continue;
        std::istringstream w(line.substr(3));
        int n = 0;
        At a;
        std::string word;
        w >> n >> a.type >> a.x >> a.y >> a.z >> word;
        int j = 0, order = 0;
        while (word == "B" && w >> j >> order)
            a.partners.push_back(j);
        if (n >= static_cast<int>(at.size()))
            at.resize(static_cast<std::size_t>(n) + 1);
        at[static_cast<std::size_t>(n)] = a;
    }
    auto angle = [&](int a, int b, int c) {
        const double u[3] = {at[a].x - at[b].x, at[a].y - at[b].y, at[a].z - at[b].z};
        const double v[3] = {at[c].x - at[b].x, at[c].y - at[b].y, at[c].z - at[b].z};
        double d = 0, ru = 0, rv = 0;
        for (int k = 0; k < 3; ++k)
            d += u[k] * v[k], ru += u[k] * u[k], rv += v[k] * v[k];
        return std::acos(d / std::sqrt(ru * rv)) * 180.0 / 3.14159265358979323846;
    };
    int nitro = 0;
    for (int i = 1; i < static_cast<int>(at.size()); ++i)
        if (at[i].type == 72)
            nitro = i;
    ASSERT_NE(nitro, 0) << read_file(dir + "\\voran.bak");
    ASSERT_EQ(at[nitro].partners.size(), 3u);
    const std::vector<int>& p = at[nitro].partners;
    std::vector<int> o;
    for (int x : p)
        if (at[x].type == 66)
            o.push_back(x);
    ASSERT_EQ(o.size(), 2u);
    const double sum = angle(p[0], nitro, p[1]) + angle(p[0], nitro, p[2]) + angle(p[1], nitro, p[2]);
    std::printf("nitromethane after Minimize: sum of angles at N %.2f, O-N-O %.2f\n", sum, angle(o[0], nitro, o[1]));
    EXPECT_GE(sum, 358.5);
    EXPECT_NEAR(angle(o[0], nitro, o[1]), 125.3, 3.0);
}

// Compute > Minimize under QFX on benzene without pi marks: the Output
// window's note on the fifth line ("Aromatic ring w/o pi atoms: Mark > Pi
// Atoms") shows whole in the window as it opens, a quarter of the screen
// wide: its text ends inside the client area, not at its right edge.
TEST_F(SinglePointProcess, AromaticRingNoteFitsTheOutputWindow)
{
    const std::string dir = gui::make_work_dir("aromatic_note");
    gui::BoxCloser boxes;
    HWND main = gui::start_main(prog, "\"" + gui::data_file("gromacs/opls_benzene.sdf") + "\"", dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("benzene") != std::string::npos; }, 15000))
        << gui::window_text(main);
    HWND output = gui::find_window(prog.pid, "Output", "Output", 10000);
    ASSERT_NE(output, nullptr);
    gui::send_command(main, CMD_FF_QFX);
    gui::send_command(main, CMD_MINIMIZE);
    ASSERT_TRUE(gui::wait_for(
        [&] { return read_file(dir + "\\voran.out").find("\nFinal Energy : ") != std::string::npos; }, 30000));
    SetWindowPos(output, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    InvalidateRect(output, nullptr, TRUE);
    UpdateWindow(output);
    Sleep(1500);
    gui::Shot shot = gui::screenshot("aromatic_note_output");
    ASSERT_TRUE(shot.ok());
    EXPECT_NE(read_file(dir + "\\voran.out").find("atoms of aromatic rings have no pi marks"), std::string::npos);
    RECT client;
    GetClientRect(output, &client);
    POINT origin{0, 0};
    ClientToScreen(output, &origin);
    // The summary's lines are 15 pixels apart from 2 pixels down; the note
    // is line 5.
    const int top = origin.y + 2 + 15 * 5, right = origin.x + client.right;
    int last = -1, ink = 0;
    for (int y = top; y < top + 15; ++y)
        for (int x = origin.x; x < right; ++x) {
            const COLORREF c = shot.at(x, y);
            if (c != CLR_INVALID && GetRValue(c) > 160 && GetGValue(c) > 160 && GetBValue(c) > 160) {
                last = std::max(last, x);
                ++ink;
            }
        }
    std::printf("Output window client %ld px wide; the note's text ends %d px from its right edge (%d lit pixels)\n",
                client.right, right - 1 - last, ink);
    EXPECT_GT(ink, 150) << "no note on the fifth line";
    EXPECT_GE(right - 1 - last, 2) << "the note runs to the window's edge: cut off";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
    for (const std::string& c : boxes.captions())
        EXPECT_NE(c, "Error");
}

} // namespace
