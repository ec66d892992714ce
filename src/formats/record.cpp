// The parse-then-commit steps shared by the exchange-format readers.
#include "formats/record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>

#include "base/linereader.h"
#include "build/perceive.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/readcolumn.h"
#include "formats/convent.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "ui/msgbox.h"

namespace {
// Whether the last line source made stopped at a NUL byte rather than at an
// over-long line: the refusal then says so.
bool stopped_at_nul = false;
const char* const LONG_LINE_TEXT = "A line is longer than 1000 characters";
} // namespace

LineSource::LineSource(FILE* f) : f_(f), buf_(LINE_MAX_CHARS + 1, '\0') { stopped_at_nul = false; }

bool LineSource::next()
{
    int cut = 0;
    if (overlong_ || !read_line_checked(f_, buf_.data(), &cut))
        return false;
    ++lineno_;
    // A line that holds a NUL byte is damage wherever it stands (at the
    // start of an atom line it would otherwise end a block quietly); it
    // stops the source as an over-long line does.
    if (cut != 0 || std::strchr(buf_.data(), NUL_STAND_IN) != nullptr) {
        stopped_at_nul = cut == 0;
        overlong_ = true;
        return false;
    }
    return true;
}

bool last_line_cut(FILE* f)
{
    const long at = std::ftell(f);
    if (at < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return false;
    long pos = std::ftell(f);
    bool text = false;
    // Back from the end to the last line end, over at most one line's width.
    for (int k = 0; pos > 0 && k <= LINE_MAX_CHARS + 1; ++k) {
        if (std::fseek(f, --pos, SEEK_SET) != 0)
            break;
        const int c = std::fgetc(f);
        if (c == '\n' || c == '\r')
            break;
        if (c != ' ' && c != '\t' && c != '\x1a')
            text = true;
    }
    std::fseek(f, at, SEEK_SET);
    return text;
}

bool ends_without_line_end(FILE* f)
{
    const long at = std::ftell(f);
    if (at < 0 || std::fseek(f, -1, SEEK_END) != 0) {
        std::fseek(f, at, SEEK_SET);
        return false;
    }
    const int c = std::fgetc(f);
    std::fseek(f, at, SEEK_SET);
    return c != EOF && c != '\n' && c != '\r';
}

void report_refused(const char* caption, const ReadFault& fault)
{
    char msg[300];
    const char* what = stopped_at_nul && fault.what == LONG_LINE_TEXT
                           ? "A line holds a NUL byte: the file is damaged or is not a text file"
                           : fault.what.c_str();
    if (fault.line > 0)
        std::snprintf(msg, sizeof msg, "%s (line %d). The file was not read.", what, fault.line);
    else
        std::snprintf(msg, sizeof msg, "%s. The file was not read.", what);
    show_error(msg, caption);
}

std::vector<std::string> split_words(const char* line)
{
    std::vector<std::string> w;
    const char* p = line;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        const char* s = p;
        while (*p != '\0' && *p != ' ' && *p != '\t')
            ++p;
        w.emplace_back(s, p);
    }
    return w;
}

bool coordinates_fit(const std::vector<int>& number, int width, int decimals, double scale)
{
    for (int i = 1; i <= natom && i < static_cast<int>(number.size()); ++i) {
        if (number[i] == 0)
            continue;
        for (double c : {atoms[i].x, atoms[i].y, atoms[i].z}) {
            const double v = c * scale;
            char buf[400];
            const int len = std::isfinite(v) ? std::snprintf(buf, sizeof buf, "%.*f", decimals, v) : -1;
            double back = 0;
            if (len < 0 || len >= width || !parse_real(buf, &back))
                return false;
        }
    }
    return true;
}

bool parse_real(const std::string& word, double* v)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    double d = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(d) || std::fabs(d) >= 1e6)
        return false;
    *v = d;
    return true;
}

bool parse_int(const std::string& word, int lo, int hi, int* v)
{
    if (word.empty() || word.size() > 11)
        return false;
    char* end = nullptr;
    long long d = std::strtoll(word.c_str(), &end, 10);
    if (end != word.c_str() + word.size() || d < lo || d > hi)
        return false;
    *v = static_cast<int>(d);
    return true;
}

