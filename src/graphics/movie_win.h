// AVI recording of the view and the Save Movie command.
#pragma once

// File > Save Movie: the AVI file, then the AVI dialog.
void save_movie();
// The AVI dialog ("Save Movie"); on OK the movie of avikind is recorded.
// Returns 1 when a movie was recorded.
int open_avi_dialog();
// Records the movie of kind avikind into outdir\outname; 1 when written,
// 0 after telling the user why not.
int record_avi();
