// The restart file of a paused search, the seeding of a search from the
// structures of an include file, and the second cycle that re-minimizes a
// first-cycle result.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/typing.h"
#include "forcefield/setup/lists.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/boltzmann.h"
#include "search/kqfx.h"
#include "search/kqfxtext.h"
#include "ui/redraw.h"
#include "ui/searchprogress.h"

namespace {

// An empty name must still leave a word in the file, because the reader takes its fields word by
// word; it turns none back into an empty string.
const char* or_none(const char* s) { return s[0] != '\0' ? s : "none"; }

} // namespace

// Writes the fields by position, without labels up to the Continue line, so parse_kqfx_restart
// must read them in exactly this order. A field added here needs its counterpart there at the same
// place.
std::string format_kqfx_restart()
{
    const KqfxSet& s = kqfxset;
    const KqfxRun& r = kqfxrun;
    std::string o;
    appendf(o, "%s\n%s\n%s\n%s\n", s.jobname, s.jobfile, s.result1, s.result2);
    appendf(o, "%s\n", or_none(s.includefile));
    appendf(o, "%d %d %d %d %d %d\n", s.restartflag, s.includeflag, s.includefmt, s.Method, s.Seed, s.spare990);
    appendf(o, "%d %d %d %d %d %d\n", s.Lnant, s.Heat, s.Dopi, s.Chig, s.Bad15, s.Hbond);
    appendf(o, "%d %d %d %d %d\n", s.Ecut, s.stop, s.dup, s.min, s.max);
    appendf(o, "%d %d\n", s.Comp, s.nCompA);
    // Comparison atoms go out in rows of 20, the last filled up with zeros: 23 atoms make two
    // rows, 40 numbers. With none, no row is written.
    for (int g = 0; g < s.nCompA; g += 20)
        for (int k = 0; k < 20; ++k)
            appendf(o, k < 19 ? "%d " : "%d\n", g + k < s.nCompA ? s.CompA[static_cast<std::size_t>(g + k)] : 0);
    appendf(o, "%d %d %d %d\n", s.spare1, s.spare2, s.Compmet, s.Compmet2);
    appendf(o, "%d %d %d %d\n", s.spare3, s.spare4, s.spare5, s.spare6);
    const KqfxQueries& q = s.querylist;
    appendf(o, "%d %d %d %d\n", q.npmr, q.ndis, q.nang, q.ntor);
    for (int k = 0; k < q.npmr; ++k)
        appendf(o, "%d %d\n", q.pmr[static_cast<std::size_t>(k)][0], q.pmr[static_cast<std::size_t>(k)][1]);
    for (int k = 0; k < q.ndis; ++k)
        appendf(o, "%d %d\n", q.dis[static_cast<std::size_t>(k)][0], q.dis[static_cast<std::size_t>(k)][1]);
    for (int k = 0; k < q.nang; ++k) {
        const auto& a = q.ang[static_cast<std::size_t>(k)];
        appendf(o, "%d %d %d\n", a[0], a[1], a[2]);
    }
    for (int k = 0; k < q.ntor; ++k) {
        const auto& a = q.tor[static_cast<std::size_t>(k)];
        appendf(o, "%d %d %d %d\n", a[0], a[1], a[2], a[3]);
    }
    // Four sizes are written whatever NumRings is, which keeps the length of this row fixed.
    appendf(o, "%d %d %d %d %d\n", s.NumRings, s.RingSize[0], s.RingSize[1], s.RingSize[2], s.RingSize[3]);
    for (int ring = 0; ring < s.NumRings; ++ring) {
        const auto u = static_cast<std::size_t>(ring);
        for (int k = 0; k < s.RingSize[u]; ++k)
            appendf(o, "%d ", s.ringatoms[static_cast<std::size_t>(k)][u]);
        appendf(o, "\n");
        appendf(o, "%d %d %d %d %d\n", s.RngReso[u], s.Clo_Bond[0][u], s.Clo_Bond[1][u], s.Clo_Bond[2][u],
                s.Clo_Bond[3][u]);
        // The four Clo_Bond atoms appear again between the two Clo_Dihed values; the reader skips
        // this second set but relies on its place.
        appendf(o, "%.9g %.9g %.9g %d %d %d %d %d %d\n", s.Clo_Dist[u], s.Clo_Ang[0][u], s.Clo_Ang[1][u],
                s.Clo_Dihed[0][u], s.Clo_Bond[0][u], s.Clo_Bond[1][u], s.Clo_Bond[2][u], s.Clo_Bond[3][u],
                s.Clo_Dihed[1][u]);
        appendf(o, "%d\n", s.nringbonds[u]);
        for (int k = 0; k < s.nringbonds[u]; ++k) {
            const auto& b = s.ringbonds[u][static_cast<std::size_t>(k)];
            appendf(o, "%d %d %d\n", b[0], b[1], b[2]);
        }
    }
    appendf(o, "%d\n", s.NumBonds);
    for (int k = 0; k < s.NumBonds; ++k) {
        const auto& b = s.Bond[static_cast<std::size_t>(k)];
        appendf(o, "%d %d %d\n", b[0], b[1], b[2]);
    }
    // Nine significant digits bring a float back unchanged; the doubles further down get 17 for
    // the same reason.
    appendf(o, "%.9g %.9g %.9g %.9g\n", s.Ewindow, s.BoltzTemp, s.Min_contact, s.Ecutoff);
    appendf(o, "%.9g %.9g %.9g %.9g\n", s.contactcut, s.Ewindow2, s.ecutoff2, s.CRMS);
    appendf(o, "%s\n%s\n%s\n%s\n", r.tmpfile, r.rmsfile, r.pkmfile, r.rstfile);
    appendf(o, "%d %d %d %d %d\n", quietflag, r.nheavy, r.nsearched, r.movekind, r.hybridflag);
    appendf(o, "%d %d %d %d %d\n", r.nminimized, r.nfound, r.iprevlow, r.ilowest, r.ndup);
    appendf(o, "%d %d %d %d %d\n", r.nhigh, r.nrecords, r.ilastfound, r.lastnewmin, r.searchended);
    appendf(o, "%.9g %.17g %.17g %.17g\n", r.elimit, r.emin, r.ecur, r.espare);
    // Every stored conformer's line, so that a restart keeps all of them.
    for (int k = 1; k <= r.nrecords; ++k) {
        const auto u = static_cast<std::size_t>(k);
        appendf(o, "%d %.9g %.9g %.9g %.9g %.9g %.9g\n", r.timesfound[u], r.confE[u], r.confHf[u], r.confDip[u],
                r.confIx[u], r.confIy[u], r.confIz[u]);
    }
    // What the continuation needs to go on exactly as the run would have.
    appendf(o, "Continue %" PRIu32 " %d %d %d %d %d %d\n", kqfx_rand_state(), r.ilowrec, r.tmove, r.nfailures,
            r.lastresult, r.ncontactbad, natom);
    // The atom count closes the Continue line; the coordinates that follow are read by
    // read_kqfx_restart, not by the parser.
    for (int i = 1; i <= natom; ++i)
        appendf(o, "%.17g %.17g %.17g\n", atoms[i].x, atoms[i].y, atoms[i].z);
    return o;
}

