// Frames of the movie player: one structure of a multi-structure file read
// as the current structure; the frame counters and picture names.
#include "files/movieplayer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "base/filestate.h"
#include "base/superpose.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "base/fmtcodes.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "files/keepstructure.h"
#include "forcefield/typing/typing.h"
#include "formats/format_table.h"
#include "formats/ircpath.h"
#include "graphics/display.h"
#include "graphics/plots.h"
#include "graphics/view.h"
#include "model/atomclear.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "ui/status.h"

MovieSet movieset = {0, 0, 0, 1, 0, 0, 0, 0};

void reset_movie(int n)
{
    movieset.stop = 0;
    movieset.orient = 0;
    movieset.merge = 0;
    movieset.playpos = 1;
    movieset.steppos = 0;
    movieset.playing = 0;
    movieset.nframes = n;
    movieset.reversed = 0;
}

int movie_is_irc(int fmt) { return fmt == FMT_GAUSS_IRC || fmt == FMT_GAUSS_FCHK_IRC ? 1 : 0; }

void set_movie_orient(int on)
{
    movieset.orient = on ? 1 : 0;
    movieset.merge = movieset.orient;
    if (on) {
        fitatoms = FitAtoms{};
        fitatoms.count = 6;
        for (int k = 0; k < 6; ++k)
            fitatoms.atom[k] = k + 1;
    }
}

int movie_source_frame(int f)
{
    if (movieset.reversed && movie_is_irc(infmt) && movieset.nframes > 0)
        return movieset.nframes - f + 1;
    return f;
}

void orient_onto_previous(const std::vector<Vec3>& previous)
{
    const int n = static_cast<int>(previous.size());
    if (n <= 5)
        return;
    std::vector<Vec3> old_pts, new_pts;
    for (int k = 0; k < fitatoms.count && k < 50; ++k) {
        const int a = fitatoms.atom[k];
        if (a < 1 || a > n || a > natom)
            continue;
        old_pts.push_back(previous[static_cast<size_t>(a - 1)]);
        new_pts.push_back(Vec3{atoms[a].x, atoms[a].y, atoms[a].z});
    }
    const int m = static_cast<int>(new_pts.size());
    if (m == 0)
        return;
    const Vec3 c_old = centroid(m, old_pts.data()), c_new = centroid(m, new_pts.data());
    centre_points(old_pts.data(), m);
    centre_points(new_pts.data(), m);
    double r[3][3];
    best_rotation(old_pts.data(), new_pts.data(), nullptr, m, r);
    for (int i = 1; i <= natom; ++i) {
        const Vec3 p = rotate(r, Vec3{atoms[i].x - c_new.x, atoms[i].y - c_new.y, atoms[i].z - c_new.z});
        atoms[i].x = p.x + c_old.x;
        atoms[i].y = p.y + c_old.y;
        atoms[i].z = p.z + c_old.z;
    }
}

int movie_format_supported(int fmt)
{
    const FormatEntry* e = format_entry(fmt);
    return e != nullptr && e->movie ? 1 : 0;
}

namespace {

// The atoms' elements and bonds, in order: two structures with the same list
// are the same molecule.
std::vector<int> topology()
{
    std::vector<int> t;
    t.reserve(static_cast<size_t>(natom) * (2 * MAXIAT + 1));
    for (int i = 1; i <= natom; ++i) {
        t.push_back(atoms[i].atnum);
        for (int s = 0; s < MAXIAT; ++s) {
            t.push_back(atoms[i].iat[s]);
            t.push_back(atoms[i].bo[s]);
        }
    }
    return t;
}

} // namespace

