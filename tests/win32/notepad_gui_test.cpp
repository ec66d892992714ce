// File > Read Voran.out under Wine: the log opens in the system's Notepad,
// started by its full path, even with a notepad.exe beside the structure
// file in the program's working folder. The Notepad window is found by its
// class, its caption names the log, its process is the system folder's
// notepad.exe; the window is closed at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A visible Notepad window whose caption names the log.
struct Found {
    HWND w = nullptr;
};

BOOL CALLBACK find_notepad(HWND w, LPARAM out)
{
    if (IsWindowVisible(w) && gui::class_name(w) == "Notepad" &&
        lower(gui::window_text(w)).find("voran.out") != std::string::npos) {
        reinterpret_cast<Found*>(out)->w = w;
        return FALSE;
    }
    return TRUE;
}

HWND notepad_window(DWORD ms)
{
    Found f;
    gui::wait_for(
        [&] {
            EnumWindows(find_notepad, reinterpret_cast<LPARAM>(&f));
            return f.w != nullptr;
        },
        ms);
    return f.w;
}

std::string image_of(DWORD pid)
{
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (h == nullptr)
        return "";
    char path[MAX_PATH] = "";
    DWORD size = MAX_PATH;
    const BOOL ok = QueryFullProcessImageNameA(h, 0, path, &size);
    CloseHandle(h);
    return ok ? path : "";
}

constexpr const char* WATER_XYZ = "3\r\nwater\r\nO 0.0 0.0 0.1173\r\nH 0.0 0.7572 -0.4692\r\nH 0.0 -0.7572 -0.4692\r\n";

class ReadOutputGui : public ::testing::Test {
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
        gui::kill_program(prog_);
    }
    gui::Program prog_;
    DWORD notepad_ = 0;
};

TEST_F(ReadOutputGui, OpensTheLogInTheSystemsNotepadNotOneBesideTheFile)
{
    char sys[MAX_PATH] = "";
    ASSERT_GT(GetSystemDirectoryA(sys, MAX_PATH), 0u);
    const std::string system_notepad = std::string(sys) + "\\notepad.exe";
    ASSERT_TRUE(gui::file_exists(system_notepad)) << system_notepad;
    ASSERT_EQ(notepad_window(0), nullptr) << "a Notepad on a log is open before the test";

    const std::string dir = gui::make_work_dir("read_output");
    std::ofstream(dir + "\\water.xyz", std::ios::binary) << WATER_XYZ;
    // A decoy that a search of the current folder would find first.
    const std::string decoy = dir + "\\notepad.exe";
    ASSERT_TRUE(CopyFileA(system_notepad.c_str(), decoy.c_str(), FALSE));

    HWND main = gui::start_main(prog_, "\"" + dir + "\\water.xyz\"", dir);
    ASSERT_NE(main, nullptr);
    gui::wait_for([&] { return gui::window_text(main).find("water") != std::string::npos; }, 20000);
    gui::send_command(main, CMD_READ_OUT);
    HWND pad = notepad_window(20000);
    ASSERT_NE(pad, nullptr) << "no Notepad window on voran.out";
    GetWindowThreadProcessId(pad, &notepad_);
    ASSERT_NE(notepad_, 0u);
    EXPECT_NE(notepad_, prog_.pid);
    Sleep(300);
    gui::screenshot("read_output_notepad");
    const std::string image = image_of(notepad_);
    std::printf("Notepad window \"%s\", process %s\n", gui::window_text(pad).c_str(), image.c_str());
    EXPECT_EQ(lower(image), lower(system_notepad));
    EXPECT_NE(lower(image), lower(decoy));

    // Closed as the user would; the program goes on and ends normally.
    PostMessageA(pad, WM_CLOSE, 0, 0);
    EXPECT_TRUE(gui::wait_for([&] { return !IsWindow(pad); }, 10000));
    if (!IsWindow(pad))
        notepad_ = 0;
    gui::send_command(main, CMD_EXIT);
    EXPECT_EQ(gui::wait_exit(prog_, 20000), 0u);
}

} // namespace
