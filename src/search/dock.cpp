// Docking: Auto Dock (Monte Carlo passes of rigid-body moves, each pass
// minimized and booked like a KQFX conformer) and Dynamic Dock (Metropolis
// simulated annealing of the same moves), with the docking box and the moves
// they share.
#include "search/dock.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/log.h"
#include "base/matrix4.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "formats/qfxcard.h"
#include "formats/vrx.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/geometry.h"
#include "search/kqfx.h"
#include "ui/abort.h"
#include "ui/redraw.h"
#include "ui/searchprogress.h"
#include "ui/status.h"

DockSet dockset{1.0f, 15.0f, 3.0f, 0.5f, 0.2f, 5};
void (*dock_move_observer)() = nullptr;

namespace {

constexpr unsigned DOCK_SEED = 1234;
// A member this far outside the box still counts as inside: the box is
// made from the coordinates and single-precision moves round them.
constexpr double BOX_SLACK = 1e-4;
// Halvings of a move that would carry a member out of the box before it
// is given up (the members stay where they were).
constexpr int MAX_HALVINGS = 12;
// Rejections in a row between two pumps of the progress window.
constexpr int PUMP_EVERY = 20;

// The state of one run: the undo set (single precision, as the moves save
// and restore it), the lowest arrangement, the box and the moved groups.
struct DockRun {
    DockBox box{};
    int groups[MAXSUBSTR] = {};
    int ngroups = 0;
    std::vector<float> undo;
    std::vector<double> before;   // members before the move under way
    std::vector<double> best;
    bool have_best = false;
    double energy = 0.0;          // last energy computed
    double lowest = 0.0;          // lowest energy kept
    long moves = 0, accepted = 0;
    int status_calls = 0;
};
DockRun run;

double draw() { return kqfx_rand() / 32767.0; }

bool is_member(int i, int k) { return (atoms[i].substr & (1u << k)) != 0; }

// Copies of the coordinates, three per atom from atom 1 on: the undo set
// in single precision, the lowest arrangement in double.
template <typename T>
void copy_coordinates_out(std::vector<T>& v)
{
    v.resize(static_cast<std::size_t>(natom + 1) * 3);
    for (int i = 1; i <= natom; ++i) {
        const auto u = static_cast<std::size_t>(i) * 3;
        v[u] = static_cast<T>(atoms[i].x);
        v[u + 1] = static_cast<T>(atoms[i].y);
        v[u + 2] = static_cast<T>(atoms[i].z);
    }
}

template <typename T>
void copy_coordinates_in(const std::vector<T>& v)
{
    for (int i = 1; i <= natom; ++i) {
        const auto u = static_cast<std::size_t>(i) * 3;
        atoms[i].x = v[u];
        atoms[i].y = v[u + 1];
        atoms[i].z = v[u + 2];
    }
}

void save_undo() { copy_coordinates_out(run.undo); }
void restore_undo() { copy_coordinates_in(run.undo); }

void save_best(double e)
{
    copy_coordinates_out(run.best);
    run.have_best = true;
    run.lowest = e;
}

void restore_best()
{
    if (run.have_best)
        copy_coordinates_in(run.best);
}

void save_members(int k)
{
    run.before.resize(static_cast<std::size_t>(natom + 1) * 3);
    for (int i = 1; i <= natom; ++i)
        if (is_member(i, k)) {
            const auto u = static_cast<std::size_t>(i) * 3;
            run.before[u] = atoms[i].x;
            run.before[u + 1] = atoms[i].y;
            run.before[u + 2] = atoms[i].z;
        }
}

void restore_members(int k)
{
    for (int i = 1; i <= natom; ++i)
        if (is_member(i, k)) {
            const auto u = static_cast<std::size_t>(i) * 3;
            atoms[i].x = run.before[u];
            atoms[i].y = run.before[u + 1];
            atoms[i].z = run.before[u + 2];
        }
}

// True when no member left the box or, lying outside it already, moved
// further away on any axis.
bool members_in_box(int k)
{
    const DockBox& b = run.box;
    for (int i = 1; i <= natom; ++i) {
        if (!is_member(i, k))
            continue;
        const auto u = static_cast<std::size_t>(i) * 3;
        const double now[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        for (int a = 0; a < 3; ++a) {
            const double lo = b.lo[a] - BOX_SLACK, hi = b.lo[a] + b.size + BOX_SLACK;
            const double was = run.before[u + static_cast<std::size_t>(a)];
            if ((now[a] < lo && now[a] < was) || (now[a] > hi && now[a] > was))
                return false;
        }
    }
    return true;
}

// Moves the members of k by t along axis (0..2).
void shift_members(int k, int axis, double t)
{
    for (int i = 1; i <= natom; ++i)
        if (is_member(i, k))
            (axis == 0 ? atoms[i].x : axis == 1 ? atoms[i].y : atoms[i].z) += t;
}

// Rotates the members of k by angle degrees about axis (1..3) through their centroid.
void rotate_members(int k, int axis, float angle)
{
    double c[3] = {0.0, 0.0, 0.0};
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        if (is_member(i, k)) {
            c[0] += atoms[i].x;
            c[1] += atoms[i].y;
            c[2] += atoms[i].z;
            ++n;
        }
    if (n == 0)
        return;
    for (double& v : c)
        v /= n;
    Matrix4 to_origin, rot, back, m;
    make_shift_matrix4(to_origin, static_cast<float>(-c[0]), static_cast<float>(-c[1]), static_cast<float>(-c[2]));
    make_rotation_matrix4(rot, axis, angle);
    make_shift_matrix4(back, static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    multiply_matrix4(to_origin, rot, m);
    multiply_matrix4(m, back, m);
    transform_atoms(m, k);
}

// One rigid-body move of substructure k, then its energy (run.energy) and
// the Metropolis test against e0 at temperature temp. A move that would
// carry a member out of the docking box is halved until it does not.
bool dock_move(int k, double temp, double rotangle, double e0)
{
    const double scale = temp <= 1.0 ? dockset.displacement * temp : dockset.displacement;
    int m = static_cast<int>(6.0 * draw() + 1.0);
    if (m > 6)
        m = 6;
    save_members(k);
    bool fits = false;
    if (m <= 3) {
        double t = (draw() - 0.5) * run.box.size * scale;
        for (int h = 0; h <= MAX_HALVINGS && !fits; ++h, t *= 0.5) {
            shift_members(k, m - 1, t);
            fits = members_in_box(k);
            if (!fits)
                restore_members(k);
        }
    } else {
        double angle = std::tan(draw() * 3.14156 - 1.57078) * rotangle;
        for (int h = 0; h <= MAX_HALVINGS && !fits; ++h, angle *= 0.5) {
            rotate_members(k, m - 3, static_cast<float>(std::fmod(angle, 360.0)));
            fits = members_in_box(k);
            if (!fits)
                restore_members(k);
        }
    }
    run.energy = compute_energy();
    ++run.moves;
    bool accept = true;
    if (!(run.energy <= e0))
        accept = std::exp((e0 - run.energy) / temp) >= draw();
    if (accept)
        ++run.accepted;
    return accept;
}

void start_run()
{
    run = DockRun{};
    run.box = compute_dock_box();
    run.ngroups = docking_groups(run.groups);
}

void notify_observer()
{
    if (dock_move_observer != nullptr)
        dock_move_observer();
}

// Escape, or a button of the progress window, between rejected moves.
bool auto_dock_interrupted(int rejections)
{
    char key = 0;
    poll_abort(&key);
    if (rejections % PUMP_EVERY == 0)
        pump_search_messages();
    return get_abort_flag() != 0 || get_kqfx_status() != KST_RUNNING;
}

void set_file_name(char* dst, const char* base, const char* ext)
{
    const std::string name = std::string(base) + ext;
    std::snprintf(dst, 256, "%s", name.c_str());
}

} // namespace

void reset_dock_settings()
{
    dockset.displacement = 1.0f;
    dockset.baseangle = 15.0f;
    dockset.starttemp = 3.0f;
    dockset.cooling = 0.5f;
    dockset.echange = 0.2f;
    dockset.nochange = 5;
}

void get_substructure_box(int k, float box[6])
{
    for (int a = 0; a < 3; ++a) {
        box[a] = 10000.0f;
        box[a + 3] = -10000.0f;
    }
    bool found = false;
    for (int i = 1; i <= natom; ++i) {
        if (!is_member(i, k))
            continue;
        found = true;
        const float c[3] = {static_cast<float>(atoms[i].x), static_cast<float>(atoms[i].y),
                            static_cast<float>(atoms[i].z)};
        for (int a = 0; a < 3; ++a) {
            if (c[a] < box[a])
                box[a] = c[a];
            if (c[a] > box[a + 3])
                box[a + 3] = c[a];
        }
    }
    if (!found)
        box[0] = box[3] = 0.0f;
}

DockBox compute_dock_box()
{
    DockBox b{{10000.0f, 10000.0f, 10000.0f}, 0.0f};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < MAXSUBSTR; ++k) {
        if (substr.used[k] == 0)
            continue;
        float g[6];
        get_substructure_box(k, g);
        if (g[3] - g[0] == 0.0f)
            continue;
        for (int a = 0; a < 3; ++a) {
            sum[a] += g[a + 3] - g[a];
            if (g[a] < b.lo[a])
                b.lo[a] = g[a];
        }
    }
    for (float s : sum)
        if (s > b.size)
            b.size = s;
    return b;
}

int docking_groups(int list[MAXSUBSTR])
{
    auto has_members = [](int k) {
        for (int i = 1; i <= natom; ++i)
            if (is_member(i, k))
                return true;
        return false;
    };
    int n = 0;
    for (int k = 1; k < MAXSUBSTR; ++k)
        if (substr.used[k] != 0 && has_members(k))
            list[n++] = k;
    // The host alone is moved only when it is all there is.
    if (n == 0 && substr.used[0] != 0 && has_members(0))
        list[n++] = 0;
    return n;
}

void print_dock_status(int step, double temperature)
{
    if (step == 5 && temperature == 0.0) {
        run.status_calls = 0;
        log_line("Docking\n   Step         T            E     Lowest E\n");
    } else {
        log_line("%7d %9.4f %12.4f %12.4f\n", step, temperature, run.energy, run.lowest);
    }
    ++run.status_calls;
    if (run.status_calls == 1 || run.status_calls % 15 == 0)
        refresh_output_window();
}

DockOutcome run_auto_dock()
{
    DockOutcome out;
    KqfxRun& r = kqfxrun;
    const KqfxSet& s = kqfxset;
    run = DockRun{};
    print_dock_status(5, 0.0);
    kqfx_srand(DOCK_SEED);
    set_kqfx_defaults();
    std::snprintf(indir, sizeof indir, "%s", outdir);
    set_file_name(r.tmpfile, s.jobname, ".tmp");
    set_file_name(r.rmsfile, s.jobname, ".rms");
    set_file_name(r.pkmfile, s.jobname, ".pkm");
    set_file_name(r.rstfile, s.jobname, ".rst");
    open_search_progress();
    quietflag = 1;
    r.searchended = 0;
    set_kqfx_status(KST_RUNNING);
    start_search_bookkeeping();
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        end_calculation();
        close_search_progress();
        quietflag = 0;
        out.message = "Error setting up Dock Job";
        out.caption = "Error";
        return out;
    }
    JobScope job;
    set_abort_flag(0);
    const char* output = outname;
    char outfile[256];
    std::snprintf(outfile, sizeof outfile, "%s", output);
    start_run();
    double e0 = compute_energy();
    out.start_energy = e0;
    VRXFOUT(1);
    save_undo();
    center_atoms(-1);
    minimize_structure(min_settings());
    bool stopped = get_abort_flag() != 0;
    measure_conformer();
    r.emin = r.ecur;
    r.confE[static_cast<std::size_t>(r.nfound)] = static_cast<float>(r.ecur);
    r.nminimized += 1;
    r.nfound += 1;
    r.lastresult = 0;
    int k = 0;
    find_duplicate(0, &k);
    if (k > 0)
        r.ilowrec = k;
    save_best(r.ecur);
    const double temp = dockset.starttemp;
    while (!stopped) {
        // A pass: one move of every group against e0; a rejection puts
        // every atom back and starts the pass again.
        int g = 0, rejections = 0;
        while (g < run.ngroups && !stopped) {
            const bool ok = dock_move(run.groups[g], temp, dockset.baseangle, e0);
            if (!ok)
                restore_undo();
            notify_observer();
            if (ok) {
                ++g;
                continue;
            }
            g = 0;
            ++rejections;
            stopped = auto_dock_interrupted(rejections);
        }
        if (stopped)
            break;
        e0 = run.ngroups > 0 ? run.energy : compute_energy();
        save_undo();
        // Redrawn, not refitted: a fit moves every atom, and the box stays where it is.
        redraw_view();
        minimize_structure(min_settings());
        if (get_abort_flag() != 0) {
            stopped = true;
            break;
        }
        measure_conformer();
        r.nminimized += 1;
        if (r.ecur >= 1000.0 && r.emin < 5000.0) {
            restore_undo();
            r.lastresult = 10;
            // No stop rule applies here, but Stop and Pause still do.
            pump_search_messages();
            stopped = get_kqfx_status() != KST_RUNNING;
            continue;
        }
        if (find_duplicate(0, &k) == 0) {
            if (k > 0) {
                r.timesfound[static_cast<std::size_t>(k)] += 1;
                r.lastresult = 1;
                if (k != r.ilastfound) {
                    if (r.emin + s.Ewindow > r.ecur)
                        r.ndup += 1;
                    r.ilastfound = k;
                }
            }
        } else if (r.emin + s.Ewindow > r.ecur) {
            r.nfound += 1;
            r.lastnewmin = r.nminimized;
            r.lastresult = 0;
            std::snprintf(title, sizeof title, "%d %9.3f ", r.nfound + 1, r.ecur);
            std::snprintf(outname, sizeof outname, "%s", outfile);
            set_append_flag(1);
            VRXFOUT(1);
            ++out.stored;
            if (r.ecur < r.emin) {
                r.emin = r.ecur;
                r.ilowrec = k;
                save_best(r.ecur);
            }
        } else {
            r.lastresult = 2;
        }
        pump_search_messages();
        if (test_search_stop() == 0)
            break;
    }
    if (stopped) {
        set_abort_flag(0);
        close_search_progress();
        r.searchended = 1;
    }
    restore_best();
    out.best_energy = compute_energy();
    end_calculation();
    quietflag = 0;
    remove_file(outdir, r.rmsfile);
    std::snprintf(outname, sizeof outname, "%s", outfile);
    out.ran = 1;
    out.moves = run.moves;
    out.accepted = run.accepted;
    out.minimized = r.nminimized;
    out.stopped = stopped || r.kqfxstatus != KST_RUNNING;
    fit_view();
    redraw_view();
    return out;
}