bool check_record(Record& rec, ReadFault* fault)
{
    const int n = static_cast<int>(rec.atoms.size());
    // A read that brings nothing must not replace the structure with nothing.
    if (n == 0) {
        fault->what = "The file holds no atoms";
        fault->line = 0;
        return false;
    }
    if (natom + n >= MAXATOM_USABLE) {
        fault->what = "The file holds " + std::to_string(n) + " atoms; the atom table has room for " +
                      std::to_string(std::max(0, MAXATOM_USABLE - 1 - natom)) + " more";
        fault->line = 0;
        return false;
    }
    // The readers of every format take coordinates below a million Angstrom
    // (converted from Bohr, a quantum-chemistry file can give more): a
    // structure read here is one the writers can write and read back.
    for (int k = 0; k < n; ++k) {
        const RecAtom& a = rec.atoms[static_cast<size_t>(k)];
        if (!(std::fabs(a.x) < 1e6 && std::fabs(a.y) < 1e6 && std::fabs(a.z) < 1e6)) {
            fault->what = "Atom " + std::to_string(k + 1) + " has a coordinate of a million Angstrom or more";
            fault->line = 0;
            return false;
        }
    }
    for (const RecAtom& a : rec.atoms)
        if (a.type <= 0 && (a.symbol.empty() || a.symbol[0] == ' ')) {
            fault->what = "An atom has neither an element symbol nor a type";
            fault->line = 0;
            return false;
        }
    std::vector<int> degree(static_cast<size_t>(n) + 1, 0);
    std::set<std::pair<int, int>> seen;
    std::vector<RecBond> kept;
    kept.reserve(rec.bonds.size());
    for (const RecBond& b : rec.bonds) {
        if (b.a < 1 || b.a > n || b.b < 1 || b.b > n || b.a == b.b) {
            fault->what = "A bond names an atom that is not in the file";
            fault->line = 0;
            return false;
        }
        if (!((b.order >= 1 && b.order <= 3) || b.order == 9)) {
            fault->what = "A bond has an order this program does not know";
            fault->line = 0;
            return false;
        }
        auto key = std::minmax(b.a, b.b);
        if (!seen.insert(key).second)
            continue;
        if (++degree[b.a] > MAXIAT || ++degree[b.b] > MAXIAT) {
            fault->what = "An atom has more than 15 bonds";
            fault->line = 0;
            return false;
        }
        kept.push_back(b);
    }
    rec.bonds.swap(kept);
    return true;
}

namespace {

// The QFX type a nitrogen or oxygen made by its symbol starts with, as the
// SD reader makes it: nitrogen 8, ammonium nitrogen 41, oxygen 6, oxide
// oxygen 42; 0 for any other atom, which its symbol makes. The typing then
// types the same atoms and bonds alike whichever of the readers read them,
// and takes a carboxylate oxygen for no hydroxyl lacking its hydrogen.
int record_start_type(const RecAtom& a)
{
    const int q = static_cast<int>(std::lround(a.fcharge));
    if (a.symbol == "N")
        return q == 1 ? 41 : 8;
    if (a.symbol == "O")
        return q == -1 ? 42 : 6;
    return 0;
}

} // namespace

int commit_record(const Record& rec, int merge)
{
    const int first = natom + 1;
    const uint32_t mask = read_substr_mask(merge);
    // A QFX type read while another field's file is loaded goes into the
    // QFX column: makeatom would take it for a type of the loaded field (a
    // file of typed atoms read under MMFF94 would come back as other
    // elements). Under a field without a type column of its own the active
    // type is a QFX number, which makeatom takes as such.
    const bool qfx_loaded = ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM2TEST;
    const bool qfx_types = !rec.loaded_types && !qfx_loaded && has_read_type_column(ffchoice.ffparm);
    for (const RecAtom& a : rec.atoms) {
        Status why;
        int start = a.type == 0 ? record_start_type(a) : 0;
        int type = a.type;
        if (qfx_types && type > 0 && type < MAXPRMTYPE) {
            // The element is the symbol's where the file gives one that the
            // type contradicts (a type written from another field's column).
            const int z = element_number(a.symbol.c_str());
            const QfxTypePrm& q = qfxtypes[static_cast<std::size_t>(type)];
            if (z > 0 && q.type == type && q.atnum > 0 && q.atnum != z)
                type = 0;
            start = type != 0 ? type : record_start_type(a);
        }
        const int id = start != 0 ? makeatom_fftype(start, FF_QFX, a.x, a.y, a.z, a.symbol.c_str(), why)
                                  : makeatom(type, a.x, a.y, a.z, a.symbol.c_str(), why);
        if (id < 0) {
            show_status(why);   // check_record left room, so only an atom without symbol or type
            break;
        }
        atoms[id].substr = mask;
        atoms[id].charge = a.charge;
        atoms[id].fcharge = a.fcharge;
    }
    const int made = natom - first + 1;
    for (const RecBond& b : rec.bonds)
        if (b.a <= made && b.b <= made)
            make_bond(first - 1 + b.a, first - 1 + b.b, b.order);
    if (rec.has_title)
        set_title_from(rec.title.c_str());
    return first;
}

namespace {

// Finds double-bond partners over the aromatic bonds so that every atom that
// must have one gets one; atoms that may have one (a nitrogen whose hydrogen
// the file may leave out) are used where needed.
struct Matcher {
    const std::vector<std::vector<std::pair<int, int>>>& adj;   // per atom: (neighbour, bond index)
    std::vector<int>& mate;                                     // partner atom or 0
    const std::vector<int>& role;                               // 2 must, 1 may, 0 never
    long steps = 0;
    static constexpr long STEP_LIMIT = 200000;

