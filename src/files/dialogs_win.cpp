// The common Open and Save dialogs of the structure formats, and the
// File Exists, Structure Exists and Structure List dialogs.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/filedialogs.h"
#include "base/dialogfolder.h"
#include "base/fileio.h"
#include "files/dispatch.h"
#include "base/fmtcodes.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "formats/format_table.h"
#include "ui/mainwin_win.h"

namespace {

struct Filter {
    const char* label;
    const char* pattern;
    int code;
};

// A format's line in the Open or Save dialog, from its format table entry.
Filter open_filter(int fmt)
{
    const FormatEntry* e = format_entry(fmt);
    return {e->open_label, e->open_pattern, fmt};
}
Filter save_filter(int fmt)
{
    const FormatEntry* e = format_entry(fmt);
    return {e->save_label, e->save_pattern, fmt};
}

// The formats in the order of the Open dialog's list; each line is the
// format table entry's.
const Filter input_filters[] = {
    open_filter(FMT_VRX),
    open_filter(FMT_QFX),
    open_filter(FMT_MM3),
    open_filter(FMT_PDB),
    open_filter(FMT_ALCHEMY),
    open_filter(FMT_SYBYL),
    open_filter(FMT_MOL2),
    open_filter(FMT_MACROMODEL),
    open_filter(FMT_XYZ),
    open_filter(FMT_CHEM3D),
    open_filter(FMT_TINKER),
    open_filter(FMT_MDLMOL),
    open_filter(FMT_SDF),
    open_filter(FMT_CSD),
    open_filter(FMT_MOPAC_INP),
    open_filter(FMT_MOPAC_ARC),
    open_filter(FMT_MOPAC_OUT),
    open_filter(FMT_GAUSS_INP),
    open_filter(FMT_GAUSS_OUT),
    open_filter(FMT_GAUSS_FCHK),
    open_filter(FMT_JAGUAR_INP),
    open_filter(FMT_JAGUAR_LOG),
    open_filter(FMT_GAMESS_OUT),
    open_filter(FMT_HONDO),
    open_filter(FMT_TURBOMOLE),
    open_filter(FMT_ADF),
    open_filter(FMT_SCHAKAL),
    open_filter(FMT_SMILES),
    open_filter(FMT_PQS),
    open_filter(FMT_QCHEM),
    open_filter(FMT_CML),
    open_filter(FMT_C3XML),
    open_filter(FMT_JAGUAR6),
    // Every file the program reads, and every file: the format then comes
    // from the extension and, where formats share one, the file's lines.
    {"All structure files",
     "*.vrx;*.bak;*.tem;*.qfx;*.mm3;*.pdb;*.ent;*.alc;*.mol;*.mol2;*.mod;*.xyz;*.cc2;*.sdf;*.sd;*.dat;*.inp;"
     "*.arc;*.aux;*.gjf;*.com;*.log;*.out;*.fchk;*.fch;*.in;coord*;*.smi;*.xml;*.cml;*.c3xml",
     0},
    {"All files (*.*)", "*.*", 0},
};
constexpr DWORD kAllStructureFilter = sizeof input_filters / sizeof input_filters[0] - 1;   // 1-based

// The Save dialog's, likewise.
const Filter output_filters[] = {
    save_filter(FMT_VRX),
    save_filter(FMT_QFX),
    save_filter(FMT_MM2),
    save_filter(FMT_MM3),
    save_filter(FMT_ALCHEMY),
    save_filter(FMT_SYBYL),
    save_filter(FMT_MOL2),
    save_filter(FMT_MACROMODEL),
    save_filter(FMT_CHEM3D),
    save_filter(FMT_TINKER),
    save_filter(FMT_PDB),
    save_filter(FMT_SDF),
    save_filter(FMT_MOPAC_INP),
    save_filter(FMT_GAUSS_INP),
    save_filter(FMT_JAGUAR_INP),
    save_filter(FMT_GAMESS_INP),
    save_filter(FMT_EHT),
    save_filter(FMT_HONDO),
    save_filter(FMT_TURBOMOLE),
    save_filter(FMT_ADF),
    save_filter(FMT_SCHAKAL),
    save_filter(FMT_SMILES),
    save_filter(FMT_PQS),
    save_filter(FMT_MDLMOL),
    save_filter(FMT_CML),
    save_filter(FMT_QCHEM),
    save_filter(FMT_LAMMPS),
};

const Filter batch_input_filters[] = {
    {"VORANEX      (*.vrx)", "*.vrx", FMT_VRX}, {"QFX          (*.qfx)", "*.qfx", FMT_QFX}, {"MacroModel   (*.mod)", "*.mod", FMT_MACROMODEL},
    {"SDF          (*.sdf)", "*.sdf", FMT_SDF}, {"Smiles       (*.smi)", "*.smi", FMT_SMILES},
};
const Filter batch_output_filters[] = {
    {"VORANEX      (*.vrx)", "*.vrx", FMT_VRX}, {"QFX          (*.qfx)", "*.qfx", FMT_QFX}, {"SDF          (*.sdf)", "*.sdf", FMT_SDF},
};
const Filter analyze_filters[] = {
    {"VORANEX        (*.vrx)", "*.vrx", FMT_VRX},          {"QFX             (*.qfx)", "*.qfx", FMT_QFX},
    {"Macromodel      (*.mod)", "*.mod", FMT_MACROMODEL},         {"SDF             (*.sdf)", "*.sdf", FMT_SDF},
    {"Mopac/Ampac Inp (*.inp)", "*.inp", FMT_MOPAC_INP},        {"Mopac/Ampac Arc (*.arc)", "*.arc", FMT_MOPAC_ARC},
    {"Gaussian Log    (*.out)", "*.out", FMT_GAUSS_OUT},        {"Gaussian IRC    (*.out)", "*.out", FMT_GAUSS_IRC},
    {"Gauss_chkpt IRC (*.fch)", "*.fch", FMT_GAUSS_FCHK_IRC},        {"CambStrData     (*.dat)", "*.dat", FMT_CSD},
    {"Gamess          (*.out)", "*.out", FMT_GAMESS_OUT},        {"Hondo           (*.out)", "*.out", FMT_HONDO},
    {"TurboMole       (grad*)", "grad*", FMT_TURBOMOLE},        {"Adf             (*.out)", "*.out", FMT_ADF},
    {"Smiles          (*.smi)", "*.smi", FMT_SMILES},        {"PDB             (*.pdb)", "*.pdb", FMT_PDB},
    {"Sybyl Mol2      (*.mol2)", "*.mol2", FMT_MOL2},      {"Lammps Dump     (dump*.*)", "dump*.*", FMT_LAMMPS},
};
const Filter vib_filters[] = {{"Vibration      (*.vib)", "*.vib", FMT_VRX}};
const Filter restart_filters[] = {{"Restart (*.rst)", "*.rst", 0}, {"All (*.*)", "*.*", 0}};
const Filter out_filters[] = {{"OUT (*.out)", "*.out", 0}, {"All (*.*)", "*.*", 0}};
const Filter avi_filters[] = {{"avi (*.avi)", "*.avi", 0}};

OPENFILENAMEA openofn{}, saveofn{};
char file_buf[MAX_PATH + 1];
char title_buf[512];
// The folder the dialog being shown opens in.
std::string start_dir;

template <size_t N>
std::string filter_string(const Filter (&f)[N])
{
    std::string s;
    for (const Filter& x : f) {
        s += x.label;
        s.push_back('\0');
        s += x.pattern;
        s.push_back('\0');
    }
    s.push_back('\0');
    return s;
}

template <size_t N>
DWORD filter_index(const Filter (&f)[N], int code)
{
    for (size_t k = N; k-- > 0;)
        if (f[k].code == code)
            return static_cast<DWORD>(k + 1);
    return 1;
}

void first_use(OPENFILENAMEA& ofn, int& done)
{
    if (done)
        return;
    done = 1;
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_main;
    ofn.lpstrInitialDir = indir;
    ofn.lpstrDefExt = "vrx";
}

// Splits the chosen path into directory (up to the last backslash) and name.
void split_path(const char* path, char* dir, size_t dirsize, char* name, size_t namesize)
{
    const char* cut = std::strrchr(path, '\\');
    if (cut == nullptr) {
        dir[0] = '\0';
        std::snprintf(name, namesize, "%s", path);
        return;
    }
    std::snprintf(dir, dirsize, "%.*s", static_cast<int>(cut - path), path);
    std::snprintf(name, namesize, "%s", cut + 1);
}

// The fields every file dialog sets afresh before it shows. Each opens in
// the folder of the structure's file, else the folder its kind last took
// (input or output), else the user's documents folder, never the program's
// (base/dialogfolder.h). The owner is the main window of now: a dialog
// owned by a window that has since been destroyed does not open.
void set_dialog_fields(OPENFILENAMEA& ofn, const char* filters, bool save)
{
    start_dir = dialog_folder(save ? outdir : indir);
    ofn.lpstrInitialDir = start_dir.c_str();
    title_buf[0] = '\0';
    ofn.hwndOwner = hwnd_main;
    ofn.lpstrFilter = filters;
    ofn.lpstrFile = file_buf;
    ofn.nMaxFile = sizeof file_buf;
    ofn.lpstrFileTitle = title_buf;
    ofn.nMaxFileTitle = sizeof title_buf;
    // The current folder stays the program's: a file beside a structure
    // must not become a program that a later start finds first.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
}

// A file name in the dialog's start folder: a name with a folder in the
// file field decides where the dialog opens.
void name_in_start_dir(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::snprintf(file_buf, sizeof file_buf, "%s", start_dir.empty() ? name.c_str() : (start_dir + "\\" + name).c_str());
}

// Shows the dialog; the chosen path goes to indir/inname, or for a save to
// outdir/outname with an extension typed twice dropped. false when cancelled.
bool run_dialog(OPENFILENAMEA& ofn, bool save)
{
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn)))
        return false;
    if (save) {
        split_path(file_buf, outdir, sizeof outdir, outname, sizeof outname);
        drop_doubled_extension(outname);
    } else {
        split_path(file_buf, indir, sizeof indir, inname, sizeof inname);
    }
    return true;
}

