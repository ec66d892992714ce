// Opening files with the fatal failure path, and joining paths.
#include "base/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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

void drop_doubled_extension(char* name)
{
    char* last = std::strrchr(name, '.');
    if (last == nullptr || last == name)
        return;
    *last = '\0';
    char* before = std::strrchr(name, '.');
    *last = '.';
    if (before == nullptr)
        return;
    const size_t n = static_cast<size_t>(last - before);
    bool same = std::strlen(last) == n;
    for (size_t k = 1; same && k < n; ++k)
        same = std::tolower(static_cast<unsigned char>(before[k])) == std::tolower(static_cast<unsigned char>(last[k]));
    if (same)
        *last = '\0';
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

FilePtr open_input_file(const char* caption) { return open_input_file(caption, nullptr, 0); }

FilePtr open_input_file(const char* caption, char* buffer, std::size_t size)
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
    if (f && buffer != nullptr)
        std::setvbuf(f.get(), buffer, _IOFBF, size);
    skip_byte_order_mark(f.get());
    return f;
}

SaveFile open_output_file(const char* caption)
{
    return SaveFile(outdir, outname, get_append_flag() != 0, caption);
}

SaveFile open_new_output_file(const char* caption) { return SaveFile(outdir, outname, false, caption); }

// ---------------------------------------------------------------------------
// Saving through a temporary file

#ifdef _WIN32
// The two kernel calls the replacement needs, declared here rather than
// through the system's window headers.
extern "C" __declspec(dllimport) int __stdcall MoveFileExA(const char* existing, const char* replacement,
                                                         unsigned long flags);
extern "C" __declspec(dllimport) unsigned long __stdcall GetLastError();
#endif

namespace {

// Puts temp in target's place in one step, an existing target included.
bool replace_target(const std::string& temp, const std::string& target, int* err)
{
#ifdef _WIN32
    constexpr unsigned long REPLACE_EXISTING = 0x1, WRITE_THROUGH = 0x8;
    if (MoveFileExA(temp.c_str(), target.c_str(), REPLACE_EXISTING | WRITE_THROUGH) != 0)
        return true;
    *err = GetLastError() == 5 ? EACCES : EIO;
    return false;
#else
    if (std::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    *err = errno;
    return false;
#endif
}

// Cuts the file back to its first length bytes (what it held before a
// failed append).
void cut_file(const std::string& path, long length)
{
#ifdef _WIN32
    FilePtr f(std::fopen(path.c_str(), "r+b"));
    if (f)
        _chsize(_fileno(f.get()), length);
#else
    if (truncate(path.c_str(), static_cast<off_t>(length)) != 0)
        return;
#endif
}

// Writes the stream's buffers through to the disk before the file is renamed.
bool flush_to_disk(FILE* f)
{
    if (std::fflush(f) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0 || errno == EINVAL;
#endif
}

} // namespace

SaveFile::SaveFile(const char* dir, const char* name, bool append, const char* caption) : caption_(caption)
{
    char path[520];
    join_path(dir, name, path, sizeof path);
    target_ = path;
    temp_ = target_ + ".~sav";
    errno = 0;
    if (append) {
        // Appending writes past the end of the file only; its length now
        // is what a failed append cuts it back to.
        FilePtr old(std::fopen(target_.c_str(), "rb"));
        if (old && std::fseek(old.get(), 0, SEEK_END) == 0)
            append_at_ = std::ftell(old.get());
        if (append_at_ >= 0) {
            old.reset();
            stream_ = std::fopen(target_.c_str(), "a");
        }
    }
    if (append_at_ < 0)
        stream_ = std::fopen(temp_.c_str(), "w");
    if (stream_ == nullptr) {
        error_ = errno != 0 ? errno : EIO;
        if (append_at_ < 0)
            std::remove(temp_.c_str());
        if (caption_ != nullptr) {
            char msg[700];
            std::snprintf(msg, sizeof msg, "Cannot open file %s", target_.c_str());
            show_error(msg, caption_);
        }
    }
}

SaveFile::SaveFile(SaveFile&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), caption_(other.caption_),
      stream_(other.stream_), append_at_(other.append_at_), error_(other.error_)
{
    other.stream_ = nullptr;
}

SaveFile& SaveFile::operator=(SaveFile&& other) noexcept
{
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        caption_ = other.caption_;
        stream_ = other.stream_;
        append_at_ = other.append_at_;
        error_ = other.error_;
        other.stream_ = nullptr;
    }
    return *this;
}

SaveFile::~SaveFile() { discard(); }

void SaveFile::discard()
{
    if (stream_ == nullptr)
        return;
    std::fclose(stream_);
    stream_ = nullptr;
    undo();
}

void SaveFile::undo()
{
    if (append_at_ < 0)
        std::remove(temp_.c_str());
    else
        cut_file(target_, append_at_);
}

void SaveFile::fail(const char* what)
{
    undo();
    if (caption_ == nullptr)
        return;
    char msg[900];
    std::snprintf(msg, sizeof msg, "Error %s file %s: %s. The file was not saved; a file of that name from before is unchanged.",
                  what, target_.c_str(), std::strerror(error_));
    show_error(msg, caption_);
}

bool SaveFile::commit()
{
    if (stream_ == nullptr)
        return false;
    FILE* f = stream_;
    stream_ = nullptr;
    // A write that failed left its error in errno: nothing since has failed.
    const int write_error = errno;
    bool ok = std::ferror(f) == 0;
    if (!ok) {
        error_ = write_error != 0 ? write_error : EIO;
    } else {
        errno = 0;
        ok = flush_to_disk(f);
        if (!ok)
            error_ = errno != 0 ? errno : EIO;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error_ = errno != 0 ? errno : EIO;
    }
    if (!ok) {
        fail("writing");
        return false;
    }
    if (append_at_ >= 0)
        return true;
    if (!replace_target(temp_, target_, &error_)) {
        fail("replacing");
        return false;
    }
    return true;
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

bool PendingFile::folder_is_private = false;

namespace {
// The file the last empty finish removed (POSIX: a private folder only).
std::string removed_pending_file;
} // namespace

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
        removed_pending_file.clear();   // the probe made the file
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
        if (!folder_is_private || removed_pending_file != path_) {
            std::remove(path_.c_str());
            removed_pending_file = folder_is_private ? path_ : std::string();
        }
    } else {
        if (removed_pending_file == path_)
            removed_pending_file.clear();
        SaveFile f("", path_.c_str(), false);
        if (!f || std::fwrite(text_, 1, size_, f.get()) != size_ || !f.commit())
            length = -1;
    }
    std::free(text_);
    text_ = nullptr;
    return length;
#endif
}
