// Which structure files are being read and written: directory, name and
// format code of each. (The append answer lives in files/formats.h.)
#pragma once

constexpr int FILE_NAME_CHARS = 256;   // 255 characters and a terminator

// Format codes of the structure files (FMT_*).
enum {
    FMT_QFX = 1,
    FMT_VRX = 7,
};

extern char workdir[261];               // current directory at start-up (voran.out, voran.err, voran.bak)
extern char progdir[264];               // directory of the program's own path (parameter files, libraries)
extern char indir[FILE_NAME_CHARS];    // directory of the input file
extern char inname[FILE_NAME_CHARS];   // name of the input file
extern char outdir[FILE_NAME_CHARS];   // directory of the output file
extern char outname[FILE_NAME_CHARS];  // name of the output file
extern int infmt;                      // FMT_* of the input file
extern int outfmt;                     // FMT_* of the output file

// Native formats in and out.
void reset_file_formats();
// Native formats in and out, input and output directories the working
// directory (file names are kept).
void reset_file_state();
