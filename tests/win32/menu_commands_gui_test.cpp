// Menu commands in the running program on water, each checked by what the
// user gets: Edit > Copy To Clipboard puts the view (less the bottom 20
// pixels) on the clipboard as a bitmap, with the molecule in it; Edit > Read
// Voran.err shows the error log in Notepad; Compute > Normal Vibrational
// Modes writes the chosen .vib file, whose frequencies are RDKit's.
// Screenshots: menu_clipboard, menu_read_err, menu_vib_modes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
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

// RDKit's MMFF94 minimum of water (tests/data/calc/mmff_freqs.ref).
constexpr const char* WATER_MOL = "water\n  RDKit          3D\n\n"
                                  "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                                  "    0.0068    0.3978   -0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                  "   -0.7668   -0.1857   -0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                  "    0.7599   -0.2120    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                  "  1  2  1  0\n  1  3  1  0\nM  END\n$$$$\n";

struct NotepadOn {
    const char* file;
    HWND w = nullptr;
};

BOOL CALLBACK find_notepad(HWND w, LPARAM out)
{
    auto* f = reinterpret_cast<NotepadOn*>(out);
    std::string caption = gui::window_text(w);
    for (char& c : caption)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (IsWindowVisible(w) && gui::class_name(w) == "Notepad" && caption.find(f->file) != std::string::npos) {
        f->w = w;
        return FALSE;
    }
    return TRUE;
}

HWND notepad_on(const char* file, DWORD ms)
{
    NotepadOn f{file};
    gui::wait_for([&] {
        EnumWindows(find_notepad, reinterpret_cast<LPARAM>(&f));
        return f.w != nullptr;
    }, ms);
    return f.w;
}

class MenuCommandsGui : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (notepad_ != 0) {
            HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, notepad_);
            if (h != nullptr) {
                TerminateProcess(h, 0);
                CloseHandle(h);
            }
        }
        gui::kill_program(prog);
    }
    // The program on water in a fresh folder; extra files are written first.
    HWND start(const char* tag, const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        dir = gui::make_work_dir(tag);
        std::ofstream(dir + "\\water.sdf", std::ios::binary) << WATER_MOL;
        for (const auto& f : files)
            std::ofstream(dir + "\\" + f.first, std::ios::binary) << f.second;
        HWND main = gui::start_main(prog, "\"" + dir + "\\water.sdf\"", dir);
        if (main == nullptr ||
            !gui::wait_for([&] { return gui::window_text(main).find("water") != std::string::npos; }, 20000))
            return nullptr;
        return main;
    }
    gui::Program prog;
    std::string dir;
    DWORD notepad_ = 0;
};

TEST_F(MenuCommandsGui, CopyToClipboardPutsTheViewThere)
{
    HWND main = start("clipboard");
    ASSERT_NE(main, nullptr);
    Sleep(1000);
    // Something else on the clipboard first, so that a copy that does not
    // happen is seen.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    gui::send_command(main, CMD_COPY_BITMAP);
    ASSERT_TRUE(gui::wait_for([] { return IsClipboardFormatAvailable(CF_BITMAP) != 0; }, 10000))
        << "no bitmap on the clipboard";
    gui::screenshot("menu_clipboard");
    RECT client;
    GetClientRect(main, &client);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HBITMAP bmp = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bmp, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bmp, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, client.right);
    EXPECT_EQ(info.bmHeight, client.bottom - 20);
    // The pixels, as 24-bit rows: the molecule stands out of the background
    // (the colour of the top-left corner).
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    const int stride = (info.bmWidth * 3 + 3) & ~3;
    std::vector<unsigned char> px(static_cast<size_t>(stride) * info.bmHeight);
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bmp, 0, static_cast<UINT>(info.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    CloseClipboard();
    ASSERT_EQ(rows, info.bmHeight);
    int drawn = 0;
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            const unsigned char* p = &px[static_cast<size_t>(y) * stride + 3 * x];
            drawn += std::abs(p[0] - px[0]) + std::abs(p[1] - px[1]) + std::abs(p[2] - px[2]) > 60;
        }
    std::printf("[ figures  ] clipboard bitmap %ld x %ld, %d pixels of the molecule\n", info.bmWidth, info.bmHeight,
                drawn);
    EXPECT_GT(drawn, 100) << "the copy holds the picture of the molecule";
}

