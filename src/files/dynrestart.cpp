// Dynamics restart files.
#include "files/dynrestart.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "files/keepstructure.h"
#include "files/newstructure.h"
#include "formats/qfxcard.h"
#include "formats/vrx.h"
#include "model/atoms.h"
#include "ui/msgbox.h"

namespace {

// Saves a dynamics run as a pair of files and brings it back. The writer picks a free or approved
// pair of names, writes the structure first and then a text file that holds the settings, the name
// of that structure file, the step and three tables of rows. The reader parses that text into
// local variables and checks it before it touches the current structure. It then loads the named
// structure, compares atom and row counts, and only after that fills dynset and dynstate.
constexpr const char* kCaption = "Dynam Error";
// The longest name the writer makes, such as dynam99.str, has 11 characters and fits.
constexpr int kMaxName = 19;   // longest structure file name the restart file may give

// A folder of that name counts as existing too, since stat succeeds on it.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string in_dir(const char* dir, const std::string& name)
{
    char out[FILE_NAME_CHARS + 64];
    join_path(dir, name.c_str(), out, sizeof out);
    return out;
}

// The folder of the structure file the run started from: the input
// directory (or the folder an input name carries itself), else the working
// directory. Restart files are written and read back there.
const char* structure_folder()
{
    // The returned pointer may be to this static buffer, which the next call that gets this far
    // overwrites, so a caller that needs the folder for longer must copy it.
    static char folder[FILE_NAME_CHARS];
    if (indir[0] != '\0')
        return indir;
    const char* slash = std::strrchr(inname, '/');
    const char* back = std::strrchr(inname, '\\');
    // The later of the two separators ends the folder part: "runs/a\b.vrx" gives "runs/a".
    if (back != nullptr && (slash == nullptr || back > slash))
        slash = back;
    if (slash != nullptr) {
        std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - inname), inname);
        return folder;
    }
    return workdir;
}

// Writes fill(f) to path through a temporary beside it; false when any step failed.
template <typename F>
bool write_whole(const std::string& path, F&& fill)
{
    SaveFile f("", path.c_str(), false);
    if (!f)
        return false;
    fill(f.get());
    // fill returns nothing, so a failed write can only show in the result of commit.
    return f.commit();
}

// The six real settings of a restart file (time step ps, viscosity, bath
// and start temperatures K, heat transfer, equilibration time ps) lie where
// a run can use them: a value the float setting cannot hold, or one no run
// is made with, is damage.
bool settings_in_range(const double* r)
{
    constexpr double kMaxTemperature = 100000.0, kMaxFactor = 1.0e6;
    // Time step and both temperatures must be above zero, while viscosity, heat transfer and
    // equilibration time may be exactly zero.
    return r[0] > 0.0 && r[0] <= 0.1 && r[1] >= 0.0 && r[1] <= kMaxFactor && r[2] > 0.0 && r[2] <= kMaxTemperature &&
           r[3] > 0.0 && r[3] <= kMaxTemperature && r[4] >= 0.0 && r[4] <= kMaxFactor && r[5] >= 0.0 &&
           r[5] <= kMaxFactor;
}

// Velocities (A/ps) and accelerations (A/ps^2) beyond this are no state of a run.
constexpr double kMaxTableValue = 1.0e12;

// The next line of f without its line end; false at the end of the file.
// A last line without its line end is a cut-off file: *cut is set.
bool next_line(FILE* f, std::string& line, bool* cut)
{
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (c == EOF && line.empty())
        return false;
    // The partial line is still handed back as read. The flag is never cleared here, so one
    // variable can serve a whole series of calls and be tested once at the end.
    if (c == EOF)
        *cut = true;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Exactly n numbers on the line and nothing else.
bool parse_doubles(const std::string& line, double* out, int n)
{
    const char* p = line.c_str();
    for (int k = 0; k < n; ++k) {
        char* end = nullptr;
        // strtod sets errno only on an error, so an old value has to be cleared before each
        // number.
        errno = 0;
        out[k] = std::strtod(p, &end);
        // end equal to p means no number was found, as on an empty line or one with too few
        // values. The finite test is needed because strtod accepts "nan" and "inf".
        if (end == p || errno == ERANGE || !std::isfinite(out[k]))
            return false;
        p = end;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Anything but blanks after the last number fails, so a line of four numbers is refused when n
    // is 3.
    return *p == '\0';
}

// Works as parse_doubles does, for decimal integers. "1.5" fails, because strtol stops at the
// point and the next step finds no digit there.
bool parse_ints(const std::string& line, long* out, int n)
{
    const char* p = line.c_str();
    for (int k = 0; k < n; ++k) {
        char* end = nullptr;
        errno = 0;
        out[k] = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE)
            return false;
        p = end;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}

// Refusing separators and the colon keeps the name inside the folder it is joined to. Blanks and
// control characters are refused as well; the unsigned cast lets bytes above 0x7F pass.
bool plain_name(const std::string& s)
{
    if (s.empty() || s.size() > kMaxName || s == "." || s == "..")
        return false;
    for (char c : s)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x21)
            return false;
    return true;
}

// Returns 0 so that the reader can show the reason and leave in one statement.
int refuse(const char* why)
{
    char text[200];
    std::snprintf(text, sizeof text, "Dynam restart file not read: %s", why);
    show_error(text, kCaption);
    return 0;
}

} // namespace

