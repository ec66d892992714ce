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
    enum Kind { COLOUR, MOVE, DRAW, TEXT, BALL } kind;
    int x, y;           // plot units; COLOUR: x is the colour index; BALL: a marker ball there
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

// The energy inset of the view while the movie player shows a reaction path
// (IRC): the energies of its points (hartree, in path order), the point shown
// now (0-based; -1 none) and whether the path plays from its last point.
// No energies: no inset.
struct IrcInset {
    std::vector<double> energy;
    int shown = -1;
    int reversed = 0;
};
extern IrcInset ircinset;

// The inset's operations in plot space (1024 x 1024, drawn at three tenths
// in the lower left quarter of the view): the axes, the energy labels in
// kcal/mol above the lowest point, the curve (drawn from the last point when
// reversed) and a ball on the point shown. Empty without energies. A path of
// one energy is drawn flat along the bottom, every label 0.00.
PlotOps irc_inset_ops(const IrcInset& inset);
