// Opening files (with the fatal path, or with a message box), joining paths,
// removing work files and cutting doubled extensions.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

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

// An open file that closes itself (owns = false: one lent by its owner).
struct FileCloser {
    bool owns = true;
    void operator()(FILE* f) const
    {
        if (f != nullptr && owns)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens indir/inname for reading, in binary mode (lines are split by
// read_line, which takes LF, CR and CR LF); when it cannot be opened the user is told
// (a box with the given caption) and the result is empty.
FilePtr open_input_file(const char* caption);
// While one lives, open_input_file gives the readers this file, already open
// (binary) on the input path, rewound, instead of opening the path again: a
// structure read opens its file once for the count, the titles and the read.
class InputLoan {
public:
    InputLoan(FILE* f, const char* path);
    ~InputLoan();
    InputLoan(const InputLoan&) = delete;
    InputLoan& operator=(const InputLoan&) = delete;
};
// Opens outdir/outname for writing, appending after an Append answer; as above
// on failure.
FilePtr open_output_file(const char* caption);

// A work file that exists only when something is written to it (voran.err
// of the set-up). Where the C library can, the stream gathers the text in
// memory and finish() writes the file, so that a run with nothing to say
// creates and removes no file; elsewhere the stream is the file itself. The
// first PendingFile of a folder checks once that the file can be created
// there (creating and removing it).
class PendingFile {
public:
    PendingFile(const char* dir, const char* name);
    ~PendingFile();   // as finish(false) when finish was not called
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // nullptr when the file cannot be created (or no memory).
    FILE* stream() const { return stream_; }
    // Ends the stream: the file holds what was written (an empty file when
    // nothing was and keep_empty), or is removed when nothing was written.
    // The length written; -1 when the file could not be written.
    long finish(bool keep_empty);
    // Bytes and lines ('\n') written to the stream, known after finish
    // (also when the file could not be written).
    long written() const { return written_; }
    int lines() const { return lines_; }

private:
    std::string path_;
    FILE* stream_ = nullptr;
    char* text_ = nullptr;   // the memory stream's text
    size_t size_ = 0;
    long written_ = 0;
    int lines_ = 0;
    bool finished_ = false;
};
