// MOPAC and AMPAC files read back: the input (Z-matrix or Cartesian), the
// final geometry of an archive, the optimised geometry of an auxiliary
// file, and the output listing with its heat of formation, charges, dipole
// and frequencies.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/qm/qmcommon.h"
#include "formats/zmatrix.h"
#include "model/elements.h"

using namespace qmread;

namespace {

const char* const INPUT_CAPTION = "Mopac Input";
const char* const ARC_CAPTION = "Mopac Archive";
const char* const AUX_CAPTION = "Error";
const char* const OUT_CAPTION = "Mopac Output";

// One geometry line of an input or archive.
struct GeoLine {
    std::string symbol;   // "" for a dummy
    bool dummy = false;
    double v[3] = {0, 0, 0};   // bond length, angle, dihedral; or x, y, z
    int ref[3] = {0, 0, 0};    // bond, angle and dihedral reference lines
    double charge = 0;
    bool has_charge = false;
};

// The element field of a geometry line: an atomic number, a dummy (X..., XX,
// 99) or a symbol; false when it names nothing.
bool element_field(const std::string& w, GeoLine* g)
{
    bool dummy = false;
    g->symbol = element_of(w, &dummy);
    g->dummy = dummy;
    return dummy || !g->symbol.empty();
}

// Reads geometry line k (from 1) of a Z-matrix or Cartesian block. A full
// line has ten fields (element, value and flag three times, three
// references) and an optional eleventh, a partial charge; the first lines of
// a Z-matrix may be shorter (1, 4 and 7 fields on lines 1, 2 and 3).
// Cartesian lines have seven fields (values with their flags) or four.
// Returns false when the line is not a geometry line of this shape.
bool geometry_line(const std::vector<std::string>& w, int k, bool cartesian, GeoLine* g)
{
    if (w.empty() || !element_field(w[0], g))
        return false;
    double flag = 0;
    if (cartesian) {
        if (w.size() == 4) {
            for (int c = 0; c < 3; ++c)
                if (!number(w[1 + c], &g->v[c]))
                    return false;
            return true;
        }
        if (w.size() < 7)
            return false;
        for (int c = 0; c < 3; ++c)
            if (!number(w[1 + 2 * c], &g->v[c]) || !number(w[2 + 2 * c], &flag))
                return false;
        // A Cartesian line as this program writes it: three reference
        // columns after the values (99 0 0 on the first line, 0 0 0 after).
        return w.size() == 7 || w.size() == 10;
    }
    if (w.size() >= 10) {
        for (int c = 0; c < 3; ++c)
            if (!number(w[1 + 2 * c], &g->v[c]) || !number(w[2 + 2 * c], &flag))
                return false;
        for (int c = 0; c < 3; ++c)
            if (!integer(w[7 + c], &g->ref[c]))
                return false;
        if (w.size() >= 11) {
            if (!number(w[10], &g->charge))
                return false;
            g->has_charge = true;
        }
        return w.size() <= 11;
    }
    if (k == 1 && w.size() == 1)
        return true;
    if (k == 2 && w.size() >= 4 && w.size() <= 6) {
        double r = 0;
        if (!number(w[1], &g->v[0]) || !number(w[2], &flag) || !number(w[3], &r))
            return false;
        g->ref[0] = static_cast<int>(r);
        return true;
    }
    if (k == 3 && w.size() >= 7 && w.size() <= 8) {
        double r1 = 0, r2 = 0;
        if (!number(w[1], &g->v[0]) || !number(w[2], &flag) || !number(w[3], &g->v[1]) || !number(w[4], &flag) ||
            !number(w[5], &r1) || !number(w[6], &r2))
            return false;
        g->ref[0] = static_cast<int>(r1);
        g->ref[1] = static_cast<int>(r2);
        return true;
    }
    return false;
}

// The references of a Z-matrix: every line from the second on is measured
// from earlier, different lines (as many as its position allows).
bool references_sound(const std::vector<GeoLine>& g, int* bad)
{
    for (size_t k = 1; k < g.size(); ++k) {
        const int need = k == 1 ? 1 : (k == 2 ? 2 : 3);
        const int* r = g[k].ref;
        for (int c = 0; c < need; ++c)
            if (r[c] < 1 || r[c] > static_cast<int>(k) || (c > 0 && r[c] == r[0]) || (c == 2 && r[2] == r[1])) {
                *bad = static_cast<int>(k) + 1;
                return false;
            }
    }
    return true;
}

// Turns the geometry lines into atoms of rec (dummies dropped); false with
// the fault when the Z-matrix references are unsound.
bool build_atoms(std::vector<GeoLine>& g, bool cartesian, Record* rec, std::string* fault)
{
    const int n = static_cast<int>(g.size());
    std::vector<double> x(n), y(n), z(n);
    if (cartesian) {
        for (int k = 0; k < n; ++k) {
            x[k] = g[k].v[0];
            y[k] = g[k].v[1];
            z[k] = g[k].v[2];
        }
    } else {
        int bad = 0;
        if (!references_sound(g, &bad)) {
            char msg[120];
            std::snprintf(msg, sizeof msg, "Geometry line %d refers to a line that is not before it", bad);
            *fault = msg;
            return false;
        }
        std::vector<double> r(n), a(n), d(n);
        std::vector<int> na(n), nb(n), nc(n);
        for (int k = 0; k < n; ++k) {
            r[k] = g[k].v[0];
            a[k] = g[k].v[1];
            d[k] = g[k].v[2];
            na[k] = g[k].ref[0];
            nb[k] = g[k].ref[1];
            nc[k] = g[k].ref[2];
        }
        zmat_to_cart_d(n, r.data(), a.data(), d.data(), na.data(), nb.data(), nc.data(), x.data(), y.data(), z.data());
    }
    for (int k = 0; k < n; ++k) {
        if (g[k].dummy)
            continue;
        RecAtom at;
        at.symbol = g[k].symbol;
        at.x = x[k];
        at.y = y[k];
        at.z = z[k];
        at.charge = g[k].charge;
        rec->atoms.push_back(at);
    }
    return true;
}

// The geometry block from the current position: lines up to an empty line,
// a line whose element is "0", or the end of the file. The form is Cartesian
// when the first line carries the 99 mark in its first reference column, or
// has the Cartesian shapes (seven or four fields).
int read_geometry(Input& in, const char* caption, bool allow_cartesian_shapes, Record* rec, bool end_needed)
{
    std::vector<GeoLine> g;
    bool cartesian = false;
    bool ended = false;
    while (in.next()) {
        const std::vector<std::string> w = in.words();
        if (w.empty() || w[0] == "0") {
            ended = true;
            break;
        }
        if (g.empty()) {
            int mark = 0;
            cartesian = (w.size() >= 10 && integer(w[7], &mark) && mark == 99) ||
                        (allow_cartesian_shapes && (w.size() == 7 || w.size() == 4));
        }
        GeoLine line;
        if (!geometry_line(w, static_cast<int>(g.size()) + 1, cartesian, &line))
            return refuse(caption, in, "A geometry line could not be read");
        g.push_back(line);
        if (g.size() > 20000)
            return refuse(caption, in, "Too many atoms");
    }
    if (in.src->overlong())
        return refuse(caption, in, "A line is longer than 1000 characters");
    if (g.empty())
        return refuse(caption, in, "The geometry holds no atoms");
    // A blank line (or a "0" line) ends the geometry only when no geometry
    // line follows it (what may follow, symmetry or path data or the next
    // structure's keywords, never reads as one).
    if (ended) {
        bool more = false;
        while ((more = in.next()) && in.words().empty()) {
        }
        GeoLine line;
        if (more && geometry_line(in.words(), static_cast<int>(g.size()) + 1, cartesian, &line))
            return refuse(caption, in, "The geometry is broken by a blank line: a geometry line is missing");
        if (more)
            in.unread();
        // The blank is the file's last line, cut before its line end: the
        // file may have been cut inside the row that stood there.
        if (!more && !in.src->overlong() && ends_without_line_end(in.file.get()))
            return refuse(caption, in, "The file ends inside the geometry: it is cut short");
        if (in.src->overlong())
            return refuse(caption, in, "A line is longer than 1000 characters");
    }
    if (!ended && (end_needed || last_line_cut(in.file.get())))
        return refuse(caption, in, "The file ends inside the geometry: it is cut short");
    std::string fault;
    if (!build_atoms(g, cartesian, rec, &fault))
        return refuse(caption, fault);
    return 1;
}

// Keyword lines continue onto the next line when they end in "&" (which
// takes the place of the title) or carry a "+".
bool keywords_continue(const char* line)
{
    const std::vector<std::string> w = split_words(line);
    for (const std::string& s : w)
        if (s == "&" || s == "+")
            return true;
    return !w.empty() && (w.back().back() == '&' || w.back().back() == '+');
}

// A title line without its leading blanks, at most 60 characters.
std::string title_of(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    return std::string(line).substr(0, 60);
}

// The number after the first "=" of a line.
bool value_after_equals(const char* line, double* v)
{
    const char* eq = std::strchr(line, '=');
    if (eq == nullptr)
        return false;
    const std::vector<std::string> w = split_words(eq + 1);
    return !w.empty() && number(w[0], v);
}

} // namespace