namespace {

// Whitespace-separated words of the file with line numbers kept, read in order.
struct Words {
    std::vector<std::string> lines;
    std::size_t line = 0;
    std::istringstream cur;
    bool next_line_words(std::vector<std::string>& w)
    {
        w.clear();
        if (line >= lines.size())
            return false;
        std::istringstream in(lines[line++]);
        std::string t;
        while (in >> t)
            w.push_back(t);
        return true;
    }
    // The next word, across lines.
    bool word(std::string& t)
    {
        // An empty line makes the extraction fail and the loop loads the next one, so line breaks
        // and blank lines count as plain spaces.
        for (;;) {
            if (cur >> t)
                return true;
            if (line >= lines.size())
                return false;
            // The failed extraction has set the stream's error flags and str() does not reset
            // them; without clear() each later read would fail too.
            cur.clear();
            cur.str(lines[line++]);
        }
    }
    // Drops what is left of the current line.
    void end_line()
    {
        cur.clear();
        cur.str(std::string());
    }
};

// Takes the word only when it is a whole decimal number within the range: 12a and 3.5 are refused,
// and so is a number too large for long, which strtol turns into its limit. v keeps its value on
// failure.
bool int_of(const std::string& t, int& v, long lo = -1000000000L, long hi = 1000000000L)
{
    char* end = nullptr;
    const long x = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || x < lo || x > hi)
        return false;
    v = static_cast<int>(x);
    return true;
}