int write_dynamics_restart(int step, std::string* written)
{
    const char* dir = structure_folder();
    std::string rst = "dynam.rst", str = "dynam.str";
    if (exists(in_dir(dir, rst)) || exists(in_dir(dir, str))) {
        char q[160];
        std::snprintf(q, sizeof q, "The restart files dynam.rst and dynam.str exist. Replace them?");
        if (ask_yes_no(q, "Dynamics") == 0) {
            bool found = false;
            for (int n = 1; n <= 99 && !found; ++n) {
                rst = "dynam" + std::to_string(n) + ".rst";
                str = "dynam" + std::to_string(n) + ".str";
                // Both names of a number must be free: if only dynam1.str exists, number 1 is
                // passed over and the pair becomes dynam2.
                found = !exists(in_dir(dir, rst)) && !exists(in_dir(dir, str));
            }
            if (!found) {
                show_error("Unable to open restart file. Dynam restart file not written", kCaption);
                return 0;
            }
        }
    }
    // The structure goes first because the restart file refers to it by name; if it fails, the
    // restart file is not attempted.
    const bool ok_str = write_whole(in_dir(dir, str), [](FILE* f) { write_vrx_stream(f); });
    const bool ok_rst = ok_str && write_whole(in_dir(dir, rst), [&](FILE* f) {
        // The order of values on these lines is the file format: read_dynamics_restart takes them
        // back by position, so both must change together.
        std::fprintf(f, "%d %d %d %d %d %d\n", dynset.runlength, dynset.reserved1, dynset.reserved2, dynset.sample,
                     dynset.sampletime, dynset.running);
        // Ten significant digits are enough to give back the same float.
        std::fprintf(f, "%.9e %.9e %.9e %.9e %.9e %.9e\n", static_cast<double>(dynset.timestep),
                     static_cast<double>(dynset.viscosity), static_cast<double>(dynset.bathtemp),
                     static_cast<double>(dynset.inittemp), static_cast<double>(dynset.heattransfer),
                     static_cast<double>(dynset.equiltime));
        std::fprintf(f, "%s %d\n", str.c_str(), step);
        const std::vector<std::array<double, 3>>* tables[3] = {&dynstate.vel, &dynstate.acc, &dynstate.accold};
        for (const auto* t : tables)
            for (int i = 1; i <= natom; ++i) {
                const std::array<double, 3> zero{0.0, 0.0, 0.0};
                // A table with no entry for an atom yields zeros, so each table still has natom
                // rows and the count check on reading holds.
                const auto& v = static_cast<std::size_t>(i) < t->size() ? (*t)[i] : zero;
                // Seventeen significant digits bring a double back unchanged.
                std::fprintf(f, "%.16e %.16e %.16e\n", v[0], v[1], v[2]);
            }
    });
    if (!ok_rst) {
        show_error("Unable to open restart file. Dynam restart file not written", kCaption);
        return 0;
    }
    log_line("Restart files %s and %s written at step %d\n", rst.c_str(), str.c_str(), step);
    if (written != nullptr)
        *written = rst;
    return 1;
}

