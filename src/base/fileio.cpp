// Opening files with the fatal failure path, and joining paths.
#include "base/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/linereader.h"
#include "base/log.h"
#include "ui/msgbox.h"

void join_path(const char* dir, const char* name, char* out, size_t outsize)
{
    if (dir == nullptr || dir[0] == '\0')
        std::snprintf(out, outsize, "%s", name);
    else
        std::snprintf(out, outsize, "%s%c%s", dir, PATH_SEP, name);
}

FILE* open_file_or_exit(const char* dir, const char* name, const char* mode)
{
    char path[520];
    join_path(dir, name, path, sizeof path);
    FILE* f = std::fopen(path, mode);
    if (f != nullptr)
        return f;
    int err = errno;
    if (outfile != nullptr) {
        std::fprintf(outfile, "open of --%s-- failed\n", path);
        std::fprintf(outfile, "Error %d %s\n", err, std::strerror(err));
        std::fclose(outfile);
        outfile = nullptr;
    }
    std::exit(EXIT_FAILURE);
}

int remove_file(const char* dir, const char* name)
{
    // A path cut short could name another file: refuse rather than remove it.
    char path[2 * 256 + 2];
    const char* d = dir != nullptr ? dir : "";
    if (std::strlen(d) + std::strlen(name) + 2 > sizeof path)
        return -1;
    join_path(d, name, path, sizeof path);
    return std::remove(path);
}

void cut_second_dot(char* name)
{
    char* first = std::strchr(name, '.');
    if (first == nullptr)
        return;
    char* second = std::strchr(first + 1, '.');
    if (second != nullptr)
        *second = '\0';
}

namespace {
FilePtr open_reported(const char* dir, const char* name, const char* mode, const char* caption)
{
    char path[520];
    join_path(dir, name, path, sizeof path);
    FilePtr f(std::fopen(path, mode));
    if (!f) {
        char msg[600];
        std::snprintf(msg, sizeof msg, "Cannot open file %s", path);
        show_error(msg, caption);
    }
    return f;
}
} // namespace

namespace {
// The file an InputLoan lends and the path it is open on.
FILE* lent_input = nullptr;
std::string lent_path;
} // namespace

InputLoan::InputLoan(FILE* f, const char* path)
{
    lent_input = f;
    lent_path = path;
}

InputLoan::~InputLoan()
{
    lent_input = nullptr;
    lent_path.clear();
}

FilePtr open_input_file(const char* caption)
{
    if (lent_input != nullptr) {
        char path[520];
        join_path(indir, inname, path, sizeof path);
        if (lent_path == path && std::fseek(lent_input, 0, SEEK_SET) == 0) {
            skip_byte_order_mark(lent_input);
            return FilePtr(lent_input, FileCloser{false});
        }
    }
    // Binary, so that the offsets the SD-file index remembers are the ones
    // fseek takes on Windows too; read_line deals with CR LF itself.
    FilePtr f = open_reported(indir, inname, "rb", caption);
    skip_byte_order_mark(f.get());
    return f;
}

FilePtr open_output_file(const char* caption)
{
    return open_reported(outdir, outname, get_append_flag() ? "a" : "w", caption);
}

#ifdef _WIN32
namespace {
// Lines of a file, by its '\n's; 0 when it cannot be read.
int count_file_lines(const char* path)
{
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return 0;
    int n = 0;
    for (int c; (c = std::fgetc(f)) != EOF;)
        if (c == '\n')
            ++n;
    std::fclose(f);
    return n;
}
} // namespace
#endif

PendingFile::PendingFile(const char* dir, const char* name)
{
    char path[600];
    join_path(dir, name, path, sizeof path);
    path_ = path;
#ifdef _WIN32
    stream_ = std::fopen(path, "w");
#else
    // The folder is checked once: the file must be creatable there.
    static std::string checked_dir;
    const char* d = dir != nullptr ? dir : "";
    if (checked_dir != d) {
        FILE* probe = std::fopen(path, "w");
        if (probe == nullptr)
            return;
        std::fclose(probe);
        checked_dir = d;
    }
    stream_ = open_memstream(&text_, &size_);
#endif
}

PendingFile::~PendingFile()
{
    if (!finished_)
        finish(false);
}

long PendingFile::finish(bool keep_empty)
{
    if (finished_)
        return -1;
    finished_ = true;
    if (stream_ == nullptr)
        return -1;
#ifdef _WIN32
    std::fflush(stream_);
    std::fseek(stream_, 0, SEEK_END);
    const long length = std::ftell(stream_);
    std::fclose(stream_);
    stream_ = nullptr;
    written_ = length > 0 ? length : 0;
    if (length <= 0 && !keep_empty)
        std::remove(path_.c_str());
    else if (length > 0)
        lines_ = count_file_lines(path_.c_str());
    return length;
#else
    std::fclose(stream_);   // text_ and size_ now hold what was written
    stream_ = nullptr;
    long length = static_cast<long>(size_);
    written_ = length;
    for (size_t k = 0; k < size_; ++k)
        if (text_[k] == '\n')
            ++lines_;
    if (size_ == 0 && !keep_empty) {
        std::remove(path_.c_str());
    } else {
        FILE* f = std::fopen(path_.c_str(), "w");
        if (f == nullptr || std::fwrite(text_, 1, size_, f) != size_)
            length = -1;
        if (f != nullptr && std::fclose(f) != 0)
            length = -1;
    }
    std::free(text_);
    text_ = nullptr;
    return length;
#endif
}