TEST_F(MenuCommandsGui, ReadVoranErrShowsTheErrorLog)
{
    const std::string log = "Missing bond parameters for bond 1 - 2 (types 9 99)\r\n"
                            "Estimated angle parameters used for angle 2 - 1 - 3\r\n";
    HWND main = start("read_err", {{"voran.err", log}});
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(notepad_on("voran.err", 0), nullptr) << "a Notepad on voran.err is open before the test";
    gui::send_command(main, CMD_READ_ERR);
    HWND pad = notepad_on("voran.err", 20000);
    ASSERT_NE(pad, nullptr) << "no Notepad window on voran.err";
    GetWindowThreadProcessId(pad, &notepad_);
    EXPECT_NE(notepad_, prog.pid);
    HWND edit = gui::find_child(pad, "Edit");
    ASSERT_NE(edit, nullptr);
    std::string shown;
    gui::wait_for([&] { return (shown = gui::window_text(edit)).size() >= log.size(); }, 5000);
    Sleep(300);
    gui::screenshot("menu_read_err");
    EXPECT_EQ(shown, log);
    PostMessageA(pad, WM_CLOSE, 0, 0);
    if (gui::wait_for([&] { return !IsWindow(pad); }, 10000))
        notepad_ = 0;
    // The program goes on.
    gui::send_command(main, CMD_EXIT);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

// The frequencies of the .vib file, the values of every "Freq:" line.
std::vector<double> vib_frequencies(const std::string& text)
{
    std::vector<double> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Freq:", 0) != 0)
            continue;
        std::istringstream v(line.substr(5));
        double f;
        while (v >> f)
            out.push_back(f);
    }
    return out;
}

TEST_F(MenuCommandsGui, NormalModesWriteTheChosenVibrationFile)
{
    HWND main = start("vib_modes");
    ASSERT_NE(main, nullptr);
    gui::BoxCloser boxes(prog.pid, "Save As");
    const std::string sub = dir + "\\modes";
    // The folder may be left from an earlier run in the same prefix: only
    // a file written by this run may pass.
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    DeleteFileA((sub + "\\h2o.vib").c_str());
    ASSERT_EQ(GetFileAttributesA((sub + "\\h2o.vib").c_str()), INVALID_FILE_ATTRIBUTES);
    gui::send_command(main, CMD_FF_MMFF94);
    gui::send_command(main, CMD_VIB_MODES);
    ASSERT_TRUE(gui::fill_file_dialog(prog.pid, "Save As", sub + "\\h2o.vib")) << "no Save dialog for the .vib file";
    std::vector<double> freq;
    ASSERT_TRUE(gui::wait_for([&] {
        freq = vib_frequencies(gui::read_text(sub + "\\h2o.vib"));
        return freq.size() >= 9;
    }, 60000)) << "the chosen file was not written";
    Sleep(500);
    gui::screenshot("menu_vib_modes");
    EXPECT_FALSE(gui::file_exists(dir + "\\h2o.vib"));
    // RDKit 2022.09.3, MMFF94 water minimized to |grad| < 1e-8, eigenvalues
    // of the mass-weighted central-difference Hessian (step 1e-4 A)
    // (tests/data/calc/mmff_freqs.ref, first molecule).
    const double rdkit[3] = {3782.35022, 3722.41555, 1581.52635};
    std::vector<double> real;
    for (double f : freq)
        if (f > 100.0)
            real.push_back(f);
    ASSERT_EQ(real.size(), 3u);
    std::sort(real.begin(), real.end(), [](double a, double b) { return a > b; });
    double worst = 0.0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(real[static_cast<size_t>(k)], rdkit[k], 2.0) << k;
        worst = std::max(worst, std::fabs(real[static_cast<size_t>(k)] - rdkit[k]));
    }
    std::printf("[ figures  ] water MMFF94 from the window: %.2f %.2f %.2f cm-1, worst |freq - RDKit| %.2f\n",
                real[0], real[1], real[2], worst);
    for (const std::string& c : boxes.captions())
        EXPECT_NE(c, "Error");
}

} // namespace
