// Definition of the periodic box record; no box at start-up.
#include "forcefield/nonbonded/pbcbox.h"

PBCBox pbcbox{};

void reset_pbcbox()
{
    pbcbox = PBCBox{};
}