template <class F>
bool real_of(const std::string& t, F& v)
{
    char* end = nullptr;
    const double x = std::strtod(t.c_str(), &end);
    // The range test is written so that NaN, for which both comparisons are false, is refused
    // along with the infinities.
    if (t.empty() || *end != '\0' || !(x > -1e300 && x < 1e300))
        return false;
    v = static_cast<F>(x);
    return true;
}

} // namespace

// Returns an empty string on success, otherwise a message. s, r and rng are filled as the words
// are read, so after a failure they can hold a mix of old and new values and the caller must pass
// copies. Counts are checked against the array limits before a loop uses them as bounds.
std::string parse_kqfx_restart(const std::string& text, KqfxSet& s, KqfxRun& r, uint32_t& rng)
{
    const std::string bad = "The restart file is damaged or of another layout";
    Words w;
    {
        std::size_t p = 0;
        while (p < text.size()) {
            std::size_t e = text.find('\n', p);
            if (e == std::string::npos)
                e = text.size();
            std::string l = text.substr(p, e - p);
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            w.lines.push_back(l);
            p = e + 1;
        }
    }
    std::string t;
    // Reads a name into a buffer that must hold 256 characters. The word none means empty only
    // where none_ok is set; elsewhere it is an ordinary name. Other words must pass
    // is_plain_file_name because stored names are later joined to the program's own folders.
    auto name = [&](char* dst, bool none_ok) {
        if (!w.word(t))
            return false;
        if (none_ok && t == "none") {
            dst[0] = '\0';
            return true;
        }
        if (!is_plain_file_name(t))
            return false;
        std::snprintf(dst, 256, "%s", t.c_str());
        return true;
    };
    // The readers here share t, so each call overwrites the word of the one before. They fail at
    // the end of the file as well as on a bad word.
    auto in = [&](int& v, long lo = -1000000000L, long hi = 1000000000L) { return w.word(t) && int_of(t, v, lo, hi); };
    auto fl = [&](float& v) { return w.word(t) && real_of(t, v); };
    auto db = [&](double& v) { return w.word(t) && real_of(t, v); };
    const long A = MAXATOM_READ;
    if (!name(s.jobname, false) || !name(s.jobfile, false) || !name(s.result1, false) || !name(s.result2, false) ||
        !name(s.includefile, true))
        return bad + ": a file name is missing or names another folder.";
    if (!in(s.restartflag) || !in(s.includeflag) || !in(s.includefmt) || !in(s.Method) || !in(s.Seed) ||
        !in(s.spare990) || !in(s.Lnant) || !in(s.Heat) || !in(s.Dopi) || !in(s.Chig) || !in(s.Bad15) ||
        !in(s.Hbond) || !in(s.Ecut) || !in(s.stop) || !in(s.dup) || !in(s.min) || !in(s.max) || !in(s.Comp))
        return bad + ".";
    if (!in(s.nCompA, 0, KQFX_MAXCOMPA))
        return bad + ": more comparison atoms than a search takes.";
    // Rounds up to whole rows of 20, as written: 23 atoms give (23 + 19) / 20 * 20 = 40 numbers to
    // read. The padding is checked but not stored.
    for (int g = 0; g < (s.nCompA + 19) / 20 * 20; ++g) {
        int v = 0;
        if (!in(v, 0, A))
            return bad + ".";
        if (g < s.nCompA)
            s.CompA[static_cast<std::size_t>(g)] = v;
    }
    if (!in(s.spare1) || !in(s.spare2) || !in(s.Compmet) || !in(s.Compmet2) || !in(s.spare3) || !in(s.spare4) ||
        !in(s.spare5) || !in(s.spare6))
        return bad + ".";
    KqfxQueries& q = s.querylist;
    if (!in(q.npmr, 0, KQFX_MAXQUERY) || !in(q.ndis, 0, KQFX_MAXQUERY) || !in(q.nang, 0, KQFX_MAXQUERY) ||
        !in(q.ntor, 0, KQFX_MAXQUERY))
        return bad + ": more queries than a search takes.";
    for (int k = 0; k < q.npmr; ++k)
        for (int& v : q.pmr[static_cast<std::size_t>(k)])
            if (!in(v, 0, A))
                return bad + ".";
    for (int k = 0; k < q.ndis; ++k)
        for (int& v : q.dis[static_cast<std::size_t>(k)])
            if (!in(v, 0, A))
                return bad + ".";
    for (int k = 0; k < q.nang; ++k)
        for (int& v : q.ang[static_cast<std::size_t>(k)])
            if (!in(v, 0, A))
                return bad + ".";
    for (int k = 0; k < q.ntor; ++k)
        for (int& v : q.tor[static_cast<std::size_t>(k)])
            if (!in(v, 0, A))
                return bad + ".";
    if (!in(s.NumRings, 0, KQFX_MAXRINGS))
        return bad + ": more rings than a search takes.";
    for (int& v : s.RingSize)
        if (!in(v, 0, KQFX_MAXRINGSIZE))
            return bad + ": a ring larger than a search takes.";
    for (int ring = 0; ring < s.NumRings; ++ring) {
        const auto u = static_cast<std::size_t>(ring);
        for (int k = 0; k < s.RingSize[u]; ++k)
            if (!in(s.ringatoms[static_cast<std::size_t>(k)][u], 0, A))
                return bad + ".";
        if (!in(s.RngReso[u]) || !in(s.Clo_Bond[0][u], 0, A) || !in(s.Clo_Bond[1][u], 0, A) ||
            !in(s.Clo_Bond[2][u], 0, A) || !in(s.Clo_Bond[3][u], 0, A))
            return bad + ".";
        // The repeated Clo_Bond atoms are read to keep the place in the row and then dropped; the
        // values checked above count.
        int skip = 0;
        if (!fl(s.Clo_Dist[u]) || !fl(s.Clo_Ang[0][u]) || !fl(s.Clo_Ang[1][u]) || !in(s.Clo_Dihed[0][u], 0, A) ||
            !in(skip) || !in(skip) || !in(skip) || !in(skip) || !in(s.Clo_Dihed[1][u], 0, A))
            return bad + ".";
        if (!in(s.nringbonds[u], 0, KQFX_MAXRINGSIZE))
            return bad + ": more ring bonds than a search takes.";
        for (int k = 0; k < s.nringbonds[u]; ++k) {
            auto& b = s.ringbonds[u][static_cast<std::size_t>(k)];
            if (!in(b[0], 0, A) || !in(b[1], 0, A) || !in(b[2]))
                return bad + ".";
        }
    }
    if (!in(s.NumBonds, 0, KQFX_MAXBONDS))
        return bad + ": more bonds than a search takes.";
    for (int k = 0; k < s.NumBonds; ++k) {
        auto& b = s.Bond[static_cast<std::size_t>(k)];
        if (!in(b[0], 0, A) || !in(b[1], 0, A) || !in(b[2]))
            return bad + ".";
    }
    if (!fl(s.Ewindow) || !fl(s.BoltzTemp) || !fl(s.Min_contact) || !fl(s.Ecutoff) || !fl(s.contactcut) ||
        !fl(s.Ewindow2) || !fl(s.ecutoff2) || !fl(s.CRMS))
        return bad + ".";
    // Drops anything left on the row of real numbers, so the work file names are taken from the
    // next line.
    w.end_line();
    if (!name(r.tmpfile, false) || !name(r.rmsfile, false) || !name(r.pkmfile, false) || !name(r.rstfile, false))
        return bad + ": a work file is missing or names another folder.";
    // The stored quietflag is read to keep the place; the global one is not changed.
    int quiet = 0;
    if (!in(quiet) || !in(r.nheavy) || !in(r.nsearched) || !in(r.movekind) || !in(r.hybridflag) ||
        !in(r.nminimized, 0) || !in(r.nfound, 0, KQFX_MAXCONF) || !in(r.iprevlow) || !in(r.ilowest) ||
        !in(r.ndup) || !in(r.nhigh) || !in(r.nrecords, 0, KQFX_MAXCONF) || !in(r.ilastfound) ||
        !in(r.lastnewmin) || !in(r.searchended))
        return bad + ": a counter is missing or out of range.";
    if (!fl(r.elimit) || !db(r.emin) || !db(r.ecur) || !db(r.espare))
        return bad + ".";
    for (int k = 1; k <= r.nrecords; ++k) {
        const auto u = static_cast<std::size_t>(k);
        if (!in(r.timesfound[u], 0) || !fl(r.confE[u]) || !fl(r.confHf[u]) || !fl(r.confDip[u]) ||
            !fl(r.confIx[u]) || !fl(r.confIy[u]) || !fl(r.confIz[u]))
            return bad + ": a stored conformer's line is short.";
    }
    int n = 0;
    // This label also catches a record count that is too small: a conformer's number would stand
    // here instead.
    if (!w.word(t) || t != "Continue" || !w.word(t))
        return bad + ": the continuation line is missing.";
    {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(t.c_str(), &end, 10);
        // The generator state must fit 32 bits, so 4294967295 is accepted and 4294967296 refused.
        if (*end != '\0' || v > 0xffffffffull)
            return bad + ".";
        rng = static_cast<uint32_t>(v);
    }
    // The atom count n is only checked for range; apply_restart_coordinates compares the number of
    // coordinates with the loaded structure.
    if (!in(r.ilowrec, 0, KQFX_MAXCONF) || !in(r.tmove, 0) || !in(r.nfailures, 0) || !in(r.lastresult) ||
        !in(r.ncontactbad, 0) || !in(n, 0, A))
        return bad + ".";
    return std::string();
}

