// The menu command dispatch: each command id reaches its routine. Commands
// whose routines are not part of the program yet are greyed in the menu
// resource and do not arrive here.
#include "shell/commands_win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../resources/resource.h"
#include "edit/clipboard.h"
#include "ui/filedialogs.h"
#include "files/dispatch.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "forcefield/setup/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "graphics/dials_dlg.h"
#include "graphics/dispopts_dlg.h"
#include "graphics/povray_dlg.h"
#include "graphics/queries.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "shell/defaults.h"
#include "graphics/display.h"
#include "shell/ffchoice.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "shell/mainwin_win.h"
#include "ui/msgbox.h"
#include "shell/program.h"
#include "shell/settings.h"

int ffmenu_id = CMD_FF_QFX;

void check_menu(HWND window, int id, int flag)
{
    CheckMenuItem(GetMenu(window), static_cast<UINT>(id), MF_BYCOMMAND | (flag == 1 ? MF_CHECKED : MF_UNCHECKED));
}

void check_style_menu(HWND window, int id)
{
    if (id == CMD_DOTS) {
        check_menu(window, CMD_DOTS, dispset.dots == 1 ? 1 : 0);
        return;
    }
    for (int item : {CMD_STICK, CMD_BALL_STICK, CMD_PLUTO, CMD_TUBES, CMD_BACKBONE})
        check_menu(window, item, 0);
    const struct {
        int on;
        int item;
    } order[] = {{dispset.stick, CMD_STICK},   {dispset.ball_stick, CMD_BALL_STICK}, {dispset.pluto, CMD_PLUTO},
                 {dispset.tubes, CMD_TUBES},   {dispset.backbone, CMD_BACKBONE},     {dispset.vdw, CMD_CPK}};
    for (const auto& o : order)
        if (o.on) {
            check_menu(window, o.item, 1);
            break;
        }
}

