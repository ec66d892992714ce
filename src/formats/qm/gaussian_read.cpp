// Gaussian files read back: an input file (Cartesian or Z-matrix with
// variables), the n-th orientation of an output, the final geometry of a
// formatted checkpoint file.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/linereader.h"
#include "base/log.h"
#include "formats/coordfiles.h"
#include "formats/qm/qmcommon.h"
#include "formats/zmatrix.h"
#include "model/elements.h"

using namespace qmread;

namespace {

const char* const CAPTION = "Gaussian Setup";

bool gjf_separator(char c) { return c == ':' || c == ' ' || c == ';' || c == ',' || c == '\t' || c == '\0'; }

} // namespace

int next_gjf_token(int start, int* kind, char* token, int tokensize, const char* line)
{
    const int len = static_cast<int>(std::strlen(line));
    int p = start;
    while (p < len && gjf_separator(line[p]))
        ++p;
    if (tokensize > 0)
        token[0] = '\0';
    if (p >= len)
        return 1000;
    const char c0 = line[p];
    int k = std::isdigit(static_cast<unsigned char>(c0)) ? 1 : (c0 == '.' || c0 == '-') ? 0 : 2;
    int n = 0;
    while (p < len && !gjf_separator(line[p])) {
        if (k == 0 && n == 1)
            k = std::isdigit(static_cast<unsigned char>(line[p])) ? 1 : (line[p] == '.' ? 2 : 1);
        if (n + 1 < tokensize)
            token[n] = line[p];
        ++n;
        ++p;
    }
    if (tokensize > 0)
        token[n + 1 < tokensize ? n : tokensize - 1] = '\0';
    *kind = k;
    return p >= len ? len : p + 1;
}

namespace {

std::vector<std::string> gjf_tokens(const char* line)
{
    std::vector<std::string> t;
    char tok[128];
    int kind = 0;
    int pos = 0;
    while ((pos = next_gjf_token(pos, &kind, tok, sizeof tok, line)) != 1000) {
        t.emplace_back(tok);
        if (pos >= static_cast<int>(std::strlen(line)))
            break;
    }
    return t;
}

// The label of a geometry line without its fragment or type suffixes
// ("C-CA--0.1", "O(Fragment=1)"); element_of then ignores trailing digits.
std::string bare_label(const std::string& label)
{
    const size_t cut = label.find_first_of("(-");
    return cut == std::string::npos ? label : label.substr(0, cut);
}

bool blank_line(const char* s)
{
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t')
            return false;
    return true;
}

// Whether the words of a line have the shape of the geometry lines before
// them: a label naming an element (as theirs do, by symbol or by number),
// and as many words, Cartesian coordinates where theirs are Cartesian or
// references to earlier lines where theirs are a Z-matrix.
bool same_shape(const std::vector<std::vector<std::string>>& lines, bool zmatrix, const std::vector<std::string>& t)
{
    if (t.empty() || element_of(bare_label(t[0])).empty())
        return false;
    int z = 0;
    const bool by_number = integer(t[0], &z);
    bool matched = false;
    for (const std::vector<std::string>& l : lines) {
        // Z-matrix lines grow to their full length on the fourth line;
        // Cartesian lines labelled by atomic numbers are told from
        // connectivity lines ("1 2 1.0 3 1.0") by their length.
        if (l.empty() || (!zmatrix && by_number && l.size() != t.size()))
            continue;
        if (integer(l[0], &z) != by_number)
            continue;
        matched = true;
        break;
    }
    if (!matched)
        return false;
    if (zmatrix) {
        // Z-matrix: the words after the label pair a reference (a line
        // number or label) with a value.
        // (A freeze flag or an ONIOM layer may follow a full line.)
        if (t.size() < 3)
            return false;
        const size_t n = t.size() % 2 == 0 ? t.size() - 1 : t.size();
        for (size_t c = 1; c + 1 < n; c += 2) {
            int ref = 0;
            const bool known_label = [&] {
                for (const std::vector<std::string>& l : lines)
                    if (!l.empty() && l[0] == t[c])
                        return true;
                return false;
            }();
            if (!(integer(t[c], &ref) && ref >= 1) && !known_label)
                return false;
        }
        return true;
    }
    RecAtom a;
    int freeze = 0;
    const size_t x = (t.size() >= 5 && integer(t[1], &freeze) && freeze <= 0) ? 2 : 1;
    if (!xyz_row(t, 0, x, &a))
        return false;
    for (size_t c = x; c < x + 3; ++c)
        if (by_number && t[c].find('.') == std::string::npos)
            return false;
    return true;
}

// One Z-matrix row of an input file.
struct ZRow {
    std::string label;
    std::string ref_tok[3];   // references: line numbers or labels
    std::string val_tok[3];   // values: numbers or variable names (with sign)
};

} // namespace