// The exact coordinates a restart file carries (rows 1..n), after parsing.
static std::vector<double> restart_xyz;

// The text file is written first, and when that fails the structure is not written and the error
// is returned.
std::string write_kqfx_restart()
{
    char name[300];
    std::snprintf(name, sizeof name, "%s.rst", kqfxset.jobname);
    const std::string err = write_text_file(outdir, name, format_kqfx_restart());
    if (!err.empty())
        return err;
    return write_job_structure();
}

// Works on copies and replaces the global settings, run data and generator state only after the
// text has been parsed, so a damaged file leaves them as they were.
std::string read_kqfx_restart()
{
    std::string text;
    std::string err = read_text_file(indir, inname, KQFX_MAX_FILE_BYTES, text);
    if (!err.empty())
        return err;
    // Starting from the present settings keeps the values the file does not carry.
    KqfxSet s = kqfxset;
    static KqfxRun r;   // large: not on the stack
    r = kqfxrun;
    uint32_t rng = 0;
    err = parse_kqfx_restart(text, s, r, rng);
    if (!err.empty())
        return err;
    // The coordinates at the moment of stopping follow the continuation line.
    restart_xyz.clear();
    {
        // Adding 1 steps over the line feed, the getline then passes the Continue line itself, and
        // numbers are taken until the text ends or a word is not one.
        const std::size_t at = text.find("\nContinue ");
        std::istringstream in(text.substr(at + 1));
        std::string line;
        std::getline(in, line);
        double v;
        while (in >> v)
            restart_xyz.push_back(v);
    }
    kqfxset = s;
    kqfxrun = r;
    kqfx_set_rand_state(rng);
    return std::string();
}

