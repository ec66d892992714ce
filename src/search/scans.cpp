// The dihedral driver, the rotational energy scan and the map read-back.
#include "search/scans.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/log.h"
#include "build/rotbond.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/minimize.h"
#include "calc/pi/pistate.h"
#include "calc/setup.h"
#include "formats/qfxcard.h"
#include "formats/vrx.h"
#include "model/anglemap.h"
#include "model/atoms.h"
#include "model/restraints.h"
#include "ui/abort.h"

namespace {

struct SavedXyz {
    std::vector<double> xyz;
    void save()
    {
        // Atom i lies at 3*i to 3*i+2, counting atoms from 1, so the first three places stay
        // unused. Two atoms need 9 values, with atom 2 at 6..8.
        xyz.resize(static_cast<std::size_t>(3 * (natom + 1)));
        for (int i = 1; i <= natom; ++i) {
            xyz[static_cast<std::size_t>(3 * i)] = atoms[i].x;
            xyz[static_cast<std::size_t>(3 * i + 1)] = atoms[i].y;
            xyz[static_cast<std::size_t>(3 * i + 2)] = atoms[i].z;
        }
    }
    void restore() const
    {
        // The size test stops at the last saved atom; before a save nothing is written back.
        for (int i = 1; i <= natom && static_cast<std::size_t>(3 * i + 2) < xyz.size(); ++i) {
            atoms[i].x = xyz[static_cast<std::size_t>(3 * i)];
            atoms[i].y = xyz[static_cast<std::size_t>(3 * i + 1)];
            atoms[i].z = xyz[static_cast<std::size_t>(3 * i + 2)];
        }
    }
};

bool valid_atom(int a) { return a >= 1 && a <= natom; }

bool torsion_atoms_ok(int e)
{
    return valid_atom(fixtor.a[e]) && valid_atom(fixtor.b[e]) && valid_atom(fixtor.c[e]) && valid_atom(fixtor.d[e]);
}

// Puts minmethod and the pi options back however the run ends.
struct RunSettings {
    int method = minmethod;
    PiOptions pi = pistuf;
    ~RunSettings()
    {
        minmethod = method;
        pistuf = pi;
    }
};

bool write_table(const std::string& path, const std::string& text, std::string& message)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        message = "The query table " + path + " could not be written.";
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the test, so the file is closed even after a short write. Its result
    // counts too, because buffered data may fail to reach the disk only here.
    if (std::fclose(f) != 0 || !ok) {
        message = "The query table " + path + " could not be written.";
        return false;
    }
    return true;
}

// Sets the calculation up; false (the calculation ended, the message in res)
// when it cannot run. What the set-up's steps reported is shown as it
// arose; the set-up's own closing word becomes the scan's message.
bool set_up(ScanResult& res)
{
    const Status setup = setup_calculation();
    show_status(setup.step_messages());
    if (setup.ok())
        return true;
    // A failed set-up ends the calculation here, so the callers return at once and call
    // end_calculation themselves only after a success.
    end_calculation();
    res.setup_failed = true;
    const std::string why = setup.outcome_text();
    res.message = why.empty() ? std::string("The calculation could not be set up.") : why;
    return false;
}

void set_title_text(const char* text)
{
    std::snprintf(title, sizeof title, "%s", text);
}

} // namespace

std::string check_drive_setup()
{
    const int n = fixtor.count;
    if (n < 1 || n > 2)
        return "Select one or two torsions to drive first.";
    long points = 1;
    for (int e = 0; e < n; ++e) {
        char msg[160];
        if (!torsion_atoms_ok(e)) {
            std::snprintf(msg, sizeof msg, "Torsion %d does not name four atoms of the structure.", e + 1);
            return msg;
        }
        // A negative count means that the step does not lead to the final angle. The counts
        // multiply: 12 points by 10 points make a grid of 120.
        const int k = scan_count(fixtor.start[e], fixtor.end[e], fixtor.step[e]);
        if (k < 0) {
            std::snprintf(msg, sizeof msg,
                          "The step of angle %d never reaches its final angle. Give a step that is not 0 and "
                          "points from the start angle to the final angle.",
                          e + 1);
            return msg;
        }
        points *= k;
    }
    // drive_torsions writes the map arrays without a bounds test of its own, so this limit keeps
    // its index inside them.
    if (points > ANGLEMAP_MAX) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "The grid has %ld points; at most %d can be driven in one run.", points,
                      ANGLEMAP_MAX);
        return msg;
    }
    return std::string();
}

