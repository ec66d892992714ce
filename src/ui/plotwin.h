// Showing the energy map (model/anglemap.h) in the plot window: the product
// opens the window and draws; the native tests record the request.
#pragma once

// kind 1: the one-angle curve with the four atoms of its heading; kind 2:
// the two-angle plot, whose style the user chooses. caption: the window's.
void show_energy_plot(int kind, const int atoms[4], const char* caption);