// Puts the restart file's exact coordinates on the loaded structure when
// the atom counts agree (the native file keeps fewer digits).
void apply_restart_coordinates()
{
    // For 10 atoms 30 numbers are needed; with another count the coordinates from the structure
    // file stay.
    if (restart_xyz.size() != static_cast<std::size_t>(natom) * 3)
        return;
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = restart_xyz[static_cast<std::size_t>(i - 1) * 3];
        atoms[i].y = restart_xyz[static_cast<std::size_t>(i - 1) * 3 + 1];
        atoms[i].z = restart_xyz[static_cast<std::size_t>(i - 1) * 3 + 2];
    }
}

// Loads a paused run in two steps: the restart file named by inname gives the settings, then
// inname is switched to the structure file named in it, taken from the same folder. On success
// restart mode stays on for the run to come; both failures switch it off.
std::string load_kqfx_restart()
{
    set_restart_mode(1);
    kqfxset.restartflag = 1;
    const std::string err = read_kqfx_restart();
    if (!err.empty()) {
        set_restart_mode(0);
        return err;
    }
    std::snprintf(inname, sizeof inname, "%s", kqfxset.jobfile);
    new_structure();
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(indir, inname, path, sizeof path);
    if (read_vrx_file(path, 1, 0, FF_QFX) != 1) {
        set_restart_mode(0);
        return std::string("Cannot read the paused structure ") + kqfxset.jobfile;
    }
    show_status(type_atoms());
    // The exact coordinates can go on only after the structure has been read, since reading would
    // overwrite them.
    apply_restart_coordinates();
    rebuild_bond_list();
    return std::string();
}

