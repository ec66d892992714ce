// The KQFX settings record, its defaults, the job keyword file and the small
// services on the lists of bonds to search.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/rings.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/kqfx.h"
#include "search/kqfxtext.h"

// Holds the settings and run state of a search, fills them with defaults, and saves and loads them
// as a keyword text file that goes with a starting structure. Saving runs from write_kqfx_job
// through format_kqfx_job and ends in write_job_structure. Loading runs from read_kqfx_job through
// parse_kqfx_job and replaces kqfxset only after the structure has been read. Writer and parser
// depend on one line layout, so a change in one needs its match in the other. The bond functions
// at the end query the current structure or edit the search's own bond list.
KqfxSet kqfxset{};
KqfxRun kqfxrun{};
// Stays 0 or 1 when changed through set_restart_mode, which ignores other values. Both default
// routines put it back to 0.
int kqfx_restart_mode = 0;

namespace {

// State behind kqfx_rand. reset_kqfx sets it to 1, while set_kqfx_defaults only moves it on by one
// draw.
uint32_t rand_state = 1;

// Heavy atoms as the defaults count them: atomic number neither 1 nor 2.
int count_heavy()
{
    int n = 0;
    // Atoms are numbered from 1 to natom inclusive, so entry 0 is not counted.
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum != 1 && atoms[i].atnum != 2)
            ++n;
    return n;
}

// A name that does not fit is cut to size - 1 characters and still terminated. The size passed
// must be that of the real buffer, not of a pointer to it.
void copy_name(char* dst, std::size_t size, const std::string& s)
{
    std::snprintf(dst, size, "%s", s.c_str());
}

} // namespace

void kqfx_srand(uint32_t seed) { rand_state = seed; }
// One linear congruential step, where the unsigned product wraps modulo 2^32, followed by taking
// 15 of the upper bits. Results lie in 0 to 32767. From state 1 the state becomes 1103527590 and
// the number returned is 16838.
int kqfx_rand()
{
    rand_state = rand_state * 1103515245u + 12345u;
    return static_cast<int>((rand_state >> 16) & 0x7fff);
}
// Saving this value and handing it to kqfx_set_rand_state resumes the sequence at the same place.
// The last number drawn would not do, because it carries only 15 of the 32 bits.
uint32_t kqfx_rand_state() { return rand_state; }
void kqfx_set_rand_state(uint32_t state) { rand_state = state; }

// Sets the defaults that need no structure, and clears the run state as well. The values that
// depend on the atoms, min, dup and Dopi, keep what KqfxSet{} gives them until set_kqfx_defaults
// runs.
void reset_kqfx()
{
    kqfxset = KqfxSet{};
    std::snprintf(kqfxset.Comment, sizeof kqfxset.Comment, "%s", "KQFX Conf Search");
    kqfxset.Method = 3;
    kqfxset.Seed = 71277;
    kqfxset.spare990 = 990;
    kqfxset.Lnant = kqfxset.Chig = kqfxset.Bad15 = kqfxset.Hbond = kqfxset.Ecut = kqfxset.Hybrid = 1;
    kqfxset.stop = 5;
    kqfxset.max = 100000;
    kqfxset.Compmet2 = 1;
    kqfxset.includefmt = FMT_VRX;
    kqfxset.Ewindow = 3.5f;
    kqfxset.BoltzTemp = 300.0f;
    kqfxset.Ecutoff = 0.1f;
    kqfxset.contactcut = 1.0f;
    kqfxset.Ewindow2 = 3.0f;
    kqfxset.ecutoff2 = 0.1f;
    kqfxset.CRMS = 0.25f;
    static const KqfxRun empty{};
    kqfxrun = empty;
    kqfxrun.elimit = 1000.1f;
    kqfx_restart_mode = 0;
    rand_state = 1;
}

void set_kqfx_status(int s) { kqfxrun.kqfxstatus = s; }
int get_kqfx_status() { return kqfxrun.kqfxstatus; }

void set_restart_mode(int v)
{
    if (v == 0 || v == 1)
        kqfx_restart_mode = v;
}

// Zeroes the whole ring tables, not just the first NumRings entries, so nothing of an earlier ring
// shows up if NumRings grows again. The separate list in Bond and NumBonds is left alone.
void clear_search_rings()
{
    KqfxSet& s = kqfxset;
    s.NumRings = 0;
    s.RingSize.fill(0);
    for (auto& row : s.ringatoms)
        row.fill(0);
    for (auto& row : s.Clo_Bond)
        row.fill(0);
    for (auto& row : s.Clo_Dihed)
        row.fill(0);
    s.RngReso.fill(0);
    for (auto& row : s.Clo_Ang)
        row.fill(0.0f);
    s.Clo_Dist.fill(0.0f);
    s.nringbonds.fill(0);
    for (auto& ring : s.ringbonds)
        for (auto& b : ring)
            b = {0, 0, 0};
}

