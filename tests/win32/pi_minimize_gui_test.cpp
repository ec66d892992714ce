// The pi calculation in the running program as a user starts it: a
// conjugated molecule opened from the command line, Mark > Pi Atoms (All),
// Options > QFX_PI_Calc (restricted for benzene; unrestricted, doublet, for
// the allyl radical), then Compute > Minimize under QFX. The pi listing of
// the last cycle is in voran.out; screenshots of the dialogs and the result.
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

// Written files are read with their Windows line ends as plain ones.
std::string read_file(const std::string& path) { return gui::read_text(path); }

// Record `name` of the pi test structures, written alone into dir.
std::string write_record(const std::string& dir, const std::string& name)
{
    const std::string all = read_file(gui::data_file("calc/pi/pi_molecules.sdf"));
    const size_t at = all.find(name + "\n  pi_molecules.py");
    if (at == std::string::npos || (at > 0 && all[at - 1] != '\n'))
        return "";
    const size_t end = all.find("$$$$", at);
    const std::string path = dir + "\\" + name + ".sdf";
    std::ofstream f(path, std::ios::binary);
    f << all.substr(at, end + 4 - at) << "\n";
    return path;
}

HWND wait_dialog(DWORD pid, const char* caption)
{
    return gui::find_window(pid, "#32770", caption, 10000);
}

// The rows of a matrix block of the listing that starts with `title`.
std::vector<std::vector<double>> matrix_after(const std::string& log, const std::string& title, size_t from)
{
    std::vector<std::vector<double>> m;
    size_t at = log.find(title, from);
    if (at == std::string::npos)
        return m;
    at = log.find('\n', at) + 1;
    while (at < log.size() && log[at] != '\n') {
        const size_t end = log.find('\n', at);
        std::istringstream row(log.substr(at, end - at));
        std::vector<double> r;
        double v;
        while (row >> v)
            r.push_back(v);
        m.push_back(r);
        at = end + 1;
    }
    return m;
}

class PiMinimize : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(PiMinimize, BenzeneAndAllylRadicalFromTheDialogs)
{
    const struct Case {
        const char* name;
        bool uhf;
        int npi;
        const char* density_title;
    } cases[] = {{"benzene", false, 6, " Electron Densit- Bond Order Matrix"},
                 {"allyl-radical-marked", true, 3, "Alpha spin ELECTRON DENSITY-BOND ORDER MATRIX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = gui::make_work_dir(std::string("pimin_") + (c.uhf ? "allyl" : "benzene"));
        const std::string file = write_record(dir, c.name);
        ASSERT_FALSE(file.empty());
        HWND main = gui::start_main(prog, "\"" + file + "\"", dir);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find(c.name) != std::string::npos; }, 15000))
            << gui::window_text(main);
        gui::send_command(main, CMD_FF_QFX);
        Sleep(500);

        // Mark > Pi Atoms: "All" is checked; OK marks the conjugated atoms.
        gui::send_command(main, CMD_PI_ATOMS);
        HWND sel = wait_dialog(prog.pid, "Pi Atom Selection");
        ASSERT_NE(sel, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(sel, 101), BST_CHECKED);
        gui::screenshot(std::string("pimin_select_") + (c.uhf ? "allyl" : "benzene"));
        PostMessageA(sel, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(sel); }, 5000));

        // Options > QFX_PI_Calc: UHF and a doublet for the radical.
        gui::send_command(main, CMD_QFX_PI_CALC);
        HWND opt = wait_dialog(prog.pid, "QFX Pi Calc Options");
        ASSERT_NE(opt, nullptr);
        if (c.uhf) {
            SendMessageA(GetDlgItem(opt, 102), BM_CLICK, 0, 0);
            SetDlgItemTextA(opt, 103, "2");
            EXPECT_EQ(IsDlgButtonChecked(opt, 102), BST_CHECKED);
        } else {
            EXPECT_EQ(IsDlgButtonChecked(opt, 101), BST_CHECKED);
        }
        gui::screenshot(std::string("pimin_options_") + (c.uhf ? "allyl" : "benzene"));
        PostMessageA(opt, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(opt); }, 5000))
            << "the options dialog stayed open (an error box?)";

        {
            // A warning box (missing parameters) is closed and reported; the
            // run goes on after it.
            gui::BoxCloser boxes(prog.pid);
            gui::send_command(main, CMD_MINIMIZE);
            EXPECT_TRUE(gui::wait_for(
                [&] { return read_file(dir + "\\voran.out").find("\nFinal Energy : ") != std::string::npos; },
                60000));
            Sleep(1500);
            gui::Shot shot = gui::screenshot(std::string("pimin_result_") + (c.uhf ? "allyl" : "benzene"));
            EXPECT_TRUE(shot.ok());
            PostMessageA(main, WM_CLOSE, 0, 0);
            EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
            for (const std::string& cap : boxes.captions())
                EXPECT_NE(cap, "Error");
            for (const std::string& t : boxes.texts())
                std::printf("%s: box: %s\n", c.name, t.c_str());
            std::printf("%s: voran.err:\n%s\n", c.name, read_file(dir + "\\voran.err").c_str());
        }
        const std::string out = dir + "\\voran.out";

        const std::string log = read_file(out);
        const size_t eig = log.rfind("EIGENVALUES-Most to least stable");
        ASSERT_NE(eig, std::string::npos) << log.substr(0, 3000);
        EXPECT_NE(log.find(" Molecular Orbitals ", eig), std::string::npos);
        const auto dens = matrix_after(log, c.density_title, eig);
        ASSERT_EQ(dens.size(), static_cast<size_t>(c.npi)) << log.substr(eig, 3000);
        for (const auto& row : dens)
            ASSERT_EQ(row.size(), static_cast<size_t>(c.npi));
        double trace = 0.0;
        for (int i = 0; i < c.npi; ++i)
            trace += dens[i][i];
        if (!c.uhf) {
            // Six electrons, one on each carbon; neighbours' orders 2/3.
            EXPECT_NEAR(trace, 6.0, 1e-3);
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(dens[i][i], 1.0, 1e-3) << i;
        } else {
            // Alpha spin: two of the three electrons, most on the end atoms.
            EXPECT_NEAR(trace, 2.0, 1e-3);
            const auto beta = matrix_after(log, "Beta spin ELECTRON DENSITY-BOND ORDER MATRIX", eig);
            ASSERT_EQ(beta.size(), 3u);
            double tb = 0.0;
            for (int i = 0; i < 3; ++i)
                tb += beta[i][i];
            EXPECT_NEAR(tb, 1.0, 1e-3);
        }
        std::printf("%s: pi listing found; density diagonal", c.name);
        for (int i = 0; i < c.npi; ++i)
            std::printf(" %.4f", dens[i][i]);
        std::printf("\n");
    }
}

} // namespace
