// Compute > Mopac. MOPAC is found where the settings remember it, else on
// the PATH or in its installers' folders, else the user is asked for it.
// It is started without a shell: its path and the input file's name as two
// quoted arguments, in the input file's folder. The command waits for the
// run with a progress line in the status bar (Escape stops it) and ends the
// wait when MOPAC's output says the job is done, even while the process
// lingers. Results left by an earlier run are removed first, so only this
// run's result can be read back; MOPAC 22 names them after the whole input
// name ("job.inp.arc"), older versions after its stem ("job.arc").
#include "shell/mopaccmd.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/log.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "formats/qm/qmdialogs.h"
#include "shell/mopacrun.h"
#include "shell/settings.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/status.h"

namespace {

bool is_file(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The remembered MOPAC, else the first found on the PATH or in the install
// folders (remembered from then on), else the one the user picks after
// being told where the program looked; false when the user gives none.
bool mopac_program_found()
{
    if (exepaths.mopac[0] != '\0' && is_file(exepaths.mopac))
        return true;
    const std::vector<std::string> candidates =
        mopac_candidates(env("PATH"), env("ProgramFiles"), env("ProgramFiles(x86)"), env("LOCALAPPDATA"));
    const std::string found = first_existing(candidates, [](const std::string& p) { return is_file(p.c_str()); });
    if (!found.empty() && found.size() < EXEPATH_CHARS) {
        std::snprintf(exepaths.mopac, EXEPATH_CHARS, "%s", found.c_str());
        return true;
    }
    const std::string msg = "MOPAC was not found. Looked for mopac.exe and MOPAC2016.exe in: " +
                            candidate_folders(candidates) +
                            ".\n\nPlease choose the MOPAC program (mopac.exe) in the next window.";
    show_error(msg.c_str(), "ERROR");
    char keep_dir[sizeof indir], keep_name[sizeof inname];
    std::snprintf(keep_dir, sizeof keep_dir, "%s", indir);
    std::snprintf(keep_name, sizeof keep_name, "%s", inname);
    const int chosen = choose_program_file("Choose the MOPAC program (mopac.exe)");
    if (chosen)
        join_path(indir, inname, exepaths.mopac, EXEPATH_CHARS);
    std::snprintf(indir, sizeof indir, "%s", keep_dir);
    std::snprintf(inname, sizeof inname, "%s", keep_name);
    return chosen && is_file(exepaths.mopac);
}

std::string in_outdir(const std::string& name) { return outdir[0] != '\0' ? std::string(outdir) + "\\" + name : name; }


std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first of the names that is a file; empty when none is.
std::string existing_result(const std::vector<std::string>& names)
{
    for (const std::string& n : names)
        if (is_file(in_outdir(n).c_str()))
            return n;
    return std::string();
}

void status_text(const char* text)
{
    if (hwnd_status != nullptr)
        SendMessageA(hwnd_status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
}

// Runs program with one argument in dir and waits; the exit code, or -1 when
// it could not start, -2 when the user stopped it with Escape. The status
// bar counts the seconds. Once the output file (one of out_names in dir)
// says the job is done, a process that lingers is given two seconds and
// then ended: its work is finished and written.
int run_and_wait(const char* program, const char* argument, const char* dir, const std::vector<std::string>& out_names)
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
    const DWORD start = GetTickCount();
    DWORD done_at = 0;   // when the output said the job was done
    DWORD last_second = static_cast<DWORD>(-1);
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
        const DWORD now = GetTickCount();
        if ((now - start) / 1000 != last_second) {
            last_second = (now - start) / 1000;
            char line[96];
            std::snprintf(line, sizeof line, "MOPAC is running: %lu s (Escape stops it)",
                          static_cast<unsigned long>(last_second));
            status_text(line);
        }
        if (done_at == 0) {
            const std::string out = existing_result(out_names);
            if (!out.empty() && mopac_output_complete(read_whole(in_outdir(out))))
                done_at = now != 0 ? now : 1;
        } else if (now - done_at > 2000) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            code = 0;
            break;
        }
    }
    SetCursor(old);
    CloseHandle(pi.hProcess);
    update_status_bar();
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
    const std::vector<std::string> arcs = mopac_result_names(outname, ".arc");
    const std::vector<std::string> outs = mopac_result_names(outname, ".out");
    for (const std::vector<std::string>* names : {&arcs, &outs})
        for (const std::string& n : *names)
            DeleteFileA(in_outdir(n).c_str());
    if (open_mopdat_dialog() != 1)
        return;
    const int code = run_and_wait(exepaths.mopac, outname, outdir, outs);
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
    const std::string arc = existing_result(arcs);
    const std::string out = existing_result(outs);
    if (code != 0 || arc.empty()) {
        std::string text = "MOPAC did not finish (exit code " + std::to_string(code) + "); no archive file " +
                           arcs.front() + " was written.";
        if (!out.empty())
            text += " MOPAC's messages are in " + out + ".";
        show_error(text.c_str(), "ERROR");
        return;
    }
    // The heat of formation of the run, from its output (else its archive).
    double hof = 0;
    std::string question = "Read MOPAC file and update geometry?";
    if ((!out.empty() && mopac_heat_of_formation(read_whole(in_outdir(out)), &hof)) ||
        mopac_heat_of_formation(read_whole(in_outdir(arc)), &hof)) {
        char line[128];
        std::snprintf(line, sizeof line, "Heat of formation: %.5f kcal/mol", hof);
        if (outfile != nullptr)
            std::fprintf(outfile, "MOPAC %s: %s\n", outname, line);
        status_text(line);
        question = std::string("MOPAC finished. ") + line + ".\n\n" + question;
    }
    if (!ask_yes_no(question.c_str(), "Read File"))
        return;
    std::snprintf(indir, sizeof indir, "%s", outdir);
    std::snprintf(inname, sizeof inname, "%s", arc.c_str());
    infmt = FMT_MOPAC_ARC;
    // The structure goes only once a file is chosen: Cancel keeps it.
    if (!choose_input_file())
        return;
    new_structure();
    read_structure_file(0, FF_QFX);
}

constexpr CommandEntry MOPAC_COMMANDS[] = {{CMD_MOPAC, mopac_command}};

} // namespace

CommandTable mopac_commands() { return MOPAC_COMMANDS; }
