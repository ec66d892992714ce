// Movies of the view: the kinds of AVI recording (turns of the molecule
// about its centroid, a bond's dihedral turned round) and the AVI dialog's
// choices. The recording itself, which reads frames back from OpenGL, lives
// in movie_win.cpp.
#pragma once

#include <vector>

#include "ui/dlgitems.h"

// Kind of the next recording: 0 the structures of the current input file,
// 1 turn about x, 2 about y, 3 about z, 4 about x then y, 5 a bond's
// dihedral (the first four selected atoms).
extern int avikind;

// Turns every atom about the atoms' centroid (their plain mean, summed in
// single precision) by ax degrees about x, then ay about y, then az about z.
void rotate_about_centroid(float ax, float ay, float az);

// Frames of a recording of kind 1..5: 72 (5 degrees each), 144 for kind 4.
int avi_frame_count(int kind);
// The move before frame f (0-based) of a recording of kind 1..4, or of
// kind 5 with the four atoms and the dihedral phi0 it started at.
void avi_frame_move(int kind, int f, const int atoms4[4], double phi0);

// The coordinates of every atom, kept so a recording can put the structure
// back exactly where it started.
struct SavedCoordinates {
    std::vector<double> xyz;
};
SavedCoordinates save_coordinates();
void restore_coordinates(const SavedCoordinates& s);

// Structures the Movie Player can record as a movie of kind 0 (one frame
// each): those of the file it shows; 0 while it shows none. Set by the
// player; nullptr counts as 0.
extern int (*structure_movie_frames)();

// The AVI dialog ("Save Movie"): radio buttons 101..105 set avikind; OK
// with kind 5 needs four selected atoms ("You must select four atoms
// first.", caption "ERROR"); OK with no kind chosen records the structures
// of the file the Movie Player shows, and with no such file asks for a kind
// (NO_MOVIE_KIND, caption "Save Movie") and the dialog stays; otherwise OK
// ends with 1; Cancel ends with 0.
extern const char* const NO_MOVIE_KIND;
enum { AVI_ROTX = 101, AVI_ROTY = 102, AVI_ROTZ = 103, AVI_ROTXY = 104, AVI_ROTBOND = 105 };
void avi_init(DlgHandle dlg);
int avi_command(DlgHandle dlg, int id);
