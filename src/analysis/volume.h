// The Monte Carlo van der Waals volume of the current structure and the
// Volume command that shows it.
#pragma once

#include "base/cmdtable.h"

constexpr unsigned VOLUME_SEED = 71324;
constexpr float VOLUME_MARGIN = 1.5f;       // box margin, times the radius of the extreme atom
constexpr float VOLUME_DENSITY = 100.0f;    // sample points per cubic Angstrom of the box
constexpr float MOLAR_FACTOR = 0.6022f;     // A^3 per molecule -> cm^3 per mole

// The generator of the volume estimate: state = state * 1103515245 + 12345
// (mod 2^32), values (state / 65536) mod 32768.
struct VolumeRandom {
    unsigned state;
    int next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state / 65536u) % 32768u);
    }
};

// surfres.molvolume (A^3) and surfres.molarvolume (cm^3/mol) by sampling
// points in the box around the atoms; leaves surfres alone when Escape stops it.
void compute_volume();
// Radius a volume sample is tested against: the type's van der Waals radius
// for a metal type, else the element's.
float volume_radius(int atom);

// The Volume command (analysis menu).
void volume_command(int id);
CommandTable analysis_commands();
