// The one table of structure-file formats: for each format code its reader
// and writer and whether one file of it may hold several structures. Every
// read and write by format code (File > Open and Save, the batch run, the
// headless driver) goes through it.
#pragma once

// A line of a file as the multi-record scan sees it: the text and its first
// two blank-separated words (each cut to 127 characters).
struct RecordLine {
    const char* text;
    const char* w1;
    const char* w2;
};

// What a line is to the count of a file's records.
struct RecordStart {
    enum Kind {
        NONE,        // no start
        START,       // starts a record
        MODEL,       // starts a record; when a file has any, they alone are its records (PDB MODEL)
        SECOND,      // a start counted only in a file without START lines (not listed)
    };
    Kind kind = NONE;
    int skip = 0;                // lines after the start that belong to it, passed over unseen
    bool skip_to_short = false;  // then the lines up to one of at most one character, too
    // The skip is the line's own count (a MacroModel record's atom count),
    // taken when it is 1 or more.
    bool skip_by_count = false;
};

struct FormatEntry {
    int fmt;                          // FMT_*
    int (*read)(int n, int merge);    // structure n (from 1) of indir/inname; nullptr: not read here
    int (*write)();                   // the current structure to outdir/outname; nullptr: not written here
    bool several;                     // a file may hold several structures (the Structure List)
    bool changes_structure = false;   // the writer alters the structure: the dispatch puts it back afterwards
    // What a file of the format keeps of the chemistry, as this program
    // writes and reads it: the bond orders (without them the reader
    // perceives them from the bond lengths) and the formal charges.
    bool bond_orders = false;
    bool formal_charges = false;
    bool movie = false;               // the movie player steps through the file's structures
    // The file-name extensions that File > Open takes as this format alone
    // ("vrx;bak;tem"). Extensions that several formats share (mol, xyz, out,
    // log, dat, fchk) are told apart by the file's lines in the dispatch.
    const char* extensions = nullptr;
    // The Open and Save dialogs' filter lines of the format: label, pattern.
    const char* open_label = nullptr;
    const char* open_pattern = nullptr;
    const char* save_label = nullptr;
    const char* save_pattern = nullptr;
    // How the structure list and the movie player tell where a record of a
    // file of the format starts; nullptr: the format's files are not counted.
    RecordStart (*record_start)(const RecordLine& line) = nullptr;
};

// The entry of a format code; nullptr for a code without reader or writer.
const FormatEntry* format_entry(int fmt);

// Whether a reader or writer of the format exists in this program.
// (format_entry(fmt) answers the rest: what the file keeps, movies.)
bool format_readable(int fmt);
bool format_writable(int fmt);

// Reads structure n of indir/inname by the reader of fmt (merge 1 adds it as
// a substructure); the reader's result, 0 when the format has no reader.
int read_format_record(int fmt, int n, int merge);

// Whether the code names a format of this program (a stored setting or a
// recent file may hold any number).
bool format_known(int fmt);

// The format whose extensions list ext (without its dot; letter case
// ignored); 0 when none or several do.
int format_for_extension(const char* ext);
