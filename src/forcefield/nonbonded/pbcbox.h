// The periodic box of the current structure: how many molecules it holds,
// its density and its edges (the native structure files store these), and
// the image lattice derived from the edges and the van der Waals cut-off.
#pragma once

#include "base/status.h"

constexpr int MAXCELL = 1500;   // image-cell table size (entry 0 = home cell, never stored)

struct PBCBox {
    int nmol;         // molecules in the box; 0 = no box
    double density;   // g/cm^3
    double a, b, c;   // box edges, Angstrom
    // Derived by setup_lattice.
    int ncells[3];             // box copies per axis in the image lattice (>= 1)
    int ncell;                 // lattice cells, the home cell included
    int icell[MAXCELL][3];     // offsets of image cell k in whole edges
    double ext[3];             // lattice extents ncells[k] * edge[k]
    double halfext[3];
};
extern PBCBox pbcbox;

// No box.
void reset_pbcbox();

// Derives the periodic switches (use_pbc, use_minimage, use_lattice,
// use_ewald, use_charge), the cell counts, extents and image-cell table from
// the edges and the van der Waals cut-off. No box (first edge <= 0): the
// three periodic switches off. Returns 0 when the box cannot be used: an
// edge of 0 or less after a positive first edge ("Box edges must be
// positive" in st), with the periodic switches off. A lattice with too many cells
// is refused with a warning in st and the box then wraps over one edge per axis
// (one cell per axis), so periodicity is kept for pairs within half an edge.
int setup_lattice(Status& st);

// Minimum image of one difference vector: adds the offset of image cell
// `cell` (0 = home), then wraps each component into [-halfext, +halfext]
// (a component at either end stays). Bounded work for any finite value.
void min_image(double& dx, double& dy, double& dz, int cell);

// Moves whole molecules (atoms.molnum 0 .. nmol-1) so that each mass centre
// lies within half an edge of the origin on every axis.
void wrap_molecules();

// Wraps v into [-half, +half] by whole multiples of `period` (> 0); values
// already inside stay exactly as they are.
double wrap_into(double v, double period, double half);
