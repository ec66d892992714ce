// The deterministic torsion search: the scan over all combinations, its
// contact screen, pair-energy estimate, best list, result file and log.
#include "search/fastscan.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/status.h"
#include "base/log.h"
#include "build/rotbond.h"
#include "calc/setup.h"
#include "formats/vrx.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/setup/rings.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "search/querylist.h"
#include "ui/abort.h"
#include "ui/redraw.h"

// Scans the chosen torsions depth first through five settings each, ranks the combinations by a
// rough pair energy and passes the best few to a second cycle through a result file. The torsions
// come from the shared query list, which can be filled from the rotatable bonds. The scan turns
// the live atoms in place, so the contact screen and the energy estimate read whatever geometry
// the last torsion call left. The pair table must be built before the scan, and charges must be
// assigned before the first estimate. The ranked list lives in the global result and outlasts the
// run.
FastscanResult fastscan_result;

namespace {

// Takes the first filled neighbour slot that is not the excluded atom; 0 means there is none,
// which works because atom numbers start at 1.
int first_other_neighbour(int atom, int other)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int n = atoms[atom].iat[k];
        if (n != 0 && n != other)
            return n;
    }
    return 0;
}

void set_torsion(int t, int value)
{
    const auto& q = querylist().tor[static_cast<std::size_t>(t)];
    rotbond(q[0], q[1], q[2], q[3], value);
}

// State shared by the whole recursion. The two pointers borrow the pair table and the result list,
// so both must outlive the scan and stay in place.
struct Scan {
    int n = 0;
    std::vector<int> values;
    const std::vector<unsigned char>* types = nullptr;
    std::vector<FastscanEntry>* best = nullptr;
    long insertions = 0;
    bool stopped = false;
};

// Escape ends the scan; the list keeps what was scored.
bool stop_asked(Scan& s)
{
    // The stop is latched: once set, the keyboard is not polled again, so every outer level sees
    // it and the recursion unwinds.
    if (!s.stopped) {
        char key = 0;
        poll_abort(&key);
        if (key == 27 || get_abort_flag() != 0)
            s.stopped = true;
    }
    return s.stopped;
}

// One call handles one torsion. For three torsions with no screening and no stop, 5 x 5 x 5 = 125
// combinations are scored.
void scan_torsions(Scan& s, int& level)
{
    const auto u = static_cast<std::size_t>(level);
    if (level < s.n - 1) {
        for (int i = 0; i < 5 && !stop_asked(s); ++i) {
            s.values[u] = fastscan_values[i];
            set_torsion(level, fastscan_values[i]);
            center_atoms(-1);
            redraw_view();
            // A clash here drops the whole branch below this setting, which with two torsions
            // still to set saves 25 estimates.
            if (check_close_contacts(level, *s.types) == 1) {
                level += 1;
                scan_torsions(s, level);
            }
        }
    } else {
        // The last torsion has neither contact screen nor stop poll: its five settings are all
        // scored, and close contacts count through the energy instead.
        for (int i = 0; i < 5; ++i) {
            s.values[u] = fastscan_values[i];
            set_torsion(level, fastscan_values[i]);
            const double e = estimate_pair_energy(*s.types);
            redraw_view();
            insert_best(*s.best, e, s.values);
            s.insertions += 1;
        }
    }
    // Undoes the caller's increment. The level is passed by reference, so without this the
    // caller's next setting would be applied to the wrong torsion.
    level -= 1;
}

void set_entry(const FastscanEntry& e)
{
    for (std::size_t t = 0; t < e.values.size(); ++t)
        set_torsion(static_cast<int>(t), e.values[t]);
}

} // namespace

// Builds each dihedral a-b-c-d around a rotatable bond b-c. A bond whose end has no further
// neighbour defines no dihedral and is skipped, while a refused query ends the loop, so the count
// covers only what was added.
int add_rotatable_dihedrals()
{
    KqfxQueries& q = querylist();
    int added = 0;
    for (int k = 0; k < rotbonds.nrotbond; ++k) {
        const int b = rotbonds.a[static_cast<std::size_t>(k)], c = rotbonds.b[static_cast<std::size_t>(k)];
        const int a = first_other_neighbour(b, c), d = first_other_neighbour(c, b);
        if (a == 0 || d == 0)
            continue;
        if (!add_dihedral_query(q, a, b, c, d))
            break;
        ++added;
    }
    return added;
}

