// Definitions of the input and output file names and format codes.
#include "base/filestate.h"

char workdir[261] = "";
char progdir[264] = "";
char indir[FILE_NAME_CHARS] = "";
char inname[FILE_NAME_CHARS] = "";
char outdir[FILE_NAME_CHARS] = "";
char outname[FILE_NAME_CHARS] = "";
int infmt = FMT_VRX;
int outfmt = FMT_VRX;
