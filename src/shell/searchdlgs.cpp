// The set-up dialogs of the distance-geometry and deterministic searches.
#include "shell/searchdlgs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/filestate.h"
#include "forcefield/setup/rings.h"
#include "model/atoms.h"
#include "search/fastscan.h"
#include "search/kqfx.h"
#include "search/kqfxtext.h"
#include "search/querylist.h"
#include "ui/msgbox.h"

// Holds the state and button logic of three set-up dialogs. Command routines return -1 to stay
// open and 0 or more as the result that ends the dialog. Both search set-ups open through
// common_init, which refills kqfxset; a comparison click is written there at once, the typed
// energy window when the run button is pressed. The torsions live in querylist(), and
// dihed_setup.rows is a text copy that must be rebuilt with fill_rows after a change. Edits to the
// torsions take effect immediately, so Cancel in the list dialog does not undo them.
DihedSetupWork dihed_setup;

namespace {

void show_window_field(DlgHandle dlg, int id)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(kqfxset.Ewindow2));
    set_dlg_text(dlg, id, buf);
}

// Opening either set-up: the input folder, the defaults, the job name and
// the moments comparison.
void common_init(DlgHandle dlg, int window_id, int moments_id, int rmsd_id)
{
    set_field(indir, outdir);
    // The defaults go in before the comparison, the job name and the displayed window, so that
    // they cannot overwrite what is set below.
    set_kqfx_defaults();
    kqfxset.Comp = 6;
    // The job is named after the output file; a structure not yet saved
    // names it after the file it came from, so that no work file is
    // named by its extension alone.
    std::string job = job_base_name(outname);
    if (job.empty()) {
        const std::string in = inname;
        const std::size_t slash = in.find_last_of("\\/");
        // Cuts the folder off before taking the base name: for C:\data\ring.mol the last slash is
        // at index 7, so ring.mol is passed on. Without a slash the whole name is used.
        job = job_base_name(in.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    }
    set_field(kqfxset.jobname, job.empty() ? std::string("job") : job);
    set_dlg_text(dlg, 102, kqfxset.jobname);
    show_window_field(dlg, window_id);
    set_dlg_check(dlg, moments_id, 1);
    set_dlg_check(dlg, rmsd_id, 0);
}

// The second-cycle energy window typed in the field: a number from 0 up,
// read from at most width characters. False, told, for anything else.
bool read_window_field(DlgHandle dlg, int id, int width, const char* caption)
{
    char buf[64];
    // One more than width leaves room for the terminator, and the size is capped at the buffer: a
    // width of 9 asks for 10 bytes, 29 for 30.
    get_dlg_text(dlg, id, buf, width + 1 < static_cast<int>(sizeof buf) ? width + 1 : static_cast<int>(sizeof buf));
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so a leftover value would
    // make a good number look refused.
    errno = 0;
    const double v = std::strtod(buf, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // Trailing blanks were skipped above, so "5 " passes while "5 kcal" stops at the k and is
    // refused. The isfinite test is needed because strtod also accepts "inf" and "nan".
    if (end == buf || end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0.0 || v > 1000.0) {
        show_error("The energy window must be a number of kcal/mol from 0 to 1000", caption);
        return false;
    }
    kqfxset.Ewindow2 = static_cast<float>(v);
    return true;
}

void name_job_files()
{
    KqfxSet& s = kqfxset;
    set_field(s.result1, std::string(s.jobname) + "_1.vrx");
    set_field(s.result2, std::string(s.jobname) + "_2.vrx");
    set_job_file_names();
}

// True means that id was one of the two radio buttons and is dealt with, so the caller stays open;
// false lets it go on to test its other buttons.
bool choose_comparison(DlgHandle dlg, int id, int moments_id, int rmsd_id)
{
    if (id != moments_id && id != rmsd_id)
        return false;
    kqfxset.Comp = id == moments_id ? 6 : 1;
    set_dlg_check(dlg, moments_id, id == moments_id ? 1 : 0);
    set_dlg_check(dlg, rmsd_id, id == rmsd_id ? 1 : 0);
    return true;
}

// The Remove case of dihed_setup_command parses this text back into four atoms, so both formats
// must change together.
std::string dihedral_row(int a, int b, int c, int d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %d %d %d", a, b, c, d);
    return buf;
}

// Rows follow the query order, row k being q.tor[k]. The selection is left alone, so a caller that
// removes or replaces torsions must reset it.
void fill_rows()
{
    const KqfxQueries& q = querylist();
    dihed_setup.rows.clear();
    for (int k = 0; k < q.ntor; ++k) {
        const auto& t = q.tor[static_cast<std::size_t>(k)];
        dihed_setup.rows.push_back(dihedral_row(t[0], t[1], t[2], t[3]));
    }
}

void show_dihed_counts(DlgHandle dlg)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", querylist().ntor);
    set_dlg_text(dlg, 111, buf);
    set_dlg_text(dlg, 113, combination_count_text(querylist().ntor).c_str());
}

// "All Rot Bond" and the two switches: the torsions of every rotatable bond.
void add_all_rotatable(bool replace)
{
    show_status(find_bond_setup());
    // Returning here keeps the present torsions and selection, even when replace is set.
    if (rotbonds.nrotbond <= 0)
        return;
    if (replace)
        querylist().ntor = 0;
    add_rotatable_dihedrals();
    fill_rows();
    // The old index could now stand for a different torsion.
    dihed_setup.selected = -1;
}

} // namespace

