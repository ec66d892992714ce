// The dot surface (coloured surface points of the atoms marked for dots) and
// the random-point estimate of their exposed surface area, total and split
// into saturated, unsaturated and polar parts.
#pragma once

#include <vector>

// Dot-surface settings (the dot options dialog writes them).
struct DotSettings {
    int kind;       // 0 no dots, 1 van der Waals surface by element, 2 by electrostatic potential
    int probe;      // 1 no probe, 2 probe of 1.4 Angstrom (with kind 1)
    float spacing;  // dot spacing, Angstrom (0.25 at start)
    int points;     // random points per atom for the area (500)
    int passes;     // passes of the area estimate, averaged (10)
    int atoms;      // atoms that get dots when the style is switched on: 0 all, 1 the selection
};
extern DotSettings dotset;

// The dots of the last build, in model coordinates. Entries 1..ndots are in
// use (slot 0 unused); at most dotcap dots are kept, further ones dropped.
struct DotSurface {
    int ndots;                 // 0 = no surface
    int dotcap;                // capacity of the arrays
    std::vector<int> colour;   // COL_* index per dot
    std::vector<float> x, y, z;
};
extern DotSurface dotsurf;

// Exposed sample points of the last surface_area(1), for the view to draw.
struct AreaPoint {
    float x, y, z;
    int colour;
};
extern std::vector<AreaPoint> areapoints;

constexpr float PROBE_RADIUS = 1.4f;

// Rebuilds dotsurf from the atoms that carry DF_DOTS, by dotset.
void build_dot_surface();
// Radius of the largest sphere the dot surface of the current settings would
// be built on (0 when no surface would be built); the view widens its margin
// until that sphere fits (fit_view_to_dot_spheres) before the build.
double largest_dot_sphere();
// Frees the dots (ndots becomes 0).
void free_dot_surface();
// The surface of the old structure dropped, if there is one.
void drop_dot_surface();
// Dot kind, probe, atoms and spacing back to their start values.
void reset_dot_settings();
// Settings, surface and area points back to their start-up state.
void reset_dot_state();
// The view moves the dots with the atoms: a shift, and a turn about the
// origin by the rotation whose rows are m.
void shift_dot_surface(double dx, double dy, double dz);
void turn_dot_surface(const double m[3][3]);
// Dots allowed per atom at a spacing (1200, 800, 600 or 400).
int dots_per_atom(float spacing);

// Computes surfres.total, saturated, unsaturated and polar by random points
// on each marked atom's sphere (fixed seed, so the same structure always
// gives the same area). draw = 1 also keeps the exposed points in areapoints.
void surface_area(int draw);
// Area class of a QFX type: 1 saturated, 2 unsaturated, 3 polar, 0 none
// (types outside 1..103, such as metals).
int area_class(int qfx_type);

// Shows the molecular and molar volume of surfres.
void show_volume();
