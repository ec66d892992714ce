// Geometries from the outputs of GAMESS, HONDO, ADF, PQS, Q-Chem and
// Jaguar, and from Jaguar input files: each program prints its coordinates
// under a heading of its own; structure n is the block under the n-th one.
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/coordfiles.h"
#include "formats/qm/qmcommon.h"

using namespace qmread;

namespace {

using Words = std::vector<std::string>;
using Heading = std::function<bool(const Words&)>;
using Locate = std::function<bool(Input&)>;

// Reads up to the n-th heading; false (with the user told) when there are fewer.
bool find_heading(Input& in, int n, const Heading& heading, const char* caption, const char* what)
{
    int count = 0;
    while (in.next())
        if (heading(in.words()) && ++count == n)
            return true;
    char msg[160];
    if (count == 0)
        std::snprintf(msg, sizeof msg, "The file holds no %s", what);
    else
        std::snprintf(msg, sizeof msg, "The file holds %d %s, not %d", count, what, n);
    refuse(caption, in, msg);
    return false;
}

bool skip_quietly(Input& in, int k)
{
    for (int j = 0; j < k; ++j)
        if (!in.next())
            return false;
    return true;
}

bool skip_lines(Input& in, int k, const char* caption)
{
    if (skip_quietly(in, k))
        return true;
    refuse(caption, in, "The file ends inside a coordinate block: it is cut short");
    return false;
}

// The next table under a heading: past the heading and the `skip` lines after it.
Locate next_under(const Heading& heading, int skip)
{
    return [heading, skip](Input& in) {
        while (in.next())
            if (heading(in.words()))
                return skip_quietly(in, skip);
        return false;
    };
}

// Reads the table whose first row is the next line, refusing it when it is
// damaged; rec gets its atoms. 1 when read.
int read_rows(Input& in, const TableRows& t, const char* caption, Record* rec)
{
    ReadFault fault;
    if (!read_table(in, t, &rec->atoms, &fault)) {
        report_refused(caption, fault);
        return 0;
    }
    return 1;
}

// A row that begins like the table's rows but has the wrong number of
// fields, or a field that is no number, is damaged (-1): a file cut inside
// its last row, or a value such as "nan" or 1e30, must not end the table
// quietly with atoms missing.
using RowParser = std::function<int(const Words&, RecAtom*, int*)>;

// "symbol charge x y z" (or with one more field before x, y, z).
RowParser symbol_charge_xyz(double scale)
{
    return [scale](const Words& w, RecAtom* a, int*) {
        double q = 0;
        if (w.size() < 2 || number(w[0], &q) || !number(w[1], &q))
            return 0;
        if (w.size() != 5 && w.size() != 6)
            return -1;
        return xyz_row(w, 0, w.size() - 3, a, scale) ? 1 : -1;
    };
}

// "index symbol x y z ..." with exactly `fields` fields (0: five or more).
RowParser index_symbol_xyz(size_t fields, double scale)
{
    return [fields, scale](const Words& w, RecAtom* a, int* index) {
        double v = 0;
        if (w.empty() || !integer(w[0], index))
            return 0;
        if (w.size() == 1)
            return -1;
        if (number(w[1], &v))
            return 0;
        if (fields != 0 ? w.size() != fields : w.size() < 5)
            return -1;
        return xyz_row(w, 1, 2, a, scale) ? 1 : -1;
    };
}

// Jaguar rows: a name whose leading letters are the element ("C12", "Cl3"),
// then x, y, z.
int jaguar_row(const Words& w, RecAtom* a, int*)
{
    double v = 0;
    if (w.size() < 2 || w.size() > 4 || number(w[0], &v) || !std::isalpha(static_cast<unsigned char>(w[0][0])))
        return 0;
    int numbers = 0;
    for (size_t k = 1; k < w.size(); ++k)
        numbers += number(w[k], &v) ? 1 : 0;
    if (numbers == 0 || (w.size() < 4 && !number(w[1], &v)))
        return 0;
    if (w.size() != 4)
        return -1;
    return xyz_row(w, 0, 1, a) ? 1 : -1;
}

// A rule of dashes, as closes the tables of Gaussian and Q-Chem.
bool dash_rule(const Words& w)
{
    return w.size() == 1 && w[0].size() >= 3 && w[0].find_first_not_of('-') == std::string::npos;
}

// The atom count the file states ("TOTAL NUMBER OF ATOMS = 3"); 0 when none.
int stated_atoms(const char* caption)
{
    Input in(caption);
    if (!in.ok())
        return 0;
    while (in.next()) {
        const Words w = in.words();
        int count = 0;
        if (w.size() == 6 && same(w[0], "TOTAL") && same(w[1], "NUMBER") && same(w[2], "OF") &&
            same(w[3], "ATOMS") && w[4] == "=" && integer(w[5], &count) && count > 0)
            return count;
    }
    return 0;
}

constexpr double BOHR = BOHR_ANGSTROM;

// Checks the table read against the file's other tables (and its stated
// count), then makes the atoms.
int finish_table(Input& in, Record& rec, int merge, const char* caption, const Locate& next_table,
                 const TableRows& t, int stated = 0)
{
    in.file.reset();
    if (!table_complete(caption, static_cast<int>(rec.atoms.size()), largest_table(caption, next_table, t), stated))
        return 0;
    return finish(rec, merge, caption);
}

int finish_read(Input& in, Record& rec, int merge, const char* caption)
{
    in.file.reset();
    return finish(rec, merge, caption);
}

// The whole read of a program whose structure n is the table that begins
// `skip` lines after its n-th heading.
int read_block(int n, int merge, const char* caption, const Heading& heading, const char* what, int skip,
               const TableRows& t)
{
    clear_results();
    Input in(caption);
    if (!in.ok())
        return 0;
    Record rec;
    if (!find_heading(in, n, heading, caption, what) || !skip_lines(in, skip, caption) ||
        !read_rows(in, t, caption, &rec))
        return 0;
    return finish_table(in, rec, merge, caption, next_under(heading, skip), t);
}

} // namespace

