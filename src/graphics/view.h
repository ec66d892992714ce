// The view of the current structure: the pending-redraw word, the view box
// and its fit, the drawing area in pixels, the view dials, the stereo switches
// and the viewports of a frame. Rotations and shifts move the atoms themselves.
#pragma once

#include <cstdint>

// Bits of the pending-redraw word `dirty`.
enum : unsigned {
    REDRAW_ROTX = 0x001,     // apply the change of the x rotation dial
    REDRAW_ROTY = 0x002,     // the same for y
    REDRAW_ROTZ = 0x004,     // the same for z
    REDRAW_ZOOM = 0x008,     // recompute the dial zoom factor
    REDRAW_TRANSX = 0x010,   // apply the change of the x translation dial
    REDRAW_TRANSY = 0x020,   // the same for y
    REDRAW_RESIZE = 0x100,   // the window changed size: new viewport first
    REDRAW_SCENE = 0x800,    // draw a frame
    REDRAW_ALL = 0x1ff,      // a new structure: all of the above but REDRAW_SCENE
};
constexpr unsigned REDRAW_MOTIONS = 0x17f;   // bits that make a repaint apply the view motions
// The rotation and translation bits: while a computation runs they stay
// pending, so that a repaint inside it draws without moving the atoms.
constexpr unsigned REDRAW_HELD_MOTIONS = 0x037;

extern unsigned dirty;   // pending-redraw word; the low 16 bits are used
extern float zoom;       // wheel zoom: uniform scale of the projection, 1.0 = none

struct ViewState {
    float box_min[3];        // view box in model coordinates (x, y, z), centred after a fit
    float box_max[3];
    float margin;            // fit margin as a fraction of each extent (0.3)
    float scale_x, scale_y, scale_z;   // 1 / box extent per axis
    float radius;            // largest distance of an atom from the centre after a fit
    float diameter;          // twice radius
    float pick_len;          // model length of 10 pixels along x (picking tolerance)
    int pixel_cx, pixel_cy;  // pixel centre including the translation dials
    int square_x0, square_y0;   // offset of the square drawing region in the window
    int area_x0, area_y0, area_z0;   // drawing area origin in pixels
    int area_w, area_h, area_d;      // drawing area size in pixels
    int printing;            // 1 while a page is printed
    float zoom_gain;         // dial zoom gain per dial unit
    float zoom_factor;       // dial zoom factor, 1.0 after a fit
    int dial_unit;           // pixels per Angstrom of the dial translations (150)
    int fit_client_min;      // client_min at the last fit
    // The dials and the rotation they build are kept in double: the view
    // turns the atoms themselves, and single precision would wear away the
    // coordinates that are saved later (a drag of whole turns must bring the
    // atoms back exactly).
    double dials[6];         // 0..2 rotation dials in half-turns, 3 zoom dial, 4..5 translation dials; -1..1
    double dial_last[3];     // rotation dial values already applied
    double dial_matrix[3][3];   // rotation of one repaint, rows x, y, z
    int dial_angles[3];      // Dials panel angles Rx, Ry, Rz, degrees 0..360
    int dial_prev[3];        // the panel angles already applied
};
extern ViewState viewstate;

// Stereo and overlay switches of the view.
struct StereoSet {
    int stereo;          // 1 = side-by-side stereo
    int redgreen;        // non-zero = red-green stereo
    int stereo_inout;    // 0 = eyes turned by -3 degrees, 1 = +3
    int eye_colour;      // colour of the eye being drawn in red-green stereo
    int topview;         // top-view inset on
    int dipole;          // dipole arrow on
};
extern StereoSet stereoset;

// Start values of the view: zoom 1, the fit margin, the dial unit and
// picking length, stereo and overlays off.
void reset_zoom();
void reset_view_margin();
// The dial unit, fit margin and picking length.
void reset_view_settings();
// Side-by-side stereo off, eyes turned the start way.
void reset_stereo_view();
// Red-green stereo, the top-view inset and the dipole arrow off.
void reset_view_overlays();
// The view of a new structure: zoom 1, no highlight, the start margin, no
// current substructure, colour 0, the identity rotation.
void reset_view();
// The redraw flags, zoom, the whole view state and the stereo switches back
// to their start-up values.
void reset_view_state();

// Re-centres the structure on its box centre and refits the view box.
void fit_view();
// Drawing area for the window (0) or a left (1) or right (2) stereo page image.
void set_drawing_area(int kind);

// View dials (the mouse drags move them; a repaint applies them to the atoms).
void apply_view_motions();
// The repaint's step: applies the pending view motions and returns 0, or,
// while a computation runs, applies nothing and returns the motion bits of
// `dirty` that must stay pending until it ends.
unsigned apply_or_hold_view_motions();
void update_dial_matrix();
void reset_dial_values();
void reset_dial_matrix();
void reset_dials();
// Scale and shift of the moving substructure, or of all atoms: x = sx x + tx ...
void translate_atoms(double tx, double ty, double tz, double sx, double sy, double sz);
// Turns every atom about the origin by the rotation whose rows are m.
void rotate_all_atoms(const double m[3][3]);
// Turns the view's atoms by m: all atoms and the dot surface about the
// origin, or the moving substructure's atoms about their centroid.
void turn_view_atoms(const double m[3][3]);

// Viewports of a frame in a client area w x h: the square of mono and red-green
// frames, and the left and right squares of side-by-side stereo.
struct Viewport {
    int x, y, w, h;
};
Viewport mono_viewport(int w, int h);
Viewport stereo_viewport(int w, int h, int eye);   // eye 1 left, 2 right

// Atoms turned about the y axis for the stereo eyes: 0 and 1 by the eye
// angle, 2 by minus twice the angle (the calls 1, 2, 0 end where they began).
void stereo_rotate(int eye);

// Widens the view margin and refits until the largest sphere of the dot
// surface about to be built fits in 120 pixels; callers run it before
// build_dot_surface.
void fit_view_to_dot_spheres();