int read_mopac_input(int n, int merge)
{
    clear_results();
    Input in(INPUT_CAPTION);
    if (!in.ok())
        return 0;
    // Structures follow one another, each ended by an empty line.
    for (int s = 1; s < n; ++s) {
        int header = 0;
        while (header < 4 && in.next())
            ++header;
        bool ended = false;
        while (in.next())
            if (std::strlen(in.text()) <= 1) {
                ended = true;
                break;
            }
        if (header < 4 || !ended) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "The file holds no structure %d", n);
            return refuse(INPUT_CAPTION, in, msg);
        }
    }
    Record rec;
    int kw = 0;
    bool more = true;
    while (more && kw < 3) {
        if (!in.next())
            return refuse(INPUT_CAPTION, in, "The file ends before its geometry");
        more = keywords_continue(in.text());
        ++kw;
    }
    if (!in.next())
        return refuse(INPUT_CAPTION, in, "The file ends before its geometry");
    rec.title = title_of(in.text());
    rec.has_title = true;
    if (!in.next())
        return refuse(INPUT_CAPTION, in, "The file ends before its geometry");
    if (!read_geometry(in, INPUT_CAPTION, true, &rec, false))
        return 0;
    in.file.reset();
    return finish(rec, merge, INPUT_CAPTION);
}

