// Reading and writing structure files by format code: File > Open and Save,
// files named on the command line or dropped on the window, the count and
// titles of multi-structure files, and the file-state flags.
#pragma once

#include <string>
#include <vector>

// File-state flags of the reads and writes.
struct FileIO {
    int nstruct;     // structures counted in the current input file
    int batch;       // 1 while a batch run is in progress
    int ibatch;      // current structure index of the batch run
    int istruct;     // 0-based index of the structure chosen in the structure list
    int strexist;    // STREXIST answer: 1 Keep Current, 0 Delete Current
    int openofn_done, saveofn_done;   // first-use flags of the shared dialog records
};
extern FileIO fileio;

int get_struct_index();
void set_struct_index(int i);
int get_batch_mode();
void set_batch_mode(int on);
int get_batch_index();
void set_batch_index(int i);
int get_nstruct();
void set_nstruct(int n);
int get_strexist_answer();
void set_strexist_answer(int a);

// File > Open; 1 when a file was chosen.
int open_structure_file();
// The one read of a structure file, whoever asks (File > Open, a recent
// file, a dropped file, the command line, Read Backup, a merge): reads
// indir\inname by infmt (merge 0 replaces, 1 adds a substructure), with the
// Structure List when the file holds several structures, and runs the steps
// after a read once; 1 when a structure was read. field (an FF_* code; 0:
// the loaded parameter file's) is the field whose type numbers the file holds.
int read_structure_file(int merge, int field = 0);
// File > Save.
void save_structure_file();
// 1 when the Save dialog returned OK.
int ask_output_file();
// The result of the batch-input dialog.
int ask_batch_input();
// 1 = go ahead and write outdir\outname, 0 = cancelled.
int check_file_exists();
// Writes the current structure by outfmt; 1 when written.
int write_structure_file();
// A file named on the command line or dropped on the window; 1 when read.
int open_named_file(const char* path);

// Counts the structures of indir\inname in format f into fileio.nstruct.
void check_numfile(int f);
// One title per structure of the current input file (the same pass counts them).
void list_struct_titles(std::vector<std::string>& titles);
// Reads one name="value" attribute from text at pos; returns the position
// after it, or 1000 at the end of the text.
int parse_xml_attr(int pos, const char* text, char* name, int namesize, char* value, int valuesize);

// The format a file chosen in the Open dialog (indir\inname) is read as:
// the one its extension names, whatever the dialog's filter (filter_fmt)
// showed; where formats share an extension (*.mol, *.xyz, *.out, *.dat)
// the file's first lines decide. Other extensions keep filter_fmt.
int input_format_for_file(int filter_fmt);
// Called by the Open dialog when it has chosen a file: sets infmt as above
// and lets the next read add the file to the recent files once it succeeds.
void settle_chosen_input(int filter_fmt);
// Format code of a file name's extension for named and dropped files; 0 when unknown.
int named_file_format(const char* name);
// The format a name typed in the Save dialog is written in: the chosen
// type (filter_fmt) when its files take the name's extension (or the name
// has none the program knows), otherwise the format the extension names
// ("tripep.pdb" is a PDB file whatever type the dialog showed).
int output_format_for_name(const char* name, int filter_fmt);
// Called by the Save dialog when it has chosen a name: sets outfmt as above.
void settle_chosen_output(int filter_fmt);
// The file name the Save dialog proposes: the structure's own name (the file
// it was read from or last saved to, else its title) with the extension of
// outfmt's files; a full path when the structure's file is known.
std::string proposed_save_name();
// The current structure's file is forgotten (New, or a structure from elsewhere).
void forget_structure_file();
// Records a saved file among the recent files and rebuilds the File menu.
void add_recent_output_file();
