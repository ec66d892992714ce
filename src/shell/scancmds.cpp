// The dialogs and commands of the torsion scans.
#include "shell/scancmds.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/log.h"
#include "build/rotbond.h"
#include "edit/fixtables.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typing.h"
#include "formats/qfxcard.h"
#include "formats/vrx.h"
#include "graphics/display.h"
#include "graphics/plots.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/anglemap.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "search/querylist.h"
#include "search/scans.h"
#include "search/searchset.h"
#include "ui/abort.h"
#include "ui/filedialogs.h"
#include "ui/msgbox.h"
#include "ui/plotwin.h"
#include "ui/redraw.h"

namespace {

constexpr const char* DD_CAPTION = "Dihedral Driver Setup";

// This and outquery return references, so callers both read and set the shared run flags through
// them. The driver's setup and Rot_E use the same Output Query flag.
int& drive_from_start() { return ddrunflags.flag1; }
int& outquery() { return ddrunflags.flag2; }

// Atom numbers count from 1, so a 0 in any of the four places means the entry is not set.
bool torsion_full(int e)
{
    return fixtor.a[e] != 0 && fixtor.b[e] != 0 && fixtor.c[e] != 0 && fixtor.d[e] != 0;
}

// Shows entry e in the dialog's first (row 0) or second row, with its angle as measured in the
// present structure. with_range is false for an entry just filled from the selection, whose start,
// end and step have not been entered for it yet.
void show_row(DlgHandle dlg, int e, int row, bool with_range)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %d %d %d", fixtor.a[e], fixtor.b[e], fixtor.c[e], fixtor.d[e]);
    set_dlg_text(dlg, row == 0 ? DD_ATOMS1 : DD_ATOMS2, buf);
    std::snprintf(buf, sizeof buf, "%5.0f", measure_dihedral(fixtor.a[e], fixtor.b[e], fixtor.c[e], fixtor.d[e]));
    set_dlg_text(dlg, row == 0 ? DD_CURRENT1 : DD_CURRENT2, buf);
    if (!with_range)
        return;
    const int ids[3] = {row == 0 ? DD_START1 : DD_START2, row == 0 ? DD_FINAL1 : DD_FINAL2,
                        row == 0 ? DD_STEP1 : DD_STEP2};
    const int v[3] = {fixtor.start[e], fixtor.end[e], fixtor.step[e]};
    for (int k = 0; k < 3; ++k) {
        std::snprintf(buf, sizeof buf, "%d", v[k]);
        set_dlg_text(dlg, ids[k], buf);
    }
}

void set_entry_atoms(int e, const int t[4])
{
    fixtor.a[e] = t[0];
    fixtor.b[e] = t[1];
    fixtor.c[e] = t[2];
    fixtor.d[e] = t[3];
}

// Reads one row into entry e; false (box shown) on the first empty field or
// a step of 0.
bool read_row(DlgHandle dlg, int e)
{
    // Entry 0 reads the first row and entry 1 the second. Each value is stored as soon as it is
    // read, so a refusal part way leaves the earlier fields of the row changed.
    const int start = e == 0 ? DD_START1 : DD_START2, fin = e == 0 ? DD_FINAL1 : DD_FINAL2,
              step = e == 0 ? DD_STEP1 : DD_STEP2;
    char buf[32], msg[64];
    if (get_dlg_text(dlg, start, buf, sizeof buf) == 0) {
        std::snprintf(msg, sizeof msg, "You must input a start angle for angle %d.", e + 1);
        show_error(msg, DD_CAPTION);
        return false;
    }
    fixtor.start[e] = dlg_text_to_int(buf);
    if (get_dlg_text(dlg, fin, buf, sizeof buf) == 0) {
        std::snprintf(msg, sizeof msg, "You must input a final angle for angle %d.", e + 1);
        show_error(msg, DD_CAPTION);
        return false;
    }
    fixtor.end[e] = dlg_text_to_int(buf);
    // No test for an empty field is needed: it reads as 0, which the check below refuses along
    // with a typed 0.
    get_dlg_text(dlg, step, buf, sizeof buf);
    const int s = dlg_text_to_int(buf);
    if (s == 0) {
        std::snprintf(msg, sizeof msg, "You must input a step for angle %d.", e + 1);
        show_error(msg, DD_CAPTION);
        return false;
    }
    fixtor.step[e] = s;
    // Set only when the whole row was accepted. Rows must be read in order, because reading row 1
    // makes the count 2 whatever row 0 holds.
    fixtor.count = e + 1;
    return true;
}

