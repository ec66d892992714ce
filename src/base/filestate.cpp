// Definitions of the input and output file names and format codes.
#include "base/filestate.h"

#include <cstdio>
#include <string>

#include "base/dialogfolder.h"
#include "ui/filedialogs.h"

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
    // user picks another; started in its own folder, the program takes the
    // user's documents folder instead.
    const std::string start = start_folder(workdir, progdir, user_documents_dir());
    std::snprintf(indir, sizeof indir, "%.255s", start.c_str());
    std::snprintf(outdir, sizeof outdir, "%.255s", start.c_str());
}
