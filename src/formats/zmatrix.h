// Z-matrix conversion: the order and references of a Z-matrix of the current
// structure (by numbering, or by a connectivity walk from three picked atoms),
// its Gaussian-style text with symbolic variables, and Cartesian coordinates
// from bond lengths, angles and dihedrals.
#pragma once

#include <cstdio>
#include <vector>

// One line of a Z-matrix: the atom and the atoms it is measured from.
struct ZmatLine {
    int atom = 0;                  // atom number in the table
    int bond = 0, angle = 0, dihedral = 0;   // reference atoms (0 = none)
    bool walked = false;           // placed by the connectivity walk
    bool after_walk = false;       // placed after the walk, in numbering order
    double r = 0, a = 0, d = 0;    // Angstrom, degrees, degrees
};

// ONIOM layer letters of the Z-matrix lines: layer[i] for atom i (1 high,
// 2 medium, 3 low); medium is written only when medium_used.
struct ZmatLayers {
    const std::vector<int>* layer = nullptr;
    bool medium_used = false;
};

// The Z-matrix of atoms 1..natom (at least one atom) in line order, with every
// reference on an earlier line and no three references on one line where
// another earlier atom can serve. Returns false for a structure whose
// references could not be completed (the lines are still filled).
bool build_zmatrix(std::vector<ZmatLine>& lines);

// Writes the Z-matrix of the current structure, its "Variables:" section and
// a closing line into the open file; with layers, the ONIOM layer letters.
void write_zmatrix(FILE* file, const ZmatLayers* layers = nullptr);

// Cartesian coordinates (positions 0..n-1) from n lines of bond lengths r,
// angles a and dihedrals d (degrees) and the 1-based line numbers na, nb, nc
// of the references. Positions 0 and 1 are always written.
void zmat_to_cart(int n, const float* r, const float* a, const float* d, const int* na, const int* nb, const int* nc,
                  float* x, float* y, float* z);
// The same in double precision.
void zmat_to_cart_d(int n, const double* r, const double* a, const double* d, const int* na, const int* nb,
                    const int* nc, double* x, double* y, double* z);

// Distance between atoms i and j, and angle i-j-k in degrees (at j), of the
// atom table.
void zmat_distance(int i, int j, float* out);
void zmat_angle(int i, int j, int k, float* out);
