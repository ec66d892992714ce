// Compute > Distance Geometry Search and Compute > Deterministic Search
// (window build only).
#pragma once

// Opens "DistGeom Setup"; OK runs the distance-geometry search.
void run_distgeom_command();
// Opens "Fastscan Setup"; Run Fastscan runs the deterministic search.
void run_fastscan_command();
