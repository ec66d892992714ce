// The multi-structure tools: one read step for every tool, the browser's
// entries, the typed structure set, extraction by query and by set, and the
// analysis table with its narrow and wide layouts.
#include "search/multistruct.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "analysis/surface.h"
#include "analysis/volume.h"
#include "analysis/xlogp.h"
#include "base/cleantitle.h"
#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/linereader.h"
#include "base/log.h"
#include "files/dispatch.h"
#include "files/movieplayer.h"
#include "files/newstructure.h"
#include "formats/format_table.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "graphics/queries.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/boltzmann.h"
#include "search/kqfxtext.h"
#include "ui/abort.h"
#include "ui/filedialogs.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/runprogress.h"

MultiState multistate;
QueryReport qreport;

// Assigning freshly constructed values resets each member to its default initializer, so a field
// added to either struct with an initializer is reset here without another line.
void reset_multi_state()
{
    multistate = MultiState{};
    qreport = QueryReport{};
}

namespace {

constexpr const char* TABLE_CAPTION = "Multi Structure Analyze";

// Turns the int counters used for atoms and queries into an index type. A negative k would wrap to
// a huge index, so callers pass counters that start at 0.
constexpr size_t z(int k) { return static_cast<size_t>(k); }

bool in(int fmt, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), fmt) != codes.end();
}

// The first two blank-separated words of a line.
void two_words(const char* s, std::string& w1, std::string& w2)
{
    // Both words are emptied first, so a blank or one-word line leaves empty strings that match
    // none of the keywords, rather than words from the line before. Only spaces and tabs separate
    // words; other characters stay part of one.
    w1.clear();
    w2.clear();
    while (*s == ' ' || *s == '\t')
        ++s;
    while (*s && *s != ' ' && *s != '\t')
        w1 += *s++;
    while (*s == ' ' || *s == '\t')
        ++s;
    while (*s && *s != ' ' && *s != '\t')
        w2 += *s++;
}

bool iequal(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    // The casts to unsigned char are needed because tolower is undefined for negative values,
    // which a plain char above 127 can have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool istarts(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    // The length test comes first so that substr yields exactly n characters for iequal.
    // "Orientation:" starts with "orient", while "ori" does not.
    return a.size() >= n && iequal(a.substr(0, n), b);
}

// Up to n characters of s after the blanks that follow its first skip
// characters, cleaned like every title.
std::string title_after(const char* s, size_t skip, size_t n)
{
    // Without this test, a line shorter than skip would move s past its terminator.
    if (std::strlen(s) < skip)
        return "";
    s += skip;
    while (*s == ' ' || *s == '\t')
        ++s;
    // The buffer caps a title at 63 characters whatever n is; the callers here ask for 20 or 25.
    // clean_title works in place on this copy, so the line buffer is left as it was.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*s", static_cast<int>(n), s);
    clean_title(buf);
    return buf;
}

std::string numbered(int k)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "Struct: %d", k);
    return buf;
}

// The other multi-structure formats with a reader (reaction paths, PDB
// models, Mol2 molecules, program outputs) are browsed by the titles of the
// Structure List.
bool browsed_by_titles(int fmt)
{
    // These ten formats are scanned by browser_entries itself. The same ten codes stand there and
    // in the MT_BROWSER case of multi_tool_reads, so a format moved from one route to the other
    // must change in all three lists.
    if (in(fmt, {FMT_VRX, FMT_QFX, FMT_MACROMODEL, FMT_GAUSS_OUT, FMT_GAMESS_OUT, FMT_MOPAC_INP, FMT_MOPAC_ARC,
                 FMT_CSD, FMT_SDF, FMT_SMILES}))
        return false;
    // The format table may have no entry for fmt, hence the null test before the entry's fields
    // are used. A format qualifies only if it can hold several structures and also has a reader.
    const FormatEntry* e = format_entry(fmt);
    return e != nullptr && e->several && e->read != nullptr;
}

} // namespace

