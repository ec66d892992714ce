// The reaction path of a Gaussian output: the SUMMARY table at the end of an
// IRC run, with the atoms from the first standard orientation and, for a
// Z-matrix run, the references of the symbolic Z-matrix.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "formats/ircpath.h"

#include "base/filestate.h"
#include "formats/qm/qmcommon.h"
#include "formats/zmatrix.h"
#include "model/elements.h"
#include "ui/msgbox.h"

using namespace qmread;

namespace {

const char* const CAPTION = "Gaussian Setup";

// The table's fields: 10 characters each, from column 21 (0-based).
constexpr int FIELD = 10;
constexpr int FIRST_FIELD = 21;

struct Lines {
    std::vector<std::string> text;
    std::vector<std::string> words(size_t i) const { return split_words(text[i].c_str()); }
    size_t size() const { return text.size(); }
};

bool fail(ReadFault* fault, const std::string& what, size_t line)
{
    fault->what = what;
    fault->line = static_cast<int>(line) + 1;
    return false;
}

// The two counts the path needs are missing: the box says only that;
// anything else is told with the line where it was found.
void tell(const ReadFault& fault)
{
    if (fault.what.rfind("Could not find", 0) == 0)
        show_error(fault.what.c_str(), CAPTION);
    else
        report_refused(CAPTION, fault);
}

bool points_line(const std::vector<std::string>& w)
{
    return w.size() >= 4 && same(w[0], "TOTAL") && same(w[1], "number") && same(w[3], "points:");
}

bool standard_heading(const Lines& lines, size_t i)
{
    const std::vector<std::string> w = lines.words(i);
    return lines.text[i].size() > 2 && w.size() >= 2 && same(w[0], "Standard") && starts(w[1], "orient");
}

// One line of the symbolic Z-matrix.
struct ZRow {
    std::string label;
    bool dummy = false;
    int ref[3] = {0, 0, 0};   // bond, angle and dihedral reference lines (1-based; 0 none)
};

// The symbolic section after its heading: Z-matrix rows, or Cartesian rows
// (label x y z), up to "Variables:" or the blank line that closes it.
bool symbolic_rows(const Lines& lines, size_t start, std::vector<ZRow>* rows, bool* cartesian, ReadFault* fault)
{
    *cartesian = false;
    for (size_t i = start; i < lines.size(); ++i) {
        const std::vector<std::string> w = lines.words(i);
        if (w.empty()) {
            if (rows->empty())
                continue;
            break;
        }
        if (w[0] == "Variables:" || (w.size() == 1 && *cartesian))
            break;
        const size_t n = w.size();
        if (n == 4) {
            *cartesian = true;
        } else if (n != 1 && n != 3 && n != 5 && n != 7 && n != 8) {
            continue;
        }
        ZRow r;
        r.label = w[0];
        if (element_of(r.label, &r.dummy).empty() && !r.dummy)
            return fail(fault, "A line of the Z-matrix names no element: " + r.label, i);
        if (!*cartesian) {
            // Line k refers to k - 1 earlier lines at most, each by number.
            const size_t k = rows->size();
            const size_t want = k == 0 ? 1 : k == 1 ? 3 : k == 2 ? 5 : 7;
            if (n < want || (want < 7 && n != want))
                return fail(fault, "A line of the Z-matrix does not give the references its place needs", i);
            for (size_t j = 0; j < 3 && 2 * j + 1 < want; ++j) {
                int ref = 0;
                if (!integer(w[2 * j + 1], &ref))
                    return fail(fault,
                                "The Z-matrix names a reference atom by label (" + w[2 * j + 1] +
                                    "); only numbered references are read",
                                i);
                if (ref < 1 || ref > static_cast<int>(k))
                    return fail(fault, "The Z-matrix refers to a line that is not before it", i);
                for (size_t q = 0; q < j; ++q)
                    if (r.ref[q] == ref)
                        return fail(fault, "The Z-matrix refers to one atom twice on a line", i);
                r.ref[j] = ref;
            }
        }
        rows->push_back(r);
    }
    return true;
}

// The atoms of the first standard orientation: atomic numbers and positions.
bool orientation_atoms(const Lines& lines, std::vector<int>* znum, std::vector<double>* xyz, ReadFault* fault)
{
    size_t i = 0;
    while (i < lines.size() && !standard_heading(lines, i))
        ++i;
    if (i == lines.size())
        return fail(fault, "The file holds no standard orientation, so the atoms of the path are not known", i - 1);
    const size_t heading = i;
    for (i = heading + 5; i < lines.size(); ++i) {
        const std::vector<std::string> w = lines.words(i);
        // The table ends at its dashed line; a blank, broken or split row
        // before it is an atom lost, not the table's end.
        if (w.size() == 1 && w[0].find_first_not_of('-') == std::string::npos)
            break;
        if (w.size() != 5 && w.size() != 6)
            return fail(fault, "A row of the standard orientation is blank or broken before the table's closing line", i);
        int z = 0;
        double x[3];
        const size_t c = w.size() - 3;
        if (!integer(w[1], &z) || !number(w[c], &x[0]) || !number(w[c + 1], &x[1]) || !number(w[c + 2], &x[2]))
            return fail(fault, "A row of the standard orientation could not be read", i);
        if (z < 1 || z > NELEMENTS)
            return fail(fault, "A row of the standard orientation names no element", i);
        znum->push_back(z);
        xyz->insert(xyz->end(), x, x + 3);
    }
    if (i >= lines.size())
        return fail(fault, "The file ends inside the standard orientation: it is cut short", lines.size() - 1);
    if (znum->empty())
        return fail(fault, "The standard orientation holds no atoms", heading);
    return true;
}

// A line of the table is a row when its first field holds a number.
bool table_row(const std::string& line)
{
    return !std::isnan(parse_float_cols(FIRST_FIELD, FIELD, line.c_str()));
}

// Cartesian positions of the points of a Z-matrix path, dummy lines left out.
bool zmatrix_points(const std::vector<ZRow>& rows, IrcPath* path, ReadFault* fault, size_t table_line)
{
    const int c = static_cast<int>(rows.size());
    std::vector<double> r(c, 0.0), a(c, 0.0), d(c, 0.0), x(c), y(c), z(c);
    std::vector<int> na(c), nb(c), nc(c);
    for (int i = 0; i < c; ++i) {
        na[i] = rows[i].ref[0];
        nb[i] = rows[i].ref[1];
        nc[i] = rows[i].ref[2];
    }
    for (const std::vector<double>& v : path->values) {
        for (int i = 1; i < c; ++i)
            r[i] = v[i - 1];
        for (int i = 2; i < c; ++i)
            a[i] = v[(c - 1) + (i - 2)];
        for (int i = 3; i < c; ++i)
            d[i] = v[(c - 1) + (c - 2) + (i - 3)];
        for (int i = 1; i < c; ++i)
            if (!(r[i] > 0.0))
                return fail(fault, "A bond length of the path is not positive", table_line);
        zmat_to_cart_d(c, r.data(), a.data(), d.data(), na.data(), nb.data(), nc.data(), x.data(), y.data(),
                       z.data());
        std::vector<double> g;
        for (int i = 0; i < c; ++i)
            if (!rows[i].dummy) {
                g.push_back(x[i]);
                g.push_back(y[i]);
                g.push_back(z[i]);
            }
        path->geom.push_back(g);
    }
    return true;
}

} // namespace

