// File opening with a fatal failure path, and path joining.
#pragma once

#include <cstddef>
#include <cstdio>

// Windows paths join with a backslash; the native build runs on the host's paths.
#ifdef _WIN32
constexpr char PATH_SEP = '\\';
#else
constexpr char PATH_SEP = '/';
#endif

// Opens dir\name (or name alone when dir is empty). On failure logs
// "open of --%s-- failed" and the system error to outfile, closes the log and
// ends the process.
FILE* open_file_or_exit(const char* dir, const char* name, const char* mode);

// dir + separator + name, or name alone when dir is empty.
void join_path(const char* dir, const char* name, char* out, size_t outsize);

// Removes dir\name (name alone when dir is empty); the runtime's result, 0
// when removed. A path too long to build removes nothing and gives -1.
int remove_file(const char* dir, const char* name);

// Cuts a name with more than one '.' at its second '.' ("a.vrx.vrx" -> "a.vrx").
void cut_second_dot(char* name);