// Returns the whole file as one string. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string read_text_file(const char* dir, const char* name)
{
    char path[FILE_NAME_CHARS * 2];
    join_path(dir, name, path, sizeof path);
    std::string text;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return text;
    char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

// The query table file when Output Query is on and a list has entries: its
// path, or empty (and the switch cleared) when there is nothing to write or
// the choice was cancelled.
std::string choose_table_file()
{
    // The lists must be brought up to date before the test for emptiness, which decides whether a
    // table is wanted at all.
    evaluate_queries();
    if (query_lists_empty(querylist()))
        outquery() = 0;
    if (outquery() != 1)
        return std::string();
    // The choice lands in outdir and outname, the same variables that hold the structure output;
    // run_dihedral_driver saves and restores them around this call.
    if (choose_out_file() != 1) {
        outquery() = 0;
        return std::string();
    }
    char path[FILE_NAME_CHARS * 2];
    join_path(outdir, outname, path, sizeof path);
    return path;
}

void plot_map(int ntor, const int atoms_[4], const char* caption)
{
    // Kind 2 is the two-angle map and kind 1 the one-angle curve; show_energy_plot uses the atoms
    // only for kind 1.
    show_energy_plot(ntor > 1 ? 2 : 1, atoms_, caption);
}

} // namespace

// Fills the setup dialog from the torsion the user has marked and the entries already set. The
// marked torsion comes from four selected atoms or, failing those, from three marked bonds.
// Returns 0 when there is neither a marked torsion nor a complete entry, 1 otherwise.
int ddrive_init(DlgHandle dlg)
{
    const bool four = selected[1] != 0 && selected[2] != 0 && selected[3] != 0 && selected[4] != 0;
    const bool three_bonds = bond_marks.a[0] != 0 && bond_marks.a[1] != 0 && bond_marks.a[2] != 0;
    if (!four && !three_bonds && !torsion_full(0) && !torsion_full(1)) {
        show_error("You must select four atoms first", "Ddrive Setup");
        return 0;
    }
    check_radio(dlg, std::array<int, 2>{DD_LAST, DD_ORIGINAL}.data(), drive_from_start() ? DD_ORIGINAL : DD_LAST, 2);
    set_dlg_check(dlg, DD_OUTQUERY, outquery());
    if (fixtor.count > 2) {
        show_error("Two angles already set.  Select Reset from Mark Menu to start again.", DD_CAPTION);
        return 1;
    }
    int t[4] = {0, 0, 0, 0};
    if (four) {
        for (int k = 0; k < 4; ++k)
            t[k] = selected[static_cast<std::size_t>(k + 1)];
        // A torsion is the same read from either end, so it is turned to begin with the lower end
        // atom: 9 7 5 2 becomes 2 5 7 9. same() compares place by place and would miss a reversed
        // copy.
        if (selected[1] >= selected[4])
            std::swap(t[0], t[3]), std::swap(t[1], t[2]);
    } else if (three_bonds) {
        torsion_from_bonds(t);
        if (t[0] > t[3])
            std::swap(t[0], t[3]), std::swap(t[1], t[2]);
    }
    auto same = [&](int e) {
        return t[0] == fixtor.a[e] && t[1] == fixtor.b[e] && t[2] == fixtor.c[e] && t[3] == fixtor.d[e];
    };
    // The marked torsion is already an entry. The marks are cleared and t is zeroed, so that it is
    // not entered a second time; from here on t[0] == 0 means there is no new torsion.
    if (t[0] != 0 && (same(0) || same(1))) {
        for (int k = 1; k <= 4; ++k)
            selected[static_cast<std::size_t>(k)] = 0;
        bond_marks.a[0] = bond_marks.b[0] = bond_marks.a[1] = bond_marks.b[1] = 0;
        t[0] = t[1] = t[2] = t[3] = 0;
    }
    if (fixtor.count <= 0) {
        fixtor.count = 0;
        if (t[0] != 0) {
            // The atoms are stored but the count stays 0; read_row raises it when the angles have
            // been accepted.
            set_entry_atoms(0, t);
            show_row(dlg, 0, 0, false);
        } else if (torsion_full(0)) {
            // No new torsion, but entry 0 still holds a complete one, so it is offered again with
            // its range.
            show_row(dlg, 0, 0, true);
        }
    } else if (fixtor.count == 1) {
        show_row(dlg, 0, 0, true);
        if (t[0] != 0) {
            // With one angle already set, the new torsion becomes the second entry, and the text
            // shown in its row is what makes OK read that row.
            set_entry_atoms(1, t);
            show_row(dlg, 1, 1, false);
        }
    } else {
        show_row(dlg, 0, 0, true);
        show_row(dlg, 1, 1, true);
    }
    return 1;
}

