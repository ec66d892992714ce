// The batch run and its options dialog: each structure of the range is read,
// completed and marked as asked, written as read, minimized and written
// again, measured, and summarised in one line of the summary file.
#include "shell/batch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "analysis/volume.h"
#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/report.h"
#include "files/dispatch.h"
#include "formats/format_table.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "formats/qm/mopac.h"
#include "graphics/display.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/toolstate.h"
#include "shell/calcrun.h"
#include "ui/abort.h"
#include "ui/filedialogs.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

BatchSettings batchset = {1, 0, 0, 0, 0, 0, 0, "", "", 1, 0};

namespace {

constexpr const char* CAPTION = "Batch";

struct Switch {
    int id;
    int BatchSettings::*field;
};
constexpr Switch SWITCHES[] = {
    {BATCH_MINIMIZE, &BatchSettings::minimize}, {BATCH_AREA, &BatchSettings::area},
    {BATCH_VOLUME, &BatchSettings::volume},     {BATCH_CONVERT, &BatchSettings::convert},
    {BATCH_HYDROGENS, &BatchSettings::hydrogens}, {BATCH_HBONDS, &BatchSettings::hbonds},
    {BATCH_PIATOMS, &BatchSettings::piatoms},
};

void copy_name(char* to, const char* from)
{
    std::snprintf(to, BATCH_NAME_CHARS, "%s", from);
}

// Reads structure n of the input file by infmt (merge 0); 0 when the format
// has no batch reader or the reader refused the record.
bool batch_readable(int fmt)
{
    return fmt == FMT_VRX || fmt == FMT_QFX || fmt == FMT_MACROMODEL || fmt == FMT_SDF || fmt == FMT_SMILES;
}

// Reads structure n of the input file by infmt (merge 0); 0 when the format
// has no batch reader or the reader refused the record.
int read_batch_structure(int n)
{
    return batch_readable(infmt) ? read_format_record(infmt, n, 0) : 0;
}

// The view follows the run: bonds, colours, fit and the pending redraw.
void show_structure()
{
    rebuild_bond_list();
    color_atoms();
    fit_view();
    if (dispset.vdw)
        set_sphere_radii(1.0f);
    dirty |= REDRAW_ALL;
    show_status(type_atoms());
    redraw_view();
    toolstate.rescale = 0;
}

// Writes the current structure to the batch output file: the first write
// of the run as the user left the append answer, every later one appended.
// A MOPAC input takes each structure with the set-up keyword and its title,
// without the set-up dialog.
bool write_batch_structure(bool* first_write, int first_append)
{
    set_append_flag(*first_write ? first_append : 1);
    *first_write = false;
    if (outfmt == FMT_MOPAC_INP) {
        return write_mopac_batch() == 1;
    }
    return write_structure_file() == 1;
}

bool batch_writable(int fmt) { return fmt == FMT_MOPAC_INP || format_writable(fmt); }

void dot_surface_area()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags |= DF_DOTS;
    surface_area(0);
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~static_cast<decltype(atoms[i].flags)>(DF_DOTS);
}

void write_summary_line(FILE* f, int i, bool* heading)
{
    if (*heading) {
        std::fputs("Summary information from batch calculation\n", f);
        std::fputs("Num       Name                  Energy       Hf      DipMom  TotArea  SatArea  UnSatArea  "
                   "PolarArea   MolecVol   MolarVol\n",
                   f);
        *heading = false;
    }
    char name[21];
    std::memset(name, ' ', 20);
    std::memcpy(name, title, std::min<size_t>(20, std::strlen(title)));
    name[20] = '\0';
    // The energy column is the minimized structure's; without a
    // minimization there is none for this structure.
    const double energy = batchset.minimize ? energies.total : 0.0;
    const SurfaceResults& s = surfres;
    std::fprintf(f, "%-6d   %-20s %8.2f    %8.2f %8.2f  %8.2f %8.2f   %8.2f   %8.2f   %8.2f   %8.2f\n", i, name, energy,
                 molprops.heatform, molprops.dipole, s.total, s.saturated, s.unsaturated, s.polar, s.molvolume,
                 s.molarvolume);
    std::fflush(f);
}

