// AVI recording of the view and the Save Movie command.
#pragma once

// File > Save Movie: the AVI file, then the AVI dialog.
void save_movie();
// The AVI dialog ("Save Movie"); on OK the movie of avikind is recorded.
// Returns 1 when a movie was recorded.
int open_avi_dialog();
// Records the movie of kind avikind into outdir\outname; 1 when written,
// 0 after telling the user why not. Kind 0 (the structures of the current
// input file) is recorded by structure_movie, set by the Movie Player.
int record_avi();
extern int (*structure_movie)();
// Records frames of the view into outdir\outname: before frame f
// (0-based) move(f, ctx) puts the structure in place (false ends the
// movie). 1 when the whole movie was written; else the user is told why.
int record_avi_frames(int frames, bool (*move)(int f, void* ctx), void* ctx);