int read_gjf(int, int merge)
{
    clear_results();
    Input in(CAPTION);
    if (!in.ok())
        return 0;
    // The route's '#' is its first character that is not a blank (an
    // indented route, as Gaussian itself accepts).
    bool route = false;
    while (!route && in.next()) {
        const char* t = in.text();
        while (*t == ' ' || *t == '\t')
            ++t;
        route = *t == '#';
    }
    if (!route)
        return refuse(CAPTION, in, "The file holds no route line (beginning with '#')");
    while (in.next() && !blank_line(in.text())) {
    }
    Record rec;
    if (!in.next())
        return refuse(CAPTION, in, "The file ends before its title");
    rec.title = in.text();
    rec.has_title = true;
    while (in.next() && !blank_line(in.text())) {
    }
    if (!in.next())
        return refuse(CAPTION, in, "The file ends before its charge and multiplicity");
    {
        const std::vector<std::string> cm = gjf_tokens(in.text());
        int c = 0;
        if (cm.size() < 2 || !integer(cm[0], &c) || !integer(cm[1], &c))
            return refuse(CAPTION, in, "The charge and multiplicity line could not be read");
    }
    // The geometry lines, up to an empty line, a "Variables" line or the end.
    std::vector<std::vector<std::string>> lines;
    std::vector<int> lineno;
    bool variables_line = false, geometry_ended = false;
    while (in.next()) {
        if (blank_line(in.text())) {
            geometry_ended = true;
            break;
        }
        const std::vector<std::string> t = gjf_tokens(in.text());
        if (!t.empty() && starts(t[0], "Variables")) {
            variables_line = geometry_ended = true;
            break;
        }
        lines.push_back(t);
        lineno.push_back(in.lineno());
    }
    if (in.src->overlong())
        return refuse(CAPTION, in, "A line is longer than 1000 characters");
    if (lines.empty())
        return refuse(CAPTION, in, "The file holds no geometry");
    // A blank line ends the geometry only when no geometry line follows it:
    // what may follow (variables, a basis set, connectivity, modredundant
    // lines, point charges) never has the shape of the geometry's lines.
    if (geometry_ended && !variables_line) {
        bool more = false;
        while ((more = in.next()) && blank_line(in.text())) {
        }
        if (more && same_shape(lines, lines[0].size() == 1, gjf_tokens(in.text())))
            return refuse(CAPTION, in, "The geometry is broken by a blank line: a geometry line is missing");
        if (more)
            in.unread();
    }
    // Gaussian ends the geometry with a blank line; a file that ends inside
    // a geometry line instead is cut short, its last number perhaps too.
    if (!geometry_ended && last_line_cut(in.file.get()))
        return refuse(CAPTION, in, "The file ends inside a geometry line, without the blank line after it: it is cut short");
    log_line("Num atoms %d\n", static_cast<int>(lines.size()));
    const bool zmatrix = lines[0].size() == 1 || variables_line;
    if (!zmatrix) {
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::vector<std::string>& t = lines[k];
            // "N 0 1.0 2.0 3.0": a freeze column before the coordinates.
            int freeze = 0;
            const size_t x = (t.size() >= 5 && integer(t[1], &freeze) && freeze <= 0) ? 2 : 1;
            RecAtom a;
            bool dummy = false;
            if (t.empty() || !xyz_row(t, 0, x, &a)) {
                report_refused(CAPTION, {"A Cartesian line could not be read", lineno[k]});
                return 0;
            }
            a.symbol = element_of(bare_label(t[0]), &dummy);
            if (dummy)
                continue;
            if (a.symbol.empty()) {
                report_refused(CAPTION, {"A geometry line names no element", lineno[k]});
                return 0;
            }
            rec.atoms.push_back(a);
        }
        in.file.reset();
        return finish(rec, merge, CAPTION);
    }
    // Z-matrix rows.
    std::vector<ZRow> rows(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string>& t = lines[k];
        const size_t need = k == 0 ? 1 : (k == 1 ? 3 : (k == 2 ? 5 : 7));
        // After the geometry: a freeze flag ("0") on the full lines, then
        // an ONIOM layer (H, M or L) with its link atom, which are not read.
        size_t used = need;
        if (k >= 3 && t.size() > used && t[used] == "0")
            ++used;
        const bool layer = t.size() > used && (t[used] == "H" || t[used] == "M" || t[used] == "L");
        if (t.size() < need || (t.size() > used && !layer)) {
            report_refused(CAPTION, {"A Z-matrix line has the wrong number of fields", lineno[k]});
            return 0;
        }
        rows[k].label = t[0];
        for (size_t c = 0; c < (need - 1) / 2; ++c) {
            rows[k].ref_tok[c] = t[1 + 2 * c];
            rows[k].val_tok[c] = t[2 + 2 * c];
        }
    }
    // Variables (and constants) after the geometry: "R1 1.09", "R1=1.09", "R1 = 1.09".
    std::map<std::string, double> vars;
    bool variables_ended = false;
    while (in.next()) {
        if (blank_line(in.text()))
            continue;   // a "Constants:" block may follow an empty line
        std::string s = in.text();
        for (char& c : s)
            if (c == '=' || c == ',')
                c = ' ';
        const std::vector<std::string> w = split_words(s.c_str());
        if (w.empty())
            continue;
        if (starts(w[0], "Constants") || starts(w[0], "Variables"))
            continue;
        double v = 0;
        if (w.size() < 2 || !number(w[1], &v)) {
            variables_ended = true;
            break;   // whatever follows the variables (basis sets, a second job) is not read
        }
        vars[w[0]] = v;
    }
    if (!variables_ended && last_line_cut(in.file.get()))
        return refuse(CAPTION, in, "The file ends inside a variable line: it is cut short");
    if (in.src->overlong())
        return refuse(CAPTION, in, "A line is longer than 1000 characters");
    const int n = static_cast<int>(rows.size());
    std::vector<double> r(n, 0), a(n, 0), d(n, 0), x(n), y(n), z(n);
    std::vector<int> na(n, 0), nb(n, 0), nc(n, 0);
    for (int k = 0; k < n; ++k) {
        double* val[3] = {&r[k], &a[k], &d[k]};
        int* ref[3] = {&na[k], &nb[k], &nc[k]};
        const int need = k == 0 ? 0 : (k == 1 ? 1 : (k == 2 ? 2 : 3));
        for (int c = 0; c < need; ++c) {
            const std::string& rt = rows[k].ref_tok[c];
            int ln = 0;
            if (!integer(rt, &ln)) {
                // A reference by label names the earlier line with that label.
                for (int j = 0; j < k; ++j)
                    if (rows[j].label == rt)
                        ln = j + 1;
            }
            if (ln < 1 || ln > k || (c > 0 && ln == *ref[0]) || (c == 2 && ln == *ref[1])) {
                report_refused(CAPTION, {"A Z-matrix line refers to a line that is not before it", lineno[k]});
                return 0;
            }
            *ref[c] = ln;
            const std::string& vt = rows[k].val_tok[c];
            double v = 0;
            if (!number(vt, &v)) {
                const bool neg = !vt.empty() && (vt[0] == '-' || vt[0] == '+');
                const auto it = vars.find(neg ? vt.substr(1) : vt);
                if (it == vars.end()) {
                    report_refused(CAPTION, {"A Z-matrix variable has no value: " + vt, lineno[k]});
                    return 0;
                }
                v = vt[0] == '-' ? -it->second : it->second;
            }
            *val[c] = v;
        }
    }
    zmat_to_cart_d(n, r.data(), a.data(), d.data(), na.data(), nb.data(), nc.data(), x.data(), y.data(), z.data());
    for (int k = 0; k < n; ++k) {
        bool dummy = false;
        RecAtom at;
        at.symbol = element_of(bare_label(rows[k].label), &dummy);
        if (dummy)
            continue;
        if (at.symbol.empty()) {
            report_refused(CAPTION, {"A Z-matrix line names no element", lineno[k]});
            return 0;
        }
        at.x = x[k];
        at.y = y[k];
        at.z = z[k];
        rec.atoms.push_back(at);
    }
    in.file.reset();
    return finish(rec, merge, CAPTION);
}

