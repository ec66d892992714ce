// Definitions of the calculation records with their start-up values.
#include "calc/calc.h"

Energies energies{};
MolProps molprops{};
PiOptions pistuf{1, 0, 1, 0};
DynSettings dynset{};
int minmethod = 3;
