// The file dialogs and the questions of the read and write dispatch. The
// product shows the common dialogs and the program's dialog templates; the
// native tests answer from the headless script.
#pragma once

#include <string>
#include <vector>

// Open dialog of the structure formats: on OK sets indir, inname and infmt,
// records the file among the recent files and returns 1; 0 when cancelled.
int choose_input_file();
// Save dialog of the structure formats: on OK sets outdir, outname and
// outfmt, updates the recent files and returns 1; 0 when cancelled.
int choose_output_file();

// The other file dialogs; each returns 1 on OK and 0 when cancelled.
// Batch input (VORANEX, QFX, MacroModel, SDF, Smiles): indir, inname, infmt.
int choose_batch_input();
// Batch output (VORANEX, QFX, SDF): outdir, outname, outfmt.
int choose_batch_output();
// Multi-structure analysis and movie input (18 formats): indir, inname, infmt.
int choose_analyze_input();
// Vibration file: outdir, outname; outfmt = FMT_VRX.
int choose_vib_file();
// Restart file ("Restart (*.rst)", "All (*.*)"): indir, inname.
int choose_restart_input();
// Text output ("OUT (*.out)", "All (*.*)"): outdir, outname.
int choose_out_file();
// AVI movie: outdir, outname.
int choose_avi_file();

// Open dialog of programs ("*.EXE      (*.exe)"): on OK sets indir and inname,
// returns 1. A title, when given, is the dialog's caption and says which
// program is wanted.
int choose_program_file(const char* title = nullptr);

// The user's documents folder, "" when the system names none.
const char* user_documents_dir();

// Answers of the FILEXIST question.
enum { FILEXIST_APPEND = 102, FILEXIST_REPLACE = 103, FILEXIST_RENAME = 104 };
// Asks FILEXIST ("The file exists.") and returns the button pressed.
int ask_file_exists();
// Asks STREXIST and stores the answer (1 Keep Current, 0 Delete Current).
void open_strexist_dialog();

// The Structure List: the user picks one of the titles; returns its 0-based
// index, or -1 when cancelled.
int pick_structure(const std::vector<std::string>& titles);
