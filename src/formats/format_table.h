// The one table of structure-file formats: for each format code its reader
// and writer and whether one file of it may hold several structures. Every
// read and write by format code (File > Open and Save, the batch run, the
// headless driver) goes through it.
#pragma once

struct FormatEntry {
    int fmt;                          // FMT_*
    int (*read)(int n, int merge);    // structure n (from 1) of indir/inname; nullptr: not read here
    int (*write)();                   // the current structure to outdir/outname; nullptr: not written here
    bool several;                     // a file may hold several structures (the Structure List)
    bool changes_structure = false;   // the writer alters the structure: the dispatch puts it back afterwards
};

// The entry of a format code; nullptr for a code without reader or writer.
const FormatEntry* format_entry(int fmt);

// Whether a reader or writer of the format exists in this program.
bool format_readable(int fmt);
bool format_writable(int fmt);

// Reads structure n of indir/inname by the reader of fmt (merge 1 adds it as
// a substructure); the reader's result, 0 when the format has no reader.
int read_format_record(int fmt, int n, int merge);
