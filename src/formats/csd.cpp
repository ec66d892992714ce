// Cambridge structure data reader: the entry header gives the reference
// code, the lengths of the skipped text sections and the atom count; the
// cell line scales the integer fractional coordinates.
#include "formats/csd.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "build/perceive.h"
#include "formats/convent.h"
#include "formats/record.h"
#include "model/atoms.h"
#include "model/elements.h"

namespace {

// Reads one entry of a fixed-column crystal file. The heading gives the counts that fix how many
// lines follow, the cell line gives the scale factors and angles, and the atom lines give integer
// fractions that become Cartesian coordinates. All of it gathers in a local Record, so a refusal
// at any point leaves the current structure alone. Only after check_record accepts the record does
// commit_record add it, and bonds are then perceived among the new atoms. Lines are taken strictly
// in file order, so a wrong count would shift every later field.
const char* const CAPTION = "Cambridge File";
constexpr int MAX_FILE_ATOMS = 20000;

// The first word must be '#' and six more characters. The format table's csd_start makes the same
// test, and the two must stay alike so that both number the entries the same way.
bool is_heading(const char* line)
{
    std::vector<std::string> w = split_words(line);
    return std::strlen(line) >= 3 && !w.empty() && w[0].size() == 7 && w[0][0] == '#';
}

// Columns first..last (1-based, inclusive) as an int; blanks read as 0.
bool cols(const char* line, int first, int last, int* v)
{
    const int len = static_cast<int>(std::strlen(line));
    bool blank = true;
    // Columns beyond the end of a short line count as blank, so a line cut off after its last
    // filled field still reads, with 0 for the rest.
    for (int c = first - 1; c <= last - 1; ++c)
        blank = blank && (c >= len || line[c] == ' ');
    if (blank) {
        *v = 0;
        return true;
    }
    return parse_int_cols_checked(line, first - 1, last - 1, v);
}

} // namespace