// Needs the structure and outname in place first: the loops over the atoms give Dopi, min and dup,
// and outname gives jobname. Unlike reset_kqfx it leaves kqfxrun untouched.
void set_kqfx_defaults()
{
    KqfxSet& s = kqfxset;
    std::snprintf(s.Comment, sizeof s.Comment, "%s", "KQFX Conf Search");
    s.jobfile[0] = s.result1[0] = s.result2[0] = s.includefile[0] = '\0';
    s.restartflag = 0;
    s.includeflag = 0;
    s.Method = 3;
    s.Seed = 71277;
    s.spare990 = 990;
    s.Lnant = 1;
    s.Heat = 0;
    s.Dopi = 0;
    // A single atom flagged AF_PI is enough to switch Dopi on; with no atoms it stays 0.
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].flags & AF_PI)
            s.Dopi = 1;
    s.Chig = 1;
    s.Bad15 = 1;
    s.Hbond = 1;
    s.Ecut = 1;
    s.Hybrid = 1;
    s.stop = 5;
    const int n = count_heavy();
    s.min = 5 * n;
    // The product is formed before the integer division, and the result is capped at 50. With 7
    // heavy atoms min is 35 and dup is 17; with 20 they are 100 and 50. Without heavy atoms both
    // are 0.
    s.dup = std::min(5 * n / 2, 50);
    s.max = 100000;
    s.Comp = 0;
    s.spare1 = s.spare2 = 0;
    s.Compmet = 0;
    s.Compmet2 = 1;
    s.spare3 = s.spare4 = s.spare5 = s.spare6 = 0;
    s.querylist = KqfxQueries{};
    clear_search_rings();
    s.NumBonds = 0;
    for (auto& b : s.Bond)
        b = {0, 0, 0};
    s.Ewindow = 3.5f;
    s.BoltzTemp = 300.0f;
    s.Ecutoff = 0.1f;
    s.contactcut = 1.0f;
    s.Ewindow2 = 3.0f;
    s.ecutoff2 = 0.1f;
    s.CRMS = 0.25f;
    // This empties the ring list of the force field setup, which is shared state outside kqfxset.
    rings.nring = 0;
    copy_name(s.jobname, sizeof s.jobname, job_base_name(outname));
    kqfx_restart_mode = 0;
    // The number is thrown away, but the draw moves the generator on by one step. Dropping the
    // call would shift every number drawn afterwards.
    kqfx_rand();
}

// ---------------------------------------------------------------------------
// Job file

