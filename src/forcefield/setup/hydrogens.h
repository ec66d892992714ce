// Completing a structure with hydrogens (and, for QFX, lone pairs): how many
// each atom's QFX type asks for, and where they go from the geometry of
// their centre.
#pragma once

#include "base/status.h"

#include <array>

// The QFX types that carry lone pairs (index = QFX type, 1 = carries).
extern const std::array<unsigned char, 100> lpclass;

// Types, adds the missing hydrogens (and lone pairs for QFX), places them
// and types again. The status carries the messages of the typing and of
// the additions, in order, for the caller to show.
Status add_hydrogens();

// Adds only what is missing, as add_hydrogens counts it (lone pairs while
// the QFX parameters are loaded), and leaves every atom already there where
// it is and under its number: the new hydrogens and lone pairs are placed
// from their centre's geometry and turned to sit between the partners the
// centre already has. lone_pairs false adds the hydrogens only. The status
// carries the typing's and the additions' messages.
Status complete_hydrogens(bool lone_pairs = true);

// Adds the missing hydrogens (every force field) and lone pairs (ffparm QFX)
// at the origin, bonded to their centre. The count follows the QFX type's
// valence, a formal charge the type does not express, and never exceeds the
// element's usual valence. Returns 1, or 0 when the atom table
// or a neighbour slot ran out: the message is in st and every atom this call
// added is gone again, while the atoms there before stay.
int nhadd(Status& st);

// Positions every hydrogen of QFX type 5 and every lone pair from the
// geometry of its centre (bond lengths by element, angles by the centre's
// shape: linear, trigonal, tetrahedral with or without lone pairs); other
// atoms do not move.
void place_hydrogens();

// Fixed tetrahedral (four H/LP) or trigonal (three H on B, C, N, P, S)
// positions around centres that carry nothing else; an isolated atom with
// fewer (water without lone pairs) gets the first tetrahedral positions
// when its partners have not been placed yet.
void place_tetrahedral_h();

// The frame of the current centre: local = m * (world - origin). Each
// operation changes the frame and the given local vector alike.
struct PlaceFrame {
    double ox, oy, oz;                    // the centre, world coordinates
    std::array<std::array<double, 3>, 3> m;   // rows: the local axes in world terms
};
void frame_reset(PlaceFrame& f, double x, double y, double z);
void frame_to_local(const PlaceFrame& f, double x, double y, double z, float v[3]);
void frame_to_world(const PlaceFrame& f, const double local[3], double out[3]);
// Turns the frame so that v points along +x (v is turned too).
void rotate_onto_x(PlaceFrame& f, float v[3]);
// Turns the frame about x so that v ends in the xy plane at +y.
void rotate_about_x(PlaceFrame& f, float v[3]);