INT_PTR CALLBACK button_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wparam);
        // Only the answer buttons end these questions.
        if (id >= 102 && id <= 104) {
            EndDialog(dlg, id);
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK list_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* titles = reinterpret_cast<const std::vector<std::string>*>(lparam);
        for (const std::string& t : *titles)
            SendDlgItemMessageA(dlg, 101, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        SendDlgItemMessageA(dlg, 101, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || (LOWORD(wparam) == 101 && HIWORD(wparam) == LBN_DBLCLK)) {
            const LRESULT sel = SendDlgItemMessageA(dlg, 101, LB_GETCURSEL, 0, 0);
            EndDialog(dlg, sel == LB_ERR ? -1 : sel);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dlg, -1);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

int choose_input_file()
{
    static const std::string filters = filter_string(input_filters);
    // The filter of the last file's format, but every structure file while
    // that is the native default (native files among them), and the "All"
    // filters again once the user has chosen one.
    static DWORD chosen_all = 0;
    first_use(openofn, fileio.openofn_done);
    std::snprintf(file_buf, sizeof file_buf, "%s", inname);
    set_dialog_fields(openofn, filters.c_str(), false);
    openofn.nFilterIndex = chosen_all != 0 ? chosen_all
                           : infmt == FMT_VRX ? kAllStructureFilter
                                              : filter_index(input_filters, infmt);
    if (!run_dialog(openofn, false))
        return 0;
    const DWORD k = openofn.nFilterIndex;
    chosen_all = k >= kAllStructureFilter && k <= kAllStructureFilter + 1 ? k : 0;
    int filter_fmt = infmt;
    if (k >= 1 && k <= sizeof input_filters / sizeof input_filters[0])
        filter_fmt = input_filters[k - 1].code;
    settle_chosen_input(filter_fmt);
    return 1;
}

int choose_output_file()
{
    static const std::string filters = filter_string(output_filters);
    first_use(saveofn, fileio.saveofn_done);
    // The structure's own name, never the name of the last file some other
    // command wrote (a scan's output) that one click would overwrite.
    set_dialog_fields(saveofn, filters.c_str(), true);
    name_in_start_dir(proposed_save_name());
    saveofn.nFilterIndex = filter_index(output_filters, outfmt);
    if (!run_dialog(saveofn, true))
        return 0;
    const DWORD k = saveofn.nFilterIndex;
    int filter_fmt = outfmt;
    if (k >= 1 && k <= sizeof output_filters / sizeof output_filters[0])
        filter_fmt = output_filters[k - 1].code;
    // A typed extension that names a format chooses it, as in the Open dialog.
    settle_chosen_output(filter_fmt);
    add_recent_output_file();
    return 1;
}

namespace {

// One of the plain dialogs: open (into indir/inname) or save (into
// outdir/outname, an extension typed twice dropped). The filter index is left as
// the last dialog of the same kind left it unless preselect is given.
template <size_t N>
int plain_dialog(bool save, const Filter (&f)[N], int preselect_code, int* fmt_out)
{
    static std::string filters;
    filters = filter_string(f);
    OPENFILENAMEA& ofn = save ? saveofn : openofn;
    first_use(ofn, save ? fileio.saveofn_done : fileio.openofn_done);
    file_buf[0] = '\0';
    set_dialog_fields(ofn, filters.c_str(), save);
    if (preselect_code > 0)
        ofn.nFilterIndex = filter_index(f, preselect_code);
    if (ofn.nFilterIndex < 1 || ofn.nFilterIndex > N)
        ofn.nFilterIndex = 1;
    if (!run_dialog(ofn, save))
        return 0;
    if (fmt_out != nullptr && f[ofn.nFilterIndex - 1].code > 0)
        *fmt_out = f[ofn.nFilterIndex - 1].code;
    return 1;
}

} // namespace

int choose_batch_input() { return plain_dialog(false, batch_input_filters, 0, &infmt); }
int choose_batch_output() { return plain_dialog(true, batch_output_filters, 0, &outfmt); }
int choose_analyze_input() { return plain_dialog(false, analyze_filters, infmt, &infmt); }
int choose_vib_file() { return plain_dialog(true, vib_filters, 0, &outfmt); }
int choose_restart_input() { return plain_dialog(false, restart_filters, 0, nullptr); }
int choose_out_file() { return plain_dialog(true, out_filters, 0, nullptr); }
int choose_avi_file() { return plain_dialog(true, avi_filters, 0, nullptr); }

int choose_program_file(const char* title)
{
    static const char filters[] = "*.EXE      (*.exe)\0*.exe\0";
    first_use(openofn, fileio.openofn_done);
    file_buf[0] = '\0';
    set_dialog_fields(openofn, filters, false);
    openofn.nFilterIndex = 1;
    openofn.lpstrTitle = title;
    openofn.Flags |= OFN_FILEMUSTEXIST;
    const bool chosen = run_dialog(openofn, false);
    openofn.lpstrTitle = nullptr;
    return chosen ? 1 : 0;
}

const char* user_documents_dir()
{
    static char path[MAX_PATH + 1];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
        path[0] = '\0';
    return path;
}

int ask_file_exists()
{
    return static_cast<int>(DialogBoxA(hinst, "FILEXIST", hwnd_main, button_dlgproc));
}

void open_strexist_dialog()
{
    const INT_PTR answer = DialogBoxA(hinst, "STREXIST", hwnd_main, button_dlgproc);
    fileio.strexist = answer == 102 ? 1 : 0;
}

int pick_structure(const std::vector<std::string>& titles)
{
    return static_cast<int>(DialogBoxParamA(hinst, "STRLST", hwnd_main, list_dlgproc,
                                            reinterpret_cast<LPARAM>(&titles)));
}
