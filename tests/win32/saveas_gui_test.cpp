// File > Open and File > Save As under Wine, as a user meets them: the Open
// dialog starts on every structure file and offers all files; the Save As
// dialog proposes the structure's own name, and a name typed with the
// extension of another format (tripep.pdb while the type shows VORANEX)
// writes that format. Started in the program's folder, as a shortcut starts
// it, the dialogs open in the folder of the structure's file, else in the
// user's documents folder, never in the program's: a bare name typed in
// Save As, Save Graphic or Open is a file of that folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "win32/harness.h"

namespace {

constexpr const char* ROOT = "Software\\Tarnwick\\voranex";
constexpr int FILE_TYPE_COMBO = 0x470;   // cmb1 of the common file dialogs

std::string type_label(HWND combo, LRESULT k)
{
    wchar_t wide[512] = L"";
    if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(k), 0) >= 511)
        return "";
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(wide));
    char buf[512] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr);
    return buf;
}

// The file types a file dialog lists, and the one it shows selected.
std::vector<std::string> type_labels(HWND dlg, std::string* selected)
{
    HWND combo = GetDlgItem(dlg, FILE_TYPE_COMBO);
    std::vector<std::string> out;
    const LRESULT n = combo == nullptr ? 0 : SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < n && n != CB_ERR; ++k)
        out.push_back(type_label(combo, k));
    const LRESULT sel = combo == nullptr ? CB_ERR : SendMessageW(combo, CB_GETCURSEL, 0, 0);
    *selected = sel == CB_ERR ? "" : type_label(combo, sel);
    return out;
}

std::string edit_text(HWND edit)
{
    char buf[MAX_PATH * 2] = "";
    SendMessageA(edit, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

// Types path into the open dialog dlg and presses OK.
bool type_and_ok(HWND dlg, const std::string& path)
{
    HWND edit = gui::file_name_edit(dlg);
    if (edit == nullptr)
        return false;
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    return gui::wait_for([&] { return !IsWindow(dlg); }, 10000);
}

class SaveAs : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, ROOT); }
    void TearDown() override
    {
        gui::kill_program(prog);
        RegDeleteTreeA(HKEY_CURRENT_USER, ROOT);
    }
    gui::Program prog;
};

TEST_F(SaveAs, OpenShowsEveryStructureAndSaveTakesTheTypedFormat)
{
    const std::string dir = gui::make_work_dir("saveas");
    const std::string src = dir + "\\tripep.vrx";
    ASSERT_TRUE(CopyFileA(gui::data_file("graphics/glycine.vrx").c_str(), src.c_str(), FALSE));
    ASSERT_TRUE(gui::start_program(prog, "", dir));
    HWND main = gui::find_window(prog.pid, "VRX9", nullptr, 30000);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Untitled") != std::string::npos; }, 15000));

    // File > Open on a fresh start: every structure file, and all files on offer.
    gui::send_command(main, CMD_OPEN);
    HWND dlg = gui::find_window(prog.pid, "#32770", "Open", 15000);
    ASSERT_NE(dlg, nullptr);
    Sleep(300);
    std::string selected;
    const std::vector<std::string> types = type_labels(dlg, &selected);
    EXPECT_EQ(selected, "All structure files");
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), "All files (*.*)");
    gui::screenshot("saveas_open_dialog");
    ASSERT_TRUE(type_and_ok(dlg, src));
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Glycine") != std::string::npos; }, 10000));

    // File > Save: the structure's own name is proposed; typed with .pdb
    // while the type shows the native format, the file is a PDB file.
    gui::send_command(main, CMD_SAVE);
    dlg = gui::find_window(prog.pid, "#32770", "Save As", 15000);
    ASSERT_NE(dlg, nullptr);
    Sleep(300);
    type_labels(dlg, &selected);
    EXPECT_EQ(selected.rfind("VORANEX", 0), 0u) << selected;
    HWND edit = gui::file_name_edit(dlg);
    ASSERT_NE(edit, nullptr);
    const std::string proposed = edit_text(edit);
    EXPECT_EQ(proposed.substr(proposed.find_last_of('\\') + 1), "tripep.vrx") << proposed;
    gui::screenshot("saveas_save_dialog");
    ASSERT_TRUE(type_and_ok(dlg, dir + "\\tripep.pdb"));
    ASSERT_TRUE(gui::wait_for([&] { return gui::file_exists(dir + "\\tripep.pdb"); }, 10000));
    Sleep(300);
    const std::string written = gui::read_file(dir + "\\tripep.pdb");
    EXPECT_EQ(written.rfind("HEADER", 0), 0u) << written.substr(0, 200);
    EXPECT_TRUE(written.find("\nHETATM") != std::string::npos || written.find("\nATOM") != std::string::npos);
    EXPECT_EQ(written.find("{VRX"), std::string::npos);

    // The next Save As proposes the file just written.
    gui::send_command(main, CMD_SAVE);
    dlg = gui::find_window(prog.pid, "#32770", "Save As", 15000);
    ASSERT_NE(dlg, nullptr);
    Sleep(300);
    edit = gui::file_name_edit(dlg);
    ASSERT_NE(edit, nullptr);
    const std::string again = edit_text(edit);
    EXPECT_EQ(again.substr(again.find_last_of('\\') + 1), "tripep.pdb") << again;
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
    ASSERT_TRUE(gui::wait_for([&] { return !IsWindow(dlg); }, 10000));

    gui::send_command(main, CMD_EXIT);
    gui::wait_exit(prog, 20000);
}

