// Process-wide program state set at start-up: the log file, the working and
// program directories, the structure title, and the start-up sequence.
#pragma once

#include <cstddef>
#include <cstdio>

#include "base/filestate.h"
#include "base/log.h"
#include "model/atoms.h"

constexpr double VORANEX_VERSION = 9.3;

// The process command line as the system gives it (program path first).
const char* process_command_line();

// The full path of the running program file as the system gives it, ""
// when it has none to give.
const char* process_module_path();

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