std::string format_kqfx_job(int ffsel)
{
    const KqfxSet& s = kqfxset;
    std::string o;
    appendf(o, "%s\n", s.jobfile);
    appendf(o, "%s\n", s.result1);
    appendf(o, "Method %d  Seed %d\n", s.Method, s.Seed);
    appendf(o, "FF %d\n", ffsel);
    appendf(o, "Lnant %d Heat %d Dopi %d Chig %d Bad15 %d Comp %d Hbond %d Compmet %d Ecut %d Hybrid %d\n", s.Lnant,
            s.Heat, s.Dopi, s.Chig, s.Bad15, s.Comp, s.Hbond, s.Compmet, s.Ecut, s.Hybrid);
    // The atom list is written only for Comp 5. Rows have 20 numbers and the last one is padded
    // with zeros, so 23 atoms give two rows and 40 numbers; the parser rounds its count up in the
    // same way.
    if (s.Comp == 5) {
        appendf(o, "CompA %d\n", s.nCompA);
        for (int g = 0; g < s.nCompA; g += 20) {
            for (int k = 0; k < 20; ++k) {
                const int i = g + k;
                appendf(o, k < 19 ? "%d " : "%d\n", i < s.nCompA ? s.CompA[static_cast<std::size_t>(i)] : 0);
            }
        }
    }
    appendf(o, "stop %d min %d dup %d max %d\n", s.stop, s.min, s.dup, s.max);
    appendf(o, "Ewindow %6.2f BoltzTemp %6.2f Min_contact %5.2f Ecutoff %5.2f CRMS %5.2f\n", s.Ewindow,
            s.BoltzTemp, s.Min_contact, s.Ecutoff, s.CRMS);
    // The parser has no separate keyword for includeflag; it sets the flag to 1 on meeting
    // Include. Leaving the block out is how the flag's absence is recorded.
    if (s.includeflag == 1) {
        appendf(o, "Include %d\n", s.includefmt);
        appendf(o, "%s\n", s.includefile);
    }
    appendf(o, "NumRings %d\n", s.NumRings);
    for (int r = 0; r < s.NumRings; ++r) {
        const auto u = static_cast<std::size_t>(r);
        appendf(o, "RingSize %d\n", s.RingSize[u]);
        // In ringatoms the position in the ring comes first and the ring second, while ringbonds
        // is indexed by ring first.
        for (int k = 0; k < s.RingSize[u]; ++k)
            appendf(o, "%d ", s.ringatoms[static_cast<std::size_t>(k)][u]);
        appendf(o, "\n");
        appendf(o, "RngReso %d Clo_Bond %d %d %d %d\n", s.RngReso[u], s.Clo_Bond[0][u], s.Clo_Bond[1][u],
                s.Clo_Bond[2][u], s.Clo_Bond[3][u]);
        // Clo_Dihed goes out as six atoms: one end, the four closure atoms, the other end. Only
        // the two ends are stored in Clo_Dihed, so the parser picks up the first and sixth numbers
        // and takes the middle four from the Clo_Bond line.
        appendf(o, "Clo_Dist %5.2f  Clo_Ang %6.2f %6.2f Clo_Dihed %d %d %d %d %d %d\n", s.Clo_Dist[u],
                s.Clo_Ang[0][u], s.Clo_Ang[1][u], s.Clo_Dihed[0][u], s.Clo_Bond[0][u], s.Clo_Bond[1][u],
                s.Clo_Bond[2][u], s.Clo_Bond[3][u], s.Clo_Dihed[1][u]);
        appendf(o, "NumBonds %d\n", s.nringbonds[u]);
        for (int k = 0; k < s.nringbonds[u]; ++k) {
            const auto& b = s.ringbonds[u][static_cast<std::size_t>(k)];
            appendf(o, "Bond %d %d %d\n", b[0], b[1], b[2]);
        }
    }
    appendf(o, "NumBonds %d\n", s.NumBonds);
    for (int k = 0; k < s.NumBonds; ++k) {
        const auto& b = s.Bond[static_cast<std::size_t>(k)];
        appendf(o, "Bond %d %d %d\n", b[0], b[1], b[2]);
    }
    appendf(o, "Comment %s\n", s.Comment);
    // From here on the keywords Compmet and Ewindow carry Compmet2 and Ewindow2. The parser tells
    // them from the first-cycle values only by having passed this line, so it must come before
    // them.
    appendf(o, "Second_cycle\n");
    appendf(o, "%s\n", s.result1);
    appendf(o, "%s\n", s.result2);
    appendf(o, "Lnant %d Heat %d Dopi %d Chig %d Comp %d Hbond %d Compmet %d\n", s.Lnant, s.Heat, s.Dopi, s.Chig,
            s.Comp, s.Hbond, s.Compmet2);
    appendf(o, "Ewindow %6.2f BoltzTemp %6.2f Ecutoff %5.2f CRMS %5.2f\n", s.Ewindow2, s.BoltzTemp, s.Ecutoff,
            s.CRMS);
    const KqfxQueries& q = s.querylist;
    // The count is written even when it is 0, but the line of numbers only when there are some.
    // The parser likewise reads no number line for a count of 0.
    appendf(o, "Q_Dis %d\n", q.ndis);
    for (int k = 0; k < q.ndis; ++k)
        appendf(o, "%d %d ", q.dis[static_cast<std::size_t>(k)][0], q.dis[static_cast<std::size_t>(k)][1]);
    if (q.ndis > 0)
        appendf(o, "\n");
    appendf(o, "Q_Ang %d\n", q.nang);
    for (int k = 0; k < q.nang; ++k) {
        const auto& a = q.ang[static_cast<std::size_t>(k)];
        appendf(o, "%d %d %d ", a[0], a[1], a[2]);
    }
    if (q.nang > 0)
        appendf(o, "\n");
    appendf(o, "Q_Tor %d\n", q.ntor);
    for (int k = 0; k < q.ntor; ++k) {
        const auto& a = q.tor[static_cast<std::size_t>(k)];
        appendf(o, "%d %d %d %d ", a[0], a[1], a[2], a[3]);
    }
    if (q.ntor > 0)
        appendf(o, "\n");
    appendf(o, "Q_PMR %d\n", q.npmr);
    for (int k = 0; k < q.npmr; ++k)
        appendf(o, "%d %d ", q.pmr[static_cast<std::size_t>(k)][0], q.pmr[static_cast<std::size_t>(k)][1]);
    if (q.npmr > 0)
        appendf(o, "\n");
    return o;
}

