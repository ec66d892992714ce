// The shared steps of the quantum-chemistry readers.
#include "formats/qm/qmcommon.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "build/perceive.h"
#include "calc/calc.h"
#include "model/atoms.h"
#include "model/elements.h"

// Takes a quantum-chemistry file from text to atoms. Lines come through an Input, their words
// through number, integer and element_of, and read_table turns a coordinate table into RecAtoms or
// a fault at its line. finish then checks the record, commits it, bonds the new atoms and
// publishes what was gathered in qmresults. That global is shared state, so clear_results has to
// run before a read fills it, or values of an earlier file would be published with the new atoms.
QmResults qmresults;

namespace qmread {

// src stays null when the file does not open. Since next, text, words and lineno use src directly,
// ok() must be tested before any of them.
Input::Input(const char* caption) : file(open_input_file(caption))
{
    if (file)
        src = new LineSource(file.get());
}

// The body runs before the members are destroyed, so the LineSource goes while the file it reads
// from is still open.
Input::~Input() { delete src; }

bool same(const std::string& a, const char* b)
{
    size_t k = 0;
    for (; k < a.size() && b[k] != '\0'; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    // Both strings must end together, so "Cl" does not match "Cl2" although the shared letters
    // agree.
    return k == a.size() && b[k] == '\0';
}

bool starts(const std::string& a, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return a.size() >= n && same(a.substr(0, n), prefix);
}

bool number(const std::string& word, double* v)
{
    if (word.empty() || word.size() > 40)
        return false;
    // Works on a copy because strtod knows no D exponent: "-0.5D+02" becomes "-0.5E+02" and gives
    // -50. On failure *v is left as it was.
    std::string w = word;
    for (char& c : w)
        if (c == 'D' || c == 'd')
            c = 'E';
    char* end = nullptr;
    const double x = std::strtod(w.c_str(), &end);
    // The end pointer must reach the end of the word, so a field of asterisks or a number with
    // text stuck to it is refused, not read in part.
    if (end == w.c_str() || *end != '\0' || !std::isfinite(x) || std::fabs(x) >= 1e9)
        return false;
    // strtod takes "inf", "nan" and hexadecimal forms: a number here begins
    // with a sign, a digit or a point.
    const char c0 = w[0] == '-' || w[0] == '+' ? (w.size() > 1 ? w[1] : '\0') : w[0];
    if (!std::isdigit(static_cast<unsigned char>(c0)) && c0 != '.')
        return false;
    // "0x1F" begins with a digit and so passes the test above; the letter x gives it away.
    if (w.find_first_of("xX") != std::string::npos)
        return false;
    *v = x;
    return true;
}

bool integer(const std::string& word, int* v)
{
    size_t k = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
    // At most nine characters, sign included, keeps the value within 999999999, so atoi cannot
    // overflow an int. A lone sign is refused as well.
    if (k >= word.size() || word.size() > 9)
        return false;
    for (size_t j = k; j < word.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(word[j])))
            return false;
    *v = std::atoi(word.c_str());
    return true;
}

std::string element_of(const std::string& label, bool* dummy)
{
    if (dummy != nullptr)
        *dummy = false;
    int z = 0;
    if (integer(label, &z)) {
        if (z == 0 || z == 99 || z == -1) {
            if (dummy != nullptr)
                *dummy = true;
            return "";
        }
        // element_symbol counts from 0, so "6" asks for index 5.
        return z >= 1 && z <= NELEMENTS ? element_symbol(z - 1) : "";
    }
    // The letters the label begins with.
    std::string letters;
    for (char c : label) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        letters += c;
    }
    // The whole run of letters is compared, so "X1" is a dummy while "Xe" goes on to the symbol
    // lookup.
    if (same(letters, "X") || same(letters, "XX") || same(letters, "Bq")) {
        if (dummy != nullptr)
            *dummy = true;
        return "";
    }
    if (letters.empty() || letters.size() > 2)
        return "";
    // Brings the letters to symbol case before the lookup: "CL" becomes "Cl" and "c" becomes "C".
    std::string s(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letters[0]))));
    if (letters.size() == 2)
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(letters[1])));
    if (element_number(s.c_str()) > 0)
        return s;
    // "CA12" style labels whose second letter is not part of the symbol are
    // not guessed at: only a single letter that is a symbol of its own
    // followed by nothing else of the label's letters is taken.
    return "";
}

