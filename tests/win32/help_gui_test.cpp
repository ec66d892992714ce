// About > Help under Wine: the program opens its manual, HTML_DOC\vrx9.htm
// in the program directory, with the viewer the system associates with
// .htm files (here a stand-in that records what it was asked to open).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

// The .htm association of the prefix, pointed at the stand-in viewer for
// one test and put back afterwards.
class HtmAssociation {
public:
    explicit HtmAssociation(const std::string& viewer)
    {
        char old[256] = "";
        LONG size = sizeof old;
        had_old_ = RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", old, &size) == ERROR_SUCCESS;
        old_ = old;
        const std::string command = "\"" + viewer + "\" \"%1\"";
        RegSetValueA(HKEY_CLASSES_ROOT, ".htm", REG_SZ, PROGID, 0);
        RegSetValueA(HKEY_CLASSES_ROOT, "VoranexTest.htm\\shell\\open\\command", REG_SZ, command.c_str(), 0);
    }
    ~HtmAssociation()
    {
        if (had_old_)
            RegSetValueA(HKEY_CLASSES_ROOT, ".htm", REG_SZ, old_.c_str(), 0);
        else
            RegDeleteKeyA(HKEY_CLASSES_ROOT, ".htm");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, PROGID);
    }

private:
    static constexpr const char* PROGID = "VoranexTest.htm";
    bool had_old_ = false;
    std::string old_;
};

std::string program_dir()
{
    const std::string exe = gui::program_path();
    return exe.substr(0, exe.rfind('\\'));
}

// The file the stand-in viewer was asked to open (its log's first
// argument), compared with the manual in the program folder as files: the
// shell may hand over the long or the short form of the path.
void expect_manual_opened(const std::string& log)
{
    const std::string manual = program_dir() + "\\HTML_DOC\\vrx9.htm";
    const size_t at = log.find("arg1=");
    ASSERT_NE(at, std::string::npos) << log;
    std::string arg = log.substr(at + 5);
    arg = arg.substr(0, arg.find_first_of("\r\n"));
    char full_arg[MAX_PATH] = "", full_manual[MAX_PATH] = "";
    ASSERT_NE(GetLongPathNameA(arg.c_str(), full_arg, MAX_PATH), 0u) << arg;
    ASSERT_NE(GetLongPathNameA(manual.c_str(), full_manual, MAX_PATH), 0u) << manual;
    EXPECT_EQ(lstrcmpiA(full_arg, full_manual), 0) << full_arg << " / " << full_manual;
}

TEST(Help, OpensTheManualInTheProgramDirectory)
{
    const std::string dir = gui::make_work_dir("help");
    HtmAssociation assoc(program_dir() + "\\viewer_standin.exe");
    gui::Program prog;
    gui::BoxCloser boxes;
    HWND main = gui::start_main(prog, "", dir);
    ASSERT_NE(main, nullptr);
    gui::send_command(main, CMD_HELP);
    const std::string log_path = dir + "\\viewer.log";
    const bool opened = gui::wait_for([&] { return gui::file_exists(log_path); }, 20000);
    gui::screenshot("help_opened");
    gui::kill_program(prog);
    ASSERT_TRUE(opened) << "no viewer was started";
    Sleep(200);   // the stand-in has closed its log
    const std::string log = gui::read_text(log_path);
    const std::string manual = program_dir() + "\\HTML_DOC\\vrx9.htm";
    EXPECT_NE(log.find("argc=2"), std::string::npos) << log;
    expect_manual_opened(log);
    // The document is the manual, with the sections a chemist looks for.
    const std::string page = gui::read_text(manual);
    EXPECT_NE(page.find("<title>Voranex manual</title>"), std::string::npos);
    for (const char* section : {">The menus<", ">Force fields<", ">File formats<", ">Validation<", ">Speed<", ">Limits<"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    // No "was not found" error box.
    for (const std::string& text : boxes.texts())
        EXPECT_EQ(text.find("vrx9.htm was not found"), std::string::npos) << text;
}

// Started from another folder under its bare name (as a shortcut, a file
// association or the search path may start it, so that the command line
// holds no folder), About > Help still opens the manual in the program's
// own folder, with no "was not found" box.
TEST(Help, FindsTheManualWhenStartedFromAnotherFolder)
{
    const std::string dir = gui::make_work_dir("help_elsewhere");
    HtmAssociation assoc(program_dir() + "\\viewer_standin.exe");
    gui::BoxCloser boxes;
    const std::string exe = gui::program_path();
    std::string cmd = exe.substr(exe.rfind('\\') + 1);
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    gui::Program prog;
    ASSERT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &prog.pi));
    prog.pid = prog.pi.dwProcessId;
    HWND main = gui::find_window(prog.pid, "VRX9", nullptr, 30000);
    ASSERT_NE(main, nullptr);
    gui::send_command(main, CMD_HELP);
    const std::string log_path = dir + "\\viewer.log";
    const bool opened = gui::wait_for([&] { return gui::file_exists(log_path); }, 20000);
    gui::screenshot("help_from_other_folder");
    gui::kill_program(prog);
    for (const std::string& text : boxes.texts())
        EXPECT_EQ(text.find("vrx9.htm was not found"), std::string::npos) << text;
    ASSERT_TRUE(opened) << "no viewer was started";
    Sleep(200);
    expect_manual_opened(gui::read_text(log_path));
}

} // namespace