ScanResult drive_torsions(bool from_start, const std::string& table_path)
{
    ScanResult res;
    // Cleared before the checks, so a refused run leaves no map. nmap then stays 0 until the run
    // ends.
    anglemap.nmap = 0;
    res.message = check_drive_setup();
    if (!res.message.empty() || natom < 2)
        return res;
    const int ntor = fixtor.count;
    SavedXyz saved;
    saved.save();
    const bool outq = !table_path.empty() && !query_lists_empty(querylist());
    QueryTable table;
    // The caller's append flag decides only for the first structure. write_point then sets append
    // to true, so the later ones do not replace it.
    bool append = get_append_flag() != 0;
    const bool vrx = outfmt == FMT_VRX;
    // Must be made before minmethod and pistuf are changed below. It also covers the early return
    // when the set-up fails.
    RunSettings keep;
    int k = 0;
    fixtor.target[0] = fixtor.start[0];
    if (!set_up(res))
        return res;
    minmethod = MIN_BFGS;
    auto minimize_point = [&]() {
        if (pisys.npi > 0) {
            pistuf.planar = 1;
            pistuf.scf = 1;
            pistuf.huckel = 0;
            run_pi_calculation(-1);
        }
        minimize_structure(min_settings());
        // The title carries the map index k, the energy and both target angles in the order in
        // which read_dihedral_map_text reads them. The minimization and the writing must therefore
        // come before record, which raises k.
        char t[101];
        std::snprintf(t, sizeof t, "#dihd %3d %8.3f %3d %3d", k, energies.total, fixtor.target[0],
                      ntor > 1 ? fixtor.target[1] : 0);
        set_title_text(t);
    };
    // Measures the coordinates as they stand, so it must run after the minimization and before the
    // restore.
    auto query_row = [&]() {
        if (!outq)
            return;
        char r[32];
        std::snprintf(r, sizeof r, "Ang %4d %4d", fixtor.target[0], ntor > 1 ? fixtor.target[1] : 0);
        table.rows.push_back(r);
        table.values.push_back(measure_queries(querylist()));
        ++res.rows;
    };
    auto write_point = [&]() {
        set_append_flag(append ? 1 : 0);
        const int ok = vrx ? VRXFOUT(3) : MOD2MMP2(1);
        // A failed write does not stop the scan, and only the first message is kept.
        if (ok != 1 && res.message.empty())
            res.message = std::string("The structure file ") + outname + " could not be written.";
        append = true;
    };
    // Takes the energy from the latest minimization and not from the coordinates, so it may run
    // after they are restored.
    auto record = [&]() {
        anglemap.mapangle1[k] = fixtor.target[0];
        anglemap.mapangle2[k] = ntor > 1 ? fixtor.target[1] : 0;
        anglemap.mapenergy[k] = static_cast<float>(energies.total);
        ++k;
    };
    const int n1 = scan_count(fixtor.start[0], fixtor.end[0], fixtor.step[0]);
    const int n2 = ntor > 1 ? scan_count(fixtor.start[1], fixtor.end[1], fixtor.step[1]) : 0;
    for (int i = 0; i < n1 && !res.aborted; ++i) {
        const int angle1 = fixtor.start[0] + i * fixtor.step[0];
        fixtor.target[0] = angle1;
        rotbond(fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0], angle1);
        if (get_abort_flag() != 0) {
            res.aborted = true;
            break;
        }
        if (ntor > 1) {
            for (int j = 0; j < n2; ++j) {
                const int angle2 = fixtor.start[1] + j * fixtor.step[1];
                // The first torsion is set again for each inner point, because the minimization
                // may have shifted it or the restore may have put the starting coordinates back.
                rotbond(fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0], angle1);
                rotbond(fixtor.a[1], fixtor.b[1], fixtor.c[1], fixtor.d[1], angle2);
                // An abort seen here leaves the point out. The test after record keeps it, since
                // that point is finished.
                if (get_abort_flag() != 0) {
                    res.aborted = true;
                    break;
                }
                fixtor.target[0] = angle1;
                fixtor.target[1] = angle2;
                minimize_point();
                log_line("ddrive1 : curr - %d  actual - %f\n", angle1,
                         measure_dihedral(fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0]));
                log_line("ddrive2 : curr - %d  actual - %f\n", angle2,
                         measure_dihedral(fixtor.a[1], fixtor.b[1], fixtor.c[1], fixtor.d[1]));
                query_row();
                write_point();
                if (from_start)
                    saved.restore();
                record();
                if (get_abort_flag() != 0) {
                    res.aborted = true;
                    break;
                }
            }
            if (res.aborted)
                break;
            // The inner loop leaves the second target at its final angle,
            // where one more minimization adds a query row but no point.
            fixtor.target[1] = fixtor.end[1];
        }
        minimize_point();
        log_line("ddrive1 : curr - %d  actual - %f\n", fixtor.target[0],
                 measure_dihedral(fixtor.a[0], fixtor.b[0], fixtor.c[0], fixtor.d[0]));
        query_row();
        // With two torsions the inner loop has already written and recorded the points.
        if (ntor == 1) {
            write_point();
            record();
        }
        if (from_start)
            saved.restore();
        if (get_abort_flag() != 0)
            res.aborted = true;
    }
    // After a full run the target stands one step past the last angle driven: with start 0, step
    // 30 and 12 points the last angle is 330 and the target becomes 360.
    if (!res.aborted)
        fixtor.target[0] = fixtor.start[0] + n1 * fixtor.step[0];
    end_calculation();
    // An aborted run keeps the points recorded so far, and their query rows are still written
    // below.
    anglemap.nmap = k;
    res.points = k;
    if (outq) {
        std::string msg;
        if (!write_table(table_path, format_query_table(querylist(), table), msg) && res.message.empty())
            res.message = msg;
    }
    return res;
}

