// Opening files with the fatal failure path, and joining paths.
#include "base/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

FilePtr open_input_file(const char* caption)
{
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