double parse_float_cols(int start, int len, const char* line)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (start < 0 || len <= 0)
        return none;
    const size_t n = std::strlen(line);
    if (static_cast<size_t>(start) >= n)
        return none;
    std::string field(line + start, std::min(n - static_cast<size_t>(start), static_cast<size_t>(len)));
    const std::vector<std::string> w = split_words(field.c_str());
    double v = 0;
    if (w.size() != 1 || !number(w[0], &v))
        return none;
    return v;
}

int parse_gaussian_irc(FILE* file, IrcPath* path, ReadFault* fault)
{
    *path = IrcPath();
    Lines lines;
    {
        LineSource src(file);
        while (src.next())
            lines.text.emplace_back(src.text());
        if (src.overlong())
            return fail(fault, "A line is longer than 1000 characters", lines.size());
    }
    // An output without the IRC lines holds no path (its orientations are
    // its structures).
    size_t summary = lines.size(), points = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> w = lines.words(i);
        if (summary == lines.size() && !w.empty() && w[0] == "SUMMARY")
            summary = i;
        if (points == lines.size() && points_line(w))
            points = i;
    }
    if (summary == lines.size() && points == lines.size())
        return -1;

    // The geometry form: a symbolic Z-matrix before the first standard
    // orientation, or Cartesian rows.
    bool zmatform = true, found = false;
    size_t start = 0;
    for (size_t i = 0; i < lines.size() && !found; ++i) {
        const std::vector<std::string> w = lines.words(i);
        if (w.size() >= 2 && w[0] == "Symbolic" && w[1] == "Z-matrix:") {
            start = i + 2;   // past the charge and multiplicity line
            found = true;
        } else if (w.size() >= 2 && w[0] == "Z-Matrix" && w[1] == "taken") {
            start = i + 3;
            found = true;
        } else if (standard_heading(lines, i) && w[0] == "Standard") {
            zmatform = false;
            break;
        }
    }
    std::vector<ZRow> rows;
    bool cartesian_rows = false;
    if (found && !symbolic_rows(lines, start, &rows, &cartesian_rows, fault))
        return 0;
    if (cartesian_rows)
        zmatform = false;

    std::vector<int> znum;
    std::vector<double> xyz;
    int nvar = 0;
    if (zmatform) {
        const int c = static_cast<int>(rows.size());
        nvar = std::max(0, c - 1) + std::max(0, c - 2) + std::max(0, c - 3);
    } else {
        if (!orientation_atoms(lines, &znum, &xyz, fault))
            return 0;
        nvar = 3 * static_cast<int>(znum.size());
    }
    if (nvar == 0) {
        fault->what = "Could not find number of variables in IRC file";
        fault->line = 0;
        return 0;
    }
    if (zmatform && !orientation_atoms(lines, &znum, &xyz, fault))
        return 0;
    size_t real_rows = 0;
    for (const ZRow& r : rows)
        real_rows += r.dummy ? 0 : 1;
    if (!rows.empty() && real_rows != znum.size())
        return fail(fault,
                    "The Z-matrix has " + std::to_string(real_rows) + " atoms but the standard orientation " +
                        std::to_string(znum.size()),
                    start);

    int npts = 0;
    if (points == lines.size() || !integer(lines.words(points).size() >= 5 ? lines.words(points)[4] : "", &npts) ||
        npts < 1) {
        fault->what = "Could not find number of points in IRC file";
        fault->line = points == lines.size() ? 0 : static_cast<int>(points) + 1;
        return 0;
    }
    if (summary == lines.size())
        return fail(fault, "The file holds no SUMMARY table of the path", lines.size() - 1);

    // The table: energy, coordinate and values 0-2 in the first block; five
    // values more per further block; one line between blocks.
    const int m = nvar;
    const int b = (m + 2) / 5;
    const size_t rows_per_block = static_cast<size_t>(npts) + 1;
    size_t i = summary + 4;
    // b + 1 blocks of rows and b lines between them must fit in the file
    // (checked by division, so that no stated count can overflow).
    const size_t avail = lines.size() > i ? lines.size() - i : 0;
    const size_t gaps = static_cast<size_t>(b);
    if (avail < gaps || (avail - gaps) / (gaps + 1) < rows_per_block)
        return fail(fault, "The SUMMARY table is cut short: it cannot hold the stated number of points",
                    lines.size() - 1);
    path->energy.resize(rows_per_block);
    path->rxcoord.resize(rows_per_block);
    path->values.assign(rows_per_block, std::vector<double>(static_cast<size_t>(m), 0.0));
    auto field = [&](size_t line, int k, double* v) {
        *v = parse_float_cols(FIRST_FIELD + FIELD * k, FIELD, lines.text[line].c_str());
        return !std::isnan(*v);
    };
    const char* const spoilt = "A value of the SUMMARY table could not be read";
    const char* const too_many = "The SUMMARY table holds more rows than the stated number of points";
    for (size_t p = 0; p < rows_per_block; ++p, ++i) {
        if (!field(i, 0, &path->energy[p]) || !field(i, 1, &path->rxcoord[p]))
            return fail(fault, spoilt, i);
        for (int k = 0; k < 3 && k < m; ++k)
            if (!field(i, 2 + k, &path->values[p][static_cast<size_t>(k)]))
                return fail(fault, spoilt, i);
    }
    for (int j = 1; j <= b; ++j) {
        if (table_row(lines.text[i]))
            return fail(fault, too_many, i);
        ++i;
        for (size_t p = 0; p < rows_per_block; ++p, ++i)
            for (int k = 0; k < 5; ++k) {
                const int idx = 5 * (j - 1) + 3 + k;
                if (idx < m && !field(i, k, &path->values[p][static_cast<size_t>(idx)]))
                    return fail(fault, spoilt, i);
            }
    }
    if (i < lines.size() && table_row(lines.text[i]))
        return fail(fault, too_many, i);

    path->npts = static_cast<int>(rows_per_block);
    path->natom = static_cast<int>(znum.size());
    path->atnum = znum;
    path->zmatform = zmatform ? 1 : 0;
    path->nvar = m;
    if (zmatform) {
        for (const ZRow& r : rows) {
            path->bondref.push_back(r.ref[0]);
            path->angleref.push_back(r.ref[1]);
            path->dihedref.push_back(r.ref[2]);
        }
        if (!zmatrix_points(rows, path, fault, summary))
            return 0;
    } else {
        path->geom = path->values;
    }
    return 1;
}