bool multi_tool_reads(MultiTool tool, int fmt)
{
    // The browser takes the widest set. MacroModel and MOPAC input are open to it alone, and
    // SMILES is read for the first structure and the table but not for extraction.
    switch (tool) {
    case MT_BROWSER:
        return in(fmt, {FMT_VRX, FMT_QFX, FMT_MACROMODEL, FMT_GAUSS_OUT, FMT_GAMESS_OUT, FMT_MOPAC_INP,
                        FMT_MOPAC_ARC, FMT_CSD, FMT_SDF, FMT_SMILES}) ||
               browsed_by_titles(fmt);
    case MT_EXTRACT:
    case MT_SET:
        return in(fmt, {FMT_VRX, FMT_QFX, FMT_GAUSS_OUT, FMT_GAMESS_OUT, FMT_MOPAC_ARC, FMT_CSD, FMT_SDF});
    case MT_FIRST:
    case MT_TABLE:
        return in(fmt, {FMT_VRX, FMT_QFX, FMT_GAUSS_OUT, FMT_GAMESS_OUT, FMT_MOPAC_ARC, FMT_CSD, FMT_SDF,
                        FMT_SMILES});
    }
    return false;
}

int read_structure_for(MultiTool tool, int n)
{
    // The test uses the global infmt, so infmt must already describe the input file. Clearing the
    // structure on refusal keeps the one read before from being measured or shown as structure n.
    if (!multi_tool_reads(tool, infmt)) {
        new_structure();
        return 0;
    }
    return read_structure_record(n);
}

int read_nth_structure(int n) { return read_structure_for(MT_TABLE, n); }

std::vector<std::string> browser_entries(FILE* file, int fmt)
{
    std::vector<std::string> out;
    if (file == nullptr ||
        !in(fmt, {FMT_VRX, FMT_QFX, FMT_MACROMODEL, FMT_CSD, FMT_SDF, FMT_SMILES, FMT_MOPAC_INP, FMT_MOPAC_ARC,
                  FMT_GAUSS_OUT, FMT_GAMESS_OUT}))
        return out;
    // One buffer serves the outer loop and the nested reads below. Any nested read_line overwrites
    // the text s points to, so a title has to be copied out before further lines are read.
    auto line = std::make_unique<char[]>(LINE_MAX_CHARS + 1);
    std::string w1, w2;
    // A Gaussian output counts its standard orientations; only one without
    // any counts its input orientations.
    bool standard = false;
    if (fmt == FMT_GAUSS_OUT) {
        // The position is kept so that the counting pass starts where the caller left the file.
        // The look-ahead stops at the first standard orientation, or runs to the end when there is
        // none.
        const long start = std::ftell(file);
        while (!standard && read_line(file, line.get())) {
            two_words(line.get(), w1, w2);
            standard = iequal(w1, "Standard") && istarts(w2, "orient");
        }
        std::fseek(file, start, SEEK_SET);
    }
    while (read_line(file, line.get())) {
        const char* s = line.get();
        two_words(s, w1, w2);
        // The index the next entry will get, so the first numbered entry reads "Struct: 0".
        const int k = static_cast<int>(out.size());
        switch (fmt) {
        case FMT_VRX:
            // The length test guards the four-character copy, which would otherwise run past the
            // end of a shorter line. The tag is matched in either letter case.
            if (std::strlen(s) >= 4 && istarts(std::string(s, 4), "{VRX"))
                out.push_back(title_after(s, 4, 25));
            break;
        case FMT_QFX:
            // The tag includes its blank, so a longer word starting with QFX does not match.
            // Skipping only three characters is enough, since title_after drops the blanks that
            // follow.
            if (std::strlen(s) >= 4 && istarts(std::string(s, 4), "QFX "))
                out.push_back(title_after(s, 3, 25));
            break;
        case FMT_MACROMODEL: {
            int count = 0, used = 0;
            // %n stores how many characters the count took up and is not included in sscanf's
            // result, hence the comparison with 1. For "  12 butane" count is 12 and used is 4, so
            // the title starts at "butane" and the next 12 lines are skipped. Without that skip, a
            // line in the body beginning with a number would pass as a new header.
            if (std::sscanf(s, "%d%n", &count, &used) == 1 && count > 0) {
                out.push_back(title_after(s, static_cast<size_t>(used), 20));
                for (int i = 0; i < count && read_line(file, line.get()); ++i) {
                }
            }
            break;
        }
        case FMT_CSD:
            // Only a first word of exactly seven characters, '#' included, opens an entry; longer
            // or shorter words starting with '#' are passed over.
            if (w1.size() == 7 && w1[0] == '#')
                out.push_back(std::string(s, std::min<size_t>(7, std::strlen(s))));
            break;
        case FMT_SDF:
            // Structures are counted by the delimiter that closes them, so two delimiter lines
            // give "Struct: 0" and "Struct: 1".
            if (std::strncmp(s, "$$$$", 4) == 0)
                out.push_back(numbered(k));
            break;
        // Each line read stands for one structure.
        case FMT_SMILES: out.push_back(numbered(k)); break;
        case FMT_MOPAC_INP: {
            // A keyword line: the title follows, then the comment and the
            // geometry up to a line of at most one character.
            if (!read_line(file, line.get()))
                break;
            out.push_back(std::string(line.get(), std::min<size_t>(20, std::strlen(line.get()))));
            // These two lines are skipped without looking at their length, so an empty comment
            // line does not end the record early.
            for (int i = 0; i < 2 && read_line(file, line.get()); ++i) {
            }
            // Stops on the short line that closes the geometry, so the outer loop takes the line
            // after it as the next keyword line.
            while (read_line(file, line.get()) && std::strlen(line.get()) > 1) {
            }
            break;
        }
        case FMT_MOPAC_ARC:
            if (iequal(w1, "FINAL"))
                out.push_back(numbered(k));
            break;
        case FMT_GAUSS_OUT:
            // The choice made in the look-ahead holds for the whole file. An output that prints
            // both kinds of orientation is therefore counted by the standard ones alone and no
            // geometry is listed twice.
            if (standard ? (iequal(w1, "Standard") && istarts(w2, "orient"))
                         : ((iequal(w1, "Input") || iequal(w1, "Z-Matrix")) && istarts(w2, "orient")))
                out.push_back(numbered(k));
            break;
        case FMT_GAMESS_OUT:
            if (iequal(w1, "1NSERCH="))
                out.push_back(numbered(k));
            break;
        default: break;
        }
    }
    return out;
}

