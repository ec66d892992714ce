// Hybridisation class of an atom from its QFX type.
#include "build/hybrid.h"

#include "model/atoms.h"

int hybridisation_class(int atom)
{
    switch (atoms[atom].type_qfx) {
    case 2: case 3: case 7: case 9: case 25: case 26: case 29: case 30: case 37: case 38: case 40: case 57:
        return 2;
    case 4: case 10:
        return 3;
    default:
        return 1;
    }
}