namespace {

bool orientation_heading(const std::vector<std::string>& w, bool* standard)
{
    if (w.size() < 2 || w[1].compare(0, 6, "orient") != 0)
        return false;
    *standard = same(w[0], "Standard");
    return *standard || same(w[0], "Input") || same(w[0], "Z-Matrix");
}

int orientation_row(const std::vector<std::string>& w, RecAtom* a, int* centre)
{
    int z = 0;
    if (w.empty() || !integer(w[0], centre))
        return 0;
    if (w.size() != 5 && w.size() != 6)
        return -1;
    if (!integer(w[1], &z) || !xyz_row(w, 1, w.size() - 3, a))
        return -1;
    if (z < 1)
        return 2;   // dummy and ghost centres
    if (z > 103)
        return -1;
    a->symbol = element_symbol(z - 1);
    return 1;
}

bool orientation_end(const std::vector<std::string>& w)
{
    return w.size() == 1 && w[0].size() >= 3 && w[0].find_first_not_of('-') == std::string::npos;
}

} // namespace

int read_gaussian(int n, int merge)
{
    clear_results();
    Input in(CAPTION);
    if (!in.ok())
        return 0;
    Record rec;
    // A first pass: the stoichiometry gives the title, and the file tells
    // whether it has standard orientations (then those are its structures).
    int standards = 0;
    while (in.next()) {
        const std::vector<std::string> w = in.words();
        bool standard = false;
        if (!rec.has_title && w.size() >= 2 && same(w[0], "Stoichiometry")) {
            rec.title = w[1];
            rec.has_title = true;
        } else if (orientation_heading(w, &standard) && standard) {
            ++standards;
        }
    }
    // The pass stops at a line over the width or holding a NUL byte: the
    // file is damaged, and which orientations it holds is not known.
    if (in.src->overlong())
        return refuse(CAPTION, in, "A line is longer than 1000 characters");
    Input again(CAPTION);
    if (!again.ok())
        return 0;
    int count = 0;
    bool found = false;
    while (!found && again.next()) {
        bool standard = false;
        if (orientation_heading(again.words(), &standard) && (standard || standards == 0))
            found = ++count == n;
    }
    if (!found) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds no orientation %d", n);
        return refuse(CAPTION, again, msg);
    }
    for (int k = 0; k < 4; ++k)
        if (!again.next())
            return refuse(CAPTION, again, "The file ends inside an orientation block");
    // Rows "centre  atomic-number  [type]  x y z" up to the closing rule.
    const TableRows table{orientation_row, orientation_end};
    ReadFault fault;
    if (!read_table(again, table, &rec.atoms, &fault)) {
        report_refused(CAPTION, fault);
        return 0;
    }
    // The energy and dipole of this geometry: the last ones before the next
    // orientation. Frequencies: the whole file's last set.
    QmResults res;
    bool next_block = false;
    while (again.next()) {
        const std::vector<std::string> w = again.words();
        if (w.empty())
            continue;
        bool standard = false;
        if (!next_block && orientation_heading(w, &standard) && (standard || standards == 0))
            next_block = true;
        double v = 0;
        if (!next_block && w.size() >= 5 && w[0] == "SCF" && w[1] == "Done:" && number(w[4], &v)) {
            res.has_energy = true;
            res.energy = v;
        } else if (!next_block && w.size() >= 2 && w[0] == "Dipole" && w[1] == "moment") {
            if (again.next()) {
                const std::vector<std::string> d = again.words();
                if (d.size() >= 8 && d[0] == "X=" && d[2] == "Y=" && d[4] == "Z=" && d[6] == "Tot=" &&
                    number(d[1], &res.dipole[0]) && number(d[3], &res.dipole[1]) && number(d[5], &res.dipole[2]) &&
                    number(d[7], &res.dipole[3]))
                    res.has_dipole = true;
            }
        } else if (w[0] == "Frequencies" && w.size() >= 3 && w[1] == "--") {
            for (size_t k = 2; k < w.size(); ++k)
                if (number(w[k], &v))
                    res.freqs.push_back(v);
        } else if (w[0] == "Harmonic" && w.size() >= 2 && w[1] == "frequencies") {
            res.freqs.clear();
        }
    }
    again.file.reset();
    in.file.reset();
    qmresults = res;
    return finish(rec, merge, CAPTION);
}

