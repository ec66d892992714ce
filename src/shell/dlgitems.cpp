// The portable half of dialog-item access (text to number conversions, radio
// groups), work-file removal and the recent-files list.
#include "shell/dlgitems.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fileio.h"
#include "base/filestate.h"

namespace {

constexpr int DLG_TEXT_CHARS = 255;   // 254 characters are read and converted

// Format 0 is what marks an entry as empty: the menu and the recent-file command test that, not
// the "..." text.
RecentFile empty_recent()
{
    RecentFile r{};
    std::snprintf(r.name, sizeof r.name, "...");
    std::snprintf(r.dir, sizeof r.dir, "...");
    r.format = 0;
    return r;
}

// Runs during static initialization, so the list is already in its empty state before any code
// adds to it.
std::array<RecentFile, NRECENT + 1> start_recent()
{
    std::array<RecentFile, NRECENT + 1> list{};
    for (RecentFile& r : list)
        r = empty_recent();
    return list;
}

} // namespace

std::array<RecentFile, NRECENT + 1> mrufiles = start_recent();

int dlg_text_to_int(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        // Once v passes 2147483648 further digits are skipped but not added, so a long digit
        // string cannot overflow v. "99999999999" stops at 9999999999 and is clamped to INT_MAX
        // below.
        if (v <= static_cast<long long>(INT_MAX) + 1)
            v = v * 10 + (*p - '0');
        ++p;
    }
    // The sign goes on before the clamping, so "-2147483648" comes out exactly.
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double dlg_text_to_double(const char* text)
{
    // Only decimal notation is taken: the runtime would also read "nan",
    // "inf" and hexadecimal forms, none of which is a value for a dialog field.
    char digits[DLG_TEXT_CHARS];
    int n = 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    for (; *p != '\0' && n < DLG_TEXT_CHARS - 1; ++p) {
        char c = *p;
        // Copying ends at the first character outside this set, so "0x10" leaves "0" and "1.5 A"
        // leaves "1.5".
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            break;
        digits[n++] = c;
    }
    digits[n] = '\0';
    double v = std::strtod(digits, nullptr);
    // "1e999" converts to infinity and gives 0.0 here.
    return std::isfinite(v) ? v : 0.0;
}

int get_dlg_int(DlgHandle dlg, int id)
{
    char text[DLG_TEXT_CHARS];
    get_dlg_text(dlg, id, text, sizeof text);
    return dlg_text_to_int(text);
}

double get_dlg_double(DlgHandle dlg, int id)
{
    char text[DLG_TEXT_CHARS];
    get_dlg_text(dlg, id, text, sizeof text);
    return dlg_text_to_double(text);
}

// Zero ids are skipped as gaps in the group. If chosen is not in the list, every listed button
// ends up unchecked.
int check_radio(DlgHandle dlg, const int* ids, int chosen, int count)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0)
            set_dlg_check(dlg, ids[i], ids[i] == chosen ? 1 : 0);
    return chosen;
}

int remove_file(const char* dir, const char* name)
{
    // A path cut short could name another file: refuse rather than remove it.
    char path[2 * 256 + 2];
    const char* d = dir != nullptr ? dir : "";
    // The 2 covers the separator and the terminating zero.
    if (std::strlen(d) + std::strlen(name) + 2 > sizeof path)
        return -1;
    join_path(d, name, path, sizeof path);
    return std::remove(path);
}

void reset_recent_files()
{
    for (RecentFile& r : mrufiles)
        r = empty_recent();
}

// A file already listed keeps its position and only has its format updated; name and directory
// must both match, including case.
void add_recent_file()
{
    for (int e = 1; e <= NRECENT; ++e) {
        RecentFile& r = mrufiles[e];
        if (std::strcmp(r.name, inname) == 0 && std::strcmp(r.dir, indir) == 0) {
            r.format = infmt;
            build_recent_menu();
            return;
        }
    }
    // Shifts from the end so each entry is copied before it is overwritten; the old entry 4 drops
    // out and slot 1 is free for the new file.
    for (int e = NRECENT; e > 1; --e)
        mrufiles[e] = mrufiles[e - 1];
    std::snprintf(mrufiles[1].name, sizeof mrufiles[1].name, "%s", inname);
    std::snprintf(mrufiles[1].dir, sizeof mrufiles[1].dir, "%s", indir);
    mrufiles[1].format = infmt;
    build_recent_menu();
}