int refuse(const char* caption, const Input& in, const std::string& what)
{
    report_refused(caption, {in.src != nullptr && in.src->overlong() ? "A line is longer than 1000 characters" : what,
                             in.lineno()});
    return 0;
}

int refuse(const char* caption, const std::string& what)
{
    report_refused(caption, {what, 0});
    return 0;
}

void clear_results() { qmresults = QmResults(); }

int finish(Record& rec, int merge, const char* caption)
{
    if (rec.atoms.empty())
        return refuse(caption, "The file holds no atoms");
    ReadFault fault;
    // The checks that can refuse come before commit_record, so a return of 0 means that no atoms
    // were made.
    if (!check_record(rec, &fault)) {
        report_refused(caption, fault);
        return 0;
    }
    // The list ends up either empty or with one entry per atom of the record. Charges 0, -0.4, 0
    // give three entries; 0, 0, 0 count as no charges and give none.
    qmresults.charges.clear();
    bool charged = false;
    for (const RecAtom& a : rec.atoms)
        charged = charged || a.charge != 0.0;
    if (charged)
        for (const RecAtom& a : rec.atoms)
            qmresults.charges.push_back(a.charge);
    const int first = commit_record(rec, merge);
    // Atoms must be committed before bonds can be sought. The range starts at the first new atom,
    // which leaves out those present before a merge.
    if (natom >= first)
        perceive_bonds(first, natom);
    if (qmresults.has_heat)
        molprops.heatform = qmresults.heat;
    if (qmresults.has_dipole) {
        molprops.dipole = qmresults.dipole[3];
        molprops.dipx = qmresults.dipole[0];
        molprops.dipy = qmresults.dipole[1];
        molprops.dipz = qmresults.dipole[2];
        shown_calc.dipole = 1;
    }
    return 1;
}

bool xyz_row(const std::vector<std::string>& w, size_t label, size_t x, RecAtom* a, double scale)
{
    // The row needs three words from x on: with x = 2 it must have at least five.
    if (w.size() < x + 3 || label >= w.size())
        return false;
    double v[3];
    for (int k = 0; k < 3; ++k)
        if (!number(w[x + k], &v[k]))
            return false;
    // The symbol can come back empty for an unknown or a dummy label, and the row still counts as
    // read. A row function that meets dummy centres has to recognise them itself and return 2, or
    // read_table refuses the row.
    a->symbol = element_of(w[label]);
    a->x = v[0] * scale;
    a->y = v[1] * scale;
    a->z = v[2] * scale;
    return true;
}

namespace {

bool fault_at(const Input& in, const char* what, ReadFault* fault)
{
    fault->what = in.src->overlong() ? "A line is longer than 1000 characters" : what;
    fault->line = in.lineno();
    return false;
}

} // namespace

bool read_table(Input& in, const TableRows& t, std::vector<RecAtom>* atoms, ReadFault* fault)
{
    atoms->clear();
    int rows = 0;
    while (in.next()) {
        const std::vector<std::string> w = in.words();
        // Closing counts once a row has been read. A blank line straight after the heading goes to
        // t.row instead, and if that does not take it the table is refused as empty.
        const bool closes = t.end ? t.end(w) : w.empty();
        if (closes && rows > 0) {
            if (t.end)
                return true;
            // A blank line closes the table only when no row follows it.
            bool more = false;
            while ((more = in.next()) && in.words().empty()) {
            }
            if (more) {
                RecAtom a;
                int index = 0;
                const int r = t.row(in.words(), &a, &index);
                if ((r == 1 && !a.symbol.empty()) || r == 2)
                    return fault_at(in, "A coordinate table is broken by a blank line: a row is missing", fault);
                // The line looked at belongs to what follows the table, so it is handed back for
                // the caller's next in.next().
                in.unread();
            } else if (!in.src->overlong() && in.file && ends_without_line_end(in.file.get())) {
                // The blank that closed the table is the file's last line,
                // cut before its line end: the file may have been cut
                // inside the row that stood there.
                return fault_at(in, "The file ends inside a coordinate table: it is cut short", fault);
            }
            // next() also fails on an overlong line, which must not pass for a normal end of file.
            // fault_at supplies the text, hence the empty one here.
            if (in.src->overlong())
                return fault_at(in, "", fault);
            return true;
        }
        RecAtom a;
        int index = 0;
        const int r = t.row(w, &a, &index);
        if (r <= 0)
            return fault_at(in,
                            rows == 0 ? "The coordinate table holds no atoms"
                                      : "A coordinate row could not be read (a blank, damaged or broken row)",
                            fault);
        // Dummy centres are counted too, so numbering stays in step: for rows 1 C, 2 X, 3 H the
        // last is checked against 3 although one atom is stored. If row 3 is lost, the row
        // numbered 4 arrives as the third and is refused.
        ++rows;
        if (index != 0 && index != rows)
            return fault_at(in, "A coordinate row is out of its table's order: a row is missing or damaged", fault);
        if (r == 2)
            continue;   // a dummy centre
        if (a.symbol.empty())
            return fault_at(in, "A coordinate row names no element", fault);
        atoms->push_back(a);
        if (atoms->size() > 20000)
            return fault_at(in, "Too many atoms", fault);
    }
    return fault_at(in, "The file ends inside a coordinate table: it is cut short", fault);
}

