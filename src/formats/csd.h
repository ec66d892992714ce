// Cambridge Structural Database entries in the fixed-column data format:
// cell, fractional coordinates to Cartesian Angstrom, bonds by distance.
#pragma once

// Reads entry n (from 1) of indir/inname; merge 1 adds it as a new
// substructure. A damaged entry leaves the structure as it was and tells the
// user. Returns 1 when an entry was read.
int read_csd(int n, int merge);