// Returns SCAN_DLG_STAY to keep the dialog open, 1 for an accepted setup, 0 for Cancel, and
// DD_NEXT when the first angle is stored and a second is to follow.
int ddrive_command(DlgHandle dlg, int id)
{
    switch (id) {
    case DD_LAST:
    case DD_ORIGINAL:
        drive_from_start() = id == DD_ORIGINAL ? 1 : 0;
        check_radio(dlg, std::array<int, 2>{DD_LAST, DD_ORIGINAL}.data(), id, 2);
        return SCAN_DLG_STAY;
    case DD_OUTQUERY:
        outquery() = outquery() ? 0 : 1;
        set_dlg_check(dlg, DD_OUTQUERY, outquery());
        return SCAN_DLG_STAY;
    case DD_NEXT:
        // Starting from 0 means a refused row leaves no angle counted as set.
        fixtor.count = 0;
        if (!read_row(dlg, 0))
            return SCAN_DLG_STAY;
        fixtor.count = 1;
        // The count is now 1, so the next ddrive_init shows this angle in row one and puts a newly
        // marked torsion in row two.
        return DD_NEXT;
    case 1: {
        fixtor.count = 0;
        if (!read_row(dlg, 0))
            return SCAN_DLG_STAY;
        char buf[64];
        // The second row counts only when its atoms field has text, so a one-angle drive is not
        // asked for a second range.
        if (get_dlg_text(dlg, DD_ATOMS2, buf, sizeof buf) > 0 && !read_row(dlg, 1))
            return SCAN_DLG_STAY;
        // A step that never reaches its final angle, or a grid larger than
        // the map, would run without end or past the map: refused here.
        const std::string why = check_drive_setup();
        if (!why.empty()) {
            show_error(why.c_str(), DD_CAPTION);
            return SCAN_DLG_STAY;
        }
        return 1;
    }
    case 2:
        return 0;
    default:
        return SCAN_DLG_STAY;
    }
}

void run_dihedral_driver()
{
    if (natom < 2)
        return;
    if (choose_batch_output() != 1 || check_file_exists() != 1)
        return;
    // The structure output is chosen first and copied here, because choosing the query table's
    // file below can overwrite the same variables. Without the restore the structures would go to
    // the table's file.
    char sdir[FILE_NAME_CHARS], sname[FILE_NAME_CHARS];
    std::memcpy(sdir, outdir, sizeof sdir);
    std::memcpy(sname, outname, sizeof sname);
    const int sfmt = outfmt, sappend = get_append_flag();
    const std::string table = choose_table_file();
    std::memcpy(outdir, sdir, sizeof sdir);
    std::memcpy(outname, sname, sizeof sname);
    outfmt = sfmt;
    set_append_flag(sappend);
    ScanResult r;
    {
        // The inner block ends the job before the message box, the redraw and the plot.
        JobScope job;
        r = drive_torsions(drive_from_start() != 0, table);
    }
    if (!r.message.empty())
        show_error(r.message.c_str(), "Dihedral Driver");
    redraw_view();
    // Tested apart from the message: a run that stopped with an error still plots the points it
    // has.
    if (r.points > 0) {
        const int a[4] = {fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0]};
        plot_map(fixtor.count, a, fixtor.count > 1 ? "Two Angle Plot" : "One Angle Plot");
    }
}

int rot_e_init(DlgHandle dlg)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", rotescan.steps);
    set_dlg_text(dlg, RE_STEP, buf);
    std::snprintf(buf, sizeof buf, "%d", rotescan.maxiter);
    set_dlg_text(dlg, RE_TOTAL, buf);
    set_dlg_check(dlg, RE_OUTQUERY, outquery());
    return 1;
}