int count_gaussian_irc(FILE* file, std::vector<std::string>* titles)
{
    IrcPath path;
    ReadFault fault;
    const int got = parse_gaussian_irc(file, &path, &fault);
    if (got < 0)
        return -1;
    if (got == 0)
        return 0;
    if (titles != nullptr)
        list_irc_points(path, 0, titles);
    return path.npts;
}

int take_gaussian_irc_input(int* fmt)
{
    if (*fmt != FMT_GAUSS_OUT && *fmt != FMT_GAUSS_IRC)
        return 1;
    Input in(CAPTION);
    if (!in.ok())
        return 0;
    IrcPath path;
    ReadFault fault;
    const int got = parse_gaussian_irc(in.file.get(), &path, &fault);
    if (got == 0) {
        tell(fault);
        return 0;
    }
    if (got == 1)
        *fmt = FMT_GAUSS_IRC;
    return 1;
}

int read_gaussian_irc(int n, int merge)
{
    IrcPath path;
    ReadFault fault;
    {
        Input in(CAPTION);
        if (!in.ok())
            return 0;
        const int got = parse_gaussian_irc(in.file.get(), &path, &fault);
        if (got < 0) {
            // No path: the output's orientations are its structures.
            in.file.reset();
            return read_gaussian(n, merge);
        }
        if (got == 0) {
            tell(fault);
            return 0;
        }
    }
    clear_results();
    return make_irc_point(path, n, merge, 0, CAPTION);
}