int read_gamess(int n, int merge)
{
    const char* caption = "Games Setup";
    clear_results();
    Input in(caption);
    if (!in.ok())
        return 0;
    int searches = 0;
    bool found = false;
    while (!found && in.next()) {
        const Words w = in.words();
        if (!w.empty() && same(w[0], "1NSERCH="))
            found = ++searches == n;
    }
    Record rec;
    const int stated = stated_atoms(caption);
    if (searches == 0) {
        // No optimisation steps: the input geometry, in bohr.
        if (n > 1)
            return refuse(caption, "The file holds no optimisation steps (1NSERCH= lines)");
        const Heading atom = [](const Words& w) { return !w.empty() && same(w[0], "ATOM"); };
        const TableRows t{symbol_charge_xyz(BOHR), nullptr};
        Input again(caption);
        if (!again.ok() || !find_heading(again, 1, atom, caption, "coordinates (no ATOM heading)") ||
            !skip_lines(again, 1, caption))
            return 0;
        // Rows without numbers: the column heading just above them must be whole.
        const Words cols = again.words();
        if (cols.size() != 4 || !same(cols[0], "CHARGE") || !same(cols[1], "X") || !same(cols[2], "Y") ||
            !same(cols[3], "Z"))
            return refuse(caption, again, "The column heading of the coordinates (CHARGE X Y Z) is damaged: a row may be lost");
        if (!read_rows(again, t, caption, &rec))
            return 0;
        return finish_table(again, rec, merge, caption, next_under(atom, 1), t, stated);
    }
    if (!found) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "The file holds %d optimisation steps, not %d", searches, n);
        return refuse(caption, in, msg);
    }
    const Heading all = [](const Words& w) { return w.size() >= 3 && same(w[2], "ALL"); };
    const TableRows t{symbol_charge_xyz(1.0), nullptr};
    if (!find_heading(in, 1, all, caption, "coordinates after this step (the job may have stopped early)") ||
        !skip_lines(in, 2, caption))
        return 0;
    if (!dash_rule(in.words()))
        return refuse(caption, in, "The rule above the coordinates is damaged: a row may be lost");
    if (!read_rows(in, t, caption, &rec))
        return 0;
    return finish_table(in, rec, merge, caption, next_under(all, 2), t, stated);
}

namespace {

// Past the lines between a HONDO "POINT" heading and its rows: two lines;
// one more when the second is not the "ATOM" column heading; then one more.
bool past_point_heading(Input& in)
{
    if (!skip_quietly(in, 2))
        return false;
    const Words second = in.words();
    if ((second.empty() || !same(second[0], "ATOM")) && !skip_quietly(in, 1))
        return false;
    return skip_quietly(in, 1);
}

} // namespace

