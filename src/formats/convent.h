// What every exchange-format reader and writer shares: fixed-column fields,
// element-symbol clean-up, the bond-order pass for formats without orders,
// the substructure bit of a merge read and the atoms a writer writes.
#pragma once

#include "base/fileio.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

constexpr double VORANEX_FILE_VERSION = 9.3;   // written with "%5.2f" into file headers

// Bond-order pass over atoms first..last-1 by bond length (C, N, O, P, S
// pairs); returns last - 1.
int assign_multiple_bonds(int first, int last);

// Whether text (blank-padded) is a plain decimal number: digits, sign,
// point and exponent only, so hex floats, "inf" and "nan" are no numbers.
bool plain_decimal(const char* text);

// The common form of a number in a coordinate field, read without strtod:
// blanks, an optional sign, at most 15 digits with an optional point
// (at most 9 digits after it), no exponent, blanks. Gives strtod's value;
// false for any other text (the caller then reads it the general way).
bool simple_decimal(const char* text, double* value);

// The 4 characters at 0-based column col of line (fewer when the line ends
// first) into out, NUL-terminated; out holds 5 characters.
void get_pdb_str4(const char* line, int col, char* out);
// A float from the 8 characters at column col and nothing beyond; 0 when
// they hold no number.
float get_pdb_float8(const char* line, int col);
// Like get_pdb_float8, but tells whether the field held a number below
// 1,000,000 in size (the coordinates of a structure lie far within).
bool get_pdb_float8_checked(const char* line, int col, float* value);
// An int from the 4 characters at column col and nothing beyond; 0 when none.
int get_pdb_int4(const char* line, int col);

// The int held by characters first..last (0-based, inclusive, at most 20) of
// line: leading blanks skipped, optional sign, digits up to the first other
// character; 0 when there are no digits.
int parse_int_cols(const char* line, int first, int last);
// Like parse_int_cols, but false when the columns hold no digits or hold
// anything besides blanks around the number.
bool parse_int_cols_checked(const char* line, int first, int last, int* value);

// Cuts symbol at its first digit and, when two characters remain, lower-cases
// the second (CL1 -> Cl, C12 -> C). Returns the new length.
int norm_element(char* symbol);

// Substructure mask of the atoms a read makes: the bit of substr.cur for a
// merge read (marking that slot in use), substructure 0 otherwise.
uint32_t read_substr_mask(int merge);

// Atoms a writer writes: every atom except the lone pairs that the writers
// leave out (those removable from a neighbour that is no halogen or metal).
// number[i] is the atom's number in the file, 0 for a left-out atom; the
// result is the count written. The atom table itself is not changed.
// Formats with no symbol for a lone pair that their reader takes back
// (SD, CML, Sybyl, Alchemy, Schakal, TurboMole, Tinker, Chem-3D) pass
// keep_lone_pairs false: every lone pair and every atom without an
// element is left out, the lone pairs on halogens and metals too, so
// that the file reads back as the atoms it holds.
int writer_atom_numbers(std::vector<int>& number, bool keep_lone_pairs = true);

// Copies text into the structure title (at most 99 characters, cut at the
// first line end, unprintable characters made blanks, trailing blanks cut).
void set_title_from(const char* text);
