// Definitions of the input and output file names and format codes.
#include "base/filestate.h"

#include <cstdio>

char workdir[261] = "";
char progdir[264] = "";
char indir[FILE_NAME_CHARS] = "";
char inname[FILE_NAME_CHARS] = "";
char outdir[FILE_NAME_CHARS] = "";
char outname[FILE_NAME_CHARS] = "";
int infmt = FMT_VRX;
int outfmt = FMT_VRX;

void reset_file_formats()
{
    infmt = FMT_VRX;
    outfmt = FMT_VRX;
}

void reset_file_state()
{
    reset_file_formats();
    // Files are read from and written to the working directory until the
    // user picks another.
    std::snprintf(indir, sizeof indir, "%.255s", workdir);
    std::snprintf(outdir, sizeof outdir, "%.255s", workdir);
}