namespace {

// The atom count of a summary's formula line ("Empirical Formula: C3 H6 O
// =    10 atoms"): true, with *count set, for such a line.
bool formula_count(const std::vector<std::string>& w, const char* text, int* count)
{
    double v = 0;
    if (w.size() < 4 || !same(w[0], "Empirical") || !same(w[1], "Formula:") || !same(w.back(), "atoms") ||
        !value_after_equals(text, &v) || v < 1 || v > 20000)
        return false;
    *count = static_cast<int>(v);
    return true;
}

} // namespace

int read_mopac_arc(int n, int merge)
{
    clear_results();
    Input in(ARC_CAPTION);
    if (!in.ok())
        return 0;
    int finals = 0;
    // The atom count of the summary's formula line ("... =    10 atoms").
    int declared = 0;
    QmResults summary;
    while (finals < n && in.next()) {
        const std::vector<std::string> w = in.words();
        if (w.empty())
            continue;
        double v = 0;
        if (formula_count(w, in.text(), &declared)) {
        } else if (same(w[0], "FINAL")) {
            ++finals;
            if (finals < n)
                summary = QmResults();
        } else if (w.size() >= 4 && same(w[0], "HEAT") && same(w[2], "FORMATION") &&
                   value_after_equals(in.text(), &v)) {
            summary.has_heat = true;
            summary.heat = v;
        } else if (same(w[0], "DIPOLE") && value_after_equals(in.text(), &v)) {
            summary.has_dipole = true;
            summary.dipole[3] = v;
        } else if (w.size() >= 3 && same(w[0], "TOTAL") && same(w[1], "ENERGY") &&
                   value_after_equals(in.text(), &v)) {
            summary.has_energy = true;
            summary.energy = v / 27.211386245988;   // printed in eV
        }
    }
    if (finals < n) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds no final geometry %d", n);
        return refuse(ARC_CAPTION, in, msg);
    }
    Record rec;
    // The keyword line, the title and one more line (empty) precede the geometry.
    if (!in.next() || !in.next())
        return refuse(ARC_CAPTION, in, "The file ends before its geometry");
    rec.title = title_of(in.text());
    rec.has_title = true;
    if (!in.next())
        return refuse(ARC_CAPTION, in, "The file ends before its geometry");
    // An archive's geometry is a Z-matrix (ten fields a line) or, for a
    // Cartesian job, seven fields a line without references.
    if (!read_geometry(in, ARC_CAPTION, true, &rec, true))
        return 0;
    // Without a count before the geometry, the file's first formula line
    // after it says how many atoms there are.
    while (declared == 0 && in.next())
        formula_count(in.words(), in.text(), &declared);
    // A line over the width or holding a NUL byte ends the search before
    // the count is found: the file is damaged, and a formula line beyond
    // the damage could still say the geometry lost atoms.
    if (in.src->overlong())
        return refuse(ARC_CAPTION, in, "A line is longer than 1000 characters");
    if (declared > 0 && static_cast<int>(rec.atoms.size()) != declared) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "The geometry holds %d atoms, the formula line %d: the file is damaged",
                      static_cast<int>(rec.atoms.size()), declared);
        return refuse(ARC_CAPTION, in, msg);
    }
    in.file.reset();
    qmresults = summary;
    return finish(rec, merge, ARC_CAPTION);
}