bool escape_pressed()
{
    char key = 0;
    poll_abort(&key);
    return get_abort_flag() != 0;
}

} // namespace

void batch_summary_name(const char* output, char* buf, int size)
{
    const char* dot = std::strchr(output, '.');
    const int keep = dot != nullptr ? static_cast<int>(dot - output) + 1 : static_cast<int>(std::strlen(output));
    const int room = std::min(size, BATCH_NAME_CHARS) - 1 - 3;   // "sum" always fits
    std::snprintf(buf, static_cast<size_t>(size), "%.*ssum", std::max(0, std::min(keep, room)), output);
}

int batch_input_format(const char* name, int chosen)
{
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || std::strpbrk(dot, "\\/") != nullptr)
        return chosen;
    std::string ext(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const struct {
        const char* ext;
        int fmt;
    } table[] = {
        // The batch formats.
        {"vrx", FMT_VRX}, {"qfx", FMT_QFX}, {"mod", FMT_MACROMODEL}, {"sdf", FMT_SDF}, {"sd", FMT_SDF},
        {"smi", FMT_SMILES},
        // Structure files of other formats: named so, the run refuses them
        // instead of reading them as something they are not.
        {"mol2", FMT_MOL2}, {"ml2", FMT_MOL2}, {"pdb", FMT_PDB}, {"ent", FMT_PDB}, {"mol", FMT_MDLMOL},
        {"xyz", FMT_XYZ}, {"cml", FMT_CML}, {"arc", FMT_MOPAC_ARC},
    };
    for (const auto& t : table)
        if (ext == t.ext)
            return t.fmt;
    return chosen;
}

int batch_choose_files()
{
    inname[0] = '\0';
    if (choose_batch_input() != 1)
        return 0;
    infmt = batch_input_format(inname, infmt);
    check_numfile(infmt);
    if (choose_output_file() != 1)
        return 0;
    return 1;
}

void batch_init(DlgHandle dlg)
{
    batchset.minimize = 1;
    batchset.area = batchset.volume = batchset.convert = 0;
    batchset.hydrogens = batchset.hbonds = batchset.piatoms = 0;
    copy_name(batchset.outname, outname);
    batch_summary_name(batchset.outname, batchset.sumname, BATCH_NAME_CHARS);
    batchset.first = 1;
    batchset.last = get_nstruct();
    for (const Switch& s : SWITCHES)
        set_dlg_check(dlg, s.id, batchset.*s.field);
    set_dlg_text(dlg, BATCH_INPUT, inname);
    set_dlg_text(dlg, BATCH_OUTPUT, batchset.outname);
    set_dlg_text(dlg, BATCH_SUMMARY, batchset.sumname);
    char num[16];
    std::snprintf(num, sizeof num, "%d", batchset.first);
    set_dlg_text(dlg, BATCH_FIRST, num);
    std::snprintf(num, sizeof num, "%d", batchset.last);
    set_dlg_text(dlg, BATCH_LAST, num);
}

int batch_command(DlgHandle dlg, int id)
{
    for (const Switch& s : SWITCHES)
        if (s.id == id) {
            int& v = batchset.*s.field;
            v = v ? 0 : 1;
            set_dlg_check(dlg, id, v);
            return BATCH_DLG_STAY;
        }
    if (id == 1) {
        get_dlg_text(dlg, BATCH_OUTPUT, batchset.outname, BATCH_NAME_CHARS);
        get_dlg_text(dlg, BATCH_SUMMARY, batchset.sumname, BATCH_NAME_CHARS);
        batchset.first = get_dlg_int(dlg, BATCH_FIRST);
        batchset.last = get_dlg_int(dlg, BATCH_LAST);
        return 1;
    }
    if (id == 2)
        return 0;
    return BATCH_DLG_STAY;
}

