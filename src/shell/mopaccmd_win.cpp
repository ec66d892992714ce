// Compute > Mopac. MOPAC is started without a shell: its path from the
// settings (checked to be a file first) and the input file's name are passed
// as two quoted arguments, in the input file's folder, and the command waits
// for it (Escape stops it). An archive left by an earlier run is removed
// first, so only this run's result can be read back.
#include "shell/mopaccmd.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../resources/resource.h"
#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "formats/qm/qmdialogs.h"
#include "shell/settings.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"

namespace {

bool is_file(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Asks for the MOPAC program when the remembered path names no file; false
// when the user gives none.
bool mopac_program_found()
{
    if (exepaths.mopac[0] != '\0' && is_file(exepaths.mopac))
        return true;
    show_error("MOPAC was not found. Please check installation of MOPAC.", "ERROR");
    char keep_dir[sizeof indir], keep_name[sizeof inname];
    std::snprintf(keep_dir, sizeof keep_dir, "%s", indir);
    std::snprintf(keep_name, sizeof keep_name, "%s", inname);
    const int chosen = choose_program_file();
    if (chosen)
        join_path(indir, inname, exepaths.mopac, EXEPATH_CHARS);
    std::snprintf(indir, sizeof indir, "%s", keep_dir);
    std::snprintf(inname, sizeof inname, "%s", keep_name);
    return chosen && is_file(exepaths.mopac);
}

std::string in_outdir(const std::string& name) { return outdir[0] != '\0' ? std::string(outdir) + "\\" + name : name; }

// The input file's name with another extension.
std::string sibling(const char* ext)
{
    std::string stem = outname;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos)
        stem.resize(dot);
    return stem + ext;
}

// Runs program with one argument in dir and waits; the exit code, or -1 when
// it could not start, -2 when the user stopped it with Escape.
int run_and_wait(const char* program, const char* argument, const char* dir)
{
    std::string cmd = std::string("\"") + program + "\" \"" + argument + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(program, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir[0] != '\0' ? dir : nullptr, &si,
                        &pi))
        return -1;
    CloseHandle(pi.hThread);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    GetAsyncKeyState(VK_ESCAPE);
    DWORD code = 0;
    for (;;) {
        const DWORD w = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 200, QS_PAINT);
        if (w == WAIT_OBJECT_0) {
            GetExitCodeProcess(pi.hProcess, &code);
            break;
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&msg);
        if (GetAsyncKeyState(VK_ESCAPE) & 1) {
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
            code = static_cast<DWORD>(-2);
            break;
        }
    }
    SetCursor(old);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

void mopac_command(int)
{
    if (!mopac_program_found())
        return;
    outfmt = FMT_MOPAC_INP;
    if (!choose_output_file())
        return;
    outfmt = FMT_MOPAC_INP;
    set_append_flag(0);
    if (!check_file_exists())
        return;
    if (std::strchr(outname, '"') != nullptr)
        return;
    const std::string arc = sibling(".arc");
    DeleteFileA(in_outdir(arc).c_str());
    if (open_mopdat_dialog() != 1)
        return;
    const int code = run_and_wait(exepaths.mopac, outname, outdir);
    char msg[FILE_NAME_CHARS + 80];
    if (code == -1) {
        std::snprintf(msg, sizeof msg, "MOPAC could not be started: %s", exepaths.mopac);
        show_error(msg, "ERROR");
        return;
    }
    if (code == -2) {
        show_error("The MOPAC run was stopped.", "ERROR");
        return;
    }
    if (code != 0 || !is_file(in_outdir(arc).c_str())) {
        std::snprintf(msg, sizeof msg, "MOPAC did not finish (exit code %d); no archive file %s was written.", code,
                      arc.c_str());
        show_error(msg, "ERROR");
        return;
    }
    if (!ask_yes_no("Read MOPAC file and update geometry?", "Read File"))
        return;
    new_structure();
    std::snprintf(indir, sizeof indir, "%s", outdir);
    std::snprintf(inname, sizeof inname, "%s", arc.c_str());
    infmt = FMT_MOPAC_ARC;
    if (!choose_input_file())
        return;
    const int keep = ffchoice.ffparm;
    ffchoice.ffparm = FF_QFX;
    read_structure_file(0);
    ffchoice.ffparm = keep;
}

constexpr CommandEntry MOPAC_COMMANDS[] = {{CMD_MOPAC, mopac_command}};

} // namespace

CommandTable mopac_commands() { return MOPAC_COMMANDS; }