namespace {

// The count between the brackets of an aux key ("ATOM_EL[03]=" gives 3);
// -1 when there is none.
int bracket_count(const std::string& key)
{
    const size_t a = key.find('['), b = key.find(']');
    int c = -1;
    if (a == std::string::npos || b == std::string::npos || b <= a + 1 || !integer(key.substr(a + 1, b - a - 1), &c))
        return -1;
    return c;
}

// c words from the lines that follow (the aux file writes several to a line).
bool aux_words(Input& in, int c, std::vector<std::string>* out)
{
    out->clear();
    while (static_cast<int>(out->size()) < c && in.next()) {
        const std::vector<std::string> w = in.words();
        if (w.empty() || w[0].find('=') != std::string::npos)
            return false;
        out->insert(out->end(), w.begin(), w.end());
    }
    return static_cast<int>(out->size()) == c;
}

bool aux_numbers(Input& in, int c, std::vector<double>* out)
{
    std::vector<std::string> w;
    if (!aux_words(in, c, &w))
        return false;
    out->assign(w.size(), 0.0);
    for (size_t k = 0; k < w.size(); ++k)
        if (!number(w[k], &(*out)[k]))
            return false;
    return true;
}

} // namespace

int read_mopac_aux(int, int merge)
{
    clear_results();
    Input in(AUX_CAPTION);
    if (!in.ok())
        return 0;
    std::vector<std::string> symbols;
    std::vector<double> xyz, charges, freqs, dipvec;
    QmResults res;
    bool have_xyz = false;
    std::string last;   // the last line read
    while (in.next()) {
        const std::string line = in.text();
        last = line;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::vector<std::string> kw = split_words(key.c_str());
        if (kw.empty())
            continue;
        const std::string& k = kw[0];
        const int c = bracket_count(k);
        double v = 0;
        const std::vector<std::string> rest = split_words(line.c_str() + eq + 1);
        if (starts(k, "ATOM_EL[")) {
            if (c < 1 || c > 20000 || !aux_words(in, c, &symbols))
                return refuse(AUX_CAPTION, in, "Error reading AUX file: the element list is damaged");
        } else if (starts(k, "ATOM_X_OPT")) {
            // The last optimised geometry of the file is the one read.
            if (c < 3 || c % 3 != 0 || c / 3 != static_cast<int>(symbols.size()) || !aux_numbers(in, c, &xyz))
                return refuse(AUX_CAPTION, in, "Error reading AUX file: the optimised geometry is damaged");
            have_xyz = true;
        } else if (starts(k, "ATOM_CHARGES[")) {
            if (c < 1 || !aux_numbers(in, c, &charges))
                return refuse(AUX_CAPTION, in, "Error reading AUX file: the charges are damaged");
        } else if (starts(k, "VIB._FREQ")) {
            if (c < 1 || !aux_numbers(in, c, &freqs))
                return refuse(AUX_CAPTION, in, "Error reading AUX file: the frequencies are damaged");
        } else if (starts(k, "HEAT_OF_FORMATION") && !rest.empty() && number(rest[0], &v)) {
            res.has_heat = true;
            res.heat = v;
        } else if (starts(k, "DIPOLE:") && !rest.empty() && number(rest[0], &v)) {
            res.has_dipole = true;
            res.dipole[3] = v;
        } else if (starts(k, "DIPOLE_VEC") && rest.size() >= 3) {
            dipvec.assign(3, 0.0);
            for (int d = 0; d < 3; ++d)
                if (!number(rest[d], &dipvec[d]))
                    dipvec.clear();
        } else if (starts(k, "TOTAL_ENERGY") && !rest.empty() && number(rest[0], &v)) {
            res.has_energy = true;
            res.energy = v / 27.211386245988;   // eV
        }
    }
    if (in.src->overlong())
        return refuse(AUX_CAPTION, in, "A line is longer than 1000 characters");
    // A file that ends inside a line of numbers was cut short, perhaps
    // inside the geometry of a later structure than the one found whole.
    double tail = 0;
    const std::vector<std::string> last_words = split_words(last.c_str());
    if (!last_words.empty() && number(last_words.back(), &tail) && last_line_cut(in.file.get()))
        return refuse(AUX_CAPTION, in, "Error reading AUX file: the file ends inside a line of numbers: it is cut short");
    if (!have_xyz)
        return refuse(AUX_CAPTION, "Error reading AUX file: it holds no optimised geometry (ATOM_X_OPT)");
    // An element list after the geometry may name another number of atoms.
    if (xyz.size() != 3 * symbols.size())
        return refuse(AUX_CAPTION, "Error reading AUX file: the element list does not match the optimised geometry");
    Record rec;
    for (size_t a = 0; a < symbols.size(); ++a) {
        RecAtom at;
        at.symbol = element_of(symbols[a]);
        if (at.symbol.empty())
            return refuse(AUX_CAPTION, "Error reading AUX file: an element symbol names no element");
        at.x = xyz[3 * a];
        at.y = xyz[3 * a + 1];
        at.z = xyz[3 * a + 2];
        if (charges.size() == symbols.size())
            at.charge = charges[a];
        rec.atoms.push_back(at);
    }
    if (dipvec.size() == 3 && res.has_dipole)
        for (int d = 0; d < 3; ++d)
            res.dipole[d] = dipvec[d];
    res.freqs = freqs;
    in.file.reset();
    qmresults = res;
    return finish(rec, merge, AUX_CAPTION);
}