// The kind of structure file a text is: VORANEX, PDB or SMILES.
std::string file_kind(const std::string& text)
{
    if (text.rfind("{VRX", 0) == 0)
        return "VRX";
    if (text.rfind("HEADER", 0) == 0 || text.find("\nATOM") != std::string::npos ||
        text.find("\nHETATM") != std::string::npos)
        return "PDB";
    // A SMILES file: one line, the string first.
    const size_t nl = text.find_first_of("\r\n");
    const std::string first = text.substr(0, nl);
    if (!first.empty() && first.find("  ") == std::string::npos && first.find_first_of("CNOcno") == 0)
        return "SMILES";
    return "other";
}

// File > Save with names that carry dots of their own: the name is written
// as typed, and its extension decides the format whatever type the dialog
// showed from the last save.
TEST_F(SaveAs, TheTypedNameStaysAndItsExtensionDecidesTheFormat)
{
    const std::string dir = gui::make_work_dir("saveas_names");
    const std::string src = dir + "\\run1.vrx";
    ASSERT_TRUE(CopyFileA(gui::data_file("graphics/glycine.vrx").c_str(), src.c_str(), FALSE));
    ASSERT_TRUE(gui::start_program(prog, "\"" + src + "\"", dir));
    HWND main = gui::find_window(prog.pid, "VRX9", nullptr, 30000);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Glycine") != std::string::npos; }, 15000));
    const struct {
        const char* typed;        // as the user types it
        const char* type_shown;   // the dialog's type before typing (the last save's)
        const char* kind;         // what the file holds
    } saves[] = {
        {"run1.smi", "VORANEX", "SMILES"},
        {"run1.final.pdb", "Smiles", "PDB"},
        {"butane.vrxbutane_out.smi", "PDB", "SMILES"},
        {"run1.v2.vrx", "Smiles", "VRX"},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.typed);
        gui::send_command(main, CMD_SAVE);
        HWND dlg = gui::find_window(prog.pid, "#32770", "Save As", 15000);
        ASSERT_NE(dlg, nullptr);
        Sleep(300);
        std::string selected;
        type_labels(dlg, &selected);
        EXPECT_EQ(selected.rfind(c.type_shown, 0), 0u) << selected;
        if (std::string(c.typed) == "run1.final.pdb")
            gui::screenshot("saveas_dotted_name");
        ASSERT_TRUE(type_and_ok(dlg, dir + "\\" + c.typed));
        const std::string path = dir + "\\" + c.typed;
        ASSERT_TRUE(gui::wait_for([&] { return gui::file_exists(path); }, 10000)) << "no file " << path;
        Sleep(300);
        EXPECT_EQ(file_kind(gui::read_file(path)), c.kind) << gui::read_file(path).substr(0, 120);
    }
    // Nothing was written under a cut name.
    for (const char* cut : {"run1.final", "butane.vrxbutane_out", "run1.v2"})
        EXPECT_FALSE(gui::file_exists(dir + "\\" + cut)) << cut;
    gui::send_command(main, CMD_EXIT);
    gui::wait_exit(prog, 20000);
}

