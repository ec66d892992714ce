// The recent-files list: its start state and the newest-first update.
#include "files/recentfiles.h"

#include <cstdio>
#include <cstring>

#include "base/filestate.h"
#include "ui/dlgitems.h"

namespace {

RecentFile empty_recent()
{
    RecentFile r{};
    std::snprintf(r.name, sizeof r.name, "...");
    std::snprintf(r.dir, sizeof r.dir, "...");
    r.format = 0;
    return r;
}

std::array<RecentFile, NRECENT + 1> start_recent()
{
    std::array<RecentFile, NRECENT + 1> list{};
    for (RecentFile& r : list)
        r = empty_recent();
    return list;
}

} // namespace

std::array<RecentFile, NRECENT + 1> mrufiles = start_recent();

void reset_recent_files()
{
    for (RecentFile& r : mrufiles)
        r = empty_recent();
}

// A file already listed under the same name and directory keeps its slot and only takes the new
// format; any other file enters at slot 1.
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
    // The shift runs from the end down, so an entry is copied before it is overwritten: 4 takes 3,
    // 3 takes 2, 2 takes 1, and the old entry 4 drops out.
    for (int e = NRECENT; e > 1; --e)
        mrufiles[e] = mrufiles[e - 1];
    std::snprintf(mrufiles[1].name, sizeof mrufiles[1].name, "%s", inname);
    std::snprintf(mrufiles[1].dir, sizeof mrufiles[1].dir, "%s", indir);
    mrufiles[1].format = infmt;
    build_recent_menu();
}
