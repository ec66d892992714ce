// The four-entry recent-files list of the File menu.
#pragma once

#include <array>

constexpr int NRECENT = 4;
constexpr int CMD_RECENT_BASE = 1220;   // menu id of entry e is 1220 + e
constexpr int RECENT_MENU_POS = 8;      // position of the items in the File menu

struct RecentFile {
    char name[256];   // file name without directory
    char dir[256];    // its directory
    int format;       // FMT_* code; 0 = empty entry
};
// Entries 1..4, entry 1 the newest (slot 0 unused).
extern std::array<RecentFile, NRECENT + 1> mrufiles;

// Puts the list into its start state: names and directories "...", codes 0.
void reset_recent_files();

// Records the file just chosen for reading (inname, indir, infmt) and
// rebuilds the menu.
void add_recent_file();
