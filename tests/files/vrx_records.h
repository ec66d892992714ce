// The records a native structure file carries besides the atoms, put back in
// their start state; shared by the structure-file tests and the fuzz target
// of the native reader, so both start every read from the same tables.
#pragma once

#include <cstring>

#include "calc/calc.h"
#include "model/restraints.h"
#include "files/vrx.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "shell/program.h"

namespace vrxtest {

// Fixed distances, angles and torsions, transition-state bonds, energies and
// properties, the periodic box, the electrostatics and pi options and every
// force-field code.
inline void reset_file_records()
{
    fixdist = FixDist{};
    fixang = FixAng{};
    fixtor = FixTor{};
    std::memset(tsbonds, 0, sizeof tsbonds);
    energies = Energies{};
    molprops = MolProps{};
    pbcbox = PBCBox{};
    ffchoice.elecmode = ELEC_QQ;
    pistuf = PiOptions{1, 0, 1, 0};
    ffchoice.filetypes = FF_QFX;
    ffchoice.ffsel = FF_QFX;
    ffchoice.ffparm = FF_QFX;
    ffchoice.fftyped = FF_QFX;
}

} // namespace vrxtest
