// Field scanner shared by the parameter-file and added-constants readers:
// splits the fields after a keyword by a pattern, never past the line's end,
// collects the report of the lines a reader had to skip, and fills the rows
// that both readers store alike.
#pragma once

#include <cstddef>
#include <cstdio>

#include "base/status.h"

enum ParseStatus { PARSE_OK = 0, PARSE_MALFORMED, PARSE_BADTYPE };

// The fields of one line, by kind and in the order written. Fields marked
// optional in the pattern and absent from the line read as 0 (strings "").
struct ParsedLine {
    int ni, nr, ns;         // ints (type fields included), reals, strings read
    int iv[16];
    float rv[16];
    char sv[2][32];
};

// Pattern letters: T type number 0..999; i int; r real (single precision,
// finite); wN blank-free word of at most N characters (N below 32); D the
// 22-character atom description (20 kept); N a 20-character name; R the
// residue name: the rest of the line, at most 25 characters, blank-padded to
// 25. Each begins at the first non-blank after the previous field. Fields
// after '|' may be missing at the end of the line.
ParseStatus parse_fields(const char* text, const char* pattern, ParsedLine& out);

// The first blank-separated word of line into word (at most wordsize - 1
// characters). Returns the text after it, or nullptr for a blank line or a
// word too long to be a keyword.
const char* first_word(const char* line, char* word, size_t wordsize);

const char* parse_status_text(ParseStatus st);

// Copies src into dst (dstsize bytes), cut to fit and always terminated.
void copy_field(char* dst, size_t dstsize, const char* src);

// Report of skipped lines: each one is written to the standard output and to
// voran.out naming the file and line; finish() puts one message for them all
// into the status.
class LineReport {
public:
    LineReport(const char* path, Status& st, const char* caption = "Read Parameter");
    void skip(int lineno, const char* keyword, const char* why);
    void finish();
    int skipped() const { return count_; }

private:
    const char* path_;
    Status& st_;
    const char* caption_;
    int count_ = 0;
    bool finished_ = false;
};

struct BondPrm;
struct AnglePrm;
struct VdwPrPrm;

// Rows both readers fill the same way from the fields of a line, the key
// made from the leading type fields:
// bond (2 types, force constant, length),
void fill_bond_row(BondPrm& r, const ParsedLine& f);
// angle (3 types, force constant, up to three ideal angles),
void fill_angle_row(AnglePrm& r, const ParsedLine& f);
// vdwpr (2 types, radius, epsilon);
void fill_vdwpr_row(VdwPrPrm& r, const ParsedLine& f);
// and the per-type rows of "mmffchrg" (type, charge, two MMFF adjustments)
// and "vdwmmff" (type, alpha, N, A, G, donor/acceptor letter).
void store_mmffchrg(const ParsedLine& f);
void store_vdwmmff(const ParsedLine& f);

// Amplitude/periodicity pairs of a torsion-like line (the periodicities from
// int field firstint on), placed by periodicity with sort_torsion_terms over
// sortcount terms; the first keep are stored in v and n.
void torsion_terms(const ParsedLine& f, int firstint, int sortcount, int keep, float* v, int* n);

// The readers over an open stream; name is the file's name in the reports,
// which come back in the status.
Status read_parameter_stream(FILE* fp, const char* name);
Status read_added_constants_stream(FILE* fp, const char* name);
