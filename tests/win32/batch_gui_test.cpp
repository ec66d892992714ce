// Compute > Batch in the running program: the input and output files are
// chosen in the file dialogs, "Batch Options" opens with its defaults
// (screenshot), a switch toggles its mark, and OK minimizes the three
// structures of a native file into the output file with one summary line
// each, the Output window captioned "Batch" (screenshot).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

using gui::fill_file_dialog;

// Written files are read with their Windows line ends as plain ones.
std::string read_file(const std::string& path) { return gui::read_text(path); }

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

std::string item_text(HWND dlg, int id)
{
    char buf[256] = {};
    SendMessageA(GetDlgItem(dlg, id), WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

LRESULT checked(HWND dlg, int id) { return SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0); }

void press(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

class BatchProcess : public ::testing::Test {
protected:
    void TearDown() override { gui::kill_program(prog); }
    gui::Program prog;
};

TEST_F(BatchProcess, OptionsDialogAndRun)
{
    const std::string dir = gui::make_work_dir("batch");
    HWND main = gui::start_main(prog, "", dir);
    ASSERT_NE(main, nullptr);
    // The program's menu resource (the main window's menu belongs to the
    // other process, where this process cannot read it).
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "VRX9");
    ASSERT_NE(menu, nullptr);
    const UINT state = GetMenuState(menu, CMD_BATCH, MF_BYCOMMAND);
    DestroyMenu(menu);
    ASSERT_NE(state, static_cast<UINT>(-1)) << "Compute > Batch is in the menu";
    EXPECT_EQ(state & MF_GRAYED, 0u) << "Compute > Batch is enabled";

    gui::send_command(main, CMD_BATCH);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Open", gui::data_file("files/several.vrx")));
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Save As", dir + "\\batch.vrx"));
    HWND dlg = gui::find_window(prog.pid, "#32770", "Batch Options", 10000);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return item_text(dlg, 112) == "3"; }, 5000)) << item_text(dlg, 112);
    EXPECT_EQ(item_text(dlg, 108), "several.vrx");
    EXPECT_EQ(item_text(dlg, 109), "batch.vrx");
    EXPECT_EQ(item_text(dlg, 110), "batch.sum");
    EXPECT_EQ(item_text(dlg, 111), "1");
    EXPECT_EQ(checked(dlg, 100), BST_CHECKED);
    for (int id : {102, 103, 104, 105, 106, 107})
        EXPECT_EQ(checked(dlg, id), BST_UNCHECKED) << id;
    press(dlg, 102);   // Area on
    ASSERT_TRUE(gui::wait_for([&] { return checked(dlg, 102) == BST_CHECKED; }, 5000));
    press(dlg, 102);   // and off again
    ASSERT_TRUE(gui::wait_for([&] { return checked(dlg, 102) == BST_UNCHECKED; }, 5000));
    press(dlg, 103);   // Volume on
    ASSERT_TRUE(gui::wait_for([&] { return checked(dlg, 103) == BST_CHECKED; }, 5000));
    gui::screenshot("batch_options");

    press(dlg, IDOK);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 5000));
    gui::BoxCloser boxes(prog.pid);
    HWND output = gui::find_window(prog.pid, "Output", "Batch", 20000);
    EXPECT_NE(output, nullptr) << "the run opens the Output window captioned Batch";
    const std::string sum = dir + "\\batch.sum";
    ASSERT_TRUE(gui::wait_for([&] { return lines_of(read_file(sum)).size() == 5; }, 120000)) << read_file(sum);
    Sleep(1000);
    gui::screenshot("batch_done");
    for (const std::string& c : boxes.captions())
        ADD_FAILURE() << "message box: " << c;

    const std::vector<std::string> l = lines_of(read_file(sum));
    EXPECT_EQ(l[0], "Summary information from batch calculation");
    const char* names[] = {"Water molecule", "Ammonia", "Formaldehyde"};
    for (int k = 0; k < 3; ++k) {
        const std::string& s = l[static_cast<size_t>(k) + 2];
        EXPECT_EQ(std::atoi(s.substr(0, 6).c_str()), k + 1) << s;
        EXPECT_EQ(s.substr(9, 20), (names[k] + std::string(20, ' ')).substr(0, 20)) << s;
        double v[9] = {};
        std::istringstream in(s.substr(29));
        for (double& x : v)
            in >> x;
        EXPECT_GT(v[7], 5.0) << s;   // the volume column
    }
    const std::string out = read_file(dir + "\\batch.vrx");
    size_t records = 0;
    for (size_t p = 0; (p = out.find("{VRX", p)) != std::string::npos; ++p)
        ++records;
    EXPECT_EQ(records, 3u);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

// An SD file picked while the dialog shows the native filter is counted
// and read as SD, by its extension: the options open with its five records.
TEST_F(BatchProcess, InputFormatFollowsTheExtension)
{
    const std::string dir = gui::make_work_dir("batchext");
    HWND main = gui::start_main(prog, "", dir);
    ASSERT_NE(main, nullptr);
    gui::send_command(main, CMD_BATCH);
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Open", gui::data_file("shell/batch5.sdf")));
    ASSERT_TRUE(fill_file_dialog(prog.pid, "Save As", dir + "\\out.vrx"));
    HWND dlg = gui::find_window(prog.pid, "#32770", "Batch Options", 10000);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(gui::wait_for([&] { return item_text(dlg, 112) == "5"; }, 5000)) << item_text(dlg, 112);
    EXPECT_EQ(item_text(dlg, 108), "batch5.sdf");
    press(dlg, IDCANCEL);
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 5000));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(gui::wait_exit(prog, 20000), 0u);
}

} // namespace