int read_csd(int n, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    // It returns 0 so that callers can report and leave in one statement. A failed next() may mean
    // an overlong line instead of the end of the file, so that reason replaces the caller's text.
    auto refuse = [&](const char* what) {
        report_refused(CAPTION, {src.overlong() ? "A line is longer than 1000 characters" : what, src.lineno()});
        return 0;
    };
    if (n < 1)
        n = 1;
    int seen = 0;
    bool found = false;
    // Entry 1 is taken to start on the first line without a search; the '#' test further down is
    // what checks it. Later entries are found by counting headings.
    if (n == 1) {
        found = src.next();
    } else {
        while (!found && src.next())
            found = is_heading(src.text()) && ++seen == n;
    }
    if (!found) {
        if (src.overlong())
            return refuse("");
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds no entry %d", n);
        return refuse(msg);
    }
    const std::string head = src.text();
    if (head.empty() || head[0] != '#')
        return refuse("The entry does not begin with a heading line");
    Record rec;
    rec.title = head.substr(1, 8);
    rec.has_title = merge == 0;
    int text[4], m = 0, extra = 0, n1 = 0, n2 = 0, p = 0;
    const int starts[4] = {27, 30, 33, 36};
    for (int k = 0; k < 4; ++k)
        if (!cols(head.c_str(), starts[k], starts[k] + 2, &text[k]) || text[k] < 0)
            return refuse("The heading line could not be read");
    if (!cols(head.c_str(), 39, 41, &m) || !cols(head.c_str(), 42, 44, &extra) || !cols(head.c_str(), 45, 47, &n1) ||
        !cols(head.c_str(), 48, 50, &n2) || !cols(head.c_str(), 59, 59, &p) || m < 0 || n1 < 0 || n2 < 0)
        return refuse("The heading line could not be read");
    if (p != 1 && p != 2)
        return refuse("The precision code of the heading is neither 1 nor 2");
    // A count below 1 must be refused here, because the line count (na - 1) / q + 1 further down
    // relies on na being at least 1.
    const int na = n1 + n2;
    if (na < 1 || na > MAX_FILE_ATOMS)
        return refuse("The entry's atom count is out of range");
    if (!src.next())
        return refuse("The file ends before the cell line");
    const std::string cell = src.text();
    int len[3], ang[3], el[3], ea[3];
    for (int k = 0; k < 3; ++k) {
        if (!cols(cell.c_str(), 1 + 6 * k, 6 + 6 * k, &len[k]) || !cols(cell.c_str(), 19 + 6 * k, 24 + 6 * k, &ang[k]) ||
            !cols(cell.c_str(), 37 + k, 37 + k, &el[k]) || !cols(cell.c_str(), 40 + k, 40 + k, &ea[k]) || len[k] <= 0 ||
            ang[k] <= 0)
            return refuse("The cell line could not be read");
    }
    float s[3], a[3];
    for (int k = 0; k < 3; ++k) {
        // This is Angstrom per coordinate unit. With length 12345, exponent digit 3 and p 1 it is
        // 12345 * 10^-7 = 0.0012345, so a coordinate of 5000, half the cell edge, gives 6.1725.
        s[k] = static_cast<float>(len[k] * std::pow(10.0, -el[k] - p - 3));
        a[k] = static_cast<float>(ang[k] * std::pow(10.0, -ea[k])) * 0.017453292f;
        // Keeping each angle strictly between 0 and 180 degrees also keeps sin(a[2]) from being
        // zero in the division below.
        if (a[k] <= 0.0f || a[k] >= 3.14159f)
            return refuse("A cell angle is out of range");
    }
    // The first axis lies along x and the second in the xy plane; h and kk are the y and z parts
    // of a unit vector along the third. Right angles give h 0 and kk 1.
    const float h = (std::cos(a[0]) - std::cos(a[1]) * std::cos(a[2])) / std::sin(a[2]);
    const float kk2 = std::sin(a[1]) * std::sin(a[1]) - h * h;
    // Three angles can each be in range and still not close: 30, 30 and 90 degrees give h 0.866
    // and kk2 0.25 - 0.75 = -0.5. The negated test refuses NaN too.
    if (!(kk2 > 0.0f))
        return refuse("The cell angles make no cell");
    const float kk = std::sqrt(kk2);
    // The four text lengths share 80-character lines: a sum of 90 is rounded up to 92 and takes 91
    // / 80 + 1 = 2 lines.
    int t = text[0] + text[1] + text[2] + text[3];
    t = (t + 3) / 4 * 4;
    int skip = 0;
    if (t > 0)
        skip += (t - 1) / 80 + 1;
    if (m > 0)
        skip += (m - 1) / 5 + 1;
    if (extra != 0)
        ++skip;
    for (int k = 0; k < skip; ++k)
        if (!src.next())
            return refuse("The file ends inside the entry's text");
    // Precision 1 puts 4 atoms on a line in groups of 23 columns, precision 2 puts 3 in groups of
    // 29. Ten atoms at precision 1 need 9 / 4 + 1 = 3 lines.
    const int q = 5 - p;                 // atoms per line
    const int width = p == 1 ? 5 : 7;    // characters per coordinate
    const int group = 5 + 3 * (width + 1);
    const int lines = (na - 1) / q + 1;
    // An atom group: a label that holds a letter and three integers.
    auto atom_group = [&](const std::string& line, int g, char* label, int* ijk) {
        const int c0 = g * group;
        // The size test comes first because substr throws when its start lies past the end of the
        // string.
        std::snprintf(label, 6, "%s", line.size() > static_cast<size_t>(c0) ? line.substr(c0, 5).c_str() : "");
        for (int k = 0; k < 3; ++k) {
            const int from = c0 + 5 + k * (width + 1) + 1;
            if (!cols(line.c_str(), from, from + width, &ijk[k]))
                return false;
        }
        return true;
    };
    auto has_letter = [](const char* s) {
        for (; *s != '\0'; ++s)
            if (std::isalpha(static_cast<unsigned char>(*s)))
                return true;
        return false;
    };
    for (int l = 0; l < lines; ++l) {
        if (!src.next())
            return refuse("The file ends inside the atom lines");
        const std::string line = src.text();
        for (int g = 0; g < q; ++g) {
            char label[6] = "";
            int ijk[3];
            if (static_cast<int>(rec.atoms.size()) == na) {
                // Past the heading's count the line must be blank: an atom
                // there means the count is wrong, and is refused rather than
                // dropped.
                if (line.size() > static_cast<size_t>(g * group) &&
                    line.find_first_not_of(' ', static_cast<size_t>(g * group)) != std::string::npos)
                    return refuse("The entry holds more atoms than its heading's count");
                break;
            }
            if (!atom_group(line, g, label, ijk))
                return refuse("An atom coordinate could not be read");
            norm_element(label);
            std::string sym = label;
            while (!sym.empty() && sym.back() == ' ')
                sym.pop_back();
            if (sym.empty())
                return refuse("An atom label is empty");
            if (sym.size() == 2)
                sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
            const float u = ijk[0] * s[0], v = ijk[1] * s[1], w = ijk[2] * s[2];
            RecAtom at;
            at.x = u + v * std::cos(a[2]) + w * std::cos(a[1]);
            at.y = v * std::sin(a[2]) + w * h;
            at.z = w * kk;
            at.symbol = sym;
            rec.atoms.push_back(at);
        }
    }
    // The line after the atoms begins the next entry, or the file ends;
    // another line of atoms means the count is wrong.
    if (src.next()) {
        const std::string line = src.text();
        char label[6] = "";
        int ijk[3];
        // A line of blanks also reads as an atom group, with three zeros, so a letter in the label
        // is needed before the line counts as an atom.
        if (!line.empty() && line[0] != '#' && atom_group(line, 0, label, ijk) && has_letter(label))
            return refuse("The entry holds more atoms than its heading's count");
    }
    // src was built on this file's raw pointer, so it must not read another line from here on.
    f.reset();
    ReadFault fault;
    if (!check_record(rec, &fault)) {
        report_refused(CAPTION, fault);
        return 0;
    }
    const int first = commit_record(rec, merge);
    if (natom >= first)
        perceive_bonds(first, natom);
    return 1;
}