namespace {

} // namespace

int read_fchk(int, int merge)
{
    clear_results();
    Input in(CAPTION);
    if (!in.ok())
        return 0;
    int natoms = -1;
    std::vector<double> znum, xyz, charges, dipole;
    QmResults res;
    Record rec;
    bool first = true;
    while (in.next()) {
        if (first) {
            rec.title = in.text();
            rec.has_title = true;
            first = false;
            continue;
        }
        FchkEntry e;
        if (!fchk_entry(in.text(), &e))
            continue;
        std::vector<double>* target = nullptr;
        if (e.name == "Number of atoms" && !e.array) {
            if (!integer(e.value, &natoms) || natoms < 1 || natoms > 20000)
                return refuse(CAPTION, in, "The atom count could not be read");
        } else if (e.name == "Total Energy" && !e.array) {
            res.has_energy = number(e.value, &res.energy);
        } else if (e.array && e.name == "Atomic numbers") {
            target = &znum;
        } else if (e.array && e.name == "Current cartesian coordinates") {
            target = &xyz;
        } else if (e.array && e.name == "Mulliken Charges") {
            target = &charges;
        } else if (e.array && e.name == "Dipole Moment") {
            target = &dipole;
        } else if (e.array && !fchk_skip(*in.src, e)) {
            return refuse(CAPTION, in, "An array of the file is cut short or damaged: " + e.name);
        }
        if (target != nullptr && !fchk_values(*in.src, e.count, target))
            return refuse(CAPTION, in, "An array of the file is cut short or damaged: " + e.name);
    }
    if (in.src->overlong())
        return refuse(CAPTION, in, "A line is longer than 1000 characters");
    if (natoms < 1 || static_cast<int>(znum.size()) != natoms || static_cast<int>(xyz.size()) != 3 * natoms)
        return refuse(CAPTION, "The file lacks the atom count, the atomic numbers or the current Cartesian coordinates");
    for (int k = 0; k < natoms; ++k) {
        const int z = static_cast<int>(std::lround(znum[k]));
        if (z < 1 || z > 103)
            return refuse(CAPTION, "An atomic number names no element");
        RecAtom a;
        a.symbol = element_symbol(z - 1);
        a.x = xyz[3 * k] * BOHR_ANGSTROM;
        a.y = xyz[3 * k + 1] * BOHR_ANGSTROM;
        a.z = xyz[3 * k + 2] * BOHR_ANGSTROM;
        if (static_cast<int>(charges.size()) == natoms)
            a.charge = charges[k];
        rec.atoms.push_back(a);
    }
    if (dipole.size() == 3) {
        constexpr double DEBYE_PER_AU = 2.541746473;   // e*bohr in debye
        res.has_dipole = true;
        for (int c = 0; c < 3; ++c)
            res.dipole[c] = dipole[c] * DEBYE_PER_AU;
        res.dipole[3] = std::sqrt(res.dipole[0] * res.dipole[0] + res.dipole[1] * res.dipole[1] +
                                  res.dipole[2] * res.dipole[2]);
    }
    in.file.reset();
    qmresults = res;
    return finish(rec, merge, CAPTION);
}