// Builds a symmetric table indexed by atom numbers, with row and column 0 as padding: 0 for an
// atom with itself, 2 for bonded, 3 for two bonds apart, 4 for three, and 5 for everything else.
// Bonds of order 9 are not followed.
std::vector<unsigned char> fastscan_pair_types()
{
    const int n = natom;
    const auto w = static_cast<std::size_t>(n + 1);
    std::vector<unsigned char> t(w * w, 5);
    auto put = [&](int a, int b, unsigned char v) {
        t[static_cast<std::size_t>(a) * w + static_cast<std::size_t>(b)] = v;
        t[static_cast<std::size_t>(b) * w + static_cast<std::size_t>(a)] = v;
    };
    // Farthest kind first, so that a nearer path between the same atoms wins.
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int c = atoms[i].iat[k];
            if (c == 0 || atoms[i].bo[k] == 9)
                continue;
            for (int l = 0; l < MAXIAT; ++l) {
                const int e = atoms[c].iat[l];
                if (e == 0 || e == i || atoms[c].bo[l] == 9)
                    continue;
                for (int m = 0; m < MAXIAT; ++m) {
                    const int f = atoms[e].iat[m];
                    if (f != 0 && f != i && f != c && atoms[e].bo[m] != 9)
                        put(i, f, 4);
                }
            }
        }
    // Must run after the three-bond pass. In a five-membered ring atoms 1 and 3 are joined by
    // 1-2-3 and by 1-5-4-3; the pair is first marked 4 and then corrected to 3 here.
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int c = atoms[i].iat[k];
            if (c == 0 || atoms[i].bo[k] == 9)
                continue;
            for (int l = 0; l < MAXIAT; ++l) {
                const int e = atoms[c].iat[l];
                if (e != 0 && e != i && atoms[c].bo[l] != 9)
                    put(i, e, 3);
            }
        }
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] != 0 && atoms[i].bo[k] != 9)
                put(i, atoms[i].iat[k], 2);
    for (int i = 0; i <= n; ++i)
        put(i, i, 0);
    return t;
}

// Compares only the defining atoms of torsions 0 to level, since deeper ones are not yet set for
// this branch. Returns 1 when the geometry may be kept; a single torsion has nothing to be
// compared with.
int check_close_contacts(int level, const std::vector<unsigned char>& types)
{
    if (level == 0)
        return 1;
    const KqfxQueries& q = querylist();
    const auto w = static_cast<std::size_t>(natom + 1);
    for (int i = 0; i < level; ++i)
        for (int j = i + 1; j <= level; ++j)
            for (int a : q.tor[static_cast<std::size_t>(i)])
                for (int b : q.tor[static_cast<std::size_t>(j)]) {
                    if (types[static_cast<std::size_t>(a) * w + static_cast<std::size_t>(b)] != 5)
                        continue;
                    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
                    // Squared distance against 3 Angstrom squared, which avoids a square root.
                    if (dx * dx + dy * dy + dz * dz < 9.0)
                        return 0;
                }
    return 1;
}

// Sums over pairs at least three bonds apart. The contact term falls from 1500 at a squared
// distance of 1 to 700 at 9 and reaches 0 at 16; anything nearer than 1 costs a flat 10000.
double estimate_pair_energy(const std::vector<unsigned char>& types)
{
    const auto w = static_cast<std::size_t>(natom + 1);
    double e = 0.0;
    for (int i = 1; i < natom; ++i)
        for (int j = i + 1; j <= natom; ++j) {
            const unsigned char t = types[static_cast<std::size_t>(i) * w + static_cast<std::size_t>(j)];
            if (t != 4 && t != 5)
                continue;
            const float dx = static_cast<float>(atoms[i].x - atoms[j].x), dy = static_cast<float>(atoms[i].y - atoms[j].y),
                        dz = static_cast<float>(atoms[i].z - atoms[j].z);
            const float r2 = dx * dx + dy * dy + dz * dz;
            if (r2 < 1.0f)
                e += 10000.0;
            else if (r2 < 16.0f)
                e += 1600.0 - 100.0 * r2;
            // Divides by the squared distance, so coinciding atoms must be left out. Charges of
            // 0.1 and -0.1 at a squared distance of 25 add -400.
            if (atoms[i].charge != 0.0 && atoms[j].charge != 0.0 && r2 > 0.0f)
                e += 1000000.0 * atoms[i].charge * atoms[j].charge / r2;
        }
    return e;
}

