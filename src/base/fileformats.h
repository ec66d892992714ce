// Structure-file format codes and the append answer of the file-exists
// question, as far as the exchange-format readers and writers use them.
#pragma once

// FMT_* codes of infmt and outfmt (only the codes in use so far).
enum {
    FMT_MDLMOL = 10,   // MDL molfile: always its first record
    FMT_PDB = 11,      // Protein Data Bank file, several models
    FMT_SDF = 13,      // SD file, several records
};

// 1 when the user answered Append to the file-exists question for the
// current output file, else 0.
int get_append_flag();
// Sets the append answer: 1 for an argument of 1, 0 for anything else.
void set_append_flag(int on);
