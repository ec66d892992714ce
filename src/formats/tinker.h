// Connection-table text files with neighbour lists: the Tinker coordinate
// file and the Chem-3D file.
#pragma once

// Readers (n is ignored: one structure per file); a damaged file leaves the
// structure as it was and tells the user. 1 when read.
int read_tinker(int n, int merge);
int read_chem3d(int n, int merge);

// Writers of the current structure to outdir/outname; 1 when written.
int write_tinker();
int write_chem3d();
