// Four small coordinate formats: Alchemy (typed atoms and bond words), Schakal
// (labelled atoms), XYZ (read only) and TurboMole coordinates (bohr; also the
// cycles of a gradient file).
#pragma once

// Readers: a damaged file leaves the structure as it was and tells the user;
// 1 when a structure was read. merge 1 adds it as a new substructure.
int read_alchemy(int merge, int* status);
int read_schakal(int n, int merge);
int read_xyz(int merge);
int read_turbomole(int n, int merge);

// Writers of the current structure to outdir/outname; 1 when written.
int write_alchemy();
int write_schakal();
int write_turbomole();

// Bohr in Angstrom (CODATA 2018).
constexpr double BOHR_ANGSTROM = 0.529177210903;