namespace {

// The job file as lines of upper-cased tokens; a word and a number that
// touch are separate tokens ("Bad15" reads as BAD and 15).
struct JobLines {
    // raw and tok run in parallel, one entry for each line of text. File names and the comment are
    // taken from raw because the tokens have lost their case and may be split at digits.
    std::vector<std::string> raw;
    std::vector<std::vector<std::string>> tok;
    std::size_t line = 0;   // next line to read
};

// Splits at white space and also where a word meets a digit, sign or dot, or a number meets a
// letter or underscore. "Q_Dis" stays whole as Q_DIS, while "1e5" falls apart into 1, E and 5, so
// exponents cannot be used in the job file.
std::vector<std::string> tokens_of(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::size_t j = i;
        // The kind of token is fixed by its first character. Neither break below can fire on that
        // character, so each pass takes at least one and the outer loop ends.
        const bool word = std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '_';
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) {
            const unsigned char c = static_cast<unsigned char>(line[j]);
            if (word && (std::isdigit(c) || c == '-' || c == '+' || c == '.'))
                break;
            if (!word && j > i && (std::isalpha(c) || c == '_'))
                break;
            ++j;
        }
        std::string t = line.substr(i, j - i);
        for (char& c : t)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back(t);
        i = j;
    }
    return out;
}

// The whole token must be a number; "12.5" is refused rather than cut to 12. The limit of a
// thousand million keeps the value inside int and also catches the extreme values strtol returns
// on overflow. On failure v is unchanged.
bool to_int(const std::string& t, int& v)
{
    if (t.empty())
        return false;
    char* end = nullptr;
    const long x = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || x < -1000000000L || x > 1000000000L)
        return false;
    v = static_cast<int>(x);
    return true;
}

bool to_float(const std::string& t, float& v)
{
    if (t.empty())
        return false;
    char* end = nullptr;
    const double x = std::strtod(t.c_str(), &end);
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused along with infinities and huge values.
    if (*end != '\0' || !(x > -1e30 && x < 1e30))
        return false;
    v = static_cast<float>(x);
    return true;
}

// Reads n integers from the lines that follow (they may span lines).
bool read_ints(JobLines& f, int n, std::vector<int>& out)
{
    out.clear();
    while (static_cast<int>(out.size()) < n) {
        if (f.line >= f.tok.size())
            return false;
        for (const std::string& t : f.tok[f.line++]) {
            int v = 0;
            if (!to_int(t, v))
                return false;
            out.push_back(v);
        }
    }
    return static_cast<int>(out.size()) == n;
}

// The next line's tokens, which must begin with the keyword key.
bool keyed_line(JobLines& f, const char* key, std::vector<std::string>& t)
{
    if (f.line >= f.tok.size())
        return false;
    t = f.tok[f.line++];
    return !t.empty() && t[0] == key;
}

// Zero passes because it is what unset entries hold. The upper limit is the reading limit and not
// natom, since read_kqfx_job parses the job before it loads the structure the numbers refer to.
bool atom_ok(int a) { return a >= 0 && a <= MAXATOM_READ; }

} // namespace