// Started in its own folder with a file of another folder, the program's
// Save As, Save Graphic and Open dialogs open in that file's folder; with a
// file in the program's own folder, Save As opens in the documents folder.
// A bare name typed in the dialog lands in the folder it opened in.
TEST_F(SaveAs, DialogsOpenInTheFilesFolderElseDocumentsNeverTheProgramFolder)
{
    const std::string exe = gui::program_path();
    const std::string progdir = exe.substr(0, exe.rfind('\\'));
    char docs_buf[MAX_PATH] = "";
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, docs_buf)));
    const std::string docs = docs_buf;
    CreateDirectoryA(docs.c_str(), nullptr);
    const std::string dir = gui::make_work_dir("dialogfolder");
    const std::string own = dir + "\\glycine.vrx";
    ASSERT_TRUE(CopyFileA(gui::data_file("graphics/glycine.vrx").c_str(), own.c_str(), FALSE));
    {
        // The same molecule under the title "Second", to tell which file the window shows.
        std::string text = gui::read_file(own);
        ASSERT_EQ(text.rfind("{VRX Glycine", 0), 0u);
        text.replace(0, 12, "{VRX Second");
        FILE* f = std::fopen((dir + "\\second.vrx").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Types a bare name into the dialog with this caption and presses OK.
    const auto bare_name = [&](int command, const char* caption, const std::string& name) {
        gui::send_command(gui::find_window(prog.pid, "VRX9", nullptr, 5000), command);
        HWND dlg = gui::find_window(prog.pid, "#32770", caption, 15000);
        if (dlg == nullptr)
            return false;
        Sleep(300);
        return type_and_ok(dlg, name);
    };
    const std::vector<std::string> stray = {progdir + "\\vx_probe_own.vrx", progdir + "\\vx_probe_own.jpg",
                                            progdir + "\\vx_probe_docs.vrx", docs + "\\vx_probe_docs.vrx"};
    for (const std::string& f : stray)
        DeleteFileA(f.c_str());

    // A file of another folder: its folder.
    {
        SCOPED_TRACE("a file in a folder of the user's");
        HWND main = gui::start_main(prog, "\"" + own + "\"", progdir);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("lycine") != std::string::npos; }, 15000))
            << gui::window_text(main);
        ASSERT_TRUE(bare_name(CMD_SAVE, "Save As", "vx_probe_own.vrx"));
        EXPECT_TRUE(gui::wait_for([&] { return gui::file_exists(dir + "\\vx_probe_own.vrx"); }, 10000))
            << "Save As lands in the folder of the structure's file";
        EXPECT_FALSE(gui::file_exists(progdir + "\\vx_probe_own.vrx"));
        ASSERT_TRUE(bare_name(CMD_SAVE_GRAPHIC, "Save As", "vx_probe_own.jpg"));
        EXPECT_TRUE(gui::wait_for([&] { return gui::file_exists(dir + "\\vx_probe_own.jpg"); }, 10000))
            << "Save Graphic lands there too";
        EXPECT_FALSE(gui::file_exists(progdir + "\\vx_probe_own.jpg"));
        // Open: a bare name is a file of the same folder.
        gui::send_command(main, CMD_OPEN);
        HWND dlg = gui::find_window(prog.pid, "#32770", "Open", 15000);
        ASSERT_NE(dlg, nullptr);
        Sleep(300);
        gui::screenshot("dialogfolder_open_in_files_folder");
        ASSERT_TRUE(type_and_ok(dlg, "second.vrx"));
        // Delete Current, and Yes to erasing it if asked.
        HWND keep = gui::find_window(prog.pid, "#32770", "Structure Exists", 10000);
        ASSERT_NE(keep, nullptr);
        PostMessageA(keep, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(keep, 103)));
        if (HWND erase = gui::find_window(prog.pid, "#32770", "Erase", 3000))
            PostMessageA(erase, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(erase, IDYES)));
        EXPECT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("Second") != std::string::npos; }, 10000))
            << "a bare name in Open is a file of the structure's folder: " << gui::window_text(main);
        gui::kill_program(prog);
    }
    // A file in the program's own folder: the documents folder.
    const std::string in_prog = progdir + "\\vx_probe_prog.vrx";
    ASSERT_TRUE(CopyFileA(own.c_str(), in_prog.c_str(), FALSE));
    {
        SCOPED_TRACE("a file in the program's folder");
        HWND main = gui::start_main(prog, "\"" + in_prog + "\"", progdir);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(gui::wait_for([&] { return gui::window_text(main).find("lycine") != std::string::npos; }, 15000))
            << gui::window_text(main);
        gui::send_command(main, CMD_SAVE);
        HWND dlg = gui::find_window(prog.pid, "#32770", "Save As", 15000);
        ASSERT_NE(dlg, nullptr);
        Sleep(500);
        gui::screenshot("dialogfolder_save_in_documents");
        ASSERT_TRUE(type_and_ok(dlg, "vx_probe_docs.vrx"));
        EXPECT_TRUE(gui::wait_for([&] { return gui::file_exists(docs + "\\vx_probe_docs.vrx"); }, 10000))
            << "Save As lands in " << docs;
        EXPECT_FALSE(gui::file_exists(progdir + "\\vx_probe_docs.vrx")) << "never the program folder";
        gui::send_command(main, CMD_EXIT);
        gui::wait_exit(prog, 20000);
    }
    DeleteFileA(in_prog.c_str());
    for (const std::string& f : stray)
        DeleteFileA(f.c_str());
}

} // namespace
