// What the display option dialogs do to the display records: element and
// background colours, CPK spheres, the dot surface, labels, ribbons and the
// stereo direction. The dialog procedures (dispopts_dlg.cpp) only forward here.
#pragma once

#include <array>

#include "ui/dlgitems.h"
#include "graphics/display.h"

// Ribbon options (the ribbon flag itself lives in dispset).
struct RibSet {
    int chaintype;   // 0 acyclic protein, 1 cyclic protein, 2 DNA/RNA
    int swapco;      // 1 = carbonyl vectors swapped
};
extern RibSet ribset;

// Result of a dialog's command handler: stay open, or end with this code.
constexpr int DLG_STAY = -1;

// Name of a COL_* index as the dialogs list it ("Gray", "Rose", ...); "" outside 0..11.
const char* colour_name(int colour);

// Custom colours of the background chooser: the twelve COL_* colours, then black.
extern const std::array<RGB255, 16> chooser_colours;
// The chosen (or, after Cancel, the old) colour becomes the background; the
// scene is marked for drawing.
void set_background_colour(RGB255 colour);

// Change Colors: the list row of an element index ("%s   %s", symbol and
// colour name); a new colour (0..11) for an element index, 0 when refused;
// the default table copied back.
void changecolor_row(int element, char* buf, int size);
int change_element_colour(int element, int colour);
void restore_default_colours();

// Control ids of the dialogs.
enum {
    CHGC_LIST = 100, CHGC_CHANGE = 102, CHGC_TEST = 103, CHGC_DEFAULT = 105,
    CHGCOL_LIST = 107,
    CPK_ALL = 102, CPK_HEAVY = 103, CPK_SELECT = 104,
    CPK_R100 = 106, CPK_R065 = 107, CPK_R020 = 108,
    CPK_TYPE = 110, CPK_CHARGE = 111, CPK_SUBSTR = 112, CPK_DEFAULT = 113,
    DOT_VDW = 102, DOT_WATER = 103, DOT_CHARGE = 104,
    DOT_ALL = 106, DOT_SELECTED = 107, DOT_SPACING = 109,
    LBL_FIRST_ID = 102, LBL_LAST_ID = 113,   // each button's id is its label mode
    RIB_BOTH = 102, RIB_ONLY = 103, RIB_ACYCLIC = 105, RIB_CYCLIC = 106, RIB_DNA = 107, RIB_SWAPCO = 109,
    STEREO_OUT = 101, STEREO_IN = 102,
};


// Each dialog: the controls shown at start, and a command (control id, 1 OK,
// 2 Cancel) applied to the records, returning DLG_STAY or the end code.
void cpk_init(DlgHandle dlg);
int cpk_command(DlgHandle dlg, int id);

void dotinfo_init(DlgHandle dlg);
int dotinfo_command(DlgHandle dlg, int id);
// Marks the atoms that get dots (all, or the selection, whose slots are
// emptied), rebuilds the dot surface and fits the view.
void apply_dot_atoms();

// The single-point calculation behind Color By Strain (set by the shell,
// which owns calculations): 1 when it ran.
extern int (*strain_single_point)();
void labels_init(DlgHandle dlg);
int labels_command(DlgHandle dlg, int id);

// Opening the ribbon dialog switches the ribbon and the stick on.
void ribinfo_init(DlgHandle dlg);
int ribinfo_command(DlgHandle dlg, int id);
// The close box: ribbon off, stick on, redrawn (Cancel follows).
void ribinfo_close();

void stereopt_init(DlgHandle dlg);
int stereopt_command(DlgHandle dlg, int id);
