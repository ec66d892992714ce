// What the quantum-chemistry readers share: the open file with its counted
// lines, words and numbers as these programs print them, element names,
// refusal, and the step that turns a checked record into atoms with bonds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "formats/qmreaders.h"
#include "formats/record.h"

namespace qmread {

// An input file opened for one read; ok() false when it could not be opened
// (the user has been told).
struct Input {
    FilePtr file;
    LineSource* src = nullptr;
    explicit Input(const char* caption);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    bool ok() const { return src != nullptr; }
    bool next()
    {
        if (held_) {
            held_ = false;
            return true;
        }
        return src->next();
    }
    // The next next() gives the current line again (a line looked at to
    // see where a table ends, which belongs to what follows it).
    void unread() { held_ = true; }
    const char* text() const { return src->text(); }
    std::vector<std::string> words() const { return split_words(src->text()); }
    int lineno() const { return src->lineno(); }

private:
    bool held_ = false;
};

// Letter case ignored.
bool same(const std::string& a, const char* b);
bool starts(const std::string& a, const char* prefix);

// A number as the programs print it: also Fortran's D exponent (-0.5D+02).
// False for anything else and for magnitudes of 1e9 and above.
bool number(const std::string& word, double* v);
// A whole word as an int.
bool integer(const std::string& word, int* v);

// The element an atom label names: an atomic number ("6"), or a symbol with
// trailing digits or other marks ("C12", "CL", "H_1", "c"); "" when it names
// no element. *dummy is set for the dummy labels X, XX and Bq (and atomic
// number 0 or 99).
std::string element_of(const std::string& label, bool* dummy = nullptr);

// Refuses the file: tells why, at the current line, and returns 0.
int refuse(const char* caption, const Input& in, const std::string& what);
int refuse(const char* caption, const std::string& what);

// Starts what a read finds besides the geometry.
void clear_results();

// Checks rec, makes its atoms (in the substructure of a merge read) with
// their charges, bonds among the new atoms by distance, and publishes the
// results (heat of formation and dipole into molprops). Returns 1, or 0
// after a refusal.
int finish(Record& rec, int merge, const char* caption);

// Words of a row of Cartesian coordinates "label x y z" from word k on:
// true with the atom filled, false when it is not such a row.
bool xyz_row(const std::vector<std::string>& w, size_t label, size_t x, RecAtom* a, double scale = 1.0);

// A coordinate table of an output. A table is read whole or not at all:
// every line from the first row on is a row until the line that closes the
// table; a blank, damaged or broken row, or the end of the file before the
// closing line, refuses the file.
struct TableRows {
    // 1 when the words are a row (*a filled, *index the number the row
    // carries or 0 for tables whose rows carry none); 2 for a row that
    // makes no atom (a dummy centre); 0 when they are no row; -1 when they
    // begin like a row but cannot be read.
    std::function<int(const std::vector<std::string>&, RecAtom* a, int* index)> row;
    // The line that closes the table; empty: a blank line. A blank closing
    // line must not be followed by a row (a blank row inside the table).
    std::function<bool(const std::vector<std::string>&)> end;
};
// Reads the table whose first row is the next line: true with its atoms
// (from 1 upwards rows carrying numbers must be numbered 1, 2, 3, ...), or
// false with the fault at its line.
bool read_table(Input& in, const TableRows& t, std::vector<RecAtom>* atoms, ReadFault* fault);
// The largest atom count of the complete tables of the file: next_table
// moves past the heading lines of the next table (false when there is none
// left). 0 when no table reads whole. Every table of an output holds the
// same atoms, so a table with fewer lost a row that left no trace. -1,
// with the file refused at the line, when the pass stops at a line over
// the width or holding a NUL byte (the tables after it go unseen).
int largest_table(const char* caption, const std::function<bool(Input&)>& next_table, const TableRows& t);
// Refuses (returning 0) a table of `count` atoms when the file shows it
// holds more: another table's `largest`, or the count the file states
// (`stated`, 0 when it states none). 1 when it agrees; 0 without a word of
// its own when `largest` is -1 (largest_table has refused the file).
int table_complete(const char* caption, int count, int largest, int stated);

// One entry of a Gaussian formatted checkpoint file: the name in the first
// 40 columns, the type letter and either a value or, after "N=", a count of
// values on the lines that follow.
struct FchkEntry {
    std::string name;
    char type = 0;
    bool array = false;
    int count = 0;
    std::string value;
};
// False for a line that is no entry heading.
bool fchk_entry(const char* line, FchkEntry* e);
// The count numbers of an array entry; false when cut short or damaged.
bool fchk_values(LineSource& src, int count, std::vector<double>* out);
// Reads past the lines of an array entry whose values are not wanted;
// false when they are cut short or damaged.
bool fchk_skip(LineSource& src, const FchkEntry& e);

} // namespace qmread
