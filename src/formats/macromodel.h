// MacroModel structure files (.mod): a header line with the atom count and
// title, then one line per atom with its MacroModel type, six neighbour and
// bond-order pairs and the coordinates; several structures per file.
#pragma once

#include <cstdio>

// Writes the current structure to outdir\outname, appending after an Append
// answer. Returns 1 when written.
int write_macromodel();
// Reads structure n (1-based) of indir\inname: merge 0 into the emptied
// tables, merge 1 as the current substructure. A damaged structure is
// refused whole with a message. Returns 1 when read.
int read_macromodel(int n, int merge);

// The same on open streams.
void write_macromodel_stream(FILE* f);
int read_macromodel_stream(FILE* f, int n, int merge);

// The fixed type tables: QFX type to MacroModel type (0 = none), and
// MacroModel type 0..70 to QFX type before the fall-backs (0 = none).
int qfx_to_macromodel_type(int qfx);
int macromodel_to_qfx_type(int mm);
// The QFX type of an atom line: the table, the fall-backs of the types
// without an entry, then the atom name against the loaded type symbols.
int macromodel_atom_qfx_type(int mm, const char* name);
