// Point-group symmetry of a structure: the Schoenflies symbol, the
// rotational symmetry number, chirality and the rotor shape, found from
// geometric tests on a coordinate table. The vibrational analysis and the
// Assign Sym command both use it.
//
// A coordinate table has rows 0..natom+1 and columns 0..3; row i (1..natom)
// holds x, y, z of atom i in Angstrom and is weighted and labelled by the
// mass of atom i of the atom table.
#pragma once

#include "base/status.h"

enum TopType {
    TOP_LINEAR = 1,
    TOP_ASYMMETRIC = 2,
    TOP_PROLATE = 3,
    TOP_OBLATE = 4,
    TOP_SPHERICAL = 5,
    TOP_PLANAR = 6,
};

struct SymResult {
    int toptype;       // a TOP_* code
    int symnum;        // rotational symmetry number
    int chiral;        // 1 when the group has proper rotations only
    double ia, ib, ic; // principal moments, ascending, 10^-39 g cm^2
};
// Written by find_point_group in mode 2 only.
extern SymResult symres;

constexpr double SYM_TOL = 0.002;   // distances, angles (rad), masses, squared distances
constexpr double SYM_MTOL = 2e-05;  // masses of the axial shells

double** alloc_sym_table();           // rows 0..natom+1, columns 0..3, zeroed
void free_sym_table(double** t);
void copy_atoms_to_table(double** t); // rows 1..natom from the atom table

void rotate_coords(double** src, double** dst, int axis, double theta);
void reflect_coords(double** src, double** dst, int plane);
void invert_coords(double** src, double** dst);
// Turns rows 1..natom of src about the origin so that the direction q lies
// along +axis (1 x, 2 y, 3 z), into dst. src is left as it was.
void align_to_axis(double** src, double** dst, const double q[3], int axis);
// 1 when every atom of a has a partner of the same mass at the same place
// in b.
int match_coords(double** a, double** b);
int test_inversion(double** t, double** w1);
int test_mirror_plane(double** t, double** w1, int plane);

// The principal moments (10^-39 g cm^2, ascending) and the rotor shape;
// t is centred on the centre of mass and turned so that x, y, z lie along
// the axes of the smallest, middle and largest moments.
void find_principal_axes(double** t, double* ia, double* ib, double* ic, int* top);

// Element searches; each leaves t turned into the frame of the element it
// found and leaves it unchanged when it finds nothing.
int find_main_axis(double** t, double** w1, int* order);
int test_improper_axis(double** t, double** w1, double** w2, int order);
int find_perpendicular_c2(double** t, double** w1, double** w2);
int find_vertical_plane(double** t, double** w1, double** w2);
int find_cubic_axes(double** t, double** w1, double** w2);

// mode 0: puts the result message for the user in *report (when given);
// 1: silent; 2: also fills symres. name (at least 4 chars) receives the
// Schoenflies symbol ("D*h" and "C*v" for linear molecules). t is left in
// the frame of the last element found. Every mode stores the moments in
// molprops.ix/iy/iz.
void find_point_group(int mode, char* name, double** t, Status* report = nullptr);