// Returns an empty string on success and otherwise a message for the user. Settings the text does
// not mention keep the values s came in with, and a failure can leave s partly filled, so callers
// should pass a copy as read_kqfx_job does.
std::string parse_kqfx_job(const std::string& text, KqfxSet& s, int& ffsel_out)
{
    static const std::string damaged = "The job file is damaged: ";
    JobLines f;
    {
        std::size_t p = 0;
        // The test includes p equal to the text's size, so text ending in a newline gives one
        // more, empty line, and empty text still gives one line.
        while (p <= text.size()) {
            std::size_t e = text.find('\n', p);
            if (e == std::string::npos)
                e = text.size();
            std::string l = text.substr(p, e - p);
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            f.raw.push_back(l);
            f.tok.push_back(tokens_of(l));
            p = e + 1;
        }
    }
    // The first two words: the starting structure and the first result.
    std::vector<std::string> words;
    // The two names may share a line or stand on separate ones, with blank lines between. Anything
    // after the second name on its line is dropped, and keyword reading starts on the next line.
    while (words.size() < 2 && f.line < f.raw.size()) {
        const std::string& l = f.raw[f.line++];
        std::size_t i = 0;
        while (i < l.size()) {
            while (i < l.size() && std::isspace(static_cast<unsigned char>(l[i])))
                ++i;
            std::size_t j = i;
            while (j < l.size() && !std::isspace(static_cast<unsigned char>(l[j])))
                ++j;
            if (j > i && words.size() < 2)
                words.push_back(l.substr(i, j - i));
            i = j;
        }
    }
    if (words.size() < 2)
        return damaged + "it names no starting structure.";
    // The names are later joined to a folder, so both are checked before either is stored.
    for (const std::string& w : words)
        if (!is_plain_file_name(w))
            return "The job file names a file outside its folder: " + w;
    copy_name(s.jobfile, sizeof s.jobfile, words[0]);
    copy_name(s.jobname, sizeof s.jobname, job_base_name(words[0].c_str()));
    copy_name(s.result1, sizeof s.result1, words[1]);

    bool second = false;
    while (f.line < f.tok.size()) {
        const std::vector<std::string> t = f.tok[f.line++];
        std::size_t k = 0;
        // Set by keywords that own the lines after them. The rest of the current line is then
        // skipped, and reading goes on after the last line they took.
        bool next_line = false;
        while (k < t.size() && !next_line) {
            const std::string key = t[k++];
            auto int_at = [&](std::size_t at, int& v) { return at < t.size() && to_int(t[at], v); };
            auto float_at = [&](std::size_t at, float& v) { return at < t.size() && to_float(t[at], v); };
            struct IntKey {
                const char* name;
                int KqfxSet::*field;
            };
            // These keywords fill the same field in both cycles, so a value after Second_cycle
            // replaces the earlier one. Names are compared as whole tokens, which keeps COMP apart
            // from COMPMET.
            static const IntKey ints[] = {{"METHOD", &KqfxSet::Method}, {"SEED", &KqfxSet::Seed},
                                          {"LNANT", &KqfxSet::Lnant},   {"ECUT", &KqfxSet::Ecut},
                                          {"HYBRID", &KqfxSet::Hybrid}, {"HEAT", &KqfxSet::Heat},
                                          {"DOPI", &KqfxSet::Dopi},     {"CHIG", &KqfxSet::Chig},
                                          {"COMP", &KqfxSet::Comp},     {"HBOND", &KqfxSet::Hbond},
                                          {"STOP", &KqfxSet::stop},     {"MIN", &KqfxSet::min},
                                          {"DUP", &KqfxSet::dup},       {"MAX", &KqfxSet::max}};
            bool handled = false;
            for (const IntKey& ik : ints) {
                if (key == ik.name) {
                    if (!int_at(k, s.*ik.field))
                        return damaged + "no number after " + key + ".";
                    ++k;
                    handled = true;
                }
            }
            if (handled)
                continue;
            if (key == "FF") {
                if (!int_at(k++, ffsel_out))
                    return damaged + "no number after FF.";
            } else if (key == "BAD") {
                // The tokenizer turns "Bad15 1" into BAD, 15 and 1. With k on the 15, the value is
                // one further along, and both tokens are then skipped.
                if (!int_at(k + 1, s.Bad15))
                    return damaged + "no number after Bad15.";
                k += 2;
            } else if (key == "COMPMET") {
                if (!int_at(k++, second ? s.Compmet2 : s.Compmet))
                    return damaged + "no number after Compmet.";
            } else if (key == "EWINDOW") {
                if (!float_at(k++, second ? s.Ewindow2 : s.Ewindow))
                    return damaged + "no number after Ewindow.";
            } else if (key == "BOLTZTEMP" || key == "MIN_CONTACT" || key == "ECUTOFF" || key == "CRMS") {
                float& v = key == "BOLTZTEMP" ? s.BoltzTemp
                           : key == "MIN_CONTACT" ? s.Min_contact
                           : key == "ECUTOFF"     ? s.Ecutoff
                                                  : s.CRMS;
                if (!float_at(k++, v))
                    return damaged + "no number after " + key + ".";
            } else if (key == "NUMRINGS") {
                int n = 0;
                if (!int_at(k, n) || n < 0 || n > KQFX_MAXRINGS)
                    return "The job file asks for more rings than a search can take (at most 4).";
                // Each ring is a block in fixed order: RingSize, its atoms, RngReso with Clo_Bond,
                // Clo_Dist with the angles, NumBonds and the Bond lines. The count and size checks
                // come before the stores because the tables have fixed bounds.
                s.NumRings = n;
                for (int r = 0; r < n; ++r) {
                    const auto u = static_cast<std::size_t>(r);
                    std::vector<std::string> l;
                    int size = 0;
                    if (!keyed_line(f, "RINGSIZE", l) || l.size() < 2 || !to_int(l[1], size))
                        return damaged + "a ring has no size.";
                    if (size < 3 || size > KQFX_MAXRINGSIZE)
                        return "The job file holds a ring of more atoms than a search can take (at most 30).";
                    s.RingSize[u] = size;
                    std::vector<int> atomsin;
                    if (!read_ints(f, size, atomsin))
                        return damaged + "a ring's atoms are missing.";
                    for (int a = 0; a < size; ++a) {
                        if (!atom_ok(atomsin[static_cast<std::size_t>(a)]))
                            return damaged + "a ring atom number is out of range.";
                        s.ringatoms[static_cast<std::size_t>(a)][u] = atomsin[static_cast<std::size_t>(a)];
                    }
                    int v[5];
                    // Token 2 is the word CLO_BOND, which is why the values sit at 1 and then 3 to
                    // 6. Its spelling is not checked.
                    if (!keyed_line(f, "RNGRESO", l) || l.size() < 7 || !to_int(l[1], v[0]) || !to_int(l[3], v[1]) ||
                        !to_int(l[4], v[2]) || !to_int(l[5], v[3]) || !to_int(l[6], v[4]))
                        return damaged + "a ring's closure bond is missing.";
                    s.RngReso[u] = v[0];
                    for (int c = 0; c < 4; ++c) {
                        if (!atom_ok(v[c + 1]))
                            return damaged + "a closure atom number is out of range.";
                        s.Clo_Bond[static_cast<std::size_t>(c)][u] = v[c + 1];
                    }
                    float d = 0, a1 = 0, a2 = 0;
                    if (!keyed_line(f, "CLO_DIST", l) || l.size() < 5 || !to_float(l[1], d) || !to_float(l[3], a1) ||
                        !to_float(l[4], a2))
                        return damaged + "a ring's closure distance is missing.";
                    s.Clo_Dist[u] = d;
                    s.Clo_Ang[0][u] = a1;
                    s.Clo_Ang[1][u] = a2;
                    // The six dihedral atoms: the two ends around the closure atoms.
                    int e1 = 0, e6 = 0;
                    // The dihedral part is optional. If it is absent or unreadable the ring is
                    // still accepted and Clo_Dihed keeps what s already held.
                    if (l.size() >= 12 && l[5] == "CLO_DIHED" && to_int(l[6], e1) && to_int(l[11], e6) &&
                        atom_ok(e1) && atom_ok(e6)) {
                        s.Clo_Dihed[0][u] = e1;
                        s.Clo_Dihed[1][u] = e6;
                    }
                    int nb = 0;
                    if (!keyed_line(f, "NUMBONDS", l) || l.size() < 2 || !to_int(l[1], nb))
                        return damaged + "a ring's bond count is missing.";
                    if (nb < 0 || nb > KQFX_MAXRINGSIZE)
                        return "The job file holds more ring bonds than a search can take (at most 30 a ring).";
                    s.nringbonds[u] = nb;
                    for (int b = 0; b < nb; ++b) {
                        int x = 0, y = 0, z = 0;
                        if (!keyed_line(f, "BOND", l) || l.size() < 4 || !to_int(l[1], x) || !to_int(l[2], y) ||
                            !to_int(l[3], z) || !atom_ok(x) || !atom_ok(y))
                            return damaged + "a ring bond is missing.";
                        s.ringbonds[u][static_cast<std::size_t>(b)] = {x, y, z};
                    }
                }
                next_line = true;
            } else if (key == "NUMBONDS") {
                // The NumBonds line of each ring is used up inside the ring block, so one that
                // arrives here belongs to the search's own bond list.
                int n = 0;
                if (!int_at(k, n) || n < 0 || n > KQFX_MAXBONDS)
                    return "The job file asks for more bonds than a search can take (at most 50).";
                s.NumBonds = n;
                for (int b = 0; b < n; ++b) {
                    std::vector<std::string> l;
                    int x = 0, y = 0, z = 0;
                    if (!keyed_line(f, "BOND", l) || l.size() < 4 || !to_int(l[1], x) || !to_int(l[2], y) ||
                        !to_int(l[3], z) || !atom_ok(x) || !atom_ok(y))
                        return damaged + "a bond line is missing.";
                    s.Bond[static_cast<std::size_t>(b)] = {x, y, z};
                }
                next_line = true;
            } else if (key == "COMPA") {
                int n = 0;
                if (!int_at(k, n) || n < 0 || n > KQFX_MAXCOMPA)
                    return "The job file lists more comparison atoms than a search can take (at most 50).";
                std::vector<int> v;
                // Rounds up to full rows of 20, padding included: 23 becomes 40, 20 stays 20 and 0
                // reads nothing. Only the first n numbers are checked and kept.
                if (!read_ints(f, (n + 19) / 20 * 20, v))
                    return damaged + "the comparison atoms are missing.";
                s.nCompA = n;
                for (int i = 0; i < n; ++i) {
                    if (!atom_ok(v[static_cast<std::size_t>(i)]))
                        return damaged + "a comparison atom number is out of range.";
                    s.CompA[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
                }
                next_line = true;
            } else if (key == "COMMENT") {
                // f.line already points at the following line, hence the - 1. The raw line
                // preserves the comment's case and spacing; if it does not begin with exactly
                // "Comment " the present comment stays.
                const std::string& l = f.raw[f.line - 1];
                if (l.compare(0, 8, "Comment ") == 0)
                    copy_name(s.Comment, sizeof s.Comment, l.substr(8));
                next_line = true;
            } else if (key == "INCLUDE") {
                if (!int_at(k, s.includefmt))
                    return damaged + "no format after Include.";
                s.includeflag = 1;
                std::vector<std::string> l;
                if (f.line >= f.raw.size())
                    return damaged + "the include file is not named.";
                std::string w = f.raw[f.line++];
                // On a blank line the search finds nothing and the erase empties w, which the name
                // check then refuses.
                w.erase(0, w.find_first_not_of(" \t"));
                w = w.substr(0, w.find_first_of(" \t"));
                if (!is_plain_file_name(w))
                    return "The job file names a file outside its folder: " + w;
                copy_name(s.includefile, sizeof s.includefile, w);
                next_line = true;
            } else if (key == "SECOND_CYCLE") {
                second = true;
                // Replaces the result1 read at the top of the file and sets result2. Here dst is a
                // bare pointer, so sizeof cannot supply the buffer size; the 256 used below must
                // not exceed either array.
                for (char* dst : {s.result1, s.result2}) {
                    if (f.line >= f.raw.size())
                        return damaged + "the second-cycle results are not named.";
                    std::string w = f.raw[f.line++];
                    w.erase(0, w.find_first_not_of(" \t"));
                    w = w.substr(0, w.find_first_of(" \t"));
                    if (!is_plain_file_name(w))
                        return "The job file names a file outside its folder: " + w;
                    copy_name(dst, 256, w);
                }
                next_line = true;
            } else if (key == "Q_DIS" || key == "Q_ANG" || key == "Q_TOR" || key == "Q_PMR") {
                int n = 0;
                if (!int_at(k, n) || n < 0 || n > KQFX_MAXQUERY)
                    return "The job file lists more queries than a search can take (at most 200 of each).";
                // Angles take three atoms, torsions four, and the other two kinds two. The numbers
                // arrive as one flat list, so with width 3 query 2 starts at index 6.
                const int width = key == "Q_ANG" ? 3 : key == "Q_TOR" ? 4 : 2;
                std::vector<int> v;
                if (n > 0 && !read_ints(f, n * width, v))
                    return damaged + "a query list is short.";
                KqfxQueries& q = s.querylist;
                // All numbers are checked before the first is stored, and the count is set last,
                // so a bad atom number leaves this query list as it was.
                for (int i = 0; i < n * width; ++i)
                    if (!atom_ok(v[static_cast<std::size_t>(i)]))
                        return damaged + "a query atom number is out of range.";
                for (int i = 0; i < n; ++i) {
                    const auto u = static_cast<std::size_t>(i);
                    const auto at = [&](int c) { return v[u * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)]; };
                    if (key == "Q_DIS")
                        q.dis[u] = {at(0), at(1)};
                    else if (key == "Q_PMR")
                        q.pmr[u] = {at(0), at(1)};
                    else if (key == "Q_ANG")
                        q.ang[u] = {at(0), at(1), at(2)};
                    else
                        q.tor[u] = {at(0), at(1), at(2), at(3)};
                }
                (key == "Q_DIS" ? q.ndis : key == "Q_ANG" ? q.nang : key == "Q_TOR" ? q.ntor : q.npmr) = n;
                next_line = true;
            } else {
                // Any other word ends the reading; what was read stays.
                return std::string();
            }
        }
    }
    return std::string();
}

