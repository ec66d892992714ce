// The menu command dispatch: each command id reaches its routine through the
// command tables of the subsystems that own them. Here are the commands that
// need the main window itself or start other programs. Commands whose
// routines are not part of the program yet are greyed in the menu resource
// and do not arrive here.
#include "shell/commands_win.h"
#include "shell/dotmap_dlg.h"
#include "shell/multistruct_dlg.h"

#include <cstdio>
#include <cstdlib>

#include "../resources/resource.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/minopts_dlg.h"
#include "shell/piopts_dlg.h"
#include "edit/buildcmds_dlg.h"
#include "edit/compare_dlg.h"
#include "edit/solvation_dlg.h"
#include "files/movieplayer_win.h"
#include "graphics/commands.h"
#include "shell/calccmds_win.h"
#include "shell/batch_dlg.h"
#include "shell/calcopts_dlg.h"
#include "shell/commands.h"
#include "shell/mainwin_win.h"
#include "shell/mopaccmd.h"
#include "shell/pbox_dlg.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "ui/filedialogs.h"
#include "ui/menu.h"
#include "ui/msgbox.h"

void check_menu(HWND window, int id, int flag)
{
    CheckMenuItem(GetMenu(window), static_cast<UINT>(id), MF_BYCOMMAND | (flag == 1 ? MF_CHECKED : MF_UNCHECKED));
}

// Commands reach the main window only, so its menu carries their marks.
void check_menu_item(int id, int flag) { check_menu(hwnd_main, id, flag); }

void check_style_menu(HWND window, int id) { check_style_menu(id); }

namespace {

HWND command_window = nullptr;   // the window whose command is running

bool file_exists(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts a program with a command line, shown normally; false when it could
// not start. With `exe` the program is that file, not searched for.
bool start_process(const char* cmdline, const char* exe = nullptr)
{
    char buf[1024];
    std::snprintf(buf, sizeof buf, "%s", cmdline);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exe, buf, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Notepad on a work file. Notepad is started by its full path in the system
// folder (the Windows folder when it is not there), never found by a search
// that would look in the current folder first; the file's path is quoted so
// that blanks in the working directory do not split it.
void show_in_notepad(const char* name)
{
    char exe[MAX_PATH] = "";
    const UINT n = GetSystemDirectoryA(exe, MAX_PATH);
    bool found = n > 0 && n < MAX_PATH - 13;
    if (found) {
        std::snprintf(exe + n, sizeof exe - n, "\\notepad.exe");
        found = file_exists(exe);
    }
    if (!found) {
        const UINT m = GetWindowsDirectoryA(exe, MAX_PATH);
        if (m == 0 || m >= MAX_PATH - 13) {
            show_error("Notepad not found", "ERROR");
            return;
        }
        std::snprintf(exe + m, sizeof exe - m, "\\notepad.exe");
    }
    char cmd[MAX_PATH + 640];
    std::snprintf(cmd, sizeof cmd, "\"%s\" \"%s\\%s\"", exe, workdir, name);
    start_process(cmd, exe);
}

// The Orbitals and Vibrations viewers: from the stored path, or from a path
// the user picks when it is missing (remembered for the next run). The
// program dialog answers in indir and inname; the structure file the user
// read keeps its name there.
void run_viewer(char* path, const char* missing)
{
    if (!file_exists(path)) {
        show_error(missing, "ERROR");
        char keep_dir[sizeof indir], keep_name[sizeof inname];
        std::snprintf(keep_dir, sizeof keep_dir, "%s", indir);
        std::snprintf(keep_name, sizeof keep_name, "%s", inname);
        const int chosen = choose_program_file();
        if (chosen)
            join_path(indir, inname, path, EXEPATH_CHARS);
        std::snprintf(indir, sizeof indir, "%s", keep_dir);
        std::snprintf(inname, sizeof inname, "%s", keep_name);
        if (!chosen)
            return;
    }
    char cmd[EXEPATH_CHARS + 3];
    std::snprintf(cmd, sizeof cmd, "\"%s\"", path);
    start_process(cmd);
}

void read_out_command(int)
{
    if (outfile != nullptr)
        std::fclose(outfile);
    outfile = nullptr;
    show_in_notepad("voran.out");
    outfile = open_file_or_exit(workdir, "voran.out", "a");
}

void read_err_command(int) { show_in_notepad("voran.err"); }

void copy_bitmap_command(int)
{
    HWND window = command_window;
    RECT r;
    GetClientRect(window, &r);
    const int w = std::abs(static_cast<int>(r.right)), h = std::abs(static_cast<int>(r.bottom)) - 20;
    HDC dc = GetDC(window);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = h > 0 ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (bmp == nullptr) {
        MessageBeep(0);
    } else {
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        if (OpenClipboard(window)) {
            EmptyClipboard();
            if (SetClipboardData(CF_BITMAP, bmp) != nullptr)
                bmp = nullptr;   // the clipboard owns it now
            CloseClipboard();
        }
        if (bmp != nullptr)
            DeleteObject(bmp);
    }
    DeleteDC(mem);
    ReleaseDC(window, dc);
}

void orbitals_command(int)
{
    run_viewer(exepaths.lumivue, "Lumivue.exe was not found in VORANEX directory. Please check installation.");
}

void vibrations_command(int)
{
    run_viewer(exepaths.oscivue, "Oscivue.exe was not found in VORANEX directory. Please check installation.");
}

void help_command(int)
{
    char path[400];
    std::snprintf(path, sizeof path, "%s\\HTML_DOC\\vrx9.htm", progdir);
    const INT_PTR rc =
        reinterpret_cast<INT_PTR>(ShellExecuteA(command_window, "open", path, nullptr, nullptr, SW_SHOWNORMAL));
    if (rc < 32)
        show_error("The file ~\\HTML_DOC\\vrx9.htm was not found.", "Error");
}

constexpr CommandEntry WINDOW_COMMANDS[] = {
    {CMD_READ_OUT, read_out_command},     {CMD_READ_ERR, read_err_command},
    {CMD_COPY_BITMAP, copy_bitmap_command}, {CMD_ORBITALS, orbitals_command},
    {CMD_VIBRATIONS, vibrations_command}, {CMD_HELP, help_command},
    {CMD_MOVIE, [](int) { open_movie(); }},       {CMD_MULTI_FILE, [](int) { multi_file_command(); }},
    {CMD_DOT_MAP, [](int) { dot_map_command(); }},
};

} // namespace

int run_command(HWND window, int id)
{
    command_window = window;
    for (CommandTable table : {CommandTable(WINDOW_COMMANDS), view_dialog_commands(), calc_window_commands(),
                               calc_dialog_commands(), build_dialog_commands(), solvation_dialog_commands(),
                               calc_option_commands(), pi_dialog_commands(), pbox_dialog_commands(), batch_dialog_commands(),
                               compare_dialog_commands(), mopac_commands()})
        if (const CommandEntry* e = find_command(table, id)) {
            e->run(id);
            return 1;
        }
    return run_portable_command(id);
}
