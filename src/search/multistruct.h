// The multi-structure tools over the current input file (indir\inname,
// infmt): reading structure n for a tool, the entries of the structure
// browser, the structure set the user types, extraction by query and by
// set, and the analysis table of query values and properties. The dialogs
// (shell/multistruct_dlg.cpp) only forward here.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "search/kqfx.h"
#include "search/querylist.h"

constexpr int MULTI_NAME_CHARS = 60;   // firstname, secondname

// State of the multi-structure tools; lives for the process.
struct MultiState {
    std::vector<int> setlist;   // structure numbers of the set to extract, in the order typed
    int nset = 0;               // entries of setlist in use
    int nfirst = 0, nsecond = 0;                  // counts of the two files of a comparison
    char firstname[MULTI_NAME_CHARS] = "";        // their names, without directory
    char secondname[MULTI_NAME_CHARS] = "";
    std::string firstdir;                         // folder and format of the first file
    int firstfmt = 0;
    float rmscut = 0.25f;       // RMS cutoff of the comparisons
    int compare_by = 0, compare_by2 = 0;
    int extract_action = 0;     // the Compare and Extract choice kept between openings (0: none yet)
};
extern MultiState multistate;

// The properties the analysis table reports beside the query values; set by
// the multi-structure Query Setup.
struct QueryReport {
    int surface = 0;    // dot-surface areas (total, saturated, unsaturated, polar)
    int volume = 0;     // Monte Carlo volumes (molecular, molar)
    int boxsize = 0;    // extents in x, y and z
    int kqfxfile = 0;   // the file is a KQFX conformer set: its Boltzmann report first
    int connolly = 0;   // analytical surface area and volume (surfkind, proberad)
    int xlogp = 0;
};
extern QueryReport qreport;

// Everything above back to its start-up state.
void reset_multi_state();

// Who reads: each tool reads only some formats (others read nothing).
enum MultiTool { MT_FIRST, MT_BROWSER, MT_EXTRACT, MT_SET, MT_TABLE };
bool multi_tool_reads(MultiTool tool, int fmt);

// Structure n (from 1) of the current input file as the current structure,
// with bonds, types, colours and a fitted view: the read step every tool
// repeats. A format the tool does not read leaves the structure empty.
// 1 when a structure was read.
int read_structure_for(MultiTool tool, int n);
// The read step of the command entry, the comparisons and the table.
int read_nth_structure(int n);

// The entries of the structure browser for a file in format fmt: titles of
// the native, QFX, MacroModel, CSD and MOPAC input files, "Struct: %d"
// numbered from 0 for the others; empty for a format without entries.
// browser_entries_of_input also lists the other multi-structure formats
// with a reader (reaction paths, PDB models, Mol2 molecules) by the titles
// of the Structure List, and the browser reads them.
std::vector<std::string> browser_entries(FILE* file, int fmt);
// The same for the current input file; empty (after a message) when it
// cannot be opened.
std::vector<std::string> browser_entries_of_input(int fmt);

// The set typed in the Extract Set dialog: numbers separated by blanks or
// commas, each kept (in the order typed, repeats included) when it lies in
// 1..count; a token reads as its leading number ("3-7" is 3).
std::vector<int> parse_structure_set(const std::string& text, int count);

// Extraction by query. The lists rebuilt from the measurements placed in
// the view as evaluate_queries does, except that a measurement that becomes
// a coupling pair adds no distance and no dihedral. Without a measurement
// list the lists stay as they are.
void build_extract_queries();
// Tolerances of every position set to the defaults
// (0.1 A, 3.0 and 5.0 degrees, 0.1 Hz), and targets set to the values
// measured on the current structure.
void set_default_extract_tolerances(KqfxQueries& q);
void set_extract_targets(KqfxQueries& q);
// Tests a structure's values against the targets: distances, angles,
// dihedrals (the difference folded over 360) and coupling constants in
// turn; the first entry off its target by more than its tolerance fails the
// structure and ends the test. One log line per entry tested. Entries past
// the 50 that carry a target are not tested.
bool query_values_pass(const KqfxQueries& q, const QueryValues& v, std::string* log);

// What a run over the structures did.
struct MultiRunResult {
    int read = 0;        // structures read
    int found = 0;       // structures that passed (extraction) or were measured (table)
    int written = 0;     // structures written
    int stopped = 0;     // 1 when Cancel ended the run early
    std::string message; // empty, or why nothing was done
};

// Walks every structure of the current input file, writes those whose query
// values pass to outdir\outname by outfmt. The first structure written goes
// in as the file-exists answer said (get_append_flag: 0 replaces the file),
// every later one is appended.
MultiRunResult extract_by_query();
// Writes the structures of multistate.setlist, in order, the same way.
MultiRunResult write_structure_set();

// The analysis table.
// Width of a table row: 6 per distance, 9 per angle, 12 per dihedral, 6 per
// coupling constant, 24 surface, 10 volume, 24 analytical surface, 8 XLogP,
// 24 extents. Rows up to 60 wide give the narrow (one row per structure)
// layout, wider ones the wide layout (one block per quantity).
int table_width(const KqfxQueries& q, const QueryReport& r);

// The largest minus the smallest x, y and z of atoms 1..natom (starting from
// 10000 and -10000, so no atoms give -20000 each).
void molecule_extent(float* x, float* y, float* z);

// The values of one structure.
struct TableRow {
    QueryValues q;
    float surface[4] = {0, 0, 0, 0};   // total, saturated, unsaturated, polar
    float volume[2] = {0, 0};          // molecular, molar
    float connolly[2] = {0, 0};        // area, volume
    float xlogp = 0;
    float extent[3] = {0, 0, 0};
};
// Measures the current structure for the table.
TableRow measure_table_row(const KqfxQueries& q, const QueryReport& r);
// The table text of rows (structures 1..rows.size()).
std::string format_analysis_table(const KqfxQueries& q, const QueryReport& r, const std::vector<TableRow>& rows);

// The KQFX File switch: the population report of the conformer set
// indir\inname (a native file from a search) written to outdir\outname
// over the query lists, a Boltzmann temperature of 0.1 K or less taken as
// 300 K; the input is then read as a native file and the query lists are
// emptied, so the table that follows holds the properties alone. Empty on
// success, else why nothing was written.
std::string write_conformer_report();

// The whole run: the output file (choose_out_file), the KQFX report when
// asked (the table then follows it in the same file), every structure
// measured, the table written, the closing box.
MultiRunResult analyze_multi_structure();
