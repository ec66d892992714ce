// The running log voran.out and its listing switch. Every subsystem writes
// its listings and reports here; the shell opens the file at start-up.
#pragma once

#include <cstdio>

extern FILE* outfile;    // the open log voran.out; null until start-up opens it
extern int printlevel;   // listing level of the energy drivers: 0 "min", 1 "full"

// The listing level back to "min".
void reset_printlevel();

// Writes formatted text to the log (nothing when it is not open).
void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
