// Settings of the PLUTO hidden-line picture.
#pragma once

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
