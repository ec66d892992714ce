// Process-wide program state set at start-up: the log file, the working and
// program directories, the structure title, and the start-up sequence.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr double VORANEX_VERSION = 9.3;

extern FILE* outfile;        // the open log voran.out
extern char workdir[261];    // current directory at start-up
extern char progdir[264];    // directory of the program's own path
extern char title[101];      // structure title

// Writes a formatted line to the log voran.out (nothing when it is not open).
void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The process command line as the system gives it (program path first).
const char* process_command_line();

// The file named on the command line: its first 91 characters with every
// quotation mark dropped. out must hold at least 92 characters.
void command_line_file_name(const char* cmdline, char* out, size_t outsize);

// Directory part of the program path, the first token of the process command
// line (quoted or not, at most 263 characters): the text before its last
// backslash, or "" when there is none.
void program_dir_from_command_line(const char* cmdline, char* out, size_t outsize);

// Start-up initialisation: working directory, voran.out, program directory,
// the title, and the program defaults that exist so far.
void init_program();