int read_structure_record(int n)
{
    // Each structure replaces the last, with the steps after a read: bonds,
    // types (native and PDB files carry theirs), colours and the view.
    // A structure that cannot be read leaves the one shown before it.
    KeptStructure kept;
    // The energies and properties shown were the last structure's: a
    // structure picked from the file starts without any (a file that gives
    // figures of its own, as a quantum-chemistry output does, sets them).
    const Energies energies_before = energies;
    const MolProps molprops_before = molprops;
    const ShownCalc shown_before = shown_calc;
    const std::vector<int> bonds_before = topology();
    const FixDist fixdist_before = fixdist;
    const FixAng fixang_before = fixang;
    const FixTor fixtor_before = fixtor;
    empty_structure_tables_in_use();
    energies = Energies{};
    clear_molprops();
    if (!read_format_record(infmt, n, 0)) {
        kept.restore();
        energies = energies_before;
        molprops = molprops_before;
        shown_calc = shown_before;
        return 0;
    }
    rebuild_bond_list();
    if (infmt != FMT_VRX && infmt != FMT_PDB)
        show_status(type_atoms());
    {
        // Another molecule (benzene after propanol) takes nothing of the
        // last one: no restraints, driver entries or run notes. A frame of
        // the same molecule (a conformer, a movie frame) keeps its
        // restraints; the last run's figures are not its own either way.
        // Restraints the record itself carries are its own and stay.
        const Energies read_energies = energies;
        const MolProps read_molprops = molprops;
        const ShownCalc read_shown = shown_calc;
        const FixDist read_fixdist = fixdist;
        const FixAng read_fixang = fixang;
        const FixTor read_fixtor = fixtor;
        const bool another = topology() != bonds_before;
        derived_changed(another ? Change::STRUCTURE : Change::EDIT);
        energies = read_energies;
        molprops = read_molprops;
        shown_calc = read_shown;
        if (another) {
            if (std::memcmp(&read_fixdist, &fixdist_before, sizeof read_fixdist) != 0)
                fixdist = read_fixdist;
            if (std::memcmp(&read_fixang, &fixang_before, sizeof read_fixang) != 0)
                fixang = read_fixang;
            if (std::memcmp(&read_fixtor, &fixtor_before, sizeof read_fixtor) != 0)
                fixtor = read_fixtor;
        }
    }
    color_atoms();
    fit_view();
    // The summary's figures (molecular weight, XLogP) and the status bar's
    // atom count are this frame's.
    repaint_output_window();
    update_status_bar();
    // A structure just taken from its file holds no changes to save.
    note_structure_kept();
    return 1;
}

int load_movie_frame(int f)
{
    if (f < 1 || (movieset.nframes > 0 && f > movieset.nframes) || !movie_format_supported(infmt))
        return 0;
    std::vector<Vec3> previous;
    if (movieset.orient)
        for (int i = 1; i <= natom; ++i)
            previous.push_back(Vec3{atoms[i].x, atoms[i].y, atoms[i].z});
    if (!read_structure_record(movie_source_frame(f)))
        return 0;
    if (movieset.orient) {
        // Turned onto the frame before, then fitted again.
        orient_onto_previous(previous);
        fit_view();
    }
    show_irc_inset();
    return 1;
}

void show_irc_inset()
{
    if (movie_is_irc(infmt) && ircdata.npts > 0 && static_cast<int>(ircdata.energy.size()) == ircdata.npts) {
        ircinset.energy = ircdata.energy;
        ircinset.shown = ircdata.curpt - 1;
        ircinset.reversed = movieset.reversed;
    } else {
        ircinset = IrcInset{};
    }
}

int next_step_frame(int steppos, int playpos, int n)
{
    if (playpos != 1)
        steppos = playpos;
    if (steppos >= n || steppos < 0)
        steppos = 0;
    return steppos + 1;
}

std::string movie_frame_name(const char* name, int f, const char* ext)
{
    const char* dot = std::strchr(name, '.');
    const size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    char num[16];
    std::snprintf(num, sizeof num, f < 10 ? "00%d" : f < 100 ? "0%d" : "%d", f);
    std::string out(name, base);
    out += num;
    out += ext;
    if (out.size() > 255)
        return {};
    return out;
}
