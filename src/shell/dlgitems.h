// Dialog-item access used by the dialog procedures, removal of work files,
// and the four-entry recent-files list of the File menu.
#pragma once

#include <array>

// The dialog window a control belongs to (an HWND in the product; the
// headless tests use any distinct pointer).
using DlgHandle = void*;

// Seam functions: the product drives real controls, the native tests a
// recorded set of controls (platform/headless_dlg.h).
void set_dlg_check(DlgHandle dlg, int id, int state);   // 0 unchecked, 1 checked
void set_dlg_text(DlgHandle dlg, int id, const char* text);
// Reads at most size - 1 characters, terminated; returns the length.
int get_dlg_text(DlgHandle dlg, int id, char* buffer, int size);
// Rebuilds the recent-file items (ids 1221..1224) of the File menu.
void build_recent_menu();

// A control's text (at most 254 characters) as an int or a double.
int get_dlg_int(DlgHandle dlg, int id);
double get_dlg_double(DlgHandle dlg, int id);
// Checks the id equal to chosen among the first count non-zero ids and
// unchecks the others; returns chosen.
int check_radio(DlgHandle dlg, const int* ids, int chosen, int count);

// The conversions of get_dlg_int and get_dlg_double: leading blanks, an
// optional sign and the digits up to the first other character (0 when there
// are none; clamped to the int range), and the floating-point conversion
// (0.0 when nothing converts or the value is not finite).
int dlg_text_to_int(const char* text);
double dlg_text_to_double(const char* text);

// Removes dir\name (name alone when dir is empty); the runtime's result, 0
// when removed. A path too long to build removes nothing and gives -1.
int remove_file(const char* dir, const char* name);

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