    bool solve(const std::vector<int>& order, size_t start)
    {
        size_t k = start;
        while (k < order.size() && mate[order[k]] != 0)
            ++k;
        if (k == order.size())
            return true;
        if (++steps > STEP_LIMIT)
            return false;
        const int a = order[k];
        // Partners that must pair first, then those that may.
        for (int want = 2; want >= 1; --want)
            for (auto [b, bond] : adj[a]) {
                (void)bond;
                if (role[b] != want || mate[b] != 0)
                    continue;
                mate[a] = b;
                mate[b] = a;
                if (solve(order, k + 1))
                    return true;
                mate[a] = mate[b] = 0;
            }
        return false;
    }
};

} // namespace

void kekulize(Record& rec, const std::vector<bool>& aromatic)
{
    const int n = static_cast<int>(rec.atoms.size());
    std::vector<std::vector<std::pair<int, int>>> adj(static_cast<size_t>(n) + 1);
    std::vector<int> valence(static_cast<size_t>(n) + 1, 0);
    std::vector<bool> in_ring(static_cast<size_t>(n) + 1, false), exo_double(static_cast<size_t>(n) + 1, false);
    for (size_t k = 0; k < rec.bonds.size(); ++k) {
        RecBond& b = rec.bonds[k];
        if (b.a < 1 || b.a > n || b.b < 1 || b.b > n)
            continue;
        if (k < aromatic.size() && aromatic[k]) {
            b.order = 1;
            adj[b.a].emplace_back(b.b, static_cast<int>(k));
            adj[b.b].emplace_back(b.a, static_cast<int>(k));
            in_ring[b.a] = in_ring[b.b] = true;
        } else if (b.order >= 2 && b.order != 9) {
            exo_double[b.a] = exo_double[b.b] = true;
        }
        if (b.order != 9) {
            valence[b.a] += b.order;
            valence[b.b] += b.order;
        }
    }
    // Role of each aromatic atom: an uncharged carbon must take one double
    // bond; a nitrogen (or phosphorus) with two bonds may (its hydrogen may be
    // left out of the file); a cationic nitrogen with three, or a cationic
    // oxygen or sulphur with two, must.
    std::vector<int> role(static_cast<size_t>(n) + 1, 0);
    std::vector<int> order;
    for (int i = 1; i <= n; ++i) {
        if (!in_ring[i] || exo_double[i])
            continue;
        const RecAtom& a = rec.atoms[static_cast<size_t>(i - 1)];
        const int z = element_number(a.symbol.c_str());
        const int q = static_cast<int>(std::lround(a.fcharge));
        int r = 0;
        if (z == 6 || z == 5)
            r = (q == 0 && valence[i] <= 3) ? 2 : 0;
        else if (z == 7 || z == 15)
            r = q > 0 ? (valence[i] <= 3 ? 2 : 0) : (q == 0 && valence[i] == 2 ? 1 : 0);
        else if (z == 8 || z == 16)
            r = q > 0 && valence[i] == 2 ? 2 : 0;
        role[i] = r;
        if (r == 2)
            order.push_back(i);
    }
    std::vector<int> mate(static_cast<size_t>(n) + 1, 0);
    Matcher m{adj, mate, role};
    if (!m.solve(order, 0)) {
        // No complete structure (or too large a search): place what a
        // greedy pass finds.
        std::fill(mate.begin(), mate.end(), 0);
        for (int a : order)
            for (auto [b, bond] : adj[a]) {
                (void)bond;
                if (mate[a] == 0 && role[b] > 0 && mate[b] == 0) {
                    mate[a] = b;
                    mate[b] = a;
                }
            }
    }
    // Atoms that may take a double bond and are next to each other take one
    // (the N=N of a triazole), as a neutral ring without hydrogens has it.
    for (int a = 1; a <= n; ++a)
        if (role[a] == 1 && mate[a] == 0)
            for (auto [b, bond] : adj[a]) {
                (void)bond;
                if (mate[a] == 0 && role[b] == 1 && mate[b] == 0) {
                    mate[a] = b;
                    mate[b] = a;
                }
            }
    for (int a = 1; a <= n; ++a)
        for (auto [b, bond] : adj[a])
            if (mate[a] == b && a < b)
                rec.bonds[static_cast<size_t>(bond)].order = 2;
}

int finish_without_bonds(Record& rec, int merge, const char* caption)
{
    ReadFault fault;
    if (!check_record(rec, &fault)) {
        report_refused(caption, fault);
        return 0;
    }
    const int first = commit_record(rec, merge);
    if (natom >= first)
        perceive_bonds(first, natom);
    return 1;
}