// load_kqfx_restart has already switched restart mode off when it fails, so only the path through
// the search has to do it here.
KqfxOutcome restart_kqfx_search()
{
    KqfxOutcome out;
    const std::string err = load_kqfx_restart();
    if (!err.empty()) {
        out.message = err;
        out.caption = "KQFX Restart";
        return out;
    }
    out = run_kqfx_search();
    set_restart_mode(0);
    return out;
}

// ---------------------------------------------------------------------------
// Include seeding and second cycle

namespace {

// Minimizes the current structure and keeps it when new and within Ewindow2.
// Minimizes structure i of a file being re-minimized (include seeding and
// the second cycle), keeps it when it is new and within the second-cycle
// window, and follows the lowest: its number among the kept conformers
// (ilowest, as the progress window shows it) and its storage record
// (ilowrec, whose times-found count the stop test reads).
void minimize_and_keep(int i)
{
    KqfxRun& r = kqfxrun;
    minimize_structure(min_settings());
    measure_conformer();
    r.nminimized += 1;
    // Taken before keep_conformer can change ilowest; when that call returns true, iprevlow is
    // brought up to date again.
    r.iprevlow = r.ilowest;
    if (accept_conformer() == 1) {
        // With emin at -20 and a window of 5 an energy of -16 is passed on and -14 is not. The
        // callers start emin at 1000 so that the first structure is not measured against a real
        // minimum.
        if (r.ecur < r.emin + kqfxset.Ewindow2) {
            if (keep_conformer(i != 1))
                r.iprevlow = r.ilowest;
        } else {
            r.lastresult = 2;
        }
    }
}

// The atom count ("NA") of every structure of indir\name in its order; an
// empty list when the file cannot be opened.
std::vector<int> include_atom_counts(const char* name)
{
    std::vector<int> counts;
    char path[600];
    join_path(indir, name, path, sizeof path);
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return counts;
    char line[512];
    // fgets hands over a line longer than the buffer in pieces; only the piece that begins a line
    // is examined, so NA or {VRX in the middle of a long line is not taken for a record.
    bool line_start = true, in_structure = false;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const bool start = line_start;
        line_start = std::strchr(line, '\n') != nullptr;
        if (!start)
            continue;
        if (std::strncmp(line, "{VRX", 4) == 0) {
            // The -1 stays when no readable NA line follows, and since it cannot equal natom the
            // caller then refuses the file.
            counts.push_back(-1);
            in_structure = true;
        } else if (in_structure && std::strncmp(line, "NA", 2) == 0) {
            int n = -1;
            if (std::sscanf(line + 2, "%d", &n) == 1)
                counts.back() = n;
            in_structure = false;
        }
    }
    std::fclose(f);
    return counts;
}

} // namespace