namespace {

bool words_are(const std::vector<std::string>& w, std::initializer_list<const char*> want)
{
    if (w.size() != want.size())
        return false;
    size_t k = 0;
    for (const char* s : want)
        if (w[k++] != s)
            return false;
    return true;
}

// The tables of an output listing: the final geometry to eight decimals
// ("NUMBER SYMBOL (ANGSTROMS) ...") and the "CARTESIAN COORDINATES" ones,
// rows numbered from 1 and closed by a blank line.
bool fine_heading(const std::vector<std::string>& w)
{
    return words_are(w, {"NUMBER", "SYMBOL", "(ANGSTROMS)", "(ANGSTROMS)", "(ANGSTROMS)"});
}

bool coarse_heading(const std::vector<std::string>& w) { return words_are(w, {"CARTESIAN", "COORDINATES"}); }

int fine_row(const std::vector<std::string>& w, RecAtom* a, int* index)
{
    if (w.size() < 7 || !integer(w[0], index))
        return 0;
    if (!number(w[2], &a->x) || !number(w[4], &a->y) || !number(w[6], &a->z))
        return -1;
    a->symbol = element_of(w[1]);
    return 1;
}

int coarse_row(const std::vector<std::string>& w, RecAtom* a, int* index)
{
    if (w.empty() || !integer(w[0], index))
        return 0;
    if (w.size() != 5 || !number(w[2], &a->x) || !number(w[3], &a->y) || !number(w[4], &a->z))
        return -1;
    a->symbol = element_of(w[1]);
    return 1;
}

const TableRows FINE{fine_row, nullptr};
const TableRows COARSE{coarse_row, nullptr};

// Past the blank lines and the "NO. ATOM X Y Z" line between a "CARTESIAN
// COORDINATES" heading and its first row.
bool past_coarse_heading(Input& in)
{
    while (in.next()) {
        const std::vector<std::string> w = in.words();
        if (w.empty() || same(w[0], "NO."))
            continue;
        in.unread();
        return true;
    }
    return false;
}

bool next_fine(Input& in)
{
    while (in.next())
        if (fine_heading(in.words()))
            return in.next();
    return false;
}

bool next_coarse(Input& in)
{
    while (in.next())
        if (coarse_heading(in.words()))
            return past_coarse_heading(in);
    return false;
}

} // namespace

