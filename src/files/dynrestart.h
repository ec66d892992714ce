// Restart files of a dynamics run: "dynam.rst" (settings, the saved step,
// velocities and accelerations) and the structure at that step in the native
// format ("dynam.str"), from which a later run continues. Writing never
// replaces earlier files without the user's say; reading checks the whole
// file before anything in memory changes.
#pragma once

#include <string>

// The restart files live in the structure's folder: the folder of the input
// file (indir, or the folder the input name itself carries), else the
// working directory. A save elsewhere does not move them, so a later run
// finds them where the earlier one wrote them.

// Writes the restart files for step into that folder: "dynam.rst" and "dynam.str",
// or, when either exists and the user does not want it replaced, the first
// free pair "dynamN.rst"/"dynamN.str" (N = 1..99). Each file is written to
// a temporary name first and renamed when complete. The output file name
// (outname) is left as it was. Returns 1 when both were written, else shows
// "Unable to open restart file. Dynam restart file not written" (caption
// "Dynam Error") and returns 0. *written (when given) receives the name of
// the restart file.
int write_dynamics_restart(int step, std::string* written = nullptr);

// Reads dynam.rst of the structure's folder and the structure file it names
// (a plain file name in the same folder). Every count and number is checked first: the six settings,
// the saved step, one velocity, acceleration and previous-acceleration row
// per atom of the structure, nothing after them. On success the structure
// replaces the current one, dynset takes the saved settings, the dynamics
// arrays are filled, *step gets the saved step and 1 is returned. On
// failure nothing changes, a box captioned "Dynam Error" says why, and 0
// is returned.
int read_dynamics_restart(int* step);

// The snapshot writer of a run: titles the structure "step: %d  energy:%f"
// and appends it to outdir\outname when that is a native or QFX file.
void write_dynamics_snapshot(int step, double epot);