namespace {

// Starts a program with a command line, shown normally; false when it could not start.
bool start_process(const char* cmdline)
{
    char buf[1024];
    std::snprintf(buf, sizeof buf, "%s", cmdline);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buf, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Notepad on a work file; the path is quoted so that blanks in the working
// directory do not split it.
void show_in_notepad(const char* name)
{
    char cmd[640];
    std::snprintf(cmd, sizeof cmd, "notepad \"%s\\%s\"", workdir, name);
    start_process(cmd);
}

bool file_exists(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The Orbitals and Vibrations viewers: from the stored path, or from a path
// the user picks when it is missing (remembered for the next run).
void run_viewer(char* path, const char* missing)
{
    if (!file_exists(path)) {
        show_error(missing, "ERROR");
        if (!choose_program_file())
            return;
        join_path(indir, inname, path, EXEPATH_CHARS);
    }
    char cmd[EXEPATH_CHARS + 3];
    std::snprintf(cmd, sizeof cmd, "\"%s\"", path);
    start_process(cmd);
}

void copy_view_to_clipboard(HWND window)
{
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

void toggle_stereo_switch(HWND window, int& sw, int id)
{
    sw = sw ? 0 : 1;
    check_menu(window, id, sw);
    dirty |= REDRAW_SCENE;
}

void read_recent(int e)
{
    if (mrufiles[e].format == 0)
        return;
    std::snprintf(indir, sizeof indir, "%s", mrufiles[e].dir);
    std::snprintf(inname, sizeof inname, "%s", mrufiles[e].name);
    infmt = mrufiles[e].format;
    read_structure_file(0);
    dirty |= REDRAW_ALL;
}

int style_of_command(int id)
{
    switch (id) {
    case CMD_BALL_STICK: return STYLE_BALL_STICK;
    case CMD_PLUTO: return STYLE_PLUTO;
    case CMD_TUBES: return STYLE_TUBES;
    case CMD_CPK: return STYLE_CPK;
    case CMD_DOTS: return STYLE_DOTS;
    case CMD_BACKBONE: return STYLE_BACKBONE;
    default: return STYLE_STICK;
    }
}

const char* standard_parameter_file(int ff)
{
    switch (ff) {
    case FF_QFX: return "qfxconst.prm";
    case FF_MM3: return "mm3.prm";
    case FF_MMFF94: return "mmff94.prm";
    case FF_AMBER: return "amber.prm";
    case FF_OPLSAA: return "oplsaa.prm";
    case FF_OPLSUA: return "oplsua.prm";
    case FF_MM2TEST: return "mm2test.prm";
    default: return nullptr;
    }
}

} // namespace

int run_command(HWND window, int id)
{
    if (const int ff = force_field_of_command(id); ff != 0) {
        const int before = natom;
        choose_force_field(ff);
        // QFX refills hydrogens and lone pairs: show them.
        if (natom != before)
            dirty |= REDRAW_SCENE;
        check_menu(window, ffmenu_id, 0);
        ffmenu_id = id;
        check_menu(window, id, 1);
        return 1;
    }
    switch (id) {
    case CMD_OPEN:
        open_structure_file();
        build_recent_menu();
        dirty |= REDRAW_ALL;
        break;
    case CMD_SAVE:
        save_structure_file();
        break;
    case CMD_SAVE_GRAPHIC:
        save_graphic(0);
        break;
    case CMD_READ_BAK:
        infmt = FMT_VRX;
        std::snprintf(indir, sizeof indir, "%s", workdir);
        std::snprintf(inname, sizeof inname, "%s", "voran.bak");
        read_structure_file(0);
        dirty |= REDRAW_ALL;
        break;
    case CMD_RECENT1:
    case CMD_RECENT2:
    case CMD_RECENT3:
    case CMD_RECENT4:
        read_recent(id - CMD_RECENT1 + 1);
        break;
    case CMD_EXIT:
        save_settings();
        std::exit(0);
    case CMD_ERASE_ALL:
        if (natom >= 1 && ask_erase("This will erase all current structures.\n Are you sure you want to do this?\n")) {
            new_structure();
            clear_queries();
            fit_view();
            dirty |= REDRAW_ALL;
        }
        break;
    case CMD_COPY:
        copy_selection();
        break;
    case CMD_PASTE:
        paste_selection();
        fit_view();
        dirty |= REDRAW_SCENE;
        break;
    case CMD_SELECT_ALL:
        for (int i = 1; i <= natom; ++i)
            selected[i] = i;
        dirty |= REDRAW_SCENE;
        break;
    case CMD_HIDE_H: {
        const bool was_on = hideh != 0;
        hideh = was_on ? 0 : 1;
        check_menu(window, CMD_HIDE_H, hideh);
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].type_qfx == 5 || atoms[i].type_qfx == 20) {
                if (was_on)
                    atoms[i].flags &= ~DF_HIDDEN;
                else
                    atoms[i].flags |= DF_HIDDEN;
            }
        dirty |= REDRAW_SCENE;
        break;
    }
    case CMD_RETYPE:
        type_atoms();
        dirty |= REDRAW_SCENE;
        break;
    case CMD_READ_OUT:
        if (outfile != nullptr)
            std::fclose(outfile);
        outfile = nullptr;
        show_in_notepad("voran.out");
        outfile = open_file_or_exit(workdir, "voran.out", "a");
        break;
    case CMD_READ_ERR:
        show_in_notepad("voran.err");
        break;
    case CMD_COPY_BITMAP:
        copy_view_to_clipboard(window);
        break;
    case CMD_MONO_STEREO:
        stereoset.stereo = stereoset.stereo ? 0 : 1;
        dirty |= REDRAW_SCENE;
        break;
    case CMD_LABELS:
        open_labels_dialog();
        break;
    case CMD_STEREO_OPTIONS:
        open_stereopt_dialog();
        break;
    case CMD_CPK_OPTIONS:
        open_cpk_dialog();
        check_style_menu(window, CMD_STICK);
        break;
    case CMD_DOT_OPTIONS:
        open_dotinfo_dialog();
        check_style_menu(window, CMD_DOTS);
        break;
    case CMD_RIBBON:
        open_ribinfo_dialog();
        break;
    case CMD_BACKGROUND:
        choose_background_colour();
        break;
    case CMD_ATOM_COLORS:
        open_changecolor_dialog();
        break;
    case CMD_CONTROL_PANEL:
        open_dials_dialog();
        break;
    case CMD_STICK:
    case CMD_BALL_STICK:
    case CMD_PLUTO:
    case CMD_TUBES:
    case CMD_CPK:
    case CMD_DOTS:
    case CMD_BACKBONE:
        set_display_style(style_of_command(id));
        check_style_menu(window, id);
        dirty |= REDRAW_SCENE;
        break;
    case CMD_REDGREEN:
        toggle_stereo_switch(window, stereoset.redgreen, CMD_REDGREEN);
        set_display_style(STYLE_STICK);
        check_style_menu(window, CMD_STICK);
        break;
    case CMD_TOP_VIEW:
        toggle_stereo_switch(window, stereoset.topview, CMD_TOP_VIEW);
        break;
    case CMD_DIPOLE_VECTOR:
        toggle_stereo_switch(window, stereoset.dipole, CMD_DIPOLE_VECTOR);
        break;
    case CMD_EXT_CHARGES:
        extcharges = extcharges ? 0 : 1;
        check_menu(window, CMD_EXT_CHARGES, extcharges);
        break;
    case CMD_ORBITALS:
        run_viewer(exepaths.lumivue, "Lumivue.exe was not found in VORANEX directory. Please check installation.");
        break;
    case CMD_VIBRATIONS:
        run_viewer(exepaths.oscivue, "Oscivue.exe was not found in VORANEX directory. Please check installation.");
        break;
    case CMD_ADDED_CONSTANTS:
        if (choose_program_file()) {
            addconst = 1;
            check_menu(window, CMD_STD_CONSTANTS, 0);
            check_menu(window, CMD_ADDED_CONSTANTS, 1);
            std::snprintf(addconst_dir, sizeof addconst_dir, "%s", indir);
            std::snprintf(addconst_name, sizeof addconst_name, "%s", inname);
        }
        break;
    case CMD_STD_CONSTANTS: {
        addconst = 0;
        check_menu(window, CMD_ADDED_CONSTANTS, 0);
        // Without a standard file of its own the loaded set stays as it is.
        const char* file = standard_parameter_file(ffchoice.ffparm);
        if (file != nullptr) {
            clear_parameters();
            load_parameter_file(file);
        }
        break;
    }
    case CMD_HELP: {
        char path[400];
        std::snprintf(path, sizeof path, "%s\\HTML_DOC\\vrx9.htm", progdir);
        const INT_PTR rc = reinterpret_cast<INT_PTR>(ShellExecuteA(window, "open", path, nullptr, nullptr, SW_SHOWNORMAL));
        if (rc < 32)
            show_error("The file ~\\HTML_DOC\\vrx9.htm was not found.", "Error");
        break;
    }
    // Items that do nothing in this design; the common tail still runs.
    case CMD_SAVE_MOVIE:
    case CMD_ORIENT_XY:
    case CMD_ORIENT_XZ:
    case CMD_ORIENT_YZ:
    case CMD_AXES:
    case CMD_SUBSTR_READ:
    case CMD_SUBSTR_MOVE:
    case CMD_EQUIV_PI_BONDS:
    case CMD_EDIT_PBC:
        break;
    default:
        return 0;
    }
    return 1;
}
