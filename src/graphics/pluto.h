// Settings of the PLUTO hidden-line picture.
#pragma once

#include <vector>

#include "ui/dlgitems.h"

struct PlutoSet {
    int endbond;     // bond ends drawn
    int shade;       // shading on
    int balls;       // atoms drawn as balls
    int blines;      // shading lines per ball
    float bradius;   // bond radius, Angstrom
    float taper;     // bond taper
    float xrot;      // first shade (light) angle, degrees
    float yrot;      // second shade angle, degrees
    float zrot;      // spacing of the shading lines
};
extern PlutoSet plutoset;

// The start values: endbond 0, shade 1, balls 1, blines 15, bradius 0.04,
// taper 0.375, xrot 105, yrot -35, zrot 0.75.
void reset_pluto();

// One pen step of the PLUTO picture, in picture units (the picture is 200
// units square, centred on 0): code 1 moves the pen, 2 draws to the point,
// 0 sets the colour index.
struct PlutoStroke {
    int code;
    int colour;
    float x, y;
};
// The PLUTO picture of the current structure: its pen steps and the scale
// (picture units per Angstrom). No steps with more than 992 atoms, or for a
// picture of no width.
struct PlutoPicture {
    float scale = 0.0f;
    std::vector<PlutoStroke> strokes;
};
PlutoPicture make_pluto_picture();

// Ball-and-stick radius (Angstrom, before the division by 3) of a QFX type 0..120.
float pluto_type_radius(int type);

// (a x b) / |a x b| for three-float vectors.
void normalized_cross(const float a[3], const float b[3], float out[3]);

// The PLUTOOPT dialog ("Pluto Options"): fields 102, 104, 106 (the two shade
// angles and the chord spacing), 114, 115, 116 (taper, bond radius, bond
// lines); 107/108 ball-and-stick or CPK, 109 bond ends, 110 shade lines,
// 117 Default. OK keeps the fields that are valid; Cancel puts back the
// settings the dialog opened with. While the PLUTO style is on the view
// follows every click.
enum {
    PLUTO_ANG1 = 102, PLUTO_ANG2 = 104, PLUTO_SHADE = 106, PLUTO_BALLS = 107, PLUTO_CPK = 108,
    PLUTO_ENDBOND = 109, PLUTO_SHADELINES = 110, PLUTO_TAPER = 114, PLUTO_BRADIUS = 115, PLUTO_BLINES = 116,
    PLUTO_DEFAULT = 117,
};
void plutoopt_init(DlgHandle dlg);
int plutoopt_command(DlgHandle dlg, int id);
// The positive, in-range fields into plutoset, then the view refitted and redrawn.
void apply_plutoopt_fields(DlgHandle dlg);