int read_dynamics_restart(int* step)
{
    // Only dynam.rst is opened, but the structure name inside it may belong to a numbered pair.
    FILE* f = std::fopen(in_dir(structure_folder(), "dynam.rst").c_str(), "r");
    if (f == nullptr) {
        show_error("Unable to open restart file. Dynam restart file not read", kCaption);
        return 0;
    }
    std::string line;
    long ints[6];
    double reals[6];
    std::vector<std::array<double, 3>> rows;
    char name[64] = "";
    int saved = 0;
    bool cut = false;
    bool ok = next_line(f, line, &cut) && parse_ints(line, ints, 6) && next_line(f, line, &cut) && parse_doubles(line, reals, 6);
    if (ok && next_line(f, line, &cut)) {
        char extra[2];
        // The length limit keeps the name within its buffer. The extra field catches a third word
        // on the line: sscanf then returns 3, not 2, and the line is refused.
        ok = line.size() < 60 && std::sscanf(line.c_str(), "%63s %d %1s", name, &saved, extra) == 2;
    } else {
        ok = false;
    }
    while (ok && next_line(f, line, &cut)) {
        double v[3];
        if (!parse_doubles(line, v, 3)) {
            ok = false;
            break;
        }
        rows.push_back({v[0], v[1], v[2]});
    }
    std::fclose(f);
    if (!ok || cut)
        return refuse("it is damaged or short.");
    // The upper limits also keep run length and sample time within int for the casts further down.
    if (ints[0] < 0 || ints[0] > 100000000L || ints[3] < 0 || ints[3] > 1 || ints[4] < 0 || ints[4] > 100000000L ||
        ints[5] < 0 || ints[5] > 1 || !settings_in_range(reals))
        return refuse("its settings are out of range.");
    if (!plain_name(name))
        return refuse("the structure file name is not a plain file name.");
    if (saved < 0 || saved > ints[0])
        return refuse("the saved step is outside the run.");
    // The atom count is not known yet, so only the division into three equal tables can be tested
    // here; 7 rows fail, 6 pass and must later match 2 atoms.
    if (rows.empty() || rows.size() % 3 != 0)
        return refuse("the velocity tables are incomplete.");
    for (const auto& r : rows)
        for (double v : r)
            if (!(std::fabs(v) <= kMaxTableValue))
                return refuse("a velocity or acceleration is out of range.");

    // The structure: read into the tables, put back when it does not match.
    KeptStructure kept;
    // KeptStructure does not hold the input name, so it is saved and put back separately.
    char saved_inname[sizeof inname];
    std::memcpy(saved_inname, inname, sizeof inname);
    FILE* s = std::fopen(in_dir(structure_folder(), name).c_str(), "r");
    int got = 0;
    if (s != nullptr) {
        // The tables are emptied only once the file has opened; a missing file leaves them
        // untouched.
        new_structure();
        got = read_vrx_stream(s, 1, 0);
    }
    if (s != nullptr)
        std::fclose(s);
    if (got != 1 || static_cast<std::size_t>(natom) * 3 != rows.size()) {
        kept.restore();
        std::memcpy(inname, saved_inname, sizeof inname);
        return refuse(got != 1 ? "its structure file cannot be read."
                               : "its tables do not match the structure.");
    }
    std::snprintf(inname, sizeof inname, "%s", name);
    // From here on nothing can refuse the file, so the settings may be replaced.
    dynset.runlength = static_cast<int>(ints[0]);
    dynset.reserved1 = static_cast<int>(ints[1]);
    dynset.reserved2 = static_cast<int>(ints[2]);
    dynset.sample = static_cast<int>(ints[3]);
    dynset.sampletime = static_cast<int>(ints[4]);
    dynset.running = static_cast<int>(ints[5]);
    float* fl[6] = {&dynset.timestep,  &dynset.viscosity,    &dynset.bathtemp,
                    &dynset.inittemp,  &dynset.heattransfer, &dynset.equiltime};
    for (int k = 0; k < 6; ++k)
        *fl[k] = static_cast<float>(reals[k]);
    // Needs natom of the structure just read, so it comes after the load and before the rows are
    // copied.
    alloc_dynamics_arrays();
    for (int i = 1; i <= natom; ++i) {
        // The rows count from 0 and the atoms from 1, one table after another: with 2 atoms, atom
        // 1 takes rows 0, 2 and 4.
        dynstate.vel[i] = rows[static_cast<std::size_t>(i - 1)];
        dynstate.acc[i] = rows[static_cast<std::size_t>(natom + i - 1)];
        dynstate.accold[i] = rows[static_cast<std::size_t>(2 * natom + i - 1)];
    }
    *step = saved;
    return 1;
}

// Replaces the title of the current structure even when the output format is neither of the two
// and nothing is written.
void write_dynamics_snapshot(int step, double epot)
{
    set_append_flag(1);
    std::snprintf(title, sizeof title, "step: %d  energy:%f", step, epot);
    if (outfmt == FMT_VRX)
        VRXFOUT(1);
    else if (outfmt == FMT_QFX)
        MOD2MMP2(1);
}
