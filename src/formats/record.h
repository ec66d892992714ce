// What the exchange-format readers of this folder share: a structure parsed
// whole into a record before the atom table is touched, a line source that
// counts lines and notices lines over the reader's width, checked numbers,
// and the one step that turns a checked record into atoms and bonds.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct RecAtom {
    double x = 0, y = 0, z = 0;   // Angstrom
    std::string symbol;           // element symbol or type name for makeatom; may be empty
    int type = 0;                 // QFX type (loaded_types: the loaded field's), 0 = by symbol
    double charge = 0;            // partial charge
    float fcharge = 0;            // formal charge
};

struct RecBond {
    int a = 0, b = 0;             // 1-based positions in the record's atoms
    int order = 1;                // 1..3, 9 coordinated
};

struct Record {
    std::string title;
    bool has_title = false;
    std::vector<RecAtom> atoms;
    std::vector<RecBond> bonds;
    bool loaded_types = false;    // the atoms' types are the loaded force field's, not QFX types
};

// The reason a file was refused and the line where it was found (0: none).
struct ReadFault {
    std::string what;
    int line = 0;
};

// Lines of an open file, counted from 1; a line longer than the reader's
// width (LINE_MAX_CHARS), or one that holds a NUL byte, is a fault: next()
// stops there and overlong() is true (report_refused then names the NUL).
class LineSource {
public:
    explicit LineSource(FILE* f);
    // Next line into text(); false at the end of the file or on an over-long
    // line (then overlong() is true).
    bool next();
    const char* text() const { return buf_.data(); }
    int lineno() const { return lineno_; }
    bool overlong() const { return overlong_; }

private:
    FILE* f_;
    std::vector<char> buf_;
    int lineno_ = 0;
    bool overlong_ = false;
};

// Whether the file ends inside a line that holds text (no line end after
// its last characters): a file cut short, whose last number may be cut
// too. The place in the file is kept.
bool last_line_cut(FILE* f);
// Whether the file's last byte is no line end (a file cut short, or one
// written without a last line end). The place in the file is kept.
bool ends_without_line_end(FILE* f);

// Tells the user why a file was not read: "<what> (line n). The file was not read."
void report_refused(const char* caption, const ReadFault& fault);

// The blank-separated words of a line (blanks and tabs).
std::vector<std::string> split_words(const char* line);

// A whole word as a finite number of magnitude below 1e6 (coordinates and
// charges); false otherwise.
bool parse_real(const std::string& word, double* v);
// A whole word as an int in lo..hi; false otherwise.
bool parse_int(const std::string& word, int lo, int hi, int* v);

// Checks the record's bonds (atoms named in range, two different atoms, an
// order 1..3 or 9, at most 15 neighbours per atom; the same pair named twice
// keeps its first order) and that its atoms fit the atom table. Returns false
// with the fault filled in.
bool check_record(Record& rec, ReadFault* fault);

// Makes the record's atoms (makeatom with type and symbol) and bonds, the
// atoms in the substructure of a merge read, and takes the title when the
// record has one. Returns the number of the first atom made (natom + 1 as it
// stood before). A record passed by check_record is committed whole.
int commit_record(const Record& rec, int merge);

// Whether every written atom's coordinates (number[i] != 0), times scale
// and printed in fields of width characters with decimals places, read
// back: below the readers' million, and leaving a blank before them (the
// readers split a line at blanks, so a number that fills its field runs
// into the one before).
bool coordinates_fit(const std::vector<int>& number, int width, int decimals, double scale = 1.0);

// For a format without bonds: checks the record (refusing it with its fault
// under the caption), commits it and makes the new atoms' bonds from their
// distances. 1 when read.
int finish_without_bonds(Record& rec, int merge, const char* caption);

// Aromatic bonds (aromatic[k] for bond k) made single, then double bonds
// placed so that every aromatic carbon, and every aromatic nitrogen with two
// neighbours, gets exactly one where the ring system allows it (a Kekule
// structure). Atoms' elements come from their symbols.
void kekulize(Record& rec, const std::vector<bool>& aromatic);