std::vector<std::string> browser_entries_of_input(int fmt)
{
    if (browsed_by_titles(fmt)) {
        // list_struct_titles is given no format, so infmt carries fmt for the length of the call
        // and is put back before returning.
        const int keep = infmt;
        infmt = fmt;
        std::vector<std::string> titles;
        list_struct_titles(titles);
        infmt = keep;
        return titles;
    }
    FilePtr f = open_input_file("Structure List");
    if (!f)
        return {};
    return browser_entries(f.get(), fmt);
}

std::vector<int> parse_structure_set(const std::string& text, int count)
{
    std::vector<int> set;
    std::string token;
    // Closes the token collected so far. Separators in a row, as in "1, 3", give empty tokens,
    // which are dropped here.
    auto take = [&]() {
        if (token.empty())
            return;
        // The leading decimal number of the token; what follows it is ignored.
        const char* s = token.c_str();
        while (*s == ' ')
            ++s;
        char* end = nullptr;
        // The range is tested on the long before it is narrowed to int, so an oversized number,
        // which strtol clamps to its limit, is dropped and not wrapped into range. With count 6,
        // "2,x 9 5-7" gives 2 and 5: x has no number and 9 is too large.
        const long v = std::strtol(s, &end, 10);
        if (end != s && v >= 1 && v <= count)
            set.push_back(static_cast<int>(v));
        token.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',')
            take();
        else
            token += c;
    }
    // The last number usually has no separator after it, so it is taken here.
    take();
    return set;
}

void build_extract_queries()
{
    if (viewqueries.count == -1)
        return;
    // The lists must be rebuilt before the loop, which prunes them: each coupling pair takes out
    // the distance between its two atoms and a dihedral that runs from the first atom to the
    // second.
    evaluate_queries();
    KqfxQueries& q = querylist();
    for (int k = 0; k < q.npmr; ++k) {
        const int a = q.pmr[z(k)][0], b = q.pmr[z(k)][1];
        remove_distance_query(q, a, b);
        for (int t = 0; t < q.ntor; ++t)
            if (q.tor[z(t)][0] == a && q.tor[z(t)][3] == b) {
                // The removal changes the list and the count this loop runs over, so the loop ends
                // right after it. At most one dihedral goes per coupling pair.
                remove_dihedral_query(q, a, q.tor[z(t)][1], q.tor[z(t)][2], b);
                break;
            }
    }
}

