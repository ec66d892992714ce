// Tripos files: Sybyl Mol2 (several molecules, "@<TRIPOS>" records) and the
// older Sybyl MOL file with numeric atom types; readers, writers and the
// sequential coordinate reader of the movie player.
#pragma once

// Reads molecule n (from 1) of indir/inname; merge 1 adds it as a new
// substructure. A damaged molecule leaves the structure as it was and tells
// the user. Returns 1 when a molecule was read.
int read_mol2(int n, int merge);
// Writes the current structure as one molecule to outdir/outname, appending
// after an Append answer. Returns 1 when written.
int write_mol2();

// Sequential coordinates of a multi-molecule Mol2 file: k = -1 closes the
// stream, 0 (re)opens indir/inname, k > 0 puts the next molecule's
// coordinates into the atoms in memory. Returns 1.
int step_mol2_file(int k, int merge);
// Reads the next molecule of the open stream into atoms 1..natom; returns 1
// when a whole molecule of the same atom count was read, 0 otherwise (the
// coordinates in memory are then unchanged).
int read_mol2_coords(int k, int merge);

// Sybyl MOL file: reader (status set to 0) and writer.
int read_sybyl(int merge, int* status);
int write_sybyl();

// Sybyl atom type text of atom i ("C.3", "N.ar", "O.co2", "Cl", ...) from its
// element, neighbours, bond orders and aromatic flag.
const char* sybyl_atom_type(int i);
