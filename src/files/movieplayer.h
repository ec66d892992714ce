// The movie player's state and its frames: which files it plays, how a frame
// (one structure of the current multi-structure input file) becomes the
// current structure, and the names of the frame pictures. The Movie Player
// window (movieplayer_win.cpp) drives these.
#pragma once

#include <string>

struct MovieSet {
    int stop;      // 1 ends the running loop at the next frame
    int orient;    // fit each frame onto the previous one (not offered)
    int merge;     // frames read as an added substructure
    int playpos;   // frame counter of Play, Loop and the pictures; 1 at start
    int steppos;   // last frame shown by Step; 0 at start
    int playing;   // 1 while a loop runs (its buttons are not started again)
    int nframes;   // structures in the file being played
};
extern MovieSet movieset;

// The player's start values for a file of n structures.
void reset_movie(int n);

// 1 when structures of files of format fmt can be played (and recorded)
// frame by frame: the multi-structure formats whose readers take a
// structure number.
int movie_format_supported(int fmt);

// Makes structure f (1-based) of the current input file (indir, inname,
// infmt) the current structure, with its bonds, colours and a fitted view.
// 1 when read.
int load_movie_frame(int f);

// Makes structure n (1-based) of the current input file the current
// structure, as load_movie_frame does for any format with a reader; a
// structure that cannot be read leaves the one shown before. 1 when read.
int read_structure_record(int n);

// The frame Step shows next after steppos, when a loop stopped at playpos
// (1 when none ran): 1..n, wrapping after the last.
int next_step_frame(int steppos, int playpos, int n);

// The picture name of frame f: the base (the name up to its first '.'),
// the number as 001..099 and then as it is, and the extension (".jpg" or
// ".pov"). Empty when it would not fit a file name of 255 characters.
std::string movie_frame_name(const char* name, int f, const char* ext);
