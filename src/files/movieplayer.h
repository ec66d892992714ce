// The movie player's state and its frames: which files it plays, how a frame
// (one structure of the current multi-structure input file) becomes the
// current structure, and the names of the frame pictures. The Movie Player
// window (movieplayer_win.cpp) drives these.
#pragma once

#include <string>
#include <vector>

#include "base/vec3.h"

struct MovieSet {
    int stop;      // 1 ends the running loop at the next frame
    int orient;    // fit each frame onto the previous one (Orient Structure)
    int merge;     // frames read as an added substructure
    int playpos;   // frame counter of Play, Loop and the pictures; 1 at start
    int steppos;   // last frame shown by Step; 0 at start
    int playing;   // 1 while a loop runs (its buttons are not started again)
    int nframes;   // structures in the file being played
    int reversed;  // 1: a reaction path is played from its last point to its first
};
extern MovieSet movieset;

// The player's start values for a file of n structures.
void reset_movie(int n);

// 1 when structures of files of format fmt can be played (and recorded)
// frame by frame: the multi-structure formats whose readers take a
// structure number.
int movie_format_supported(int fmt);

// 1 for the formats that hold a reaction path (IRC) of Gaussian: the
// player can play them backwards.
int movie_is_irc(int fmt);

// Orient Structure: on or off; switching it on makes atoms 1 to 6 the fit
// atoms.
void set_movie_orient(int on);

// The structure of the file that frame f shows: f, or n - f + 1 while a
// reaction path is played backwards.
int movie_source_frame(int f);

// Turns the current structure about the centroid of its fit atoms so that
// they lie as close as possible (least squares) to the same atoms of the
// previous frame (previous[k] the position of atom k + 1). Nothing after a
// frame of 5 atoms or fewer.
void orient_onto_previous(const std::vector<Vec3>& previous);

// Makes structure f (1-based) of the current input file (indir, inname,
// infmt) the current structure, with its bonds, colours and a fitted view;
// with Orient Structure on it is first turned onto the frame shown before,
// and a reaction path played backwards shows its points from the last. 1
// when read.
int load_movie_frame(int f);

// The view's energy inset follows the frame shown: the energies of the
// reaction path being played with the point shown marked, or no inset for
// any other file.
void show_irc_inset();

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
