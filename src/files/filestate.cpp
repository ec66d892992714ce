// Definitions of the input and output file names and format codes.
#include "files/filestate.h"

char indir[FILE_NAME_CHARS] = "";
char inname[FILE_NAME_CHARS] = "";
char outdir[FILE_NAME_CHARS] = "";
char outname[FILE_NAME_CHARS] = "";
int infmt = FMT_VRX;
int outfmt = FMT_VRX;