int largest_table(const char* caption, const std::function<bool(Input&)>& next_table, const TableRows& t)
{
    // Opens the file a second time, so the position of the caller's own Input does not move.
    Input in(caption);
    if (!in.ok())
        return 0;
    int largest = 0;
    std::vector<RecAtom> atoms;
    ReadFault ignored;
    // A table that fails is passed over and the search goes on from where its reading stopped; its
    // fault is dropped because this pass just compares sizes.
    while (next_table(in))
        if (read_table(in, t, &atoms, &ignored))
            largest = std::max(largest, static_cast<int>(atoms.size()));
    // A line over the width or holding a NUL byte stops the pass: the
    // tables after it cannot be compared, and the file is damaged there.
    if (in.src->overlong()) {
        refuse(caption, in, "A line is longer than 1000 characters");
        return -1;
    }
    return largest;
}

int table_complete(const char* caption, int count, int largest, int stated)
{
    if (largest < 0)
        return 0;   // refused by largest_table
    char msg[200];
    // A stated count is tested first, but agreeing with it is not enough: 12 atoms with 12 stated
    // are still refused when another table holds 13. Having more atoms than largest is accepted.
    if (stated > 0 && count != stated)
        std::snprintf(msg, sizeof msg, "The coordinate table holds %d atoms, the file states %d: a row is missing or damaged",
                      count, stated);
    else if (count < largest)
        std::snprintf(msg, sizeof msg,
                      "The coordinate table holds %d atoms, another table of the file %d: a row is missing or damaged",
                      count, largest);
    else
        return 1;
    return refuse(caption, msg);
}

bool fchk_entry(const char* line, FchkEntry* e)
{
    // Value lines begin with a space, which tells them from headings. The length test also makes
    // the reads at column 40 valid.
    if (std::strlen(line) < 44 || line[0] == ' ')
        return false;
    std::string name(line, 40);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    const std::vector<std::string> w = split_words(line + 40);
    if (w.empty() || w[0].size() != 1)
        return false;
    e->name = name;
    e->type = w[0][0];
    // An array heading ends like "R N= 36" and gives count 36; a single value ends like "I 12" and
    // gives value "12".
    e->array = w.size() >= 3 && w[1] == "N=";
    if (e->array)
        return integer(w[2], &e->count) && e->count >= 0 && e->count <= 100000000;
    e->value = w.size() >= 2 ? w[1] : "";
    return true;
}

bool fchk_values(LineSource& src, int count, std::vector<double>* out)
{
    out->clear();
    // Lines are taken whole: 7 values at five a line use two lines. A last line that runs past
    // count fails the comparison below, and a count of 0 reads nothing and succeeds.
    while (static_cast<int>(out->size()) < count && src.next())
        for (const std::string& s : split_words(src.text())) {
            double v = 0;
            if (!number(s, &v))
                return false;
            out->push_back(v);
        }
    return static_cast<int>(out->size()) == count;
}

bool fchk_skip(LineSource& src, const FchkEntry& e)
{
    // Text arrays are five 12-character words a line, logical ones 72 a
    // line, Hollerith ones nine; numbers are counted.
    if (e.type == 'C' || e.type == 'L' || e.type == 'H') {
        const int per = e.type == 'C' ? 5 : (e.type == 'L' ? 72 : 9);
        // Rounds up to whole lines: 12 text words at five a line are (12 + 4) / 5 = 3 lines.
        for (int l = 0; l < (e.count + per - 1) / per; ++l)
            if (!src.next())
                return false;
        return true;
    }
    // Numbers are parsed even though they are dropped, so damage in an unwanted array is still
    // noticed.
    std::vector<double> skip;
    return fchk_values(src, e.count, &skip);
}

} // namespace qmread
