// Opening files (with the fatal path, or with a message box), saving files
// safely, joining paths, removing work files and cutting doubled extensions.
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

// Drops an extension given twice ("a.vrx.vrx" -> "a.vrx"); any other name,
// dots inside it included ("run1.final.pdb"), stays as typed.
void drop_doubled_extension(char* name);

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
// The same, reading through buffer (size bytes, which must outlive the
// stream): a large file in few reads.
FilePtr open_input_file(const char* caption, char* buffer, std::size_t size);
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

// A file being saved. What is written goes to a temporary file beside the
// target, and commit() puts it in the target's place only when the whole
// file was written, flushed and closed without error. Until then, and after
// any failed step, the target is as it was and the temporary is gone: a full
// disk or a lost folder never truncates a saved file. After an Append answer
// the text goes to the end of the existing file (a trajectory grows by one
// frame at a time), and a failed or abandoned append cuts the file back to
// the length it had. With a caption, a failure is shown in a box with that
// caption.
class SaveFile {
public:
    SaveFile() = default;
    SaveFile(const char* dir, const char* name, bool append, const char* caption = nullptr);
    SaveFile(SaveFile&& other) noexcept;
    SaveFile& operator=(SaveFile&& other) noexcept;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile();   // an uncommitted file is discarded

    // The stream to write to; nullptr when the temporary could not be made.
    FILE* get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }
    // Closes the stream and replaces the target; true when the target now
    // holds the whole file. Once only.
    bool commit();
    // Closes and removes the temporary; the target is left as it was.
    void discard();
    // The target's path, and the system's error of the failed step (0 = none).
    const std::string& path() const { return target_; }
    int error() const { return error_; }

private:
    void fail(const char* what);
    void undo();   // removes the temporary, or cuts an appended file back

    std::string target_, temp_;
    const char* caption_ = nullptr;
    FILE* stream_ = nullptr;
    long append_at_ = -1;   // length of the file appended to; -1 = written through the temporary
    int error_ = 0;
};

// Opens outdir/outname for saving, appending after an Append answer; as
// above on failure. The writer ends with commit(), which reports a failed
// write with the caption.
SaveFile open_output_file(const char* caption);
// The same for formats that hold one structure: never appends.
SaveFile open_new_output_file(const char* caption);

// A work file that exists only when something is written to it (voran.err
// of the set-up). Where the C library can, the stream gathers the text in
// memory and finish() writes the file, so that a run with nothing to say
// creates and removes no file; elsewhere the stream is the file itself. The
// first PendingFile of a folder checks once that the file can be created
// there (creating and removing it).
class PendingFile {
public:
    // Set by a program whose work folder is its own (made for the run,
    // written by nothing else): a file that finish() removed is then known
    // to stay absent until a PendingFile writes it again, and is not removed
    // again at every empty finish.
    static bool folder_is_private;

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
