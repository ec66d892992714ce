// Size of the main window's client area in pixels, kept by the window code
// and read by the view fitting, dials and drawing-area routines.
#pragma once

extern int client_w, client_h;            // client width and height
extern int client_half_w, client_half_h;  // the two shifted right by one
extern int client_min, client_max;        // the smaller and the larger of the two

// Derives the halves, min and max from client_w and client_h.
void derive_client_sizes();
