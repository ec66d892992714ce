// The periodic box of the current structure: how many molecules it holds,
// its density and its edges. The native structure files store it.
#pragma once

struct PBCBox {
    int nmol;         // molecules in the box; 0 = no box
    double density;   // g/cm^3
    double a, b, c;   // box edges, Angstrom
};
extern PBCBox pbcbox;

// No box.
void reset_pbcbox();