void set_default_extract_tolerances(KqfxQueries& q)
{
    // One value per row, in the order distance, angle, dihedral, coupling constant. The same order
    // indexes tol and target in the functions below, so the rows must not be rearranged in one
    // place alone.
    const float def[4] = {0.1f, 3.0f, 5.0f, 0.1f};
    for (int r = 0; r < 4; ++r)
        q.tol[static_cast<size_t>(r)].fill(def[r]);
}

void set_extract_targets(KqfxQueries& q)
{
    // The values come from the current structure, so the reference structure has to be in place
    // before this call. Values past KQFX_QTARGETS have no slot and are left out, matching the
    // limit in query_values_pass.
    const QueryValues v = measure_queries(q);
    const std::vector<double>* rows[4] = {&v.dist, &v.ang, &v.dihed, &v.pmr};
    for (int r = 0; r < 4; ++r)
        for (size_t k = 0; k < rows[r]->size() && k < static_cast<size_t>(KQFX_QTARGETS); ++k)
            q.target[static_cast<size_t>(r)][k] = static_cast<float>((*rows[r])[k]);
}

bool query_values_pass(const KqfxQueries& q, const QueryValues& v, std::string* log)
{
    // The position of each pointer doubles as the QROW_ number tested below and as the row of
    // target and tol.
    const std::vector<double>* rows[4] = {&v.dist, &v.ang, &v.dihed, &v.pmr};
    for (int r = 0; r < 4; ++r) {
        const size_t n = std::min(rows[r]->size(), static_cast<size_t>(KQFX_QTARGETS));
        for (size_t k = 0; k < n; ++k) {
            const double value = (*rows[r])[k];
            const double target = q.target[static_cast<size_t>(r)][k];
            const double tol = q.tol[static_cast<size_t>(r)][k];
            double diff = std::fabs(value - target);
            // Dihedrals wrap around, so the shorter way round counts. A target of 179 and a value
            // of -178 differ by 357, which folds to 3 and passes the default tolerance of 5
            // degrees.
            if (r == QROW_DIHED && diff > 180.0)
                diff = 360.0 - diff;
            // Logged before the test, so for a structure that fails, the last line shows the entry
            // that failed it.
            if (log != nullptr) {
                std::string& o = *log;
                if (r == QROW_DIST)
                    appendf(o, " %4d %4d", q.dis[k][0], q.dis[k][1]);
                else if (r == QROW_ANGLE)
                    appendf(o, " %4d %4d %4d", q.ang[k][0], q.ang[k][1], q.ang[k][2]);
                else if (r == QROW_DIHED)
                    appendf(o, " %4d %4d %4d %4d", q.tor[k][0], q.tor[k][1], q.tor[k][2], q.tor[k][3]);
                else
                    appendf(o, " %4d %4d", q.pmr[k][0], q.pmr[k][1]);
                appendf(o, " %6.2f %6.2f %6.2f %6.2f \n", target, tol, value, diff);
            }
            // The tolerance is compared in the precision it is kept in, so
            // a difference equal to it passes.
            if (static_cast<float>(tol) < static_cast<float>(diff))
                return false;
        }
    }
    // Also reached when no query values exist, so empty lists let every structure read pass.
    return true;
}

namespace {

// The write of one chosen structure: the first of a run as the user
// answered the file-exists question, every later one appended.
int write_chosen(bool first, int first_append)
{
    // The flag must be set before write_structure_file is called. Callers derive first from the
    // number of structures written, not tried: if the first write fails, the next one still
    // follows the user's answer to the file-exists question.
    set_append_flag(first ? first_append : 1);
    return write_structure_file();
}

} // namespace