// Goes through the slots in order and skips empty ones, so the choice depends on the order of the
// neighbours in iat. 0 means none, or an invalid atom.
int first_other_neighbour(int atom, int other)
{
    if (!valid_atom(atom))
        return 0;
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[atom].iat[s] != 0 && atoms[atom].iat[s] != other)
            return atoms[atom].iat[s];
    return 0;
}

std::string rot_e_torsion(int b, int c, int tors[4])
{
    if (!valid_atom(b) || !valid_atom(c))
        return "Two atoms must be selected for Rot_E function.";
    bool bonded = false;
    for (int s = 0; s < MAXIAT; ++s)
        bonded = bonded || atoms[b].iat[s] == c;
    if (!bonded)
        return "Atoms must be bonded to each other for Rot_E";
    // Each end atom is a neighbour of one bond atom other than its partner, which gives the path
    // a-b-c-d. tors is written only when both exist.
    const int a = first_other_neighbour(b, c), d = first_other_neighbour(c, b);
    if (a == 0 || d == 0)
        return "Both atoms of the bond need another neighbour to define the torsion for Rot_E.";
    tors[0] = a;
    tors[1] = b;
    tors[2] = c;
    tors[3] = d;
    return std::string();
}

std::string check_rot_e_steps(int step, int total)
{
    // A step of 0 would divide by zero below, and a negative one would turn the loop of scan_rot_e
    // the wrong way.
    if (step <= 0)
        return "The step size must be above 0.";
    if (total < 0)
        return "The total rotation must not be negative.";
    // The unturned structure is the extra point: total 360 and step 10 give 37 points, and total
    // 355 gives 36, the last at 350.
    if (total / step + 1 > ANGLEMAP_MAX) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "At most %d steps can be scanned: give a larger step or a smaller total.",
                      ANGLEMAP_MAX);
        return msg;
    }
    return std::string();
}

