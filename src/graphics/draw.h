// The drawing primitives and molecule drawing routines. They draw with OpenGL
// into the main view (or GDI on the plot window and printer) and are defined
// in the window code; portable drawing code such as PLUTO calls them.
#pragma once

// Colours, lines, pen steps and text in model coordinates.
void set_colour(int c);
void plot_pen3d(int pen, float x, float y, float z);
void draw_line3d(const double p1[3], const double p2[3], int c);
void draw_atom_ball(const double p[3], int c, int atom);
void draw_cylinder(const double p1[3], const double p2[3], double r, int slices, int caps);
void draw_text3d(const char* s);
void draw_text(const char* s);

// Plot space, 1024 x 1024 with y up: GDI on the plot window or printer, or
// GL inside the view's inset box.
void plot_pen2d(int pen, int x, int y);
void draw_gdi_text(int x, int y, const char* s);
void draw_plot_line(int x1, int y1, int x2, int y2, int c);
void draw_plot_ball(int x, int y, int c);
void draw_plot_text(int x, int y, int c, const char* s);

// Fonts: display lists for characters 32..127 of a Windows font (base or 0),
// and the built-in 8 x 13 bitmap font.
int make_windows_font(const char* face, int height);
void make_bitmap_font();

// The molecule styles.
void draw_molecule();
void draw_bond(int a, int b, int order);
void draw_topview_bonds(int a, int b, int order);
void draw_vdw();
// The dots of the dot surface, each in its colour.
void draw_dot_surface();
void draw_highlights();
void draw_atom_label(int atom, int mode);
void draw_hbond_lines();
void draw_dipole();
// A grey marker ball at the centre of every centroid group, the centres
// computed afresh from the atoms.
void draw_centroids();

// The PLUTO picture (pluto_win.cpp) and its options dialog.
void draw_pluto();
void open_plutoopt_dialog();

// Ribbons, backbone tubes and ring tubes (ribbons_win.cpp).
void draw_ribbons();
void draw_backbone_tubes();
void draw_chain_tubes();

// The energy inset of a reaction path shown by the movie player (ircinset).
void draw_irc_inset();

// The frame.
void draw_frame();
void draw_scene(int eye);