int rot_e_command(DlgHandle dlg, int id)
{
    switch (id) {
    case RE_OUTQUERY:
        outquery() = outquery() ? 0 : 1;
        set_dlg_check(dlg, RE_OUTQUERY, outquery());
        return SCAN_DLG_STAY;
    case 1: {
        char buf[6];
        get_dlg_text(dlg, RE_STEP, buf, sizeof buf);
        const int step = dlg_text_to_int(buf);
        get_dlg_text(dlg, RE_TOTAL, buf, sizeof buf);
        const int total = dlg_text_to_int(buf);
        // A step of 0 or below would never reach the total: refused.
        const std::string why = check_rot_e_steps(step, total);
        if (!why.empty()) {
            show_error(why.c_str(), "Rot_E");
            return SCAN_DLG_STAY;
        }
        // Stored only after the check, so refused input leaves the previous values for the next
        // opening.
        rotescan.steps = step;
        rotescan.maxiter = total;
        return 1;
    }
    case 2:
        return 0;
    default:
        return SCAN_DLG_STAY;
    }
}

namespace {

// Selected atoms take precedence over the first marked bond. rot_e_precheck and run_rot_e both ask
// here, so the bond that was checked is the one that is turned.
void rot_e_bond(int& b, int& c)
{
    if (selected[1] != 0) {
        b = selected[1];
        c = selected[2];
    } else {
        b = bond_marks.a[0];
        c = bond_marks.b[0];
    }
}

} // namespace

// Run before the Rot_E dialog: it makes sure there is a bond to turn and returns 0, after a box,
// when there is none. The old angle map is dropped first, even if a check then fails.
int rot_e_precheck()
{
    anglemap.nmap = 0;
    if ((selected[1] == 0 || selected[2] == 0) && bond_marks.a[0] == 0) {
        show_error("Two atoms must be selected for Rot_E function.", "Rote Setup");
        return 0;
    }
    int b = 0, c = 0;
    rot_e_bond(b, c);
    bool bonded = false;
    // The range test protects the index into atoms, which counts from 1 to natom; the loop then
    // looks for c among the neighbours of b.
    if (b >= 1 && b <= natom)
        for (int s = 0; s < MAXIAT; ++s)
            bonded = bonded || atoms[b].iat[s] == c;
    if (!bonded) {
        show_error("Atoms must be bonded to each other for Rot_E", "Rote Setup");
        return 0;
    }
    // The flag is shared with the dihedral driver, so a setting left from there is cleared and
    // Rot_E begins with Output Query off.
    outquery() = 0;
    return 1;
}

void run_rot_e()
{
    const std::string table = choose_table_file();
    int b = 0, c = 0;
    rot_e_bond(b, c);
    // Passed to the scan and then on to the plot, which needs the four atoms of the torsion for a
    // one-angle curve.
    int tors[4] = {0, 0, 0, 0};
    const ScanResult r = scan_rot_e(b, c, rotescan.steps, rotescan.maxiter, table, tors);
    if (!r.message.empty())
        show_error(r.message.c_str(), "Rot_E");
    redraw_view();
    if (r.points > 0)
        plot_map(1, tors, "RotE");
}

// Reads a structure with its driven angles from a file, shows it and plots its energy map.
// Cancelling the file choice returns before the present structure and map are cleared.
void show_dihedral_map()
{
    reset_plotstate();
    if (choose_batch_input() != 1)
        return;
    anglemap.nmap = 0;
    new_structure();
    int read = 0;
    if (infmt == FMT_VRX) {
        read = VRXFIN(1, 0);
    } else {
        char path[2 * FILE_NAME_CHARS + 2];
        join_path(indir, inname, path, sizeof path);
        read = read_qfx_card_file(path, 1, 0, FF_QFX);
    }
    if (read == 1) {
        // The structure is prepared for display before the angle check below, so a file without
        // angle information still shows its structure.
        show_status(type_atoms());
        rebuild_bond_list();
        color_atoms();
        fit_view();
        dirty |= REDRAW_ALL;
    }
    // A plot takes one or two angles; any other count is refused before the map is read.
    if (fixtor.count <= 0 || fixtor.count > 2) {
        show_error("Error reading dihedral driver file. No angle information found.", "Dihmap Setup");
        return;
    }
    // For a VRX file the map is taken from the file's text in a second reading, after VRXFIN has
    // read the structure.
    if (infmt == FMT_VRX)
        read_dihedral_map_text(read_text_file(indir, inname));
    const int a[4] = {fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0]};
    plot_map(fixtor.count, a, fixtor.count > 1 ? "Two Angle Plot" : "One Angle Plot");
}