MultiRunResult extract_by_query()
{
    MultiRunResult res;
    KqfxQueries& q = querylist();
    const int count = get_nstruct();
    // Kept aside because write_chosen overwrites the flag during the run.
    const int first_append = get_append_flag();
    const JobScope job;
    open_run_progress(count);
    for (int i = 1; i <= count; ++i) {
        const int ok = read_structure_for(MT_EXTRACT, i);
        redraw_view();
        log_line("Structure Number %d\n", i);
        if (ok) {
            // A structure that could not be read is neither tested nor counted, but it still
            // advances the progress below.
            ++res.read;
            std::string log;
            const bool pass = query_values_pass(q, measure_queries(q), &log);
            if (outfile != nullptr)
                std::fputs(log.c_str(), outfile);
            if (pass) {
                ++res.found;
                if (write_chosen(res.written == 0, first_append) == 1)
                    ++res.written;
            }
        }
        char text[64];
        std::snprintf(text, sizeof text, "Found %d of %d\n", res.found, count);
        // A cancel on the last structure is not reported as a stop, since nothing was left to do.
        if (step_run_progress(text, i) && i < count) {
            res.stopped = 1;
            break;
        }
    }
    close_run_progress();
    // The flag is left at append even when nothing was written, whatever it was before the run.
    set_append_flag(1);
    return res;
}

MultiRunResult write_structure_set()
{
    MultiRunResult res;
    const int first_append = get_append_flag();
    // The list itself drives the loop, not multistate.nset. Order and repeats are kept, so a
    // number typed twice is written twice, and a structure that cannot be read is skipped without
    // ending the run.
    for (int n : multistate.setlist) {
        if (!read_structure_for(MT_SET, n))
            continue;
        ++res.read;
        redraw_view();
        if (write_chosen(res.written == 0, first_append) == 1)
            ++res.written;
    }
    set_append_flag(1);
    return res;
}

int table_width(const KqfxQueries& q, const QueryReport& r)
{
    // These are nominal widths that choose the layout, not exact character counts. Two distances,
    // one dihedral and the surface areas give 12 + 12 + 24 = 48 and the narrow layout; adding the
    // extents makes 72 and the wide one. Zero means that nothing was asked for, which
    // analyze_multi_structure relies on.
    return 6 * q.ndis + 9 * q.nang + 12 * q.ntor + 6 * q.npmr + (r.surface ? 24 : 0) + (r.volume ? 10 : 0) +
           (r.connolly ? 24 : 0) + (r.xlogp ? 8 : 0) + (r.boxsize ? 24 : 0);
}

