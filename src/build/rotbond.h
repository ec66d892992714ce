// Bond rotation: setting a dihedral a-b-c-d by turning a's side of the b-c
// bond, the marking of that side with a spare substructure bit, and the
// angle arithmetic of the Rotate Bond dialog's scroll bar.
#pragma once

// Sets substructure bit n on every atom reachable from a's neighbours other
// than b without passing through a (a itself stays unmarked); bit n is
// cleared on all other atoms first. When b was reached all the same (a-b is
// a ring bond), b and its neighbours other than a are unmarked again.
void mark_side(int a, int b, int n);

// Turns every atom on a's side of the b-c bond about that bond so that the
// dihedral a-b-c-d becomes angle degrees; c's side stays where it is. Every
// atom's substructure mask is the same afterwards. With all 32 substructure
// slots in use nothing moves and a line goes to voran.out.
void rotbond(int a, int b, int c, int d, double angle);

// The dihedral a-b-c-d in degrees (-180..180) in full double precision, with
// the sign of dihedral_angle; 0 for an atom number outside 1..natom.
double measure_dihedral(int a, int b, int c, int d);

// Scroll-bar actions of the Rotate Bond dialog.
enum {
    ROTSCROLL_LINELEFT = 0,    // -2 degrees
    ROTSCROLL_LINERIGHT = 1,   // +2
    ROTSCROLL_PAGELEFT = 2,    // -15
    ROTSCROLL_PAGERIGHT = 3,   // +15
    ROTSCROLL_TOP = 4,         // 0
    ROTSCROLL_BOTTOM = 5,      // 360
    ROTSCROLL_THUMB = 6,       // the thumb position
};
// The new dialog angle after a scroll action from angle (pos: the thumb
// position for ROTSCROLL_THUMB), wrapped once into 0..360.
double rotbond_scroll_angle(double angle, int action, int pos);
