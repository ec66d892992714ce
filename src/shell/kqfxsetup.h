// What the conformer-search dialogs do to the search settings (kqfxset): the
// set-up dialog "Interface to KQFX", its options and comparison dialogs and
// the ring and bond dialogs. The dialog procedures (shell/kqfx_dlg.cpp) only
// forward here; the native tests drive the same routines through the
// headless controls. List boxes are kept here as rows of text that the
// window side copies into its list controls after every call.
#pragma once

#include <string>
#include <vector>

#include "ui/dlgitems.h"

// What the set-up dialog does after a button.
enum KqfxSetupAction {
    KQA_STAY = 0,      // the dialog stays open
    KQA_CLOSE,         // Cancel: the dialog goes, nothing runs
    KQA_RUN,           // the dialog goes, then run_kqfx_search
    KQA_SECOND,        // the dialog goes, then run_second_cycle
    KQA_RESTART,       // the dialog goes, then the paused search continues (restart file read)
};

// --- set-up dialog "KQFX_SETUP" ---------------------------------------------
// Seeds the move generator (71321), takes the input directory from the
// output directory, restores the defaults (rings and bonds emptied) and
// names the job after the output file.
void kqfx_setup_init(DlgHandle dlg);
// A changed edit box: the job name, comment and both energy windows follow
// it at once.
void kqfx_setup_edit(DlgHandle dlg, int id);
// A button or radio (the modal sub-dialogs are opened by the window side,
// which calls kqfx_setup_show_counts afterwards).
int kqfx_setup_command(DlgHandle dlg, int id);
void kqfx_setup_show_counts(DlgHandle dlg);

// --- options dialog "KQFX_OPTIONS" ------------------------------------------
void kqfx_options_init(DlgHandle dlg);
// Returns -1 to stay open, else the dialog's result (1 OK, 0 Cancel).
int kqfx_options_command(DlgHandle dlg, int id);

// --- comparison dialog "KQFX_COMP" ------------------------------------------
void kqfx_compare_init(DlgHandle dlg);
// Returns -1 to stay open (a refused atom list), else 1.
int kqfx_compare_command(DlgHandle dlg, int id);
// Splits at blanks and commas; empty items are skipped.
std::vector<int> parse_atom_list(const char* text);

// --- ring dialog "KQFX_RINGS" ---------------------------------------------
struct KqfxRingSlot {
    int size = 0;
    int atoms[30] = {};
    float dist = 0.0f, ang1 = 0.0f, ang2 = 0.0f, step = 0.0f;
    int closure[4] = {};
};
struct KqfxRingWork {
    int used = 0;
    KqfxRingSlot slot[4];
    int selected = -1;                 // row of the found-rings list
    std::vector<std::string> found;    // rows of list 100
};
extern KqfxRingWork kqfx_ringwork;
// Expects the rings perceived (perceive_rings).
void kqfx_rings_init(DlgHandle dlg);
void kqfx_rings_select(int row);
int kqfx_rings_command(DlgHandle dlg, int id);   // -1 stay, else the result

// --- bond dialog "KQFX_BONDS" ---------------------------------------------
struct KqfxBondLists {
    std::vector<std::string> found, search;   // rows of lists 100 and 101
    int selfound = -1, selsearch = -1;
};
extern KqfxBondLists kqfx_bondlists;
// Expects the rotatable bonds listed (find_bond_setup). Appends to the bonds
// to search the atoms picked two by two (not a Select All of the whole
// structure) and the bonds picked with the bond tool.
void kqfx_bonds_init(DlgHandle dlg);
void kqfx_bonds_select(int list, int row);       // list 100 or 101
int kqfx_bonds_command(DlgHandle dlg, int id);   // -1 stay, else the result