DockOutcome run_dynamic_dock()
{
    DockOutcome out;
    run = DockRun{};
    print_dock_status(5, 0.0);
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        end_calculation();
        out.message = "Error setting up Dock Job";
        out.caption = "Error";
        return out;
    }
    JobScope job;
    set_abort_flag(0);
    const bool native = outfmt == FMT_VRX;
    auto write_structure = [native]() { native ? VRXFOUT(1) : MOD2MMP2(0); };
    write_structure();
    kqfx_srand(DOCK_SEED);
    double temp = dockset.starttemp;
    double rotangle = dockset.baseangle;
    const double change = dockset.echange;
    double previous = 10000.0, cooled = 0.0;
    int nochange = 0;
    long step = 0;
    start_run();
    double e = compute_energy();
    run.energy = e;
    out.start_energy = e;
    // The starting arrangement is the first one found: a run never ends on
    // a higher one than it was given.
    save_best(e);
    bool stopped = false;
    for (bool first = true;; first = false) {
        if (step % 10 == 0) {
            redraw_view();   // not refitted: a fit moves the atoms out of the box's frame
            print_dock_status(static_cast<int>(step), temp);
        }
        if (!first) {
            if (previous - change <= e && e < previous + change)
                ++nochange;
            else
                nochange = 0;
            previous = e;
            if (e < run.lowest)
                save_best(e);
            if (step > 1000) {
                step = 0;
                cooled += dockset.cooling;
                temp = dockset.starttemp / (cooled + 1.0);
                rotangle = dockset.baseangle * temp;
            }
            if (temp < 1.0 && (temp < 0.1 || (nochange >= dockset.nochange && run.lowest + 2.0 * change > e)))
                break;
        }
        save_undo();
        const double e0 = e;
        int rejections = 0;
        for (int g = 0;;) {
            if (g == 0) {
                char key = 0;
                poll_abort(&key);
                if (get_abort_flag() != 0) {
                    stopped = true;
                    break;
                }
            }
            if (g >= run.ngroups)
                break;
            const bool ok = dock_move(run.groups[g], temp, rotangle, e0);
            ++step;
            if (ok) {
                e = run.energy;
                notify_observer();
                ++g;
                continue;
            }
            restore_undo();
            notify_observer();
            e = e0;
            if (++rejections >= 1000)
                break;
            g = 0;
        }
        if (stopped)
            break;
    }
    // The arrangement the run ends on counts when it is the lowest.
    if (e < run.lowest)
        save_best(e);
    restore_best();
    out.best_energy = compute_energy();
    set_append_flag(1);
    write_structure();
    end_calculation();
    if (stopped)
        set_abort_flag(0);
    out.ran = 1;
    out.moves = run.moves;
    out.accepted = run.accepted;
    out.final_temperature = temp;
    out.stopped = stopped;
    fit_view();
    redraw_view();
    return out;
}
