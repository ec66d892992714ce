// The angle-plot window.
#pragma once

#include <windows.h>

#include <string>

LRESULT CALLBACK plot_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The Plot Options dialog (PLOTSURFACE): sets the two-angle style; the
// output-file style lists the points in the log. 1 for OK.
int open_plotsurface_dialog();
// The current plot (by plotstate) through the plot primitives: on the
// window or, while printing, on the page.
void draw_current_plot();
// Paints the plot window again now.
void repaint_plot();
// Empty when the map fills the grid of the driven torsions, else the
// message that refuses the two-angle plot.
std::string check_current_grid();
// Whether the grid of the driven torsions has fewer than two points along
// one of the angles (a step that reaches its end is assumed).
bool current_grid_lacks_range();
// Reports a grid without range as the plot style chosen does: the contour
// map with its "ERROR" box, the surface with its "Plot Error" box.
void report_missing_range(int style);