std::string combination_count_text(int ntorsions)
{
    if (ntorsions <= 0)
        return "5";
    // 5^27 is 7450580596923828125 and still fits a signed 64-bit integer; 5^28, about 3.7 * 10^19,
    // would overflow in the loop below. Three torsions give 125.
    if (ntorsions > 27)
        return "more than 10^19";
    long long v = 1;
    for (int k = 0; k < ntorsions; ++k)
        v *= 5;
    return std::to_string(v);
}

void distgeom_setup_init(DlgHandle dlg) { common_init(dlg, 103, 104, 105); }

int distgeom_setup_command(DlgHandle dlg, int id)
{
    if (choose_comparison(dlg, id, 104, 105))
        return -1;
    if (id == 108) {
        if (!read_window_field(dlg, 103, 9, "DistGeom Setup"))
            return -1;
        name_job_files();
        return 1;
    }
    if (id == 2)
        return 0;
    return -1;
}

void fastscan_setup_init(DlgHandle dlg)
{
    common_init(dlg, 103, 106, 107);
    // Emptied before the counts are shown, so the dialog opens with 0 torsions and a count of 5.
    querylist().ntor = 0;
    fastscan_setup_show_counts(dlg);
}

void fastscan_setup_show_counts(DlgHandle dlg)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", querylist().ntor);
    set_dlg_text(dlg, 104, buf);
    set_dlg_text(dlg, 105, combination_count_text(querylist().ntor).c_str());
}

int fastscan_setup_command(DlgHandle dlg, int id)
{
    if (choose_comparison(dlg, id, 106, 107))
        return -1;
    if (id == 108) {
        if (!read_window_field(dlg, 103, 29, "Fastscan Setup"))
            return -1;
        if (querylist().ntor <= 0) {
            show_error("No torsions to scan. Choose them with Setup Bonds", "Fastscan Setup");
            return -1;
        }
        return 1;
    }
    if (id == 2)
        return 0;
    return -1;
}

void dihed_setup_init(DlgHandle dlg)
{
    // Clears the row texts and the selection but not querylist(), so reopening the dialog from the
    // same Fastscan Setup shows the torsions chosen earlier.
    dihed_setup = DihedSetupWork{};
    reset_bond_options();
    set_dlg_check(dlg, 104, 0);
    set_dlg_check(dlg, 105, 0);
    fill_rows();
    show_dihed_counts(dlg);
}

void dihed_setup_select(int row) { dihed_setup.selected = row; }

int dihed_setup_command(DlgHandle dlg, int id)
{
    KqfxQueries& q = querylist();
    switch (id) {
    case 101:
        add_all_rotatable(false);
        show_dihed_counts(dlg);
        return -1;
    case 102:
        // All four atoms must be picked, a zero marking an empty place; otherwise the button does
        // nothing and shows no message.
        if (selected[1] != 0 && selected[2] != 0 && selected[3] != 0 && selected[4] != 0) {
            if (!add_dihedral_query(q, selected[1], selected[2], selected[3], selected[4]))
                show_error("The list of torsions is full", "Setup Bonds");
            fill_rows();
            show_dihed_counts(dlg);
        }
        return -1;
    case 103: {
        const int row = dihed_setup.selected;
        // Covers both -1, no row selected, and an index past the end of the list.
        if (row < 0 || row >= static_cast<int>(dihed_setup.rows.size()))
            return -1;
        int a = 0, b = 0, c = 0, d = 0;
        // The torsion is removed by its atoms, read back from the row text, and not by its
        // position.
        if (std::sscanf(dihed_setup.rows[static_cast<std::size_t>(row)].c_str(), "%d %d %d %d", &a, &b, &c, &d) == 4)
            remove_dihedral_query(q, a, b, c, d);
        fill_rows();
        dihed_setup.selected = -1;
        show_dihed_counts(dlg);
        return -1;
    }
    case 104:
    case 105: {
        int& flag = id == 104 ? incl_amide_ester : incl_alkenes;
        // The flag is flipped here and the box set to match, so the box is not read. The rebuild
        // replaces the list, which also drops torsions added by hand if a rotatable bond is found.
        flag = flag ? 0 : 1;
        set_dlg_check(dlg, id, flag);
        add_all_rotatable(true);
        show_dihed_counts(dlg);
        return -1;
    }
    case 1: return 1;
    case 2: return 0;
    default: return -1;
    }
}