int read_hondo(int n, int merge)
{
    const char* caption = "Hondo Setup";
    clear_results();
    Input in(caption);
    if (!in.ok())
        return 0;
    Record rec;
    int points = 0;
    bool found = false;
    while (!found && in.next()) {
        const Words w = in.words();
        if (!w.empty() && same(w[0], "POINT"))
            found = ++points == n;
    }
    if (found) {
        const TableRows t{index_symbol_xyz(0, BOHR), nullptr};
        if (!past_point_heading(in))
            return refuse(caption, in, "The file ends inside a coordinate block: it is cut short");
        if (!read_rows(in, t, caption, &rec))
            return 0;
        const Locate next_point = [](Input& f) {
            while (f.next()) {
                const Words w = f.words();
                if (!w.empty() && same(w[0], "POINT"))
                    return past_point_heading(f);
            }
            return false;
        };
        return finish_table(in, rec, merge, caption, next_point, t, stated_atoms(caption));
    }
    if (points > 0) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds %d points, not %d", points, n);
        return refuse(caption, in, msg);
    }
    if (n > 1)
        return refuse(caption, "The file holds no POINT lines");
    // No POINT lines: the atom count ("TOTAL ... ATOMS = n" type line) and
    // the block under the first "MOLECULAR" heading.
    Input again(caption);
    if (!again.ok())
        return 0;
    int count = 0;
    while (count == 0 && again.next()) {
        const Words w = again.words();
        if (w.size() >= 6 && w[0] == "TOTAL" && w[3] == "ATOMS" && !integer(w[5], &count))
            count = 0;
    }
    if (count < 1 || count > 20000)
        return refuse(caption, "The file holds no POINT lines and no atom count (TOTAL ... ATOMS)");
    if (!find_heading(again, 1, [](const Words& w) { return !w.empty() && w[0] == "MOLECULAR"; }, caption,
                      "MOLECULAR heading") ||
        !skip_lines(again, 12, caption))
        return 0;
    while (static_cast<int>(rec.atoms.size()) < count && again.next()) {
        const Words w = again.words();
        double v = 0;
        int k = 0;
        if (w.size() != 6 || !number(w[1], &v) || !integer(w[5], &k))
            continue;
        RecAtom a;
        if (!xyz_row(w, 0, 2, &a, BOHR))
            return refuse(caption, again, "A coordinate row could not be read");
        if (a.symbol.empty())
            return refuse(caption, again, "A coordinate row names no element");
        rec.atoms.push_back(a);
    }
    if (static_cast<int>(rec.atoms.size()) < count)
        return refuse(caption, again, "The file ends inside a coordinate block: it is cut short");
    return finish_read(again, rec, merge, caption);
}

int read_adf(int n, int merge)
{
    const char* caption = "Adf Setup";
    clear_results();
    Record rec;
    const TableRows t{index_symbol_xyz(0, BOHR), nullptr};
    // "Coordinates (Cartesian, ...)" headings; files without them are
    // searched again for "Coordinates (Cartesian)".
    for (int pass = 0; pass < 2; ++pass) {
        const Heading heading = [pass](const Words& w) {
            return w.size() >= 2 && same(w[0], "Coordinates") &&
                   (pass == 0 ? same(w[1], "(Cartesian,") : w[1].compare(0, 6, "(Carte") == 0);
        };
        Input in(caption);
        if (!in.ok())
            return 0;
        int count = 0;
        bool found = false;
        while (!found && in.next())
            if (heading(in.words()))
                found = ++count == n;
        if (!found) {
            if (pass == 0 && count == 0)
                continue;
            char msg[120];
            std::snprintf(msg, sizeof msg, count == 0 ? "The file holds no Cartesian coordinates"
                                                      : "The file holds %d geometries, not %d",
                          count, n);
            return refuse(caption, in, msg);
        }
        if (!skip_lines(in, 5, caption) || !read_rows(in, t, caption, &rec))
            return 0;
        return finish_table(in, rec, merge, caption, next_under(heading, 5), t);
    }
    return 0;
}

int read_pqs(int n, int merge)
{
    // The rows end at the "Point Group" line.
    const TableRows t{index_symbol_xyz(5, 1.0), [](const Words& w) { return !w.empty() && same(w[0], "Point"); }};
    return read_block(
        n, merge, "PQS Setup",
        [](const Words& w) { return w.size() >= 2 && same(w[0], "Coordinates") && w[1].compare(0, 6, "(Angst") == 0; },
        "coordinate blocks (Coordinates (Angstroms))", 1, t);
}

int read_qchem(int n, int merge)
{
    return read_block(
        n, merge, "Q-Chem Setup",
        [](const Words& w) { return w.size() >= 2 && same(w[0], "Standard") && same(w[1], "Nuclear"); },
        "standard nuclear orientations", 2, TableRows{index_symbol_xyz(5, 1.0), dash_rule});
}