int read_mopac_out(int, int merge)
{
    clear_results();
    Input in(OUT_CAPTION);
    if (!in.ok())
        return 0;
    Record fine, coarse;   // the last 8-decimal block, the last "CARTESIAN COORDINATES" block
    QmResults res;
    std::vector<double> charges;
    bool ended = false;
    int stated = 0;   // the formula line's atom count
    ReadFault fault;
    // The "SUM" line within four lines of a dipole heading; false when it
    // cannot be read.
    auto read_dipole = [&]() {
        for (int k = 0; k < 4 && in.next(); ++k) {
            const std::vector<std::string> row = in.words();
            if (row.size() == 5 && row[0] == "SUM") {
                double d[4];
                for (int c = 0; c < 4; ++c)
                    if (!number(row[1 + c], &d[c]))
                        return false;
                res.has_dipole = true;
                for (int c = 0; c < 4; ++c)
                    res.dipole[c] = d[c];
                return true;
            }
        }
        return true;
    };
    while (in.next()) {
        const std::vector<std::string> w = in.words();
        if (w.empty())
            continue;
        double v = 0;
        if (formula_count(w, in.text(), &stated)) {
        } else if (fine_heading(w)) {
            // "  1  O  0.92189501  *  0.03500797  *  -0.04688270  *" rows after one empty line.
            Record r;
            if (!in.next())
                return refuse(OUT_CAPTION, in, "The file ends inside a coordinate block");
            if (!read_table(in, FINE, &r.atoms, &fault)) {
                report_refused(OUT_CAPTION, fault);
                return 0;
            }
            fine = r;
        } else if (coarse_heading(w)) {
            Record r;
            if (!past_coarse_heading(in) || !read_table(in, COARSE, &r.atoms, &fault)) {
                if (fault.what.empty())
                    return refuse(OUT_CAPTION, in, "The file ends inside a coordinate block");
                report_refused(OUT_CAPTION, fault);
                return 0;
            }
            coarse = r;
        } else if (w.size() >= 6 && same(w[0], "FINAL") && same(w[1], "HEAT") && number(w[5], &v)) {
            res.has_heat = true;
            res.heat = v;
        } else if (w.size() >= 5 && same(w[0], "HEAT") && same(w[2], "FORMATION") && w[3] == "=" &&
                   number(w[4], &v) && !res.has_heat) {
            // A job without optimisation (FORCE, 1SCF) prints no "FINAL" line.
            res.has_heat = true;
            res.heat = v;
        } else if (words_are(w, {"ATOM", "NO.", "TYPE", "CHARGE", "No.", "of", "ELECS.", "s-Pop", "p-Pop"}) ||
                   (w.size() >= 4 && w[0] == "ATOM" && w[1] == "NO." && w[2] == "TYPE" && w[3] == "CHARGE")) {
            charges.clear();
            while (in.next()) {
                const std::vector<std::string> row = in.words();
                int num = 0;
                if (row.size() < 3 || !integer(row[0], &num) || !number(row[2], &v))
                    break;
                charges.push_back(v);
            }
            if (words_are(in.words(), {"DIPOLE", "X", "Y", "Z", "TOTAL"}) && !read_dipole())
                return refuse(OUT_CAPTION, in, "The dipole line could not be read");
        } else if (words_are(w, {"DIPOLE", "X", "Y", "Z", "TOTAL"})) {
            if (!read_dipole())
                return refuse(OUT_CAPTION, in, "The dipole line could not be read");
        } else if (std::strstr(in.text(), "JOB ENDED NORMALLY") != nullptr ||
                   std::strstr(in.text(), "== MOPAC DONE ==") != nullptr) {
            ended = true;
        } else if (words_are(w, {"DESCRIPTION", "OF", "VIBRATIONS"})) {
            res.freqs.clear();
        } else if (w[0] == "VIBRATION" && w.size() >= 2) {
            if (!in.next())
                break;
            const std::vector<std::string> row = in.words();
            if (row.size() >= 2 && (row[0] == "FREQUENCY" || row[0] == "FREQ.")) {
                if (!number(row[1], &v))
                    return refuse(OUT_CAPTION, in, "A frequency could not be read");
                res.freqs.push_back(v);
            }
        }
    }
    if (in.src->overlong())
        return refuse(OUT_CAPTION, in, "A line is longer than 1000 characters");
    if (!ended)
        return refuse(OUT_CAPTION, "The job did not end (no JOB ENDED line): the output is cut short");
    Record rec = fine.atoms.empty() ? coarse : fine;
    if (rec.atoms.empty())
        return refuse(OUT_CAPTION, "The file holds no Cartesian coordinates: the job may have stopped early");
    in.file.reset();
    // Every table of the kind read holds the same atoms, as many as the formula line states.
    const int largest = fine.atoms.empty() ? largest_table(OUT_CAPTION, next_coarse, COARSE)
                                           : largest_table(OUT_CAPTION, next_fine, FINE);
    if (!table_complete(OUT_CAPTION, static_cast<int>(rec.atoms.size()), largest, stated))
        return 0;
    if (!charges.empty()) {
        if (charges.size() != rec.atoms.size())
            return refuse(OUT_CAPTION, "The charges do not match the atoms");
        for (size_t k = 0; k < charges.size(); ++k)
            rec.atoms[k].charge = charges[k];
    }
    qmresults = res;
    return finish(rec, merge, OUT_CAPTION);
}
