// Definitions of the calculation records with their start-up values.
#include "calc/calc.h"

#include "forcefield/setup/ffield.h"

Energies energies{};
MolProps molprops{};
FixDist fixdist{};
FixAng fixang{};
FixTor fixtor{};
float tsbonds[15] = {};
Centroids centroids{};
PiOptions pistuf{1, 0, 1, 0};
GBSA gbsa{GB_NONE, 78.3, 1.0};
DynSettings dynset{};
int minmethod = 3;
int fftyped = FF_QFX;
int dielc_user = 0;
