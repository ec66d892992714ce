// MM2 and MM3 input card files: the MM2 file is written only, the MM3 file
// is written and read back. Both share the connected-atom cards and attached
// pairs of the QFX card format.
#pragma once

#include <cstdio>

// Writes the current structure as an MM2 file to outdir\outname (appending
// after an Append answer); a structure with metals is refused with a message
// and nothing is written. Returns 1 when written.
int write_mm2();
// Writes the current structure as an MM3 file. Lone pairs that MM3 does
// without are left out of the file (the atoms are renumbered in the file
// only); the structure itself is not changed. Returns 1 when written.
int MOD2MM3();
// Reads the MM3 file indir\inname: merge 0 into the emptied tables, merge 1
// as the current substructure. A damaged file is refused whole with a
// message. Returns 1 when read.
int mm3_read(int merge);

// The same on open streams. The *_writable checks show the refusal message.
bool mm2_writable();
bool mm3_writable();
void write_mm2_stream(FILE* f);
void write_mm3_stream(FILE* f);
int read_mm3_stream(FILE* f, int merge);

// The real in the 8 characters of card from the 0-based position pos, and
// the integer in the 4 characters from pos (0 when they hold none).
float parse_float8(const char* card, int pos);
int parse_int4(const char* card, int pos);
