// MOPAC and AMPAC input files: a keyword line, a title line, an empty
// comment line and one geometry line per atom, in Cartesian coordinates or
// as a Z-matrix, each value followed by its optimisation flag.
#pragma once

// Writes the current structure to outdir\outname (appended when the append
// flag is set) from mopset: its keyword line and title, then Cartesian
// lines when mopset.cartesians is set, else the Z-matrix lines, then an
// empty line. Lone pairs are left out of the file and put back afterwards;
// the atoms are typed first. The file is written through a temporary file:
// 1 when saved, 0 when the save failed (reported to the user, a file of that
// name from before unchanged).
int write_mopac_input();

// One structure of a batch run: keyword line "SETUP=setup " and the
// structure's title, the other choices of mopset as they stand. The file
// "setup" beside it gets the keyword line of mopset's choices (Hamiltonian
// and flags), which MOPAC reads for every structure. 1 when both were saved.
int write_mopac_batch();