// Derives every file name from outname up to its first dot: "abc.vrx" gives abc.vrx, abc1.vrx and
// abc2.vrx. The keyword file is written first and the structure second, so if the second step
// fails the keyword file is already there.
std::string write_kqfx_job()
{
    KqfxSet& s = kqfxset;
    const std::string base = job_base_name(outname);
    if (base.empty())
        return "Name the output file before saving the job.";
    copy_name(s.jobname, sizeof s.jobname, base);
    copy_name(s.jobfile, sizeof s.jobfile, base + ".vrx");
    copy_name(s.result1, sizeof s.result1, base + "1.vrx");
    copy_name(s.result2, sizeof s.result2, base + "2.vrx");
    // The keyword file goes to the output name; when that is the starting
    // structure's own name it goes beside it as <jobname>.job.
    std::string keyname = outname;
    // With outname "abc.vrx" both files would have one name and the structure would overwrite the
    // keywords, so the keywords go to abc.job. Case is ignored because some file systems treat
    // such names as the same file.
    if (same_file_name(keyname, s.jobfile))
        keyname = base + ".job";
    const std::string text = format_kqfx_job(ffchoice.ffsel);
    std::string err = write_text_file(outdir, keyname.c_str(), text);
    if (!err.empty())
        return err;
    return write_job_structure();
}

