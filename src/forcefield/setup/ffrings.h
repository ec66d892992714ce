// The 3- to 6-membered rings the force-field terms ask about (bonds, angles
// and torsions with ring parameters of their own), collected once per
// calculation into ffrings (workarrays.h), and the questions asked of them.
#pragma once

#include "base/status.h"

// Rebuilds the four ring lists from the angle and torsion lists and the
// neighbour slots; the lists must be allocated (alloc_calc_arrays). Prints
// the number of rings of each size found to the standard output. A list
// that fills up is warned of in st.
void ring_setup(Status& st);

// Sorts n ints ascending in place.
void bubble_sort(int n, int* list);

// 1 when the atoms (any order) all belong to one stored ring of the size.
int atom_in_ring3(int a);
int atom_in_ring4(int a);
int atom_in_ring5(int a);
int atom_in_ring6(int a);
int bond_in_ring4(int a, int b);
int bond_in_ring5(int a, int b);
int bond_in_ring6(int a, int b);
int angle_in_ring4(int a, int b, int c);
int angle_in_ring5(int a, int b, int c);
int angle_in_ring6(int a, int b, int c);
int torsion_in_ring5(int a, int b, int c, int d);

// 1 when the sorted list equals a stored ring.
int ring4_known(const int* sorted);
int ring5_known(const int* sorted);
int ring6_known(const int* sorted);