std::string seed_from_include_file()
{
    KqfxRun& r = kqfxrun;
    const KqfxSet& s = kqfxset;
    if (s.includefmt != FMT_VRX)
        return "Only native structure files can seed a search";
    // The seeds' coordinates go onto the current atoms by number: a file
    // whose structures have other atoms would leave some atoms where they
    // were or place others that the calculation does not know.
    const std::vector<int> counts = include_atom_counts(s.includefile);
    if (counts.empty())
        return std::string("Cannot open the include file ") + s.includefile;
    // The structures are compared before anything is changed, so a refused file leaves the run's
    // counters and inname as they were.
    for (int n : counts)
        if (n != natom)
            return std::string("The structures of the include file ") + s.includefile +
                   " do not have the atoms of the structure searched; the search is not seeded";
    std::snprintf(inname, sizeof inname, "%s", s.includefile);
    set_kqfx_status(KST_RUNNING);
    r.nfound = 0;
    r.nminimized = 0;
    r.emin = 1000.0;
    r.nrecords = 0;
    r.ilowest = 1;
    r.nhigh = 0;
    // step_vrx_file is called with 0 before the loop, with the structure number inside it and with
    // -1 at the end; a nonzero result in the loop ends the seeding.
    if (step_vrx_file(0, 0) != 0)
        return std::string("Cannot open the include file ") + s.includefile;
    for (int i = 1;; ++i) {
        if (step_vrx_file(i, 0) != 0)
            break;
        place_hydrogens();
        set_search_marks();
        set_all_active();
        minimize_and_keep(i);
        pump_search_messages();
        if (test_search_stop() == 0)
            break;
    }
    step_vrx_file(-1, 0);
    return std::string();
}

int setup_second_cycle()
{
    // The file choice belongs to the set-up dialog; here the chosen first
    // result is inname.
    KqfxSet& s = kqfxset;
    KqfxRun& r = kqfxrun;
    if (inname[0] == '\0')
        return 0;
    std::snprintf(s.result1, sizeof s.result1, "%s", inname);
    const std::string job = job_base_name(inname);
    std::snprintf(s.jobname, sizeof s.jobname, "%s", job.c_str());
    // For a base name of abc this gives abc1.tmp, abc1.rms, abc2.pkm and abc1.rst, and abc2.vrx
    // for the sorted result.
    std::snprintf(r.tmpfile, sizeof r.tmpfile, "%s1.tmp", job.c_str());
    std::snprintf(r.rmsfile, sizeof r.rmsfile, "%s1.rms", job.c_str());
    std::snprintf(r.pkmfile, sizeof r.pkmfile, "%s2.pkm", job.c_str());
    std::snprintf(r.rstfile, sizeof r.rstfile, "%s1.rst", job.c_str());
    std::snprintf(s.result2, sizeof s.result2, "%s2.vrx", job.c_str());
    return 1;
}