void insert_best(std::vector<FastscanEntry>& list, double energy, const std::vector<int>& values)
{
    std::size_t at = 0;
    // Keeps the list in ascending order and puts a tie after its equals: a new 3 goes into 1, 3, 7
    // between 3 and 7.
    while (at < list.size() && !(list[at].energy > energy))
        ++at;
    // A full list rejects an energy that ranks behind all its entries; otherwise the insertion
    // below pushes out the worst one.
    if (at >= static_cast<std::size_t>(FASTSCAN_KEEP))
        return;
    FastscanEntry e;
    e.energy = energy;
    e.values = values;
    list.insert(list.begin() + static_cast<long>(at), e);
    if (list.size() > static_cast<std::size_t>(FASTSCAN_KEEP))
        list.pop_back();
}

std::string fastscan_refusal()
{
    if (querylist().ntor <= 0)
        return "No torsions to scan. Choose them with Setup Bonds";
    if (natom > FASTSCAN_MAXATOM)
        return "Deterministic search handles at most " + std::to_string(FASTSCAN_MAXATOM) +
               " atoms; this structure has " + std::to_string(natom);
    return "";
}

KqfxOutcome run_systematic_search()
{
    KqfxOutcome out;
    KqfxSet& s = kqfxset;
    const std::string refused = fastscan_refusal();
    if (!refused.empty()) {
        out.message = refused;
        out.caption = "Fastscan";
        return out;
    }
    set_field(s.result1, std::string(s.jobname) + "_1.vrx");
    set_field(s.result2, std::string(s.jobname) + "_2.vrx");
    set_job_file_names();
    Scan scan;
    scan.n = querylist().ntor;
    // The scan starts with each torsion at 180, both in the recorded values and in the atoms, so
    // the two agree.
    scan.values.assign(static_cast<std::size_t>(scan.n), 180);
    for (int t = 0; t < scan.n; ++t)
        set_torsion(t, 180);
    set_append_flag(0);
    fastscan_result = FastscanResult{};
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        end_calculation();
        out.message = "Error setting up KQFX Job";
        out.caption = "Error";
        return out;
    }
    gasteiger_charges();
    const std::vector<unsigned char> types = fastscan_pair_types();
    scan.types = &types;
    scan.best = &fastscan_result.best;
    // A flag left over from earlier would end the scan at its first poll; clearing it again
    // afterwards keeps a stopped scan from also aborting the second cycle.
    set_abort_flag(0);
    int level = 0;
    scan_torsions(scan, level);
    set_abort_flag(0);
    fastscan_result.insertions = scan.insertions;
    fastscan_result.stopped = scan.stopped;
    const std::vector<FastscanEntry>& best = fastscan_result.best;
    if (best.empty()) {
        end_calculation();
        out.message = "Every combination of the torsions has atoms closer than 3 Angstrom. Nothing to minimize";
        out.caption = "Fastscan";
        return out;
    }
    set_field(outname, s.result1);
    const int nwrite = static_cast<int>(std::min<std::size_t>(FASTSCAN_WRITE, best.size()));
    for (int k = 0; k < nwrite; ++k) {
        const FastscanEntry& e = best[static_cast<std::size_t>(k)];
        // The atoms still hold the last combination scanned, so each entry's torsions are set
        // again before its record is written.
        set_entry(e);
        std::snprintf(title, sizeof title, " %d %9.3f", k, e.energy);
        // The first record starts the file afresh and the later ones are appended to it.
        set_append_flag(k == 0 ? 0 : 1);
        VRXFOUT(1);
    }
    set_append_flag(0);
    // Logs a fixed number of rows; ranks the list does not reach are shown with energy 10000000
    // and zero torsions.
    for (int k = 0; k < FASTSCAN_LOGGED; ++k) {
        const bool filled = static_cast<std::size_t>(k) < best.size();
        log_line("Str: %d %f -", k, filled ? best[static_cast<std::size_t>(k)].energy : 10000000.0);
        for (int t = 0; t < scan.n; ++t)
            log_line(" %d ", filled ? best[static_cast<std::size_t>(k)].values[static_cast<std::size_t>(t)] : 0);
        log_line("\n");
    }
    end_calculation();
    // The file just written becomes the input of the second cycle, which also runs after a stopped
    // scan, on the combinations scored so far.
    set_field(inname, s.result1);
    KqfxOutcome second = run_second_cycle();
    if (scan.stopped) {
        const std::string m = "The scan was stopped after " + std::to_string(scan.insertions) + " combinations";
        second.message = second.message.empty() ? m : m + "\n" + second.message;
        if (second.caption.empty())
            second.caption = "Fastscan";
    }
    return second;
}