// Relies on kqfxset.jobfile being filled in. VRXFOUT is given no name, so outname is set first,
// and it still holds the structure's name on return.
std::string write_job_structure()
{
    std::snprintf(outname, sizeof outname, "%s", kqfxset.jobfile);
    set_append_flag(0);
    if (VRXFOUT(1) != 1)
        return std::string("Cannot write the starting structure ") + kqfxset.jobfile;
    return std::string();
}

std::string read_kqfx_job()
{
    std::string text;
    std::string err = read_text_file(indir, inname, KQFX_MAX_FILE_BYTES, text);
    if (!err.empty())
        return err;
    // Parsing works on copies of the settings and the force field choice, so a damaged file
    // changes neither. Starting from the current settings means keywords absent from the file keep
    // their present values.
    KqfxSet s = kqfxset;
    int ff = ffchoice.ffsel;
    err = parse_kqfx_job(text, s, ff);
    if (!err.empty())
        return err;
    // The starting structure must be there before anything changes.
    char path[600];
    join_path(indir, s.jobfile, path, sizeof path);
    if (FILE* t = std::fopen(path, "rb"))
        std::fclose(t);
    else
        return std::string("The job's starting structure ") + s.jobfile + " cannot be opened.";
    // inname is switched to the structure file before loading and put back if the read fails. By
    // then new_structure has run, so that failure restores the name but not the previous
    // structure.
    char keepname[FILE_NAME_CHARS];
    std::snprintf(keepname, sizeof keepname, "%s", inname);
    std::snprintf(inname, sizeof inname, "%s", s.jobfile);
    new_structure();
    if (read_vrx_file(path, 1, 0, FF_QFX) != 1) {
        std::snprintf(inname, sizeof inname, "%s", keepname);
        return std::string("The job's starting structure ") + s.jobfile + " cannot be read.";
    }
    kqfxset = s;
    ffchoice.ffsel = ff;
    // Atom typing and the bond list are refreshed after the new force field choice is in place.
    show_status(type_atoms());
    rebuild_bond_list();
    return std::string();
}

