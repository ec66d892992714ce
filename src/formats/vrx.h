// The native structure format (.vrx, also voran.bak, .tem files and the
// template libraries *.sst): a keyword text file holding one or more
// structures, each between a "{VRX title" line and a "}" line.
#pragma once

#include <cstdio>

// Writes the current structure: mode 1 or 3 to outdir\outname (appending when
// the append flag is set), mode 2 or 4 to workdir\voran.bak (replacing it).
// The structure in memory is left exactly as it was. Returns 1 when written.
int VRXFOUT(int mode);

// Reads structure n (1-based) of indir\inname: merge 0 into the emptied
// tables, merge 1 appended as substructure substr.cur. A file that is
// refused leaves every table as it was. Returns 1 when a structure was read.
int VRXFIN(int n, int merge);
// The same from the file at path, its numbered atom types read as those of
// field (an FF_* code; 0: the loaded parameter file's).
int read_vrx_file(const char* path, int n, int merge, int field);

// The sequential coordinate reader: k = -1 closes the stream, k = 0 opens
// indir\inname (closing an open one), k >= 1 reads the next structure's
// coordinates into the atoms present (read_vrx_coords).
int step_vrx_file(int k, int merge);

// Reads the next structure of the open stream into the atoms already present;
// 0 when its "}" was read, non-zero at the end of the file or on bad input.
int read_vrx_coords(int merge);

// Sugar link atoms last read from OTWO, OTHR and OSIX (0 until one is read).
int get_o2_atom();
int get_o3_atom();
int get_o6_atom();

// The same reader and writer on an open stream (the file routines above wrap
// them; the fuzz target and tests call them directly).
int read_vrx_stream(FILE* f, int n, int merge);
void write_vrx_stream(FILE* f);

// Makes a fatal exit save the current structure to voran.bak first
// (VRXFOUT(2)); start-up calls it.
void install_fatal_backup();
