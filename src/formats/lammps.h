// LAMMPS exchange: the data file of the current structure with its OPLS-UA
// united-atom force field (units real, atom style full), and the frames of a
// LAMMPS dump file read back as structures.
#pragma once

#include <array>
#include <vector>

// Writes outdir/outname (never appended) from an OPLS-UA calculation set-up
// of the current structure: masses, pair, bond, angle, dihedral and improper
// coefficients in LAMMPS real units, atoms, bonds, angles, dihedrals (one
// line per Fourier term) and impropers. The set-up makes the structure
// united-atom; the caller keeps the user's structure (the format table marks
// this writer so) and the force field chosen in the menu is left as it was.
// 1 when written.
int write_lammps();

// Frame n (from 1) of the dump file indir/inname as a structure: atoms by
// their ids, elements from their masses (the united-atom CH, CH2 and CH3
// masses are carbon), bonds from distances. A damaged frame is refused
// whole, with a message, before the atom table is touched. 1 when read.
// The file stays open after a frame, so that the next frame is read on
// from where the last one ended; an earlier frame, or another file, starts
// again from the beginning.
int read_lammp(int n, int merge);

// The dump stream one frame at a time: mode -1 opens indir/inname, 0 reads
// its next frame as the structure (with no open stream: "Error in Read
// Lammp"), 1 closes it. A frame that cannot be read closes the stream.
// 1 when done.
int read_lammps_frame(int mode);

// The dihedral-type order of a torsion's four atom types: the direction
// whose second type is the smaller; with equal middle types, the direction
// whose first type is the smaller.
std::array<int, 4> dihedral_type_order(int a, int b, int c, int d);
