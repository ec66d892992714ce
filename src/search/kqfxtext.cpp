// Helpers of the search's own files.
#include "search/kqfxtext.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "base/fileio.h"

// Formats text onto a string, checks and compares file names, and reads and writes whole text
// files. appendf tries a 1024-byte buffer first and formats again at the exact length if that is
// too small, restarting the argument list because the first pass has used it up. The two file
// functions return an empty string on success and a message otherwise.
void appendf(std::string& out, const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(&big[0], big.size(), fmt, ap);
    va_end(ap);
    big.pop_back();
    out += big;
}

// Stops at the first dot, not the last, so "a.b.vrx" gives "a" and ".vrx" gives an empty name.
std::string job_base_name(const char* name)
{
    std::string s;
    for (int i = 0; i < 255 && name[i] != '\0' && name[i] != '.'; ++i)
        s += name[i];
    return s;
}

bool is_plain_file_name(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 32 || std::isspace(u))
            return false;
    }
    return true;
}

bool same_file_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string write_text_file(const char* dir, const char* name, const std::string& text)
{
    char path[600], tmp[620];
    join_path(dir, name, path, sizeof path);
    // The text goes to a side file first, so a failed write leaves the existing file as it was.
    std::snprintf(tmp, sizeof tmp, "%s.new", path);
    FILE* f = std::fopen(tmp, "wb");
    if (f == nullptr)
        return std::string("Cannot write ") + name;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) {
        std::remove(tmp);
        return std::string("Cannot write ") + name;
    }
    // On Windows rename fails if the target exists, so the old file is removed first.
    std::remove(path);
    if (std::rename(tmp, path) != 0) {
        std::remove(tmp);
        return std::string("Cannot write ") + name;
    }
    return std::string();
}

std::string read_text_file(const char* dir, const char* name, std::size_t limit, std::string& text)
{
    char path[600];
    join_path(dir, name, path, sizeof path);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return std::string("Cannot open ") + name;
    text.clear();
    char buf[8192];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, got);
        // Checked after each block, so at most one block beyond the limit is held.
        if (text.size() > limit) {
            std::fclose(f);
            text.clear();
            return std::string("The file ") + name + " is too large to be a search file.";
        }
    }
    std::fclose(f);
    return std::string();
}
