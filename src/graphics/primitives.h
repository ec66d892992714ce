// Drawing state shared by the primitives (current colour, pen position,
// rubber bands, plot inset) and their portable arithmetic: colour requests,
// the bond rotation matrix and the point mapping of the plot inset.
#pragma once

extern int cur_colour;          // colour index last made current by set_colour
extern float pen_pos[3];        // model point where the pen stands
extern float inset_box[4];      // x low, x high, y low, y high of the plot inset in the view
extern float viewquat[4];       // view quaternion (w, x, y, z); the identity after a display reset

// Rubber-band switches read by the molecule drawing.
// The drawing colour and the view quaternion back to their start values
// (colour 0, the identity).
void reset_draw_colour();
void reset_view_rotation();

void set_rubber_box(int on);
int get_rubber_box();
void set_rubber_line(int on);
int get_rubber_line();

// What set_colour(c) does on a device of ncolors colours: skip = 1 when the
// request repeats the current colour (no GL call); else gl is the table index
// to draw with and cur_colour is updated.
struct ColourStep {
    int skip;
    int gl;
};
ColourStep colour_request(int c, int printing, int ncolors);

// Rotation taking the z axis onto (dx, dy, dz), OpenGL column order, unit
// translation; returns the length of the direction.
double bond_rotation_matrix(double dx, double dy, double dz, double m[16]);

// out = p + f (n - p), in single precision.
void point_along(float f, const float p[3], const float n[3], float out[3]);

// Multiplies a point by the inverse of the view quaternion.
void unrotate_point(float* x, float* y, float* z);

// Plot point (0..1024 each, y up) to the model point of the plot inset.
void plot_to_inset(int x, int y, float out[3]);