// Expects the names set by setup_second_cycle. It loads structure 1 of the first result to set up
// types, bonds and the calculation, re-minimizes the structures in turn, then sorts the temporary
// file into result2 and shows its first structure.
KqfxOutcome run_second_cycle()
{
    KqfxOutcome out;
    KqfxSet& s = kqfxset;
    KqfxRun& r = kqfxrun;
    // The second cycle's own settings, put back when it ends.
    const int keep_min = s.min, keep_dup = s.dup, keep_ecut = s.Ecut, keep_compmet = s.Compmet;
    // Has to run on each way out, or the next search would start with the second-cycle values.
    auto restore = [&] {
        s.min = keep_min;
        s.dup = keep_dup;
        s.Ecut = keep_ecut;
        s.Compmet = keep_compmet;
    };
    quietflag = 1;
    r.searchended = 1;
    s.min = 30000;
    s.dup = 30000;
    s.Ecut = 0;
    s.Compmet = s.Compmet2;
    infmt = FMT_VRX;
    open_search_progress();
    set_kqfx_status(KST_RUNNING);
    std::snprintf(indir, sizeof indir, "%s", outdir);
    std::snprintf(inname, sizeof inname, "%s", s.result1);
    std::snprintf(outname, sizeof outname, "%s", r.tmpfile);
    new_structure();
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(outdir, s.result1, path, sizeof path);
    const int read = read_vrx_file(path, 1, 0, FF_QFX);
    if (read == 1)
        show_status(type_atoms());
    if (read != 1) {
        // Nothing of the calculation or the screens has been set up yet, so only the progress
        // window, the settings and quietflag are put back.
        close_search_progress();
        restore();
        quietflag = 0;
        out.message = std::string("Cannot read ") + s.result1;
        out.caption = "Error";
        return out;
    }
    rebuild_bond_list();
    fit_view();
    set_search_marks();
    // Records the handedness and double bonds of the first structure as reference. Typing must
    // come first because the chirality check picks its centres by type_qfx.
    check_chirality(0);
    check_double_bonds(0);
    r.nfound = 0;
    r.nminimized = 0;
    r.emin = 1000.0;
    r.nrecords = 0;
    r.ilowest = 1;
    r.ilowrec = 1;
    r.nhigh = 0;
    r.ndup = 0;
    r.ilastfound = 0;
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        // The references recorded above are cleared here as on the normal way out, so they do not
        // carry over to another search.
        end_calculation();
        check_double_bonds(-1);
        check_chirality(-1);
        close_search_progress();
        restore();
        quietflag = 0;
        out.message = "Error setting up KQFX Job";
        out.caption = "Error";
        return out;
    }
    searchstop.running = 1;
    searchstop.ecut = 0;
    searchstop.hbond = s.Hbond;
    searchstop.ewindow = s.Ewindow;
    show_wait_cursor();
    step_vrx_file(0, 0);
    // Structure 1 was loaded above only for the set-up, so the loop reads it again and minimizes
    // it with the rest.
    for (int i = 1;; ++i) {
        if (step_vrx_file(i, 0) != 0)
            break;
        set_search_marks();
        // Renewed on each pass, because the structure before may have changed emin.
        searchstop.emin = r.emin;
        minimize_and_keep(i);
        pump_search_messages();
        if (test_search_stop() == 0)
            break;
    }
    end_calculation();
    searchstop.running = 0;
    restore_cursor();
    step_vrx_file(-1, 0);
    check_double_bonds(-1);
    check_chirality(-1);
    // The second window sorts the second result.
    const float keep_window = s.Ewindow;
    // sort_conformers takes no window argument, so Ewindow is exchanged around the call and put
    // back at once; restore() does not cover it.
    s.Ewindow = s.Ewindow2;
    sort_conformers(r.tmpfile, s.result2);
    s.Ewindow = keep_window;
    // The temporary file is the input of the sort and can go only after it.
    remove_file(outdir, r.rmsfile);
    remove_file(outdir, r.tmpfile);
    std::snprintf(indir, sizeof indir, "%s", outdir);
    // The population report of the second result, in the atoms of the last structure.
    const std::string report_err = write_boltzmann_report();
    close_search_progress();
    restore();
    out.status = r.kqfxstatus;
    out.message = "Kqfx job " + std::string(s.jobname) + " is finished. The lowest energy structure will be displayed";
    out.caption = "KQFX Run";
    out.done = true;
    // A failed report does not undo the result: done stays true and the reason is added to the
    // message.
    if (!report_err.empty())
        out.message += "\n" + report_err;
    std::snprintf(inname, sizeof inname, "%s", s.result2);
    new_structure();
    join_path(outdir, s.result2, path, sizeof path);
    // If the sorted result cannot be read the run still counts as done, but reminimize is not set
    // here.
    if (read_vrx_file(path, 1, 0, FF_QFX) == 1) {
        show_status(type_atoms());
        set_search_marks();
        rebuild_bond_list();
        fit_view();
        redraw_view();
        out.reminimize = true;
    }
    quietflag = 0;
    return out;
}
