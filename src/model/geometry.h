// Small geometry routines on the atom coordinates shared across the program:
// dihedral and out-of-plane angles, the bond-length scale of a freshly drawn
// structure, and centring of the structure or part of it.
#pragma once

// Dihedral a-b-c-d of atoms in degrees, -180..180, by dihedral_deg_single on
// the coordinates taken in single precision; 0 when an atom number is out of range.
double dihedral_angle(int a, int b, int c, int d);

// Angle in degrees (-90..90) between the bond b-d and the plane through a, b, c.
// With a, b and c on one line there is no plane and the result is 0.
double out_of_plane_angle(int a, int b, int c, int d);

// Rescale factor of the drawing tool, applied by the view fit to freshly
// drawn coordinates; 1.0 until compute_bond_scale runs.
extern float bond_rescale;

// Scale that brings the drawn bond lengths to real ones; stored in
// bond_rescale (single precision) and returned.
float compute_bond_scale();

// Moves the chosen atoms so that their centroid lies at the origin:
// n = -2 all atoms, -1 the atoms in no substructure, 0..31 one substructure.
void center_atoms(int n);
