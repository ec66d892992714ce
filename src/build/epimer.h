// Epimer and enantiomer: inverting one stereocentre by a half turn of two of
// its branches, and mirroring the whole structure through a coordinate plane.
#pragma once

// Epimer of the centre at selected place 1 with the substituents at places
// 2 and 3: each branch turns half about the axis through the centre that lies
// in the centre-P-Q plane at right angles to P-Q, so the two substituents
// change places. Every atom keeps its distance from the centre. Returns 1
// when done; 0 after the "Epimer Setup" message (nothing moved).
int make_epimer();

// Mirror image: negates the x (axis 1), y (2) or z (3) coordinate of every
// atom. Any other axis changes nothing and returns 0.
int mirror_structure(int axis);

// The axis choice of the Enantiomer dialog (1 X, 2 Y, 3 Z); set to 1 each
// time the dialog opens.
extern int enant_axis;
