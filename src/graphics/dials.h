// The Dials panel's arithmetic: scroll steps of its rotation, translation and
// scale bars, and the turns and shifts they apply to the atoms (the moving
// substructure, or the whole structure with its dot surface).
#pragma once

// Scroll request codes of a scroll bar message (the window system's values).
enum {
    SCROLL_LINE_LEFT = 0,
    SCROLL_LINE_RIGHT = 1,
    SCROLL_PAGE_LEFT = 2,
    SCROLL_PAGE_RIGHT = 3,
    SCROLL_THUMB_POSITION = 4,
    SCROLL_THUMB_TRACK = 5,
    SCROLL_HOME = 6,
    SCROLL_END = 7,
    SCROLL_END_SCROLL = 8,
};

// Rotation bar: the new angle for a scroll request at the current angle
// (line 1 degree, page 5, thumb pos, Home 0, End 360), wrapped into 0..360.
// Returns -1 for a request that changes nothing.
int dial_angle_after_scroll(int code, int pos, int angle);
// Above 360 the angle becomes angle mod 360, below 0 it becomes 360.
int wrap_dial_angle(int angle);

// Translation bar of a box extent E (at least 1): the move of the atoms for a
// scroll request (line E/100, page E/50, thumb its offset from the middle,
// Home 0, End E). Sets *changed to 0 for a request that moves nothing.
double dial_translation_after_scroll(int code, int pos, int extent, int* changed);
// The bar position after a move: trunc(E / 2 + trunc(move)).
int dial_translation_bar(int extent, double move);

// Scale bar: the dial zoom factor after a scroll request (line 0.1, page
// line_page, Home 5.0, End 0.1). Sets *changed to 0 when nothing changes.
double dial_zoom_after_scroll(int code, double factor, double page, int* changed);

// Turns the moving substructure about its centroid, or every atom and the dot
// surface about the origin, by degrees about axis 0 (x), 1 (y) or 2 (z).
void turn_atoms_about_axis(int axis, double degrees);
// Moves the moving substructure, or every atom and the dot surface, along
// axis 0, 1 or 2.
void shift_atoms_along_axis(int axis, double move);
