// Text and file helpers of the search's own files (job, restart, work
// files): bounded formatting, plain file names and whole-file reads and
// writes that report failures as messages.
#pragma once

#include <cstddef>
#include <string>

// Job and restart files larger than this are refused unread.
constexpr std::size_t KQFX_MAX_FILE_BYTES = 4u << 20;

// Appends printf-formatted text.
void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A name up to its first '.', at most 255 characters.
std::string job_base_name(const char* name);

// True for a non-empty name of a file in the current folder: no folder
// separators, no drive, not "." or "..", no blanks or control characters.
bool is_plain_file_name(const std::string& name);

// Names equal without regard to letter case (the product's file system).
bool same_file_name(const std::string& a, const std::string& b);

// Writes text to dir\name through a temporary beside it, replacing the file
// only when all was written. Empty on success, else the message.
std::string write_text_file(const char* dir, const char* name, const std::string& text);

// Reads dir\name whole; refused when larger than limit bytes.
std::string read_text_file(const char* dir, const char* name, std::size_t limit, std::string& text);
