// The energy plots of the angle-plot window: the one-angle curve, the
// two-angle contour map and the wire surface of the energy map
// (model/anglemap.h), built as a list of plot-space operations (1024 x 1024,
// y up) that the window code replays on the window or the printer, and the
// listing of the grid points.
#pragma once

#include <string>
#include <vector>

#include "model/anglemap.h"

// The plot window's state.
struct PlotState {
    int kind;       // 0 no plot, 1 one angle, 2 two angles
    int style;      // two angles: 0 not chosen, 1 contours, 2 surface, 3 output file
    int levels;     // contour levels, 5..20
    int atoms[4];   // the four atoms of the one-angle heading
};
extern PlotState plotstate;
// kind 0, style 0, levels 10, no atoms.
void reset_plotstate();

struct PlotOp {
    enum Kind { COLOUR, MOVE, DRAW, TEXT } kind;
    int x, y;           // plot units; COLOUR: x is the colour index
    std::string text;   // TEXT
};
using PlotOps = std::vector<PlotOp>;

// The grid of a two-angle map: the start, final angle and step of each
// driven torsion and the number of values along each.
struct PlotGrid {
    int start1, end1, step1, start2, end2, step2;
    int atoms1[4], atoms2[4];
    int size1, size2;
};
constexpr int PLOT_MAXGRID = 80;
// The grid of fixtor's first two entries; sizes from scan_count's rule.
PlotGrid plot_grid_from_fixtor();
// Empty when the map can be drawn on the grid, else the message: a side of
// fewer than 2 values (the caller's own wording), a step that never reaches
// its final angle, a side above PLOT_MAXGRID, or a map whose point count is
// not size1 x size2.
std::string check_plot_grid(const PlotGrid& g, int npoints, const char* too_small);

// Label interval of the one-angle x axis for n points, and of a grid axis
// with size values (6 above 20 on the contour map, 5 on the surface).
int angle_label_interval(int n);
int grid_label_interval(int size, bool surface);

// The operations of each plot (empty for an empty map). A map of one
// energy is drawn flat at the bottom of its scale.
PlotOps angle_plot_ops(const AngleMap& m, const char* title, const int atoms[4]);
PlotOps contour_map_ops(const AngleMap& m, const PlotGrid& g, int levels, const char* title);
PlotOps energy_surface_ops(const AngleMap& m, const PlotGrid& g, int levels);

// The contour lines of one level through a size1 x size2 grid
// (grid[i * size2 + j]), appended as MOVE/DRAW operations.
void trace_contours(std::vector<float> grid, int size1, int size2, float level, PlotOps& ops);

// The listing of the grid points: "%d     %d     %f \n" per point.
std::string dump_plot_points(const AngleMap& m);