// ---------------------------------------------------------------------------
// Bond services

int is_multiple_bond(int a, int b, int* step)
{
    for (int k = 0; k < bondlist.used; ++k) {
        if (((bondlist.ia[static_cast<std::size_t>(k)] == a && bondlist.ib[static_cast<std::size_t>(k)] == b) ||
             (bondlist.ia[static_cast<std::size_t>(k)] == b && bondlist.ib[static_cast<std::size_t>(k)] == a)) &&
            bondlist.bo[static_cast<std::size_t>(k)] >= 2 && bondlist.bo[static_cast<std::size_t>(k)] != 9) {
            *step = 0;
            return 1;
        }
    }
    return 0;
}

// Asks whether b can be reached from a without using the bond between them. In a ring 1-2-3 with a
// = 1 and b = 2, the walk starts at 3 and reaches 2, giving 1; in a chain 1-2-3 it has nowhere to
// start and gives 0. The pair is assumed to be bonded, which is not checked. Bonds of order 9 are
// not followed.
int is_ring_bond(int a, int b, int mark)
{
    if (a < 1 || a > natom || b < 1 || b > natom || mark < 0 || mark >= MAXSUBSTR)
        return 0;
    const uint32_t bit = 1u << mark;
    // The walk uses bit mark of substr as its visited flag and clears it on all atoms before and
    // after. Whatever the caller kept in that bit is lost, so mark should name an unused one.
    for (int i = 1; i <= natom; ++i)
        atoms[i].substr &= ~bit;
    std::vector<int> stack;
    for (int k = 0; k < MAXIAT; ++k) {
        const int n = atoms[a].iat[k];
        if (n != 0 && n != b && atoms[a].bo[k] != 9 && !(atoms[n].substr & bit)) {
            atoms[n].substr |= bit;
            stack.push_back(n);
        }
    }
    while (!stack.empty()) {
        const int m = stack.back();
        stack.pop_back();
        for (int k = 0; k < MAXIAT; ++k) {
            const int n = atoms[m].iat[k];
            // Leaving out a stops the walk from passing back through it and over the very bond
            // being tested. Atoms are marked when pushed, so none enters the stack twice.
            if (n != 0 && n != a && atoms[m].bo[k] != 9 && !(atoms[n].substr & bit)) {
                atoms[n].substr |= bit;
                stack.push_back(n);
            }
        }
    }
    const int found = (atoms[b].substr & bit) ? 1 : 0;
    for (int i = 1; i <= natom; ++i)
        atoms[i].substr &= ~bit;
    return found;
}

// Removes the first entry stored as exactly (a, b); a pair stored as (b, a) does not match. Later
// bonds move down one place, keeping their order, and the freed last entry is zeroed. Nothing
// happens if there is no match.
void remove_search_bond(int a, int b)
{
    KqfxSet& s = kqfxset;
    for (int k = 0; k < s.NumBonds; ++k) {
        if (s.Bond[static_cast<std::size_t>(k)][0] == a && s.Bond[static_cast<std::size_t>(k)][1] == b) {
            for (int j = k; j + 1 < s.NumBonds; ++j)
                s.Bond[static_cast<std::size_t>(j)] = s.Bond[static_cast<std::size_t>(j + 1)];
            s.Bond[static_cast<std::size_t>(s.NumBonds - 1)] = {0, 0, 0};
            --s.NumBonds;
            return;
        }
    }
}