namespace {

bool jaguar_heading(const Words& w, const char* first)
{
    return w.size() >= 2 && same(w[0], first) && same(w[1], "geometry:");
}

bool any_jaguar_heading(const Words& w)
{
    return jaguar_heading(w, "new") || jaguar_heading(w, "final") || jaguar_heading(w, "Input");
}

// The column heading of a Jaguar geometry: "atom x y z".
bool jaguar_columns(const Words& w)
{
    return w.size() == 4 && same(w[0], "atom") && same(w[1], "x") && same(w[2], "y") && same(w[3], "z");
}

// Every geometry of a Jaguar file holds the same atoms; a table with fewer
// than another lost a row.
int read_jaguar_block(int n, int merge, const Heading& heading, const char* what)
{
    const char* caption = "Jaguar";
    const TableRows t{jaguar_row, nullptr};
    clear_results();
    Input in(caption);
    if (!in.ok())
        return 0;
    Record rec;
    if (!find_heading(in, n, heading, caption, what) || !skip_lines(in, 2, caption))
        return 0;
    // The rows carry no numbers: a first row lost into a damaged column
    // heading would leave no trace but the heading.
    if (!jaguar_columns(in.words()))
        return refuse(caption, in, "The column heading of a geometry (atom x y z) is damaged: a row may be lost");
    if (!read_rows(in, t, caption, &rec))
        return 0;
    return finish_table(in, rec, merge, caption, next_under(any_jaguar_heading, 2), t);
}

} // namespace

int read_jaguar6(int n, int merge)
{
    return read_jaguar_block(n, merge,
                             [](const Words& w) { return jaguar_heading(w, "new") || jaguar_heading(w, "final"); },
                             "geometries (new geometry: or final geometry:)");
}

int read_jaguar_log(int, int merge)
{
    const char* caption = "Jaguar";
    clear_results();
    // The last final geometry; without one the last new geometry; without
    // either the input geometry.
    int finals = 0, news = 0, inputs = 0;
    {
        Input in(caption);
        if (!in.ok())
            return 0;
        while (in.next()) {
            const Words w = in.words();
            finals += jaguar_heading(w, "final");
            news += jaguar_heading(w, "new");
            inputs += jaguar_heading(w, "Input");
        }
    }
    const char* kind = finals > 0 ? "final" : (news > 0 ? "new" : "Input");
    const int which = finals > 0 ? finals : (news > 0 ? news : 1);
    if (finals + news + inputs == 0)
        return refuse(caption, "The file holds no geometry (final, new or Input geometry:)");
    return read_jaguar_block(which, merge, [kind](const Words& w) { return jaguar_heading(w, kind); }, "geometries");
}

int read_jaguar_input(int, int merge)
{
    const char* caption = "Jaguar";
    clear_results();
    Input in(caption);
    if (!in.ok())
        return 0;
    Record rec;
    bool any = false;
    // A lone "$" or "&" closes a section ("$end" and "&end" too); a line that
    // begins with one of them and goes on is a row whose name is damaged.
    const auto closing = [](const Words& w) {
        return w.size() == 1 && (w[0][0] == '$' || w[0][0] == '&');
    };
    while (in.next()) {
        const Words w = in.words();
        if (w.size() != 1 || !(same(w[0], "$zmat") || same(w[0], "&zmat")))
            continue;
        // One structure, one section: a second $zmat is not more atoms of it.
        if (any)
            return refuse(caption, in, "The file holds a second $zmat section");
        any = true;
        // Rows up to the line that closes the section ("$" or "&").
        bool closed = false;
        int blank = 0;   // a blank line inside the section: a row must not follow it
        while (in.next()) {
            const Words r = in.words();
            if (r.empty()) {
                blank = blank != 0 ? blank : in.lineno();
                continue;
            }
            if (closing(r)) {
                closed = true;
                break;
            }
            if (blank != 0) {
                report_refused(caption, {"A blank line inside the $zmat section stands where a row was: a row is missing",
                                         blank});
                return 0;
            }
            RecAtom a;
            const int ok = jaguar_row(r, &a, nullptr);
            if (ok <= 0)
                return refuse(caption, in, "A $zmat line is not a Cartesian row (name x y z)");
            if (a.symbol.empty())
                return refuse(caption, in, "A coordinate row names no element");
            rec.atoms.push_back(a);
        }
        if (!closed)
            return refuse(caption, in, "The file ends inside the $zmat section: it is cut short");
        // A row damaged into a closing line ends the section early: the rows
        // after it, or the section's own closing line, then stand next.
        bool more = false;
        while ((more = in.next()) && in.words().empty()) {
        }
        if (more) {
            const Words after = in.words();
            RecAtom a;
            if ((after.size() == 1 && (after[0] == "$" || after[0] == "&")) || jaguar_row(after, &a, nullptr) > 0)
                return refuse(caption, in, "A row of the $zmat section stands after its closing line: a row is damaged");
            in.unread();
        }
    }
    if (in.src->overlong())
        return refuse(caption, in, "A line is longer than 1000 characters");
    if (!any)
        return refuse(caption, "The file holds no $zmat section");
    return finish_read(in, rec, merge, caption);
}