// A rigid scan: the bond is turned and the energy computed, with no minimization between the
// points.
ScanResult scan_rot_e(int b, int c, int step, int total, const std::string& table_path, int tors[4])
{
    ScanResult res;
    anglemap.nmap = 0;
    res.message = rot_e_torsion(b, c, tors);
    if (res.message.empty())
        res.message = check_rot_e_steps(step, total);
    if (!res.message.empty())
        return res;
    const int a = tors[0], d = tors[3];
    SavedXyz saved;
    saved.save();
    const bool outq = !table_path.empty() && !query_lists_empty(querylist());
    QueryTable table = rot_e_query_table();
    const double phi0 = measure_dihedral(a, b, c, d);
    // The map holds whole degrees while the turning uses the exact angle. From -57.8, a turn of 30
    // goes to -27.8 and is stored as -57 + 30 = -27.
    const int start = static_cast<int>(phi0);   // truncated toward zero
    if (!set_up(res))
        return res;
    int j = 0;
    for (int turned = 0; turned <= total; turned += step) {
        // Measured from phi0 at every step, so rounding does not add up. It can pass 180: 170
        // turned by 30 asks for 200.
        const double theta = phi0 + turned;
        if (turned > 0)
            rotbond(a, b, c, d, theta);
        log_line("rote ang %f %f\n", theta, measure_dihedral(a, b, c, d));
        const double e = compute_energy();
        anglemap.mapangle1[j] = start + turned;
        anglemap.mapangle2[j] = 0;
        anglemap.mapenergy[j] = static_cast<float>(e);
        if (outq) {
            char r[32];
            std::snprintf(r, sizeof r, "Ang %5d", anglemap.mapangle1[j]);
            table.rows.push_back(r);
            table.values.push_back(measure_queries(querylist()));
            ++res.rows;
        }
        log_line("%d %d %f\n", j, anglemap.mapangle1[j], static_cast<double>(anglemap.mapenergy[j]));
        ++j;
        anglemap.nmap = j;
    }
    end_calculation();
    // Puts back the coordinates from before the first turn, so the scan leaves only the map, the
    // table and the result.
    saved.restore();
    res.points = j;
    if (outq) {
        std::string msg;
        if (!write_table(table_path, format_query_table(querylist(), table), msg))
            res.message = msg;
    }
    return res;
}

int read_dihedral_map_text(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    int last = -1;
    while (std::getline(in, line)) {
        // Title lines must start with exactly these 10 characters; a shorter line fails the
        // comparison too.
        if (line.compare(0, 10, "{VRX #dihd") != 0)
            continue;
        int k = 0, a1 = 0, a2 = 0;
        float e = 0.0f;
        // "{VRX #dihd 3 -12.5 90 0" puts energy -12.5 and angles 90 and 0 at index 3. A line
        // lacking one of the four numbers is skipped.
        if (std::sscanf(line.c_str(), "{VRX #dihd %d %f %d %d", &k, &e, &a1, &a2) != 4)
            continue;
        if (k < 0 || k >= ANGLEMAP_MAX)
            continue;
        anglemap.mapangle1[k] = a1;
        anglemap.mapangle2[k] = a2;
        anglemap.mapenergy[k] = e;
        last = k;
    }
    // The last accepted line sets the count: index 3 gives 4 points. This relies on indexes that
    // rise from 0 through the text. Without an accepted line the map becomes empty.
    anglemap.nmap = last + 1;
    return anglemap.nmap;
}
