// Compute > Batch: the run over a range of structures of a multi-structure
// file (convert, hydrogens, marks, minimize, areas, volumes, one summary
// line per structure) and what its "Batch Options" dialog does. The dialog
// procedure (shell/batch_dlg.cpp) only forwards here; the native tests
// drive the same routines through the headless controls.
#pragma once

#include "ui/dlgitems.h"

constexpr int BATCH_NAME_CHARS = 65;   // the dialog reads at most 64 characters

// The settings the dialog fills and the run reads; kept until the next
// Batch command.
struct BatchSettings {
    int minimize;    // minimize each structure and write it
    int area;        // dot-surface areas
    int volume;      // Monte Carlo volumes
    int convert;     // write each structure as read (format conversion)
    int hydrogens;   // remove and add hydrogens before the calculation
    int hbonds;      // mark hydrogen-bond donor hydrogens
    int piatoms;     // perceive pi atoms
    char outname[BATCH_NAME_CHARS];   // output file, in outdir
    char sumname[BATCH_NAME_CHARS];   // summary file, in outdir
    int first, last;                  // structure numbers of the range, from 1
};
extern BatchSettings batchset;

// Control ids of "BATCH_OPT".
enum {
    BATCH_MINIMIZE = 100,
    BATCH_AREA = 102,
    BATCH_VOLUME = 103,
    BATCH_CONVERT = 104,
    BATCH_HYDROGENS = 105,
    BATCH_HBONDS = 106,
    BATCH_PIATOMS = 107,
    BATCH_INPUT = 108,
    BATCH_OUTPUT = 109,
    BATCH_SUMMARY = 110,
    BATCH_FIRST = 111,
    BATCH_LAST = 112,
};

// Result of batch_command: stay open, or end with this code (1 OK, 0 Cancel).
constexpr int BATCH_DLG_STAY = -1;

// The summary file proposed for an output file: the name up to and
// including its first ".", then "sum" ("run.vrx" -> "run.sum", "run" ->
// "runsum"), cut to the 64 characters the dialog holds.
void batch_summary_name(const char* output, char* buf, int size);

// The format of a chosen batch input file: by its extension when that
// names a structure format (.vrx, .qfx, .mod, .sdf/.sd, .smi; and .mol2,
// .pdb, .mol, .xyz, .cml, .arc, which the run then refuses), else
// the format of the dialog's filter (chosen).
int batch_input_format(const char* name, int chosen);

// The command before the dialog: the input file (choose_batch_input), its
// structure count (check_numfile by infmt) and the output file
// (choose_output_file); the input's format follows its extension
// (batch_input_format). 1 when the dialog is to open, 0 when a choice was
// cancelled (nothing else changes then but the chosen names).
int batch_choose_files();

// On opening: the seven switches at their opening values (Minimize on, the
// rest off), the output name from outname, the summary name proposed from
// it, the range 1 .. the structure count, all shown.
void batch_init(DlgHandle dlg);

// A button: a switch toggles its setting and its mark; OK reads the names
// (at most 64 characters) and the range (text that is no number gives 0)
// and ends with 1; Cancel ends with 0 and nothing runs.
int batch_command(DlgHandle dlg, int id);

// What a run did, for the caller and the tests.
struct BatchResult {
    int ran;          // 1 when the range was run, 0 when nothing ran (a message said why)
    int first, last;  // the range run, after it was brought inside the file
    int done;         // structures processed to the end of their steps
    int unreadable;   // structures the reader refused (skipped, nothing written)
    int failed;       // structures whose calculation could not be set up (skipped)
    int written;      // structures written to the output file
    int lines;        // summary lines written
    int aborted;      // 1 when Escape stopped the run
};

// Runs the structures batchset.first .. batchset.last of indir\inname
// (format infmt) as the settings say; open_output brings up the Output
// window with a caption (null: none, as in the tests). The range is brought
// inside 1 .. the structure count; an empty range, a file format that
// cannot be written, or a summary file that cannot be made gives a message
// and no run. A structure the reader refuses, or whose calculation cannot be
// set up, is skipped with a line in the log; the rest go on. The first
// write of the run replaces the output file (or appends, when the user
// asked so for an existing file), every later one appends. Escape during a
// minimization or a volume ends the run after that structure's step.
BatchResult run_batch(void (*open_output)(const char* caption));