void molecule_extent(float* x, float* y, float* z)
{
    // The first atom replaces both starting values as long as its coordinates lie between -10000
    // and 10000. A single atom then gives an extent of 0 on each axis.
    float lo[3] = {10000.0f, 10000.0f, 10000.0f}, hi[3] = {-10000.0f, -10000.0f, -10000.0f};
    for (int i = 1; i <= natom; ++i) {
        const float c[3] = {static_cast<float>(atoms[i].x), static_cast<float>(atoms[i].y),
                            static_cast<float>(atoms[i].z)};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    *x = hi[0] - lo[0];
    *y = hi[1] - lo[1];
    *z = hi[2] - lo[2];
}

TableRow measure_table_row(const KqfxQueries& q, const QueryReport& r)
{
    TableRow row;
    row.q = measure_queries(q);
    if (r.surface) {
        // DF_DOTS is set on each atom only for the surface_area call and cleared from each
        // afterwards.
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags |= DF_DOTS;
        surface_area(0);
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags &= ~static_cast<uint32_t>(DF_DOTS);
        // surfres is shared by the surface and volume calculations, so each block copies its
        // results into the row before the next calculation runs.
        row.surface[0] = surfres.total;
        row.surface[1] = surfres.saturated;
        row.surface[2] = surfres.unsaturated;
        row.surface[3] = surfres.polar;
    }
    if (r.volume) {
        compute_volume();
        row.volume[0] = surfres.molvolume;
        row.volume[1] = surfres.molarvolume;
    }
    if (r.connolly) {
        // This also delivers a volume in surfres.molvolume, the field compute_volume uses. The
        // Monte Carlo volume must already be in row.volume by now.
        compute_surface(surfkind, proberad);
        row.connolly[0] = surfres.total;
        row.connolly[1] = surfres.molvolume;
    }
    if (r.xlogp)
        row.xlogp = compute_xlogp();
    if (r.boxsize)
        molecule_extent(&row.extent[0], &row.extent[1], &row.extent[2]);
    return row;
}

namespace {

void narrow_header(const KqfxQueries& q, const QueryReport& r, std::string& o)
{
    // Two header lines are built: captions, then the atom numbers of each query. The columns must
    // keep the order in narrow_row: distances, angles, dihedrals, coupling constants, then the
    // properties.
    o += "     ";
    for (int k = 0; k < q.ndis; ++k)
        o += "  DIST  ";
    for (int k = 0; k < q.nang; ++k)
        o += "   ANG   ";
    for (int k = 0; k < q.ntor; ++k)
        o += "   DIHED    ";
    for (int k = 0; k < q.npmr; ++k)
        o += "  PMR   ";
    if (r.surface)
        o += "       Total     Sat.       Unsat.     Polar";
    if (r.volume)
        o += "   Molec    Molar";
    if (r.connolly)
        o += "      Area     Volume";
    if (r.xlogp)
        o += "    XLogP ";
    if (r.boxsize)
        o += "       Xdim     Ydim     Zdim";
    o += "\n    ";
    for (int k = 0; k < q.ndis; ++k)
        appendf(o, " %3d%3d ", q.dis[z(k)][0], q.dis[z(k)][1]);
    for (int k = 0; k < q.nang; ++k)
        appendf(o, "%3d%3d%3d", q.ang[z(k)][0], q.ang[z(k)][1], q.ang[z(k)][2]);
    for (int k = 0; k < q.ntor; ++k)
        appendf(o, "%3d%3d%3d%3d", q.tor[z(k)][0], q.tor[z(k)][1], q.tor[z(k)][2], q.tor[z(k)][3]);
    for (int k = 0; k < q.npmr; ++k)
        appendf(o, " %3d%3d ", q.pmr[z(k)][0], q.pmr[z(k)][1]);
    o += "\n";
}

void narrow_row(int i, const QueryReport& r, const TableRow& row, std::string& o)
{
    appendf(o, "Str:%-5d ", i);
    // These loops follow the values measured, while the header follows the counts in the query
    // lists, so rows must come from the same lists the header is given.
    for (double v : row.q.dist)
        appendf(o, "%6.2f ", v);
    for (double v : row.q.ang)
        appendf(o, " %7.3f ", v);
    for (double v : row.q.dihed)
        appendf(o, "  %8.3f   ", v);
    for (double v : row.q.pmr)
        appendf(o, "%6.2f ", v);
    if (r.surface) {
        appendf(o, "  %8.2f  %8.2f ", row.surface[0], row.surface[1]);
        appendf(o, "  %8.2f  %8.2f ", row.surface[2], row.surface[3]);
    }
    if (r.volume)
        appendf(o, "  %8.2f  %8.2f ", row.volume[0], row.volume[1]);
    if (r.connolly)
        appendf(o, "  %8.2f  %8.2f ", row.connolly[0], row.connolly[1]);
    if (r.xlogp)
        appendf(o, "  %6.3f ", row.xlogp);
    if (r.boxsize) {
        appendf(o, "  %8.2f  %8.2f ", row.extent[0], row.extent[1]);
        appendf(o, "  %8.2f ", row.extent[2]);
    }
    o += "\n";
}

// The dihedral block of the wide layout: one line per dihedral, the
// structures as columns, eight to a group.
void dihedral_block(const KqfxQueries& q, const std::vector<TableRow>& rows, std::string& o)
{
    const int n = static_cast<int>(rows.size());
    // With 11 structures the first group holds 1 to 8 and the second 9 to 11, so cols is 8 and
    // then 3. Each group repeats its headings and all dihedrals. Without rows nothing is written.
    for (int first = 0; first < n; first += 8) {
        const int cols = std::min(8, n - first);
        o += "Dihed                               Structures\n";
        o += "                   ";
        for (int c = 0; c < cols; ++c)
            appendf(o, c == 0 ? " %d" : "        %d", first + c + 1);
        o += "\n";
        for (int k = 0; k < q.ntor; ++k) {
            appendf(o, "%-3d %-3d %-3d %-3d ", q.tor[z(k)][0], q.tor[z(k)][1], q.tor[z(k)][2], q.tor[z(k)][3]);
            if (cols == 8)
                o += ' ';
            // The index is not checked: each row must hold a value for each of the q.ntor
            // dihedrals, so the lists must not grow between measuring and formatting.
            for (int c = 0; c < cols; ++c)
                appendf(o, c == 0 ? "%8.2f" : " %8.2f", rows[z(first + c)].q.dihed[z(k)]);
            o += "\n";
        }
        o += "\n";
    }
}

void wide_table(const KqfxQueries& q, const QueryReport& r, const std::vector<TableRow>& rows, std::string& o)
{
    // Frames one block: a label, the values the callback appends to the same string, and a line
    // end per structure, then a blank line. The label is the position in rows, so rows must hold
    // the structures in file order without gaps.
    auto per_structure = [&](auto&& values) {
        for (size_t s = 0; s < rows.size(); ++s) {
            appendf(o, "Str %d:", static_cast<int>(s + 1));
            values(rows[s]);
            o += "\n";
        }
        o += "\n";
    };
    if (q.ndis > 0) {
        o += "      ";
        for (int k = 0; k < q.ndis; ++k)
            o += "   Dist ";
        o += "\n      ";
        for (int k = 0; k < q.ndis; ++k)
            appendf(o, " %3d%3d ", q.dis[z(k)][0], q.dis[z(k)][1]);
        o += "\n";
        per_structure([&](const TableRow& t) {
            for (double v : t.q.dist)
                appendf(o, "%7.2f ", v);
        });
    }
    if (q.nang > 0) {
        o += "      ";
        for (int k = 0; k < q.nang; ++k)
            o += "  Ang ";
        o += "\n      ";
        for (int k = 0; k < q.nang; ++k)
            appendf(o, " %3d%3d%3d", q.ang[z(k)][0], q.ang[z(k)][1], q.ang[z(k)][2]);
        o += "\n";
        per_structure([&](const TableRow& t) {
            for (double v : t.q.ang)
                appendf(o, "%7.2f ", v);
        });
    }
    // Dihedrals are laid out the other way round, with structures as columns, and so bypass
    // per_structure.
    if (q.ntor > 0)
        dihedral_block(q, rows, o);
    if (q.npmr > 0) {
        o += "      ";
        for (int k = 0; k < q.npmr; ++k)
            o += "  PMR ";
        o += "\n      ";
        for (int k = 0; k < q.npmr; ++k)
            appendf(o, " %3d%3d ", q.pmr[z(k)][0], q.pmr[z(k)][1]);
        o += "\n";
        per_structure([&](const TableRow& t) {
            for (double v : t.q.pmr)
                appendf(o, "%7.2f ", v);
        });
    }
    if (r.surface) {
        o += "            Total     Sat.       Unsat.     Polar\n";
        per_structure([&](const TableRow& t) {
            appendf(o, "  %8.2f  %8.2f ", t.surface[0], t.surface[1]);
            appendf(o, "  %8.2f  %8.2f ", t.surface[2], t.surface[3]);
        });
    }
    if (r.volume) {
        o += "          Molec       Molar\n";
        per_structure([&](const TableRow& t) { appendf(o, "  %8.2f  %8.2f ", t.volume[0], t.volume[1]); });
    }
    if (r.connolly) {
        o += "          Area      Volume\n";
        per_structure([&](const TableRow& t) { appendf(o, "  %8.2f  %8.2f ", t.connolly[0], t.connolly[1]); });
    }
    if (r.xlogp) {
        o += "            XLogP \n";
        per_structure([&](const TableRow& t) { appendf(o, "  %6.3f ", t.xlogp); });
    }
    if (r.boxsize) {
        o += "            Xdim        Ydim       Zdim\n";
        per_structure([&](const TableRow& t) {
            appendf(o, "  %8.2f  %8.2f ", t.extent[0], t.extent[1]);
            appendf(o, "  %8.2f ", t.extent[2]);
        });
    }
}

} // namespace

std::string format_analysis_table(const KqfxQueries& q, const QueryReport& r, const std::vector<TableRow>& rows)
{
    std::string o;
    // A width of 0 takes this branch too. Without rows the text is then just the two header lines,
    // empty but for their indent.
    if (table_width(q, r) <= 60) {
        narrow_header(q, r, o);
        for (size_t i = 0; i < rows.size(); ++i)
            narrow_row(static_cast<int>(i + 1), r, rows[i], o);
    } else {
        wide_table(q, r, rows, o);
    }
    return o;
}

std::string write_conformer_report()
{
    KqfxSet& s = kqfxset;
    KqfxRun& run = kqfxrun;
    // The report reads the input file as the job's result and writes the
    // chosen output file; the search's own names come back afterwards.
    char result2[sizeof s.result2], jobname[sizeof s.jobname], pkmfile[sizeof run.pkmfile];
    // The arrays are copied whole, so the names come back byte for byte after the borrowed fields
    // have been overwritten.
    std::memcpy(result2, s.result2, sizeof result2);
    std::memcpy(jobname, s.jobname, sizeof jobname);
    std::memcpy(pkmfile, run.pkmfile, sizeof pkmfile);
    std::snprintf(s.result2, sizeof s.result2, "%s", inname);
    std::snprintf(s.jobname, sizeof s.jobname, "%s", inname);
    std::snprintf(run.pkmfile, sizeof run.pkmfile, "%s", outname);
    // The temperature is not among the values put back, so the 300 K set here stays in kqfxset
    // after the report.
    if (s.BoltzTemp <= 0.1f)
        s.BoltzTemp = 300.0f;
    const std::string err = write_boltzmann_report();
    // Restored before err is looked at, so a failed report leaves the search's names intact as
    // well.
    std::memcpy(s.result2, result2, sizeof result2);
    std::memcpy(s.jobname, jobname, sizeof jobname);
    std::memcpy(run.pkmfile, pkmfile, sizeof pkmfile);
    if (!err.empty())
        return err;
    // From here on read_structure_for judges the input as a native file. A failed report returns
    // above, with infmt and the query lists unchanged.
    infmt = FMT_VRX;
    rebuild_bond_list();
    color_atoms();
    fit_view();
    redraw_view();
    KqfxQueries& q = querylist();
    // Setting the counts to zero is enough, since the loops over the lists are bounded by them. It
    // has to wait until the report, which uses the lists, has been written.
    q.ndis = q.nang = q.ntor = q.npmr = 0;
    return {};
}

MultiRunResult analyze_multi_structure()
{
    MultiRunResult res;
    // Without an output file the run ends before anything is read, with zero counts and an empty
    // message.
    if (!choose_out_file())
        return res;
    // q refers to the live lists, so it shows them emptied once write_conformer_report has run,
    // while r is a copy that stays fixed for the whole run.
    const KqfxQueries& q = querylist();
    const QueryReport r = qreport;
    if (r.kqfxfile) {
        // The input is a conformer set of a search: its population report
        // opens the file, and the table then holds the properties alone.
        const std::string err = write_conformer_report();
        if (!err.empty()) {
            res.message = err;
            return res;
        }
    }
    // Asked for only after the report, which may have changed infmt.
    const int count = get_nstruct();
    std::vector<TableRow> rows;
    // With no query and no property chosen, no structure is read, but the output file is still
    // written below.
    if (table_width(q, r) >= 1) {
        const JobScope job;
        open_run_progress(count);
        for (int i = 1; i <= count; ++i) {
            if (read_structure_for(MT_TABLE, i))
                ++res.read;
            redraw_view();
            // A row is added even when the read failed. The tables number structures by row
            // position, so leaving one out would shift the labels of all that follow.
            rows.push_back(measure_table_row(q, r));
            ++res.found;
            char text[64];
            std::snprintf(text, sizeof text, "Stucture %d of %d\n", i, count);
            if (step_run_progress(text, i) && i < count) {
                res.stopped = 1;
                break;
            }
        }
        close_run_progress();
    }
    // Only the structures measured have rows, also after a stop.
    SaveFile out(outdir, outname, r.kqfxfile != 0, TABLE_CAPTION);
    if (!out) {
        res.message = "The table file could not be made.";
        return res;
    }
    const std::string text = format_analysis_table(q, r, rows);
    std::fputs(text.c_str(), out.get());
    // The closing box appears only after a successful commit. On failure the counts of the run
    // stay in the result beside the message.
    if (!out.commit()) {
        res.message = "The table file could not be written.";
        return res;
    }
    // The fixed text takes 29 characters and the terminator one, so 48 extra leaves room to spare
    // for a name of FILE_NAME_CHARS.
    char msg[FILE_NAME_CHARS + 48];
    std::snprintf(msg, sizeof msg, "Analyze data written to %s file", outname);
    show_error(msg, TABLE_CAPTION);
    return res;
}