BatchResult run_batch(void (*open_output)(const char* caption))
{
    BatchResult r{};
    BatchSettings& b = batchset;
    // The range inside the file: numbers below 1 start at 1, numbers past
    // the last structure end there.
    r.first = std::max(b.first, 1);
    r.last = std::min(b.last, get_nstruct());
    if (!batch_readable(infmt)) {
        show_error("Batch runs read VORANEX, QFX, MacroModel, SDF and Smiles files only.", CAPTION);
        return r;
    }
    if (r.first > r.last) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "There are no structures numbered %d to %d in the file (it holds %d).", b.first,
                      b.last, get_nstruct());
        show_error(msg, CAPTION);
        return r;
    }
    const bool writes = b.convert || b.minimize;
    if (writes && b.outname[0] == '\0') {
        show_error("No output file was named.", CAPTION);
        return r;
    }
    std::snprintf(outname, sizeof outname, "%s", b.outname);
    if (writes && !batch_writable(outfmt)) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "Files of this format (code %d) cannot be written by this program.", outfmt);
        show_error(msg, CAPTION);
        return r;
    }
    // An existing output file is kept, replaced or renamed as the user says.
    set_append_flag(0);
    if (writes && check_file_exists() != 1)
        return r;
    copy_name(b.outname, outname);
    const int first_append = get_append_flag();

    char path[2 * FILE_NAME_CHARS + 2];
    join_path(outdir, b.sumname, path, sizeof path);
    FILE* sum = b.sumname[0] != '\0' ? std::fopen(path, "w") : nullptr;
    if (sum == nullptr) {
        char msg[2 * FILE_NAME_CHARS + 64];
        std::snprintf(msg, sizeof msg, "The summary file %s could not be opened.", path);
        show_error(msg, CAPTION);
        return r;
    }
    r.ran = 1;
    set_batch_mode(1);
    if (open_output != nullptr)
        open_output(CAPTION);
    set_abort_flag(0);
    surfres.total = surfres.saturated = surfres.unsaturated = surfres.polar = 0.0f;
    surfres.molvolume = surfres.molarvolume = 0.0f;
    log_line("\nBatch run of %s, structures %d to %d\n", inname, r.first, r.last);

    const JobScope job;
    bool first_write = true, heading = true;
    for (int i = r.first; i <= r.last; ++i) {
        set_batch_index(i);
        new_structure();
        if (read_batch_structure(i) != 1 || natom == 0) {
            ++r.unreadable;
            log_line("Batch: structure %d could not be read; skipped\n", i);
            continue;
        }
        update_title();
        show_status(type_atoms());
        if (b.hydrogens) {
            remove_lone_pairs(0);
            show_status(add_hydrogens());
            show_status(type_atoms());
            remove_lone_pairs(0);
            show_status(add_hydrogens());
        }
        if (b.piatoms)
            find_pi_atoms();
        if (b.hbonds)
            mark_hbond_donors();
        show_structure();
        refresh_output_window();

        if (b.convert && write_batch_structure(&first_write, first_append))
            ++r.written;
        if (b.minimize) {
            if (run_calculation(JOB_MINIMIZE) != 1) {
                ++r.failed;
                log_line("Batch: structure %d could not be calculated; skipped\n", i);
                continue;
            }
            if (escape_pressed()) {
                r.aborted = 1;
                break;
            }
            if (write_batch_structure(&first_write, first_append))
                ++r.written;
        }
        if (b.area)
            dot_surface_area();
        if (b.volume) {
            compute_volume();
            // Escape stops the volume and leaves the old values: no line.
            if (get_abort_flag() != 0) {
                r.aborted = 1;
                break;
            }
        }
        if (b.minimize || b.area || b.volume) {
            write_summary_line(sum, i, &heading);
            ++r.lines;
        }
        ++r.done;
        refresh_output_window();
        // Runs without a minimization can be stopped between structures too.
        if (escape_pressed()) {
            r.aborted = 1;
            break;
        }
    }
    if (r.aborted)
        log_line("Batch: stopped by the user\n");
    log_line("Batch: %d structures done, %d unreadable, %d not calculated, %d written, %d summary lines\n", r.done,
             r.unreadable, r.failed, r.written, r.lines);
    set_batch_mode(0);
    std::fclose(sum);
    refresh_output_window();
    return r;
}
